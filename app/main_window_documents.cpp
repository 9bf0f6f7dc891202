// The main window's document commands: New and Open make documents; Save As,
// Save and Find press the hidden buttons of the document activated last;
// reopening in an encoding goes to the active document.

#include "app/main_window.h"
#include "app/status_panels.h"
#include "documents/document_commands.h"
#include "documents/document_window.h"
#include "documents/replace_dialog.h"
#include "view/kuvo_edit.h"
#include "platform/errors.h"
#include "platform/native_path.h"
#include "platform/questions.h"
#include "platform/status_bar.h"
#include "settings/recent_files.h"
#include "settings/search_settings.h"


namespace kuvo {

TForm1 *TForm2::ActiveDocument() const
{
    return qobject_cast<TForm1 *>(ActiveMDIChild());
}

void TForm2::New1Click() { NewDocument(); }
void TForm2::ToolButton1Click() { New1Click(); }
void TForm2::O1Click() { OpenDocumentFromDialog(this, OpenFilterIndex, OpenFileName); }
void TForm2::ToolButton2Click() { O1Click(); }
void TForm2::N1Click() { SendMessage(SaveAsHandle, BM_CLICK); }
void TForm2::ToolButton3Click() { N1Click(); }
void TForm2::A5Click() { N1Click(); }
void TForm2::Save1Click() { SendMessage(SaveHandle, BM_CLICK); }
void TForm2::ToolButton5Click() { Save1Click(); }
void TForm2::Find1Click() { SendMessage(FindDownHandle, BM_CLICK); }

void TForm2::Replace1Click()
{
    if (!ReplaceDialog1) {
        ReplaceDialog1 = new TReplaceDialog(this, [this]() -> KuvoEdit * {
            TForm1 *document = ActiveDocument();
            return document ? document->Editor : nullptr;
        });
        const ReplaceFields kept = ReadReplaceFields();
        ReplaceDialog1->SetFields(kept);
        // Written when they change: pressing 置換 down a document writes
        // SET.INI once, not at every press.
        connect(ReplaceDialog1, &TReplaceDialog::fieldsUsed, this, [this, written = kept](const ReplaceFields &fields) mutable {
            RepeatsReplaceSearch = true;
            if (fields == written)
                return;
            // A SET.INI that cannot be written is said once, when the
            // program closes and writes its state.
            try {
                WriteReplaceFields(fields);
                written = fields;
            } catch (const KuvoError &) {
            }
        });
    }
    ReplaceDialog1->Execute();
}

void TForm2::ReopenWithEncoding(TextEncoding encoding)
{
    if (TForm1 *document = ActiveDocument())
        document->ReopenIn(encoding);
}

void TForm2::FindNext1Click() { RepeatSearch(true); }
void TForm2::FindPrevious1Click() { RepeatSearch(false); }

void TForm2::RepeatSearch(bool down)
{
    TForm1 *document = ActiveDocument();
    if (!document)
        return;
    TStatusPanel &message = *Status->Panels(kPanelMessage);
    if (!RepeatsReplaceSearch || !ReplaceDialog1) {
        message.setText(QString());
        document->FindAgain(down);
        return;
    }
    // What the dialog's status line says goes where it shows with the
    // dialog closed; not found is said in a box as the find dialog says it.
    const QString said = ReplaceDialog1->FindAgain(!down);
    message.setText(said);
    if (said == ReplaceCommand::notFoundText())
        SayNotFound(*this);
}

void TForm2::OpenRecentFile(const QString &path)
{
    if (!pathFacts(path).exists) {
        ForgetRecentFile(path);
        MessageBoxA(this, QStringLiteral("ファイル %1 はありません。最近使ったファイルの一覧から外しました。").arg(path),
                    QStringLiteral("最近使ったファイル"), MB_OK | MB_ICONWARNING);
        return;
    }
    OpenDocument(path);
}

void TForm2::WMDropFiles(TMessage &message)
{
    activateWindow();
    raise();
    OpenDroppedFiles(HDROP(message.WParam));
}

} // namespace kuvo
