// The caret and size counters and the key indicators of the status bar, fed
// by the active editor.

#include "app/main_window.h"
#include "app/status_panels.h"
#include "documents/document_commands.h"
#include "documents/document_window.h"
#include "documents/formatting.h"
#include "view/kuvo_edit.h"
#include "text/text_document.h"
#include "text/sjis_offsets.h"
#include "platform/key_state.h"
#include "platform/status_bar.h"
#include "support/app_fixture.h"

#include <QCoreApplication>
#include <QFile>
#include <QMouseEvent>
#include <QKeyEvent>
#include <QTextLayout>
#include <QMdiArea>
#include <QTreeWidget>
#include <functional>
#include <random>

namespace kuvo::test {
namespace {

class CountersTest : public RunningAppFixture {
protected:
    void SetUp() override
    {
        RunningAppFixture::SetUp();
        doc_ = NewDocument();
        doc_->Editor->setFocus();
        processEvents();
    }
    void TearDown() override
    {
        doc_->Editor->SetModified(false);
        AppFixture::TearDown();
    }
    QString panel(int i) const { return Form2->Status->Panels(i)->Text(); }
    void key(QEvent::Type type, int k, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString &text = {})
    {
        // The application's key-state tracker sees the event on its way in.
        ASSERT_TRUE(doc_->Editor->hasFocus());
        QKeyEvent e(type, k, modifiers, text);
        QCoreApplication::sendEvent(doc_->Editor, &e);
    }
    void typeKey(int k, const QString &text)
    {
        key(QEvent::KeyPress, k, Qt::NoModifier, text);
        key(QEvent::KeyRelease, k, Qt::NoModifier, text);
    }
    TForm1 *doc_ = nullptr;
};

TEST_F(CountersTest, TypingAAThenEnter)
{
    EXPECT_EQ(panel(kPanelChars), u"0"_qs);
    struct Step { int key; QString text; QString column, line, size; };
    const Step steps[] = {
        {Qt::Key_A, u"a"_qs, u"1"_qs, u"0"_qs, u"1"_qs},
        {0, u"あ"_qs, u"3"_qs, u"0"_qs, u"3"_qs},
        {Qt::Key_Return, u"\r"_qs, u"0"_qs, u"1"_qs, u"5"_qs},
    };
    for (const Step &s : steps) {
        typeKey(s.key, s.text);
        EXPECT_EQ(panel(kPanelColumn), s.column) << s.text.toStdString();
        EXPECT_EQ(panel(kPanelLine), s.line);
        EXPECT_EQ(panel(kPanelChars), s.size);
        EXPECT_EQ(panel(kPanelBytes), s.size);
    }
}

// The column and line follow the caret however it moves, in both writing
// directions, once the event loop has turned (moves of one turn are
// measured once); nothing else changes meanwhile, so no activation or text
// change is what brings them up to date.
TEST_F(CountersTest, CaretCountersFollowEveryKindOfMove)
{
    KuvoEdit *e = doc_->Editor;
    for (const bool vertical : {false, true}) {
        SCOPED_TRACE(vertical ? "vertical" : "horizontal");
        SetEditorDirection(*e, vertical);
        // Full-width characters only: a line up keeps the caret's column.
        e->setPlainText(u"あいう\nかきく\nさし"_qs);
        processEvents();
        ASSERT_EQ(panel(kPanelLine), u"0"_qs);
        // The caret's place in the text (paragraph, characters into it).
        auto at = [e](int paragraph, int offset) { return e->document()->findBlockByNumber(paragraph).position() + offset; };
        auto viewportPoint = [e](int position) { return e->rectAt(position).center(); };
        auto mouse = [e](QEvent::Type type, QPoint point, Qt::MouseButtons buttons) {
            QMouseEvent event(type, QPointF(point), e->viewport()->mapToGlobal(QPointF(point)), Qt::LeftButton,
                              buttons, Qt::NoModifier);
            QCoreApplication::sendEvent(e->viewport(), &event);
        };
        // The arrows turn with the text.
        const int previousChar = vertical ? Qt::Key_Up : Qt::Key_Left;
        const int previousLine = vertical ? Qt::Key_Right : Qt::Key_Up;
        struct Step {
            const char *what;
            std::function<void()> move;
            QString column, line;
        };
        const Step steps[] = {
            {"Ctrl+End", [&] { key(QEvent::KeyPress, Qt::Key_End, Qt::ControlModifier); }, u"4"_qs, u"2"_qs},
            {"a line back", [&] { typeKey(previousLine, {}); }, u"4"_qs, u"1"_qs},
            {"a character back", [&] { typeKey(previousChar, {}); }, u"2"_qs, u"1"_qs},
            {"a click",
             [&] {
                 const QPoint point = viewportPoint(at(0, 2));
                 mouse(QEvent::MouseButtonPress, point, Qt::LeftButton);
                 mouse(QEvent::MouseButtonRelease, point, Qt::NoButton);
             },
             u"4"_qs, u"0"_qs},
            {"a drag: the selection's end",
             [&] {
                 mouse(QEvent::MouseButtonPress, viewportPoint(at(0, 1)), Qt::LeftButton);
                 mouse(QEvent::MouseMove, viewportPoint(at(2, 1)), Qt::LeftButton);
             },
             u"2"_qs, u"2"_qs},
            {"the end of the drag", [&] { mouse(QEvent::MouseButtonRelease, viewportPoint(at(2, 1)), Qt::NoButton); },
             u"2"_qs, u"2"_qs},
            {"SetSelStart", [&] { e->SetSelStart(8); }, u"0"_qs, u"1"_qs},
            {"a match selected as find does", [&] { e->SetSelStart(10), e->SetSelLength(4); }, u"6"_qs, u"1"_qs},
            {"Ctrl+Home", [&] { key(QEvent::KeyPress, Qt::Key_Home, Qt::ControlModifier); }, u"0"_qs, u"0"_qs},
        };
        for (const Step &s : steps) {
            SCOPED_TRACE(s.what);
            s.move();
            processEvents();
            EXPECT_EQ(panel(kPanelColumn), s.column);
            EXPECT_EQ(panel(kPanelLine), s.line);
            EXPECT_EQ(panel(kPanelBytes), u"20"_qs) << "the size stays shown";
        }
    }
}

// While a big file goes in, its counts are not known: a caret move leaves
// the panels empty, as a change does, until the file is in.
TEST_F(CountersTest, CaretMovesKeepThePanelsEmptyWhileAFileGoesIn)
{
    KuvoEdit *e = doc_->Editor;
    const QString path = pathIn(u"big.txt"_qs);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray("line\r\n").repeated(400'000));
    file.close();
    doc_->LoadFile(path);
    ASSERT_TRUE(e->hasBackgroundWork());
    typeKey(Qt::Key_Down, {});
    processEvents();
    ASSERT_TRUE(e->hasBackgroundWork()) << "the move waited for the whole file";
    EXPECT_EQ(panel(kPanelColumn), QString());
    EXPECT_EQ(panel(kPanelLine), QString());
    for (int i = 0; i < 10'000 && e->hasBackgroundWork(); ++i)
        processEvents();
    ASSERT_FALSE(e->hasBackgroundWork());
    EXPECT_EQ(panel(kPanelColumn), u"0"_qs);
    EXPECT_EQ(panel(kPanelLine), u"1"_qs);
}

TEST_F(CountersTest, KeyIndicatorsFollowTheRuleOnEveryKeyInTheEditor)
{
    KeyStateTracker &keys = KeyStateTracker::instance();
    // Insert: the panel says what typing now does in the editor.
    key(QEvent::KeyPress, Qt::Key_Insert);
    EXPECT_EQ(panel(kPanelInsert), u"上書き"_qs);
    key(QEvent::KeyRelease, Qt::Key_Insert);
    EXPECT_EQ(panel(kPanelInsert), u"上書き"_qs);
    EXPECT_TRUE(doc_->Editor->overwriteMode());
    key(QEvent::KeyPress, Qt::Key_Insert);
    key(QEvent::KeyRelease, Qt::Key_Insert);
    EXPECT_EQ(panel(kPanelInsert), u"挿入"_qs);
    EXPECT_FALSE(doc_->Editor->overwriteMode()) << "the editor toggled twice";

    // Caps Lock on: every key writes CAPS; off: the panel keeps what it had.
    keys.setToggled(VK_CAPITAL, true);
    typeKey(Qt::Key_B, u"b"_qs);
    EXPECT_EQ(panel(kPanelCaps), u"CAPS"_qs);
    keys.setToggled(VK_CAPITAL, false);
    typeKey(Qt::Key_C, u"c"_qs);
    EXPECT_EQ(panel(kPanelCaps), u"CAPS"_qs);

    // Num Lock pressed to switch it off: empty while down, stays empty.
    keys.setToggled(VK_NUMLOCK, true);
    typeKey(Qt::Key_D, u"d"_qs);
    EXPECT_EQ(panel(kPanelNum), u"NUM"_qs);
    key(QEvent::KeyPress, Qt::Key_NumLock);
    EXPECT_EQ(panel(kPanelNum), QString());
    key(QEvent::KeyRelease, Qt::Key_NumLock);
    EXPECT_EQ(panel(kPanelNum), QString());
}

TEST_F(CountersTest, KeysOutsideTheEditorDoNotChangeTheIndicators)
{
    KeyStateTracker::instance().setToggled(VK_CAPITAL, true);
    Form2->Status->Panels(kPanelCaps)->setText(QString());
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QCoreApplication::sendEvent(Form2->TreeView1, &press);
    EXPECT_EQ(panel(kPanelCaps), QString());
}

// Right after a resize the paragraphs below the screen are not counted yet;
// the caret's line is exact all the same, counting only what lies before it.
TEST_F(CountersTest, CaretLineIsExactRightAfterAResize)
{
    KuvoEdit *e = doc_->Editor;
    QString text;
    for (int i = 0; i < 2000; ++i)
        text += (i % 3 ? u"短い行"_qs : u"とても長い段落がここで何度も折り返されて続いていきます。"_qs.repeated(4)) + u'\n';
    e->setPlainText(text);
    e->setFixedWidth(500);
    e->completeLayout();
    e->setFixedWidth(300); // lines wrap anew
    TextCursor c = e->textCursor();
    c.setPosition(e->document()->findBlockByNumber(1200).position() + 5);
    e->setTextCursor(c);
    ASSERT_FALSE(e->isLayoutComplete());
    const int y = e->CaretPos().y();
    EXPECT_FALSE(e->isLayoutComplete()) << "the paragraphs after the caret are left to the idle pass";
    e->completeLayout();
    EXPECT_EQ(y, e->CaretPos().y());
    EXPECT_GT(y, 1200);
}

// The incremental counts agree with measuring the whole text, through random
// edits of every kind.
TEST_F(CountersTest, CountsStayExactThroughRandomEdits)
{
    KuvoEdit *e = doc_->Editor;
    e->setFixedWidth(300); // some paragraphs wrap
    const QStringList pieces = {u"a"_qs, u"漢字"_qs, u"\n"_qs, u"ｶﾅ"_qs, u"長い段落の文章がここに続きます。"_qs.repeated(3),
                                u"\n\n"_qs, u"😀"_qs, u"x\ny\nz"_qs};
    std::mt19937 random(11);
    for (int step = 0; step < 300; ++step) {
        TextCursor c = e->textCursor();
        const int size = e->document()->characterCount() - 1;
        c.setPosition(int(random() % (size + 1)));
        if (random() % 3 == 0)
            c.setPosition(int(random() % (size + 1)), TextCursor::KeepAnchor);
        if (random() % 4 == 0 && c.hasSelection())
            c.removeSelectedText();
        else
            c.insertText(pieces.at(int(random() % pieces.size())));
        if (step % 50 == 0)
            e->undo();
        e->setTextCursor(c);
        const QString plain = e->toPlainText();
        ASSERT_EQ(e->TextLength(), textByteLength(plain)) << "step " << step;
        ASSERT_EQ(e->SelStart(), textByteOffset(plain, e->textCursor().selectionStart()));
        ASSERT_EQ(e->SelLength(), textByteOffset(plain, e->textCursor().selectionEnd()) - e->SelStart());
    }
    // Display lines, counted from the layout directly.
    int lines = 0;
    const int caret = e->textCursor().selectionEnd();
    for (TextBlock b = e->document()->begin(); b.isValid(); b = b.next()) {
        const QTextLayout *layout = e->paragraphLayout(b.blockNumber());
        ASSERT_NE(layout, nullptr) << "paragraph " << b.blockNumber();
        if (b.contains(caret) || (b.position() + b.length() - 1 == caret && !b.next().isValid())) {
            lines += layout->lineForTextPosition(caret - b.position()).lineNumber();
            break;
        }
        lines += layout->lineCount();
    }
    EXPECT_EQ(e->CaretPos().y(), lines);
}

} // namespace
} // namespace kuvo::test
