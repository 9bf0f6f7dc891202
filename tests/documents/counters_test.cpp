// The caret and size counters and the key indicators of the status bar, fed
// by the active editor.

#include "app/main_window.h"
#include "app/status_panels.h"
#include "documents/document_commands.h"
#include "documents/document_window.h"
#include "documents/kuvo_edit.h"
#include "documents/text_document.h"
#include "documents/text_model.h"
#include "platform/key_state.h"
#include "platform/status_bar.h"
#include "support/app_fixture.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QTextLayout>
#include <QMdiArea>
#include <QTreeWidget>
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
    void key(QEvent::Type type, int k, const QString &text = {})
    {
        // The application's key-state tracker sees the event on its way in.
        ASSERT_TRUE(doc_->Editor->hasFocus());
        QKeyEvent e(type, k, Qt::NoModifier, text);
        QCoreApplication::sendEvent(doc_->Editor, &e);
    }
    void typeKey(int k, const QString &text)
    {
        key(QEvent::KeyPress, k, text);
        key(QEvent::KeyRelease, k, text);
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

TEST_F(CountersTest, CaretMovesWithoutAChangeLeaveThePanelsUntilTheNextActivation)
{
    doc_->Editor->insertPlainText(u"abc\ndef"_qs);
    EXPECT_EQ(panel(kPanelColumn), u"3"_qs);
    EXPECT_EQ(panel(kPanelLine), u"1"_qs);
    typeKey(Qt::Key_Up, QString());
    typeKey(Qt::Key_Left, QString());
    EXPECT_EQ(panel(kPanelColumn), u"3"_qs);
    EXPECT_EQ(panel(kPanelLine), u"1"_qs);
    // Into the tree and back: the document is activated again.
    Form2->TreeView1->setFocus();
    processEvents();
    doc_->Editor->setFocus();
    processEvents();
    EXPECT_EQ(panel(kPanelColumn), u"2"_qs);
    EXPECT_EQ(panel(kPanelLine), u"0"_qs);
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
