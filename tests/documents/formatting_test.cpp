// Formatting of the active document from the main window: the font dialog,
// the style buttons, the alignment buttons as one group, and the writing
// direction; and our font dialog's own fields.

#include "app/forms.h"
#include "app/main_window.h"
#include "documents/document_commands.h"
#include "documents/document_window.h"
#include "view/kuvo_edit.h"
#include "text/text_document.h"
#include "platform/font_dialog.h"
#include "platform/fonts.h"
#include "support/app_fixture.h"
#include "support/drawn_colours.h"

#include <QAction>
#include <QApplication>
#include <QScrollBar>
#include <QKeyEvent>
#include <QLineEdit>
#include <QComboBox>
#include <QFontDialog>
#include <QMdiArea>
#include <QPushButton>
#include <QToolButton>

#include <functional>
#include <vector>

namespace kuvo::test {
namespace {

// Four paragraphs mixing Japanese and Latin text, the third one empty. The breaks are plain line
// feeds here, while the editor's UnicodeText gives them back as CR LF, which is why one test
// converts them before comparing.
const QString kText = QStringLiteral("一行目 first\n二行目 second\n\n四行目 fourth");

// Four independent flags compared as a whole. A shorter initialiser leaves the rest false, so
// {true, false, false} means bold with no strikeout.
struct Styles {
    bool bold = false, italic = false, underline = false, strikeOut = false;
    friend bool operator==(const Styles &, const Styles &) = default;
};

// Lets a failed comparison print both sides readably: bold with strikeout comes out as "B--S".
std::ostream &operator<<(std::ostream &out, const Styles &s)
{
    return out << (s.bold ? "B" : "-") << (s.italic ? "I" : "-") << (s.underline ? "U" : "-")
               << (s.strikeOut ? "S" : "-");
}

Styles stylesOf(const QFont &f)
{
    return {f.bold(), f.italic(), f.underline(), f.strikeOut()};
}

// As the character is drawn: what its format leaves unset comes from the
// document's default font (a stored format's font is resolved against it).
Styles stylesOf(const QTextCharFormat &f)
{
    return stylesOf(f.font());
}

// Every stretch of text with one format.
void forEachFragment(const TextDocument &doc, const std::function<void(const TextFragment &)> &f)
{
    // Visits blocks in document order, and the fragments in order within each block. A block
    // without a valid fragment never reaches the callback, so a caller that must see text has to
    // count its calls.
    for (TextBlock b = doc.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().isValid())
                f(it.fragment());
}

// Drives the real main window, Form2, through its buttons and actions and then reads back two
// things: what the active editor holds and which buttons are down. Dialogs are answered by
// functions handed to questions_ before the action that opens them.
class FormattingTest : public RunningAppFixture {
protected:
    // Opens a new document and inserts the text through the editor, then handles pending events so
    // that the window is settled before the caller looks at it.
    TForm1 *document(const QString &text = kText)
    {
        TForm1 *w = NewDocument();
        w->Editor->insertPlainText(text);
        processEvents();
        return w;
    }
    // The styles of the editor's font, checked on every character too.
    Styles documentStyles(const KuvoEdit &editor)
    {
        const Styles font = stylesOf(editor.Font());
        int fragments = 0;
        forEachFragment(*editor.document(), [&](const TextFragment &f) {
            ++fragments;
            EXPECT_EQ(stylesOf(f.charFormat()), font) << "fragment " << f.text().toStdString();
        });
        // Without a single fragment the comparisons above would never have run and the check would
        // pass on nothing.
        EXPECT_GT(fragments, 0);
        return font;
    }
    // Takes 'B' or 'I'; any other letter gives the third button, underline, so a mistyped letter
    // in a table is not caught here.
    QToolButton *styleButton(char which) const
    {
        return which == 'B' ? Form2->ToolButton22 : which == 'I' ? Form2->ToolButton23 : Form2->ToolButton24;
    }
    // None of the three buttons stands for strikeout, so that flag is fixed at false, and a whole
    // Styles value can be compared with what the buttons show.
    Styles buttonsDown() const
    {
        return {Form2->ToolButton22->isChecked(), Form2->ToolButton23->isChecked(),
                Form2->ToolButton24->isChecked(), false};
    }
    // Which alignment button is down: 'L', 'C', 'R', or '?' unless exactly one.
    char alignmentDown() const
    {
        const bool l = Form2->ToolButton17->isChecked(), c = Form2->ToolButton18->isChecked(),
                   r = Form2->ToolButton19->isChecked();
        // Counts the buttons as 0 or 1 each: a sum of 0 means none is down, 2 or 3 that they
        // failed to release each other.
        if (int(l) + int(c) + int(r) != 1)
            return '?';
        return l ? 'L' : c ? 'C' : 'R';
    }
    // The buttons belong to the main window and stay down when a document closes, so a test that
    // loops over documents must release them itself. setChecked does not emit clicked, so this
    // does not act as a user's click would.
    void releaseAllStyleButtons()
    {
        for (QToolButton *b : {Form2->ToolButton22, Form2->ToolButton23, Form2->ToolButton24})
            b->setChecked(false);
    }
};

TEST_F(FormattingTest, StyleButtonsLeaveExactlyTheStylesWhoseButtonsAreDown)
{
    struct Case {
        const char *clicks; // each letter clicks that style's button once
        Styles expected;
    };
    // The letters are clicked from left to right, each toggling its button. "UBIB" goes U, UB, UBI
    // and then releases bold, leaving italic and underline.
    const Case cases[] = {
        {"B", {true, false, false}},
        {"BIB", {false, true, false}}, // bold, italic, release bold: italic only
        {"IUI", {false, false, true}},
        {"BIUU", {true, true, false}},
        {"UBIB", {false, true, true}},
        {"BIUI", {true, false, true}},
        {"BB", {false, false, false}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.clicks);
        TForm1 *w = document();
        for (const char *p = c.clicks; *p; ++p)
            styleButton(*p)->click();
        // The buttons and the text are checked separately, since either could be right while the
        // other is not.
        EXPECT_EQ(buttonsDown(), c.expected);
        EXPECT_EQ(documentStyles(*w->Editor), c.expected);
        releaseAllStyleButtons();
        // Closing an unmodified document raises no question; the check after the loop relies on
        // this.
        w->Editor->SetModified(false);
        w->close();
        processEvents();
    }
    EXPECT_TRUE(questions_.asked().isEmpty());
}

TEST_F(FormattingTest, ReleasingAnyStyleButtonDropsStylesChosenInTheFontDialog)
{
    // Each button gets its own document, which starts without the styles the previous round left
    // behind.
    for (char which : {'B', 'I', 'U'}) {
        SCOPED_TRACE(which);
        TForm1 *w = document();
        // The answer must be in place before F1 is triggered, because the dialog is asked for
        // during the trigger. Strikeout is chosen since no style button can set or clear it by
        // itself, so its later loss shows that the font's styles were rebuilt from the buttons.
        questions_.answerFont([](const FontDialogRequest &r) {
            QFont f = r.font;
            f.setStrikeOut(true);
            f.setBold(true);
            return FontDialogAnswer{true, f, r.color};
        });
        Form2->F1->trigger();
        EXPECT_EQ(documentStyles(*w->Editor), (Styles{true, false, false, true}));
        // A bold font from the dialog does not press the bold button.
        EXPECT_EQ(buttonsDown(), Styles{});

        styleButton(which)->click(); // down: adds its style, keeps the rest
        // Bold and strikeout are already there from the dialog. For 'I' this gives "BI-S"; for 'B'
        // it stays "B--S", though the bold button is now down.
        Styles pressed{true, which == 'I', which == 'U', true};
        EXPECT_EQ(documentStyles(*w->Editor), pressed);

        styleButton(which)->click(); // up: only the buttons that are down count
        EXPECT_EQ(documentStyles(*w->Editor), Styles{});
        EXPECT_EQ(buttonsDown(), Styles{});
        w->Editor->SetModified(false);
        w->close();
        processEvents();
    }
}

TEST_F(FormattingTest, AlignmentButtonsSetTheCaretsParagraphAndReleaseEachOther)
{
    TForm1 *w = document(QStringLiteral("一\n二\n三"));
    KuvoEdit *e = w->Editor;
    // Gives one letter per paragraph, so "RCL" means right, centre, left. The mask drops the
    // vertical alignment bits, which would otherwise spoil the comparisons.
    auto alignments = [&] {
        QString out;
        for (TextBlock b = e->document()->begin(); b.isValid(); b = b.next()) {
            const Qt::Alignment a = b.blockFormat().alignment() & Qt::AlignHorizontal_Mask;
            out += a == Qt::AlignHCenter ? u'C' : a == Qt::AlignRight ? u'R' : a == Qt::AlignLeft ? u'L' : u'?';
        }
        return out;
    };
    // Byte positions of the three paragraphs: 一 CR LF 二 CR LF 三.
    const int paragraphStart[] = {0, 4, 8};
    struct Step {
        QToolButton *button;
        int caretParagraph;
        const char *alignments;
        char down;
    };
    // The steps build on each other, each starting from the alignments left by the one before. In
    // the second step the caret is in a left-aligned paragraph while centre is still down: the
    // button shows the last alignment clicked, not that of the caret's paragraph.
    const Step steps[] = {
        {Form2->ToolButton18, 1, "LCL", 'C'}, // centre: the caret's paragraph only
        {Form2->ToolButton18, 2, "LCL", 'C'}, // centre again while down: nothing, stays down
        {Form2->ToolButton19, 0, "RCL", 'R'},
        {Form2->ToolButton17, 1, "RLL", 'L'},
        {Form2->ToolButton17, 0, "RLL", 'L'}, // left again while down
        {Form2->ToolButton18, 2, "RLC", 'C'},
    };
    EXPECT_EQ(alignments(), QStringLiteral("LLL"));
    // Left is down from the start, so the group already has one button pressed before the first
    // click.
    EXPECT_EQ(alignmentDown(), 'L');
    for (const Step &s : steps) {
        SCOPED_TRACE(s.alignments);
        // SetSelStart counts bytes: each of these characters takes two and CR LF two more, so
        // paragraph 2 starts at 2 * (2 + 2) = 8.
        e->SetSelStart(paragraphStart[s.caretParagraph]);
        s.button->click();
        EXPECT_EQ(alignments(), QString::fromLatin1(s.alignments));
        EXPECT_EQ(alignmentDown(), s.down);
    }
    // Aligning changes only the paragraph formats, not the text.
    EXPECT_EQ(e->UnicodeText(), QStringLiteral("一\r\n二\r\n三"));
}

// The buttons keep their own state when there is no editor to apply it to: alignment is exclusive,
// the styles toggle independently of it and of each other.
TEST_F(FormattingTest, ButtonsWorkAsAGroupWithoutADocument)
{
    ASSERT_EQ(active(), nullptr);
    struct Step {
        QToolButton *button;
        char alignmentDown;
        Styles stylesDown;
    };
    // The repeated clicks on right and left show that a pressed alignment button cannot be
    // released by clicking it again. The style buttons do toggle: the second click on ToolButton22
    // releases bold and leaves underline down.
    const Step steps[] = {
        {Form2->ToolButton19, 'R', {}},
        {Form2->ToolButton19, 'R', {}},
        {Form2->ToolButton18, 'C', {}},
        {Form2->ToolButton17, 'L', {}},
        {Form2->ToolButton17, 'L', {}},
        {Form2->ToolButton22, 'L', {true, false, false}},
        {Form2->ToolButton24, 'L', {true, false, true}},
        {Form2->ToolButton22, 'L', {false, false, true}},
        {Form2->ToolButton24, 'L', {}},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.button->objectName().toStdString());
        s.button->click();
        EXPECT_EQ(alignmentDown(), s.alignmentDown);
        EXPECT_EQ(buttonsDown(), s.stylesDown);
    }
    EXPECT_TRUE(questions_.asked().isEmpty());
}

TEST_F(FormattingTest, FontDialogSetsTheFontAndOpensOnTheFontLastChosenInIt)
{
    TForm1 *a = document();
    QFont chosen(QStringLiteral("Noto Serif CJK JP"));
    chosen.setPointSize(20);
    chosen.setUnderline(true);
    const QColor red(255, 0, 0);

    // Holds the local variables by reference, so the dialog has to be opened while they are still
    // in scope. The expectations inside run during the trigger below.
    questions_.answerFont([&](const FontDialogRequest &r) {
        // The first opening starts on the dialog's own initial font.
        EXPECT_EQ(r.font.family(), kPGothic);
        EXPECT_EQ(r.font.pixelSize(), 12);
        EXPECT_EQ(r.owner, Form2);
        return FontDialogAnswer{true, chosen, red};
    });
    Form2->F1->trigger();
    EXPECT_EQ(a->Editor->Font().family(), chosen.family());
    EXPECT_EQ(a->Editor->Font().pointSize(), 20);
    EXPECT_EQ(a->Editor->FontColor(), red);
    // The editor's font alone would not prove that the text already there was changed, so each
    // fragment is checked too.
    forEachFragment(*a->Editor->document(), [&](const TextFragment &f) {
        EXPECT_EQ(f.charFormat().font().family(), chosen.family()) << f.text().toStdString();
    });
    a->Editor->clearFocus(); // no caret
    processEvents();
    // Looks at the pixels drawn rather than the stored colour. A caret in another colour would
    // count as ink, hence the focus was taken away first.
    EXPECT_TRUE(inkIsAllIn(a->Editor->viewport(), red));
    // Each box holds just the one entry that shows the current value; it is not a list to choose
    // from.
    EXPECT_EQ(Form2->ComboBox1->count(), 1);
    EXPECT_EQ(Form2->ComboBox1->currentText(), chosen.family());
    EXPECT_EQ(Form2->ComboBox2->count(), 1);
    EXPECT_EQ(Form2->ComboBox2->currentText(), QStringLiteral("20"));

    // Another document with its own font becomes active and shows that font.
    TForm1 *b = document();
    // Read from the new document instead of being written out, so the test does not depend on
    // which font a new document starts with.
    const QFont bFont = b->Editor->Font();
    EXPECT_EQ(Form2->ComboBox1->currentText(), bFont.family());
    EXPECT_EQ(Form2->ComboBox2->currentText(), QString::number(bFont.pointSize()));

    // The dialog opens on the font last chosen, not the active document's;
    // cancelling changes nothing.
    questions_.answerFont([&](const FontDialogRequest &r) {
        EXPECT_EQ(r.font.family(), chosen.family());
        EXPECT_EQ(r.font.pointSize(), 20);
        EXPECT_TRUE(r.font.underline());
        EXPECT_EQ(r.color, red);
        // A cancelled answer still carries a font and a colour, both different from those in use,
        // so applying them by mistake would show.
        return FontDialogAnswer{false, QFont(QStringLiteral("Sans")), QColor(Qt::blue)};
    });
    // This button opens the same dialog as the F1 action.
    Form2->ToolButton13->click();
    EXPECT_EQ(b->Editor->Font(), bFont);
    EXPECT_EQ(Form2->ComboBox1->currentText(), bFont.family());
    EXPECT_EQ(Form2->ComboBox2->currentText(), QString::number(bFont.pointSize()));
    // Cancelling also leaves the remembered choice alone, so the next opening would start from it
    // again.
    EXPECT_EQ(Form2->FontDialogFont.family(), chosen.family());
}

TEST_F(FormattingTest, FontInPixelsShowsItsSizeInPoints)
{
    // Confirming the dialog's initial font, which is set in pixels.
    TForm1 *w = document();
    questions_.answerFont([](const FontDialogRequest &r) { return FontDialogAnswer{true, r.font, r.color}; });
    Form2->F1->trigger();
    // A point is 1/72 inch, so 12 pixels at 96 dpi are 12 * 72 / 96 = 9 points. The editor's own
    // resolution is used because the result changes with it.
    const int points = qRound(12 * 72.0 / w->Editor->logicalDpiY());
    EXPECT_EQ(Form2->ComboBox2->currentText(), QString::number(points));
    // The size is stored in points as well as shown so: pointSize() would be -1 for a font still
    // set in pixels.
    EXPECT_EQ(w->Editor->Font().pointSize(), points);

    // Coming back to the document shows the same size.
    document();
    // The document opened just before took over the size box, so returning to the first one makes
    // the window work the size out again.
    Form2->MDIClient->setActiveSubWindow(w);
    processEvents();
    ASSERT_EQ(active(), w);
    EXPECT_EQ(Form2->ComboBox2->currentText(), QString::number(points));
}

TEST_F(FormattingTest, FontDialogWithoutADocumentOnlyKeepsTheChoice)
{
    ASSERT_EQ(active(), nullptr);
    // Emptied first, so that a count of 0 afterwards shows the handler put nothing in.
    Form2->ComboBox1->clear();
    QFont chosen(QStringLiteral("Noto Sans CJK JP"));
    chosen.setPointSize(15);
    questions_.answerFont([&](const FontDialogRequest &) { return FontDialogAnswer{true, chosen, Qt::blue}; });
    Form2->F1Click(); // the menu item is disabled; the handler still copes
    EXPECT_EQ(Form2->ComboBox1->count(), 0);
    EXPECT_EQ(Form2->FontDialogFont, chosen);
    EXPECT_EQ(Form2->FontDialogColor, QColor(Qt::blue));
}

TEST_F(FormattingTest, WritingDirectionFlipsTheActiveDocument)
{
    TForm1 *a = document();
    EXPECT_TRUE(Form2->V1->isEnabled());
    EXPECT_FALSE(Form2->H1->isEnabled());

    a->Editor->setFocus();
    processEvents();
    // Taken before the switch, since the same position is measured again once the text runs in
    // columns.
    const QRect horizontalCaret = a->Editor->rectAt(0);
    Form2->V1->trigger();
    processEvents();
    EXPECT_TRUE(a->Editor->Vertical());
    EXPECT_TRUE(a->Editor->isVisible());
    EXPECT_TRUE(a->Editor->hasFocus());
    // Laid out anew in columns: the text starts at the right edge.
    const QRect verticalCaret = a->Editor->rectAt(0);
    EXPECT_LT(horizontalCaret.left(), a->Editor->viewport()->width() / 2);
    EXPECT_GT(verticalCaret.left(), a->Editor->viewport()->width() / 2);
    // In vertical text the caret lies across the column, so it is wider than it is high.
    EXPECT_GT(verticalCaret.width(), verticalCaret.height());
    // The document window's scroll bar, always shown, moves to the bottom.
    EXPECT_EQ(a->Editor->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(a->Editor->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_FALSE(a->Editor->verticalScrollBar()->isVisible());
    EXPECT_TRUE(a->Editor->horizontalScrollBar()->isVisible());
    // The frame takes its width on both sides. Horizontally nothing else may be missing from the
    // viewport; vertically more must be, because the bottom scroll bar takes its share.
    const int frame = 2 * a->Editor->frameWidth();
    EXPECT_EQ(a->Editor->viewport()->width(), a->Editor->width() - frame);
    EXPECT_LT(a->Editor->viewport()->height(), a->Editor->height() - frame);
    EXPECT_FALSE(Form2->V1->isEnabled());
    EXPECT_TRUE(Form2->H1->isEnabled());

    // A second, horizontal document: the commands follow it, and H1 (were
    // it run) leaves it horizontal.
    TForm1 *b = document();
    // Cleared here so that the last check of the test can show that switching direction does not
    // mark a document as modified.
    b->Editor->SetModified(false);
    EXPECT_TRUE(Form2->V1->isEnabled());
    EXPECT_FALSE(Form2->H1->isEnabled());
    // Called directly, because triggering a disabled action does nothing.
    Form2->H1Click();
    EXPECT_FALSE(b->Editor->Vertical());
    EXPECT_TRUE(a->Editor->Vertical());

    // Back to the vertical one: the commands follow it again.
    Form2->MDIClient->setActiveSubWindow(a);
    processEvents();
    EXPECT_FALSE(Form2->V1->isEnabled());
    EXPECT_TRUE(Form2->H1->isEnabled());
    // The handler sets a direction rather than toggling it, so running it on a vertical document
    // must leave it vertical.
    Form2->V1Click();
    EXPECT_TRUE(a->Editor->Vertical()) << "縦書き keeps a vertical document vertical";
    Form2->H1->trigger();
    EXPECT_FALSE(a->Editor->Vertical());
    EXPECT_TRUE(Form2->V1->isEnabled());
    EXPECT_FALSE(Form2->H1->isEnabled());

    Form2->MDIClient->setActiveSubWindow(b);
    processEvents();
    Form2->V1->trigger();
    EXPECT_TRUE(b->Editor->Vertical());
    EXPECT_FALSE(a->Editor->Vertical()) << "only the active document changes";
    Form2->H1->trigger();
    EXPECT_FALSE(b->Editor->Vertical());
    // Going back to horizontal also swaps the scroll bar policies back.
    EXPECT_EQ(b->Editor->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(b->Editor->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(b->Editor->UnicodeText(), QString(kText).replace(u'\n', QStringLiteral("\r\n")));
    EXPECT_FALSE(b->Editor->Modified());
}

TEST_F(FormattingTest, WritingDirectionWithoutADocumentDoesNothing)
{
    TForm1 *w = document();
    Form2->V1->trigger();
    // The window starts from a vertical document with H1 enabled, so finding it disabled later is
    // a result of the close.
    ASSERT_TRUE(Form2->H1->isEnabled());
    w->Editor->SetModified(false);
    w->close();
    processEvents();
    ASSERT_EQ(active(), nullptr);
    EXPECT_FALSE(Form2->V1->isEnabled());
    EXPECT_FALSE(Form2->H1->isEnabled()) << "no document: no direction to change";

    struct Case { const char *what; std::function<void()> run; };
    const Case cases[] = {
        {"H1 menu item", [] { Form2->H1->trigger(); }},
        {"H1 handler", [] { Form2->H1Click(); }},
        {"V1 handler", [] { Form2->V1Click(); }},
    };
    // Each run must get by without an active editor and must not enable either command.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        c.run();
        EXPECT_FALSE(Form2->V1->isEnabled());
        EXPECT_FALSE(Form2->H1->isEnabled());
    }
}

// Our font dialog, without showing it.
TEST(FontDialogBoxTest, SixteenNamedColoursAndTheStartingChoice)
{
    TFontDialogBox box(nullptr);
    const QStringList names = {u"黒"_qs,   u"栗色"_qs, u"緑"_qs, u"オリーブ"_qs, u"紺"_qs, u"紫"_qs,
                               u"青緑"_qs, u"灰色"_qs, u"銀色"_qs, u"赤"_qs,     u"黄緑"_qs, u"黄"_qs,
                               u"青"_qs,   u"赤紫"_qs, u"水色"_qs, u"白"_qs};
    ASSERT_EQ(box.ColourBox->count(), 16);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(box.ColourBox->itemText(i), names.at(i));
    // The font part brings no buttons of its own, so OK and Cancel are those of the surrounding
    // box.
    EXPECT_TRUE(box.FontPane->testOption(QFontDialog::NoButtons));
    EXPECT_EQ(box.OkButton->text(), u"OK"_qs);
    EXPECT_EQ(box.CancelButton->text(), u"キャンセル"_qs);

    struct Case {
        QColor start;
        int count;
        QString shown;
    };
    // One box goes through all the cases, so their order matters. 0x123456 matches none of the 16
    // colours and makes the count 17; black comes after it to show that the count falls back to
    // 16.
    const Case cases[] = {
        {QColor(128, 0, 0), 16, u"栗色"_qs},
        {QColor(0, 255, 255), 16, u"水色"_qs},
        {QColor(0x12, 0x34, 0x56), 17, u"カスタム"_qs}, // kept as an extra entry
        {QColor(Qt::black), 16, u"黒"_qs},             // the extra entry goes again
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.shown.toStdString());
        QFont font(QStringLiteral("Noto Sans CJK JP"));
        font.setPointSize(14);
        font.setStrikeOut(true);
        font.setUnderline(true);
        box.SetCurrent(font, c.start);
        EXPECT_EQ(box.ColourBox->count(), c.count);
        EXPECT_EQ(box.ColourBox->currentText(), c.shown);
        // The exact colour must come back, also for the custom entry, whose text does not tell
        // which colour it is.
        EXPECT_EQ(box.SelectedColour(), c.start);
        EXPECT_TRUE(box.SelectedFont().strikeOut());
        EXPECT_TRUE(box.SelectedFont().underline());
        EXPECT_EQ(box.SelectedFont().pointSize(), 14);
    }
    // Indexes start at 0, so 12 is the thirteenth name, 青, which is pure blue.
    box.ColourBox->setCurrentIndex(12);
    EXPECT_EQ(box.SelectedColour(), QColor(0, 0, 255));
}

TEST(FontDialogBoxTest, EnterAndEscapeInTheFontPartAnswerTheWholeDialog)
{
    struct Case {
        const char *what;
        int key;
        QDialog::DialogCode result;
    };
    const Case cases[] = {
        {"Escape", Qt::Key_Escape, QDialog::Rejected},
        {"Return", Qt::Key_Return, QDialog::Accepted},
        {"Enter", Qt::Key_Enter, QDialog::Accepted},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A new box for each key, since the key closes it.
        TFontDialogBox box(nullptr);
        box.SetCurrent(QFont(QStringLiteral("Noto Sans CJK JP")), Qt::black);
        box.show();
        processEvents();
        // The key goes where the focus is: one of the font part's own fields.
        QWidget *field = box.FontPane->findChild<QLineEdit *>();
        ASSERT_NE(field, nullptr);
        QKeyEvent press(QEvent::KeyPress, c.key, Qt::NoModifier);
        // Sent to the field itself, so the key has to make its way from there up to the box, as it
        // does when a user is typing in the field.
        QApplication::sendEvent(field, &press);
        processEvents();
        EXPECT_FALSE(box.isVisible());
        EXPECT_EQ(box.result(), c.result);
        // isHidden() is true only for a widget hidden in its own right. With the box closed
        // isVisible() would be false either way and could not tell whether the key had closed the
        // font part alone.
        EXPECT_FALSE(box.FontPane->isHidden()); // the font part itself stays put
    }
}

} // namespace
} // namespace kuvo::test
