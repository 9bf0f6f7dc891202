// Find in files and in every open document, on the main window: the
// dialogs that ask what to find, and the pane under the document area that
// lists what was found.

#include "app/main_window.h"
#include "documents/document_commands.h"
#include "documents/find_in_files_dialog.h"
#include "documents/find_results_pane.h"
#include "platform/errors.h"
#include "platform/questions.h"
#include "settings/search_settings.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>

namespace kuvo {

void TForm2::FindInFiles1Click()
{
    if (!FindInFilesForm) {
        FindInFilesForm = new FindInFilesDialog(this, FindInFilesDialog::Scope::Files);
        FindInFilesForm->SetFields(ReadFindInFilesFields());
    }
    // The folder of the active document's file, or the one a file was last
    // opened from, until one is chosen.
    const QString folder = OpenDialogFolder();
    FindInFilesForm->offerFolder(folder.isEmpty() ? QDir::homePath() : folder);
    FindInFilesForm->What->setFocus();
    FindInFilesForm->What->lineEdit()->selectAll();
    if (questions().showModal(*FindInFilesForm) != QDialog::Accepted)
        return;
    // A SET.INI that cannot be written is said once, when the program
    // closes and writes its state; the search goes on.
    try {
        WriteFindInFilesFields(FindInFilesForm->Fields());
    } catch (const KuvoError &) {
    }
    FindResults->findInFiles(FindInFilesForm->request());
}

void TForm2::FindInDocuments1Click()
{
    if (!FindInDocumentsForm)
        FindInDocumentsForm = new FindInFilesDialog(this, FindInFilesDialog::Scope::OpenDocuments);
    FindInDocumentsForm->What->setFocus();
    FindInDocumentsForm->What->lineEdit()->selectAll();
    if (questions().showModal(*FindInDocumentsForm) != QDialog::Accepted)
        return;
    const FindInFilesRequest asked = FindInDocumentsForm->request();
    FindResults->findInOpenDocuments(asked.text, asked.options);
}

} // namespace kuvo
