// Printing the active document through the print dialog, on a PDF printer,
// checked on the rendered pages.

#include "app/forms.h"
#include "app/main_window.h"
#include "documents/document_commands.h"
#include "documents/document_window.h"
#include "view/kuvo_edit.h"
#include "platform/test_files.h"
#include "support/app_fixture.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace kuvo::test {
namespace {

bool isInk(QRgb p)
{
    return qRed(p) < 200 || qGreen(p) < 200 || qBlue(p) < 200;
}

bool isRed(QRgb p)
{
    return qRed(p) > 180 && qGreen(p) < 100 && qBlue(p) < 100;
}

// The smallest rectangle holding every pixel that passes, and their count.
struct Ink {
    int pixels = 0;
    QRect box;
};

Ink inkOf(const QImage &page, bool (*test)(QRgb) = isInk)
{
    Ink ink;
    const QImage image = page.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (test(line[x])) {
                ++ink.pixels;
                ink.box |= QRect(x, y, 1, 1);
            }
    }
    return ink;
}

// The PDF's pages as pictures at dpi dots per inch, first page first.
std::vector<QImage> renderPages(const QString &pdf, int dpi = 50)
{
    QTemporaryDir dir;
    QProcess p;
    p.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-png"), pdf,
                                        dir.filePath(QStringLiteral("page"))});
    EXPECT_TRUE(p.waitForFinished(60000)) << "pdftoppm did not finish";
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    std::vector<QImage> pages;
    // pdftoppm pads the page numbers to one width, so names sort by page.
    for (const QString &name : QDir(dir.path()).entryList({QStringLiteral("page-*.png")}, QDir::Files, QDir::Name))
        pages.emplace_back(dir.filePath(name));
    for (const QImage &page : pages)
        EXPECT_FALSE(page.isNull());
    return pages;
}

// The runs of ink across a page, in order: rows (lines) or, across, columns.
// Each run is [first, last] pixel.
std::vector<std::pair<int, int>> inkBands(const QImage &page, Qt::Orientation across)
{
    const QImage image = page.convertToFormat(QImage::Format_RGB32);
    const int count = across == Qt::Horizontal ? image.width() : image.height();
    std::vector<bool> inked(std::size_t(count), false);
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (isInk(line[x]))
                inked[std::size_t(across == Qt::Horizontal ? x : y)] = true;
    }
    std::vector<std::pair<int, int>> bands;
    for (int i = 0; i < count; ++i)
        if (inked[std::size_t(i)]) {
            if (i > 0 && inked[std::size_t(i) - 1])
                bands.back().second = i;
            else
                bands.emplace_back(i, i);
        }
    return bands;
}

QString lines(int count, const QString &prefix = QStringLiteral("印刷の行 line "))
{
    QStringList out;
    for (int i = 1; i <= count; ++i)
        out << prefix + QString::number(i);
    return out.join(u'\n');
}

class PrintingTest : public RunningAppFixture {
protected:
    TForm1 *document(const QString &text)
    {
        TForm1 *w = NewDocument();
        w->Editor->insertPlainText(text);
        processEvents();
        return w;
    }
    // The print dialog's answer: a PDF printer writing to pdf.
    void answerPdf(const QString &pdf, bool confirm = true)
    {
        questions_.answerPrint([pdf, confirm](QPrinter &printer) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            printer.setDocName(QStringLiteral("a stale title"));
            return confirm;
        });
    }
    std::vector<QImage> print(TForm1 *w, const std::function<void()> &command = [] { Form2->Print1->trigger(); },
                              int dpi = 50)
    {
        const QString pdf = pathIn(QStringLiteral("out.pdf"));
        QFile::remove(pdf);
        answerPdf(pdf);
        const QByteArray before = w->Editor->Text();
        command();
        EXPECT_TRUE(QFileInfo(pdf).isFile());
        EXPECT_EQ(w->Editor->Text(), before);
        EXPECT_TRUE(Form2->Printer->docName().isEmpty()); // the job's title is empty
        return renderPages(pdf, dpi);
    }
};

TEST_F(PrintingTest, EmptyDocumentPrintsOneBlankPage)
{
    TForm1 *w = document(QString());
    const std::vector<QImage> pages = print(w);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(inkOf(pages[0]).pixels, 0);
}

TEST_F(PrintingTest, EveryEntryPrintsTheWholeTextAtTheTopOfThePage)
{
    struct Case {
        const char *what;
        std::function<void()> command;
    };
    const Case cases[] = {
        {"menu item", [] { Form2->Print1->trigger(); }},
        {"tool button", [] { Form2->ToolButton14->click(); }},
        {"editor's pop-up menu", [] { Form2->P1->trigger(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TForm1 *w = document(QStringLiteral("印刷のテスト Printing test"));
        const std::vector<QImage> pages = print(w, c.command);
        ASSERT_EQ(pages.size(), 1u);
        const Ink ink = inkOf(pages[0]);
        EXPECT_GT(ink.pixels, 20);
        // One line: at the top, nothing below the first tenth of the page.
        EXPECT_LT(ink.box.bottom(), pages[0].height() / 10);
        EXPECT_EQ(inkOf(pages[0], isRed).pixels, 0);
        w->Editor->SetModified(false);
        w->close();
        processEvents();
    }
}

TEST_F(PrintingTest, LongDocumentPrintsSeveralPagesWithTextOnEach)
{
    TForm1 *w = document(lines(250));
    const std::vector<QImage> pages = print(w);
    ASSERT_GE(pages.size(), 3u);
    ASSERT_LE(pages.size(), 12u);
    for (std::size_t i = 0; i < pages.size(); ++i) {
        SCOPED_TRACE(i);
        const Ink ink = inkOf(pages[i]);
        EXPECT_GT(ink.pixels, 50);
        EXPECT_LT(ink.box.top(), pages[i].height() / 8); // every page starts at its top
    }
    // Every full page is filled down to its foot.
    EXPECT_GT(inkOf(pages[0]).box.bottom(), pages[0].height() * 3 / 4);
}

TEST_F(PrintingTest, LinesAndColumnsFillPagesWithinTheMargins)
{
    // Each paragraph one line, or one column, of the page: Japanese, Latin
    // letters lying on their side, and one, two or three digits (one or two
    // stand upright side by side in one cell).
    constexpr int kParagraphs = 130;
    const QString text = lines(kParagraphs, QStringLiteral("第12章の印刷 Print "));
    struct Case {
        const char *what;
        bool vertical;
    };
    for (const Case &c : {Case{"horizontal", false}, Case{"vertical", true}}) {
        SCOPED_TRACE(c.what);
        TForm1 *w = document(text);
        if (c.vertical)
            Form2->V1->trigger();
        ASSERT_EQ(w->Editor->Vertical(), c.vertical);
        constexpr int kDpi = 100;
        const std::vector<QImage> pages = print(w, [] { Form2->Print1->trigger(); }, kDpi);
        ASSERT_GE(pages.size(), 3u);
        // The page's area within its margins, in the pictures' pixels.
        const QRectF inches = Form2->Printer->pageLayout().paintRect(QPageLayout::Inch);
        const QRect area(QPoint(int(inches.left() * kDpi), int(inches.top() * kDpi)),
                         QPoint(int(std::ceil(inches.right() * kDpi)), int(std::ceil(inches.bottom() * kDpi))));
        int printed = 0;
        std::size_t perPage = 0;
        int pitch = 0; // from one line or column to the next
        for (std::size_t i = 0; i < pages.size(); ++i) {
            SCOPED_TRACE(i);
            const Ink ink = inkOf(pages[i]);
            EXPECT_TRUE(area.contains(ink.box)) << "ink beyond the margins";
            // Lines from the top down; columns from the right leftwards.
            std::vector<std::pair<int, int>> bands = inkBands(pages[i], c.vertical ? Qt::Horizontal : Qt::Vertical);
            if (c.vertical)
                std::reverse(bands.begin(), bands.end());
            ASSERT_FALSE(bands.empty());
            if (i == 0) {
                ASSERT_GE(bands.size(), 2u);
                perPage = bands.size();
                pitch = std::abs(bands[1].first - bands[0].first);
            }
            printed += int(bands.size());
            // The first line at the top margin, the first column at the
            // right one; each begins at the page's left or top margin.
            const int start = c.vertical ? area.right() - bands.front().second : bands.front().first - area.top();
            EXPECT_LT(start, pitch / 2);
            if (c.vertical)
                EXPECT_LT(ink.box.top() - area.top(), pitch);
            else
                EXPECT_LT(ink.box.left() - area.left(), pitch);
            if (i + 1 < pages.size()) {
                // A full page: as many as the first, filled to its far margin.
                EXPECT_EQ(bands.size(), perPage);
                const int rest = c.vertical ? bands.back().first - area.left() : area.bottom() - bands.back().second;
                EXPECT_LT(rest, 2 * pitch);
            }
        }
        // Every paragraph once: nothing lost, nothing run together.
        EXPECT_EQ(printed, kParagraphs);
        EXPECT_EQ(pages.size(), (kParagraphs + perPage - 1) / perPage);
        w->Editor->SetModified(false);
        w->close();
        processEvents();
    }
}

TEST_F(PrintingTest, SelectionStillPrintsTheWholeText)
{
    TForm1 *plain = document(lines(150));
    const std::vector<QImage> whole = print(plain);
    ASSERT_GE(whole.size(), 2u);

    TForm1 *selected = document(lines(150));
    selected->Editor->SetSelStart(0);
    selected->Editor->SetSelLength(10);
    const std::vector<QImage> pages = print(selected);
    ASSERT_EQ(pages.size(), whole.size());
    for (std::size_t i = 0; i < pages.size(); ++i)
        EXPECT_EQ(inkOf(pages[i]).pixels, inkOf(whole[i]).pixels) << "page " << i;
    EXPECT_EQ(selected->Editor->SelLength(), 10);
}

TEST_F(PrintingTest, ColourAndSizePrintAsInTheEditor)
{
    TForm1 *w = document(QStringLiteral("赤い文字 Red text"));
    const std::vector<QImage> black = print(w);
    ASSERT_EQ(black.size(), 1u);
    const Ink small = inkOf(black[0]);
    EXPECT_EQ(inkOf(black[0], isRed).pixels, 0);

    w->Editor->SetFontColor(QColor(255, 0, 0));
    const std::vector<QImage> red = print(w);
    ASSERT_EQ(red.size(), 1u);
    EXPECT_GT(inkOf(red[0], isRed).pixels, 20);

    QFont big = w->Editor->Font();
    big.setPointSize(big.pointSize() * 3);
    w->Editor->SetFont(big);
    const std::vector<QImage> large = print(w);
    ASSERT_EQ(large.size(), 1u);
    const Ink bigInk = inkOf(large[0], isRed);
    EXPECT_GT(bigInk.box.height(), small.box.height() * 2);
    EXPECT_GT(bigInk.pixels, small.pixels * 4);
}

TEST_F(PrintingTest, CancelledDialogPrintsNothing)
{
    TForm1 *w = document(QStringLiteral("本文"));
    const QString pdf = pathIn(QStringLiteral("cancelled.pdf"));
    answerPdf(pdf, false);
    Form2->Print1->trigger();
    EXPECT_FALSE(QFile::exists(pdf));
    EXPECT_EQ(w->Editor->UnicodeText(), QStringLiteral("本文"));
}

TEST_F(PrintingTest, WithoutADocumentNoDialogIsShown)
{
    ASSERT_EQ(Form2->MDIChildCount(), 0);
    EXPECT_FALSE(Form2->Print1->isEnabled());
    EXPECT_FALSE(Form2->ToolButton14->isEnabled());
    // The handlers themselves, as the editor's pop-up menu would run them.
    Form2->Print1Click();
    Form2->ToolButton14Click();
    Form2->P1->trigger();
    EXPECT_TRUE(questions_.asked().isEmpty());
}

TEST_F(PrintingTest, FailingPrinterIsReportedAndTheNextPrintWorks)
{
    TForm1 *w = document(QStringLiteral("本文 text"));
    const QString unreachable = pathIn(QStringLiteral("no such folder/out.pdf"));
    answerPdf(unreachable);
    questions_.answerMessage(IDOK);
    Form2->Print1->trigger();
    ASSERT_EQ(questions_.messages().size(), 1);
    const AskedQuestion &q = questions_.asked().last();
    EXPECT_EQ(q.title, QStringLiteral("KUVO TEXT EDITOR"));
    EXPECT_EQ(q.text, QStringLiteral("プリンタに印刷できません。"));
    EXPECT_EQ(q.type, unsigned(MB_OK | MB_ICONERROR));
    EXPECT_FALSE(QFile::exists(unreachable));
    EXPECT_EQ(w->Editor->UnicodeText(), QStringLiteral("本文 text"));

    // The same printer object, now with a file it can write.
    const std::vector<QImage> pages = print(w);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_GT(inkOf(pages[0]).pixels, 20);
}

} // namespace
} // namespace kuvo::test
