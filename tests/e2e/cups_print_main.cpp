// Prints a document through the main window's print command onto a named
// printer of the CUPS server that CUPS_SERVER names, answering the print
// dialog as a user who picks that printer does; with "vertical", the
// document is first switched to vertical writing from the tool menu. Writes
// the page's area within its margins, in inches from the page's top left
// ("area LEFT TOP RIGHT BOTTOM"). Exits non-zero when the printer is unknown
// or any message box came up.
//
//   kuvo_cups_print PRINTER PROGRAM_FOLDER [vertical]

#include "app/application.h"
#include "app/forms.h"
#include "app/main_window.h"
#include "documents/document_commands.h"
#include "documents/document_window.h"
#include "view/kuvo_edit.h"
#include "platform/error_box.h"
#include "platform/paths.h"
#include "platform/questions.h"

#include <QAction>
#include <QPrinter>
#include <QPrinterInfo>
#include <cstdio>
#include <cstring>

namespace {

class PickPrinter : public kuvo::QtQuestions {
public:
    explicit PickPrinter(QString printer) : printer_(std::move(printer)) {}

    bool printDialog(QWidget *, QPrinter &printer) override
    {
        ++asked;
        printer.setOutputFormat(QPrinter::NativeFormat);
        printer.setPrinterName(printer_);
        return printer.isValid() && printer.printerName() == printer_;
    }
    int messageBox(const kuvo::MessageBoxRequest &r) override
    {
        std::fprintf(stderr, "message box: %s: %s\n", qPrintable(r.title), qPrintable(r.text));
        ++messages;
        return kuvo::IDOK;
    }

    int asked = 0;
    int messages = 0;

private:
    QString printer_;
};

} // namespace

int main(int argc, char **argv)
{
    const bool vertical = argc == 4 && std::strcmp(argv[3], "vertical") == 0;
    if (argc != 3 && !vertical) {
        std::fputs("usage: kuvo_cups_print PRINTER PROGRAM_FOLDER [vertical]\n", stderr);
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    kuvo::KuvoApplication app(argc, argv);
    Q_INIT_RESOURCE(resources);
    kuvo::PrepareApplication();
    kuvo::setProgramFolder(QString::fromLocal8Bit(argv[2]));

    const QString printerName = QString::fromLocal8Bit(argv[1]);
    if (!QPrinterInfo::availablePrinterNames().contains(printerName)) {
        std::fprintf(stderr, "printer %s unknown; the server has: %s\n", qPrintable(printerName),
                     qPrintable(QPrinterInfo::availablePrinterNames().join(u' ')));
        return 1;
    }
    PickPrinter questions(printerName);
    kuvo::setQuestions(&questions);
    kuvo::CreateForms();
    kuvo::TForm1 *document = kuvo::NewDocument();
    // Two digits stand side by side in one cell of a column.
    document->Editor->insertPlainText(QStringLiteral("CUPS経由の印刷 第12版 KUVO printing test\n二行目の文字"));
    document->Editor->SetModified(false);
    if (vertical)
        kuvo::Form2->V1->trigger();
    kuvo::Form2->Print1->trigger();
    const bool printed = questions.asked == 1 && questions.messages == 0 && document->Editor->Vertical() == vertical &&
                         kuvo::Form2->Printer && kuvo::Form2->Printer->printerState() != QPrinter::Error;
    if (printed) {
        const QRectF area = kuvo::Form2->Printer->pageLayout().paintRect(QPageLayout::Inch);
        std::printf("area %.4f %.4f %.4f %.4f\n", area.left(), area.top(), area.right(), area.bottom());
    }
    kuvo::DestroyForms();
    kuvo::setQuestions(nullptr);
    std::fprintf(stderr, "kuvo_cups_print: %s\n", printed ? "handed to the printer" : "failed");
    return printed ? 0 : 1;
}
