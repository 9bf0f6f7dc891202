// The main window's print command and the JPEG-to-BMP tool.

#include "app/main_window.h"
#include "documents/document_window.h"
#include "view/kuvo_edit.h"
#include "platform/questions.h"
#include "tools/jpeg_dialog.h"

#include <QPrinter>

namespace kuvo {

void TForm2::Print1Click()
{
    if (!ActiveDocument())
        return;
    if (!Printer)
        Printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    if (!questions().printDialog(this, *Printer))
        return;
    // The dialog may have changed the active document: look it up again.
    if (TForm1 *document = ActiveDocument())
        document->Editor->Print(QString(), *Printer);
}

void TForm2::ToolButton14Click() { Print1Click(); }
void TForm2::P1Click() { Print1Click(); }

void TForm2::JPEGBMP1Click()
{
    Form9->Button4Click();
    questions().showModal(*Form9);
}

} // namespace kuvo
