// A document's colours under the system palette: the text is drawn in the
// palette's text colour unless the user chose one, on the screen in both
// writing directions and as the palette changes; paper is always written on
// in black.

#include "documents/document_commands.h"
#include "documents/document_window.h"
#include "documents/formatting.h"
#include "view/kuvo_edit.h"
#include "settings/settings_dialog.h"
#include "app/main_window.h"
#include "support/app_fixture.h"
#include "support/drawn_colours.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QMdiArea>
#include <QLineEdit>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QTemporaryDir>

namespace kuvo::test {
namespace {

// Light text on a dark base, as a dark desktop theme has it.
QPalette darkPalette()
{
    QPalette p = QApplication::palette();
    const QColor base(30, 30, 30), text(230, 230, 230);
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(group, QPalette::Base, base);
        p.setColor(group, QPalette::Window, QColor(45, 45, 45));
        p.setColor(group, QPalette::Text, text);
        p.setColor(group, QPalette::WindowText, text);
        p.setColor(group, QPalette::Highlight, QColor(40, 90, 160));
        p.setColor(group, QPalette::HighlightedText, Qt::white);
    }
    return p;
}

class PaletteTest : public RunningAppFixture {
protected:
    void SetUp() override
    {
        RunningAppFixture::SetUp();
        light_ = QApplication::palette();
    }
    void TearDown() override
    {
        QApplication::setPalette(light_);
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<TForm1 *>(w))
                d->Editor->SetModified(false);
        AppFixture::TearDown();
    }
    // A new document with the settings dialog's font colour text, holding
    // a few lines, without the focus (no caret to look past).
    TForm1 *documentIn(const QString &colourText)
    {
        Form5->Edit2->setText(colourText);
        TForm1 *w = NewDocument();
        w->Editor->setPlainText(u"縦書きと横書き ABC\nかな漢字 123\n"_qs);
        w->Editor->SetModified(false);
        w->Editor->clearFocus();
        processEvents();
        return w;
    }
    QPalette light_;
};

TEST_F(PaletteTest, DefaultTextFollowsThePaletteAndAChosenColourStays)
{
    const QColor red(255, 0, 0), black(0, 0, 0);
    struct Case {
        QString colourText;
        bool followsPalette;
        QColor chosen;
    };
    const Case cases[] = {
        {u"clBlack"_qs, true, {}},   // the default, never chosen
        {u"clWindowText"_qs, true, {}},
        {u"clRed"_qs, false, red},
        {u"$00000000"_qs, false, black}, // black chosen in the colour dialog
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.colourText.toStdString());
        QApplication::setPalette(light_);
        TForm1 *w = documentIn(c.colourText);
        QWidget *viewport = w->Editor->viewport();
        auto expected = [&] { return c.followsPalette ? viewport->palette().color(QPalette::Text) : c.chosen; };
        EXPECT_TRUE(inkIsAllIn(viewport, expected())) << "under the light palette";

        // The desktop turns dark while the document is open.
        QApplication::setPalette(darkPalette());
        processEvents();
        ASSERT_EQ(viewport->palette().color(QPalette::Base), QColor(30, 30, 30));
        for (const bool vertical : {false, true}) {
            SCOPED_TRACE(vertical ? "vertical" : "horizontal");
            SetEditorDirection(*w->Editor, vertical);
            w->Editor->clearFocus();
            processEvents();
            EXPECT_TRUE(inkIsAllIn(viewport, expected()));
        }
        if (c.followsPalette) {
            EXPECT_EQ(expected(), QColor(230, 230, 230));
        }
        w->close();
        processEvents();
    }
}

TEST_F(PaletteTest, ADocumentMadeUnderADarkPaletteIsLightOnDarkAndSelectsInItsHighlight)
{
    QApplication::setPalette(darkPalette());
    processEvents();
    TForm1 *w = documentIn(TForm5::kDefaultFontColor);
    QWidget *viewport = w->Editor->viewport();
    EXPECT_TRUE(inkIsAllIn(viewport, QColor(230, 230, 230)));
    // A selection is drawn in the palette's highlight.
    w->Editor->selectAll();
    processEvents();
    const QImage image = viewport->grab().toImage();
    int highlight = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            highlight += QColor(image.pixel(x, y)) == QColor(40, 90, 160);
    EXPECT_GT(highlight, 100);
}

// A font picked in the font dialog, its colour left as the dialog showed it,
// keeps the text on the palette's colour; a colour picked there stays.
TEST_F(PaletteTest, AFontChosenWithoutAColourKeepsTheTextOnThePalette)
{
    QApplication::setPalette(darkPalette());
    processEvents();
    TForm1 *w = documentIn(TForm5::kDefaultFontColor);
    QWidget *viewport = w->Editor->viewport();
    QColor shown;
    questions_.answerFont([&](const FontDialogRequest &r) {
        shown = r.color;
        QFont font = r.font;
        font.setPointSize(18);
        return FontDialogAnswer{true, font, r.color};
    });
    Form2->MDIClient->setActiveSubWindow(w);
    Form2->F1Click();
    w->Editor->clearFocus();
    processEvents();
    EXPECT_EQ(shown, QColor(230, 230, 230)) << "the dialog shows the colour the text has";
    EXPECT_EQ(w->Editor->Font().pointSize(), 18);
    EXPECT_TRUE(inkIsAllIn(viewport, QColor(230, 230, 230)));
    QApplication::setPalette(light_);
    processEvents();
    EXPECT_TRUE(inkIsAllIn(viewport, viewport->palette().color(QPalette::Text))) << "and follows it";

    // A colour chosen there is the text's from then on, and the dialog's.
    questions_.answerFont([](const FontDialogRequest &r) { return FontDialogAnswer{true, r.font, QColor(255, 0, 0)}; });
    Form2->F1Click();
    w->Editor->clearFocus();
    processEvents();
    EXPECT_TRUE(inkIsAllIn(viewport, QColor(255, 0, 0)));
    questions_.answerFont([&](const FontDialogRequest &r) {
        shown = r.color;
        return FontDialogAnswer{false, r.font, r.color};
    });
    Form2->F1Click();
    EXPECT_EQ(shown, QColor(255, 0, 0));
}

// Whatever the screen's palette, text without a colour of its own goes on
// paper in black.
TEST_F(PaletteTest, PrintingUnderADarkPaletteIsBlackOnWhite)
{
    QApplication::setPalette(darkPalette());
    processEvents();
    TForm1 *w = documentIn(TForm5::kDefaultFontColor);
    for (const bool vertical : {false, true}) {
        SCOPED_TRACE(vertical ? "vertical" : "horizontal");
        SetEditorDirection(*w->Editor, vertical);
        QTemporaryDir dir;
        const QString pdf = dir.filePath(u"page.pdf"_qs);
        {
            QPdfWriter writer(pdf);
            writer.setResolution(150);
            writer.setPageSize(QPageSize(QPageSize::A6));
            QPainter painter(&writer);
            ASSERT_GE(w->Editor->print(painter, writer), 1);
        }
        QProcess render;
        render.start(u"pdftoppm"_qs, {u"-r"_qs, u"50"_qs, u"-f"_qs, u"1"_qs, u"-l"_qs, u"1"_qs, u"-png"_qs, pdf,
                                      dir.filePath(u"page"_qs)});
        ASSERT_TRUE(render.waitForFinished(60000));
        const QStringList names = QDir(dir.path()).entryList({u"page*.png"_qs}, QDir::Files);
        ASSERT_EQ(names.size(), 1);
        const QImage page(dir.filePath(names.front()));
        int dark = 0, paper = 0;
        for (int y = 0; y < page.height(); ++y) {
            for (int x = 0; x < page.width(); ++x) {
                const int grey = qGray(page.pixel(x, y));
                dark += grey < 80;
                paper += grey > 245;
            }
        }
        EXPECT_GT(dark, 20) << "black ink";
        EXPECT_GT(paper, page.width() * page.height() * 9 / 10) << "on white paper";
    }
}

} // namespace
} // namespace kuvo::test
