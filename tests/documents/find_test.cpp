// Find through each document's own find dialog: downwards from the selection
// with the case of letters significant, upwards through the occurrences
// collected by the first press, without regard to case.

#include "app/forms.h"
#include "app/main_window.h"
#include "app/status_panels.h"
#include "documents/document_commands.h"
#include "documents/document_window.h"
#include "documents/replace_dialog.h"
#include "view/kuvo_edit.h"
#include "documents/message_owners.h"
#include "text/text_cursor.h"
#include "platform/find_dialog.h"
#include "platform/status_bar.h"
#include "support/app_fixture.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>
#include <QRadioButton>

#include <utility>
#include <vector>

namespace kuvo::test {
namespace {

const QString kNotFound = QStringLiteral("文字列が見つかりませんでした");
const QString kNotFoundTitle = QStringLiteral("検索結果");

using Selection = std::pair<int, int>; // SelStart, SelLength in bytes
const Selection kNotFoundMark{-1, -1};

class FindTest : public RunningAppFixture {
protected:
    // The user comes back to the main window (from a find dialog) to give
    // its commands; a document made or activated then is activated for real.
    void backToMainWindow()
    {
        Form2->activateWindow();
        processEvents();
    }
    TForm1 *document(const QString &text)
    {
        backToMainWindow();
        TForm1 *w = NewDocument();
        w->Editor->insertPlainText(text);
        w->Editor->SetModified(false);
        processEvents();
        return w;
    }
    // The main window's Find command, which opens the active document's dialog.
    void openFind()
    {
        backToMainWindow();
        Form2->Find1->trigger();
    }
    static Selection selection(const TForm1 *w) { return {w->Editor->SelStart(), w->Editor->SelLength()}; }
    void select(TForm1 *w, Selection s)
    {
        w->Editor->SetSelStart(s.first);
        w->Editor->SetSelLength(s.second);
    }
    // One press of "次を検索" with this text and direction. The not-found
    // message is answered (and checked) only when expected says so; returns
    // the selection, or kNotFoundMark when the message came.
    Selection press(TForm1 *w, const QString &text, bool down, Selection expected)
    {
        TFindDialog *d = w->FindDialog1;
        if (d->Edit->text() != text)
            d->Edit->setText(text);
        (down ? d->DownButton : d->UpButton)->click();
        const qsizetype asked = questions_.asked().size();
        const qsizetype owned = owners_.owners.size();
        if (expected == kNotFoundMark)
            questions_.answerMessage(IDOK);
        d->FindNext->click();
        if (questions_.asked().size() == asked)
            return selection(w);
        const AskedQuestion &q = questions_.asked().at(asked);
        EXPECT_EQ(q.text, kNotFound);
        EXPECT_EQ(q.title, kNotFoundTitle);
        EXPECT_EQ(q.type, unsigned(MB_OK | MB_ICONERROR));
        EXPECT_EQ(owners_.owners.value(owned), Form2);
        return kNotFoundMark;
    }

    MessageOwners owners_{questions_};
};

bool isInside(const QWidget *w, const QWidget *window)
{
    for (; w; w = w->parentWidget())
        if (w == window)
            return true;
    return false;
}

// Return pressed where the keys go now.
void pressReturn()
{
    QWidget *focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(focus, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(focus, &release);
    processEvents();
}

// A message box that, as a real one does when it closes, gives the keys
// back to its owner's window, which hands them to the widget it last had
// focused: the document, for the main window.
class BoxReturningFocusToOwner : public MessageOwners {
public:
    using MessageOwners::MessageOwners;
    int messageBox(const MessageBoxRequest &r) override
    {
        const int answer = MessageOwners::messageBox(r);
        if (r.owner) {
            r.owner->activateWindow();
            if (QWidget *last = r.owner->focusWidget())
                last->setFocus(Qt::ActiveWindowFocusReason);
            processEvents();
        }
        return answer;
    }
};

// Where a selected match shows, on the screen.
QRect matchOnScreen(const KuvoEdit &editor)
{
    const TextCursor cursor = editor.textCursor();
    const QRect area = editor.rectAt(cursor.selectionStart()).united(editor.rectAt(cursor.selectionEnd()));
    return QRect(editor.viewport()->mapToGlobal(area.topLeft()), area.size());
}

TEST_F(FindTest, DownwardsWithoutASelectionStartsAtTheBeginning)
{
    struct Case {
        Selection before;
        Selection found;
    };
    // "abc x abc": occurrences at 0 and 6.
    const Case cases[] = {
        {{0, 0}, {0, 3}},
        {{5, 0}, {0, 3}}, // caret between the two: still the first
        {{9, 0}, {0, 3}}, // caret at the end
        {{4, 1}, {6, 3}}, // a selection: from its end
        {{0, 3}, {6, 3}},
        {{1, 5}, {6, 3}}, // ends exactly at the occurrence
        {{2, 5}, kNotFoundMark},
    };
    TForm1 *w = document(QStringLiteral("abc x abc"));
    openFind();
    EXPECT_TRUE(w->FindDialog1->isVisible());
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.before.first << "+" << c.before.second);
        select(w, c.before);
        const Selection found = press(w, QStringLiteral("abc"), true, c.found);
        EXPECT_EQ(found, c.found);
        if (found == kNotFoundMark) {
            EXPECT_EQ(selection(w), c.before);
        }
        EXPECT_EQ(w->FindUpList, nullptr); // downwards never touches it
    }
}

TEST_F(FindTest, DownwardsWalksToTheEndThenReportsAndKeepsTheLastSelection)
{
    TForm1 *w = document(QStringLiteral("ab ab\nab"));
    openFind();
    const Selection expected[] = {{0, 2}, {3, 2}, {7, 2}, kNotFoundMark, kNotFoundMark};
    for (const Selection &e : expected)
        EXPECT_EQ(press(w, QStringLiteral("ab"), true, e), e);
    EXPECT_EQ(selection(w), Selection(7, 2));
    EXPECT_EQ(w->Editor->textCursor().selectedText(), QStringLiteral("ab"));
}

TEST_F(FindTest, CaseMattersDownwardsOnly)
{
    struct Case {
        const char *text;
        const char *find;
        bool down;
        Selection found;
    };
    const Case cases[] = {
        {"xx ABC", "abc", true, kNotFoundMark},
        {"xx ABC", "ABC", true, {3, 3}},
        {"xx aBc abc", "abc", true, {7, 3}},
        {"xx ABC", "abc", false, {3, 3}},
        {"xx abc", "ABC", false, {3, 3}},
        {"xx abc", "abd", false, kNotFoundMark},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.text << " / " << c.find << (c.down ? " down" : " up"));
        TForm1 *w = document(QString::fromLatin1(c.text)); // caret at the end
        openFind();
        EXPECT_EQ(press(w, QString::fromLatin1(c.find), c.down, c.found), c.found);
        w->close();
        processEvents();
    }
}

TEST_F(FindTest, UpwardsStepsBackThroughTheCollectedOccurrences)
{
    TForm1 *w = document(QStringLiteral("x ab ab ab"));
    openFind();
    EXPECT_EQ(press(w, QStringLiteral("ab"), false, Selection(8, 2)), Selection(8, 2));
    ASSERT_NE(w->FindUpList, nullptr);
    EXPECT_EQ(*w->FindUpList, QList<int>({2, 5}));
    EXPECT_EQ(press(w, QStringLiteral("ab"), false, Selection(5, 2)), Selection(5, 2));
    EXPECT_EQ(press(w, QStringLiteral("ab"), false, Selection(2, 2)), Selection(2, 2));
    EXPECT_EQ(w->FindUpList, nullptr); // shown the first: released
    EXPECT_EQ(press(w, QStringLiteral("ab"), false, kNotFoundMark), kNotFoundMark);
    EXPECT_EQ(selection(w), Selection(2, 2));
    EXPECT_EQ(w->FindUpList, nullptr);
}

TEST_F(FindTest, UpwardsFindsOnlyOccurrencesWhollyBeforeTheSelection)
{
    struct Case {
        const char *text;
        Selection before;
        Selection found;
    };
    const Case cases[] = {
        {"xxabyy", {3, 1}, kNotFoundMark}, // "ab" straddles the selection start
        {"xxabyy", {3, 0}, kNotFoundMark},
        {"xxabyy", {4, 0}, {2, 2}},       // ends exactly at the start
        {"ab xxabyy", {6, 2}, {0, 2}},    // the straddling one is skipped
        {"ab ab", {0, 2}, kNotFoundMark}, // the selection itself does not count
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.text << " " << c.before.first << "+" << c.before.second);
        TForm1 *w = document(QString::fromLatin1(c.text));
        openFind();
        select(w, c.before);
        const Selection found = press(w, QStringLiteral("ab"), false, c.found);
        EXPECT_EQ(found, c.found);
        if (found == kNotFoundMark) {
            EXPECT_EQ(selection(w), c.before);
        }
        w->close();
        processEvents();
    }
}

TEST_F(FindTest, ANewFindTextUsesThePendingPositionsWithItsOwnLength)
{
    TForm1 *w = document(QStringLiteral("x ab ab ab"));
    openFind();
    EXPECT_EQ(press(w, QStringLiteral("ab"), false, Selection(8, 2)), Selection(8, 2));
    EXPECT_EQ(press(w, QStringLiteral("a"), false, Selection(5, 1)), Selection(5, 1));
    EXPECT_EQ(w->Editor->textCursor().selectedText(), QStringLiteral("a"));
    EXPECT_EQ(press(w, QStringLiteral("ab a"), false, Selection(2, 4)), Selection(2, 4));
    EXPECT_EQ(w->Editor->textCursor().selectedText(), QStringLiteral("ab a"));
    // Nothing pending any more: collects "ab a" before 2 and finds none.
    EXPECT_EQ(press(w, QStringLiteral("ab a"), false, kNotFoundMark), kNotFoundMark);
}

TEST_F(FindTest, TheFindCommandDiscardsPendingPositions)
{
    struct Case {
        const char *what;
        bool reopen;
        Selection next;
    };
    const Case cases[] = {
        // Moving the caret alone leaves the pending positions: 5 comes next.
        {"caret moved", false, {5, 2}},
        // Opening the dialog again collects afresh before the caret.
        {"find command", true, {2, 2}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TForm1 *w = document(QStringLiteral("x ab ab ab"));
        openFind();
        EXPECT_EQ(press(w, QStringLiteral("ab"), false, Selection(8, 2)), Selection(8, 2));
        w->Editor->SetSelStart(4);
        if (c.reopen) {
            openFind();
            EXPECT_EQ(w->FindUpList, nullptr);
            EXPECT_EQ(w->FindDialog1->FindText(), QStringLiteral("ab")); // the dialog keeps its text
            EXPECT_FALSE(w->FindDialog1->Down());                     // and its direction
        }
        EXPECT_EQ(press(w, QStringLiteral("ab"), false, c.next), c.next);
        w->close();
        processEvents();
    }
}

TEST_F(FindTest, TheDialogKeepsSearchingItsOwnDocument)
{
    TForm1 *a = document(QStringLiteral("one ab two ab"));
    openFind();
    TForm1 *b = document(QStringLiteral("ab ab ab"));
    ASSERT_EQ(active(), b);
    const Selection bBefore = selection(b);

    EXPECT_EQ(press(a, QStringLiteral("ab"), true, Selection(4, 2)), Selection(4, 2));
    EXPECT_EQ(press(a, QStringLiteral("ab"), true, Selection(11, 2)), Selection(11, 2));
    EXPECT_EQ(selection(b), bBefore);
    EXPECT_EQ(active(), b);

    // The Find command now opens the active document's own dialog.
    openFind();
    EXPECT_TRUE(b->FindDialog1->isVisible());
    EXPECT_NE(b->FindDialog1, a->FindDialog1);
    EXPECT_TRUE(b->FindDialog1->Down()); // a new dialog searches downwards
}

TEST_F(FindTest, DoubleByteTextSelectsExactlyItsBytes)
{
    struct Case {
        QString text;
        QString find;
        bool down;
        Selection found;
    };
    const Case cases[] = {
        // 一行目 (6 bytes), CR LF (2), 二行目の (8): 漢字 starts at byte 16.
        {QStringLiteral("一行目\n二行目の漢字です"), QStringLiteral("漢字"), true, {16, 4}},
        {QStringLiteral("一行目\n二行目の漢字です"), QStringLiteral("漢字"), false, {16, 4}},
        // Half-width katakana take one byte each.
        {QStringLiteral("ｱｲ\nｳｴｵ漢字"), QStringLiteral("ｵ漢"), true, {6, 3}},
        {QStringLiteral("ｱｲ\n\nｳｴｵ漢字"), QStringLiteral("ｵ漢"), false, {8, 3}},
        {QStringLiteral("ab\nＡＢ ab"), QStringLiteral("ＡＢ"), true, {4, 4}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.find.toStdString() + (c.down ? " down" : " up"));
        TForm1 *w = document(c.text);
        openFind();
        EXPECT_EQ(press(w, c.find, c.down, c.found), c.found);
        EXPECT_EQ(w->Editor->textCursor().selectedText(), c.find);
        w->close();
        processEvents();
    }
}

TEST_F(FindTest, FindAgainRepeatsTheLastFindEitherWayAndOpensTheDialogBeforeTheFirst)
{
    TForm1 *w = document(QStringLiteral("ab ab ab x"));
    select(w, {0, 0});
    // Nothing looked for yet: F3 opens the find dialog and finds nothing.
    backToMainWindow();
    Form2->FindNext1->trigger();
    EXPECT_TRUE(w->FindDialog1->isVisible());
    EXPECT_EQ(selection(w), Selection(0, 0));

    EXPECT_EQ(press(w, QStringLiteral("ab"), true, Selection(0, 2)), Selection(0, 2));
    w->FindDialog1->hide();
    backToMainWindow();
    struct Step {
        QAction *command;
        Selection found;
    };
    const Step steps[] = {
        {Form2->FindNext1, {3, 2}},     {Form2->FindNext1, {6, 2}},
        {Form2->FindPrevious1, {3, 2}}, // upwards from the selection as it is now
        {Form2->FindPrevious1, {0, 2}}, {Form2->FindNext1, {3, 2}},
    };
    for (const Step &step : steps) {
        step.command->trigger();
        EXPECT_EQ(selection(w), step.found) << step.command->objectName().toStdString();
    }
    EXPECT_FALSE(w->FindDialog1->isVisible()); // found again without the dialog
    EXPECT_TRUE(questions_.asked().isEmpty());
}

TEST_F(FindTest, ReturnAfterTheNotFoundMessageFindsAgainRatherThanTypingIntoTheDocument)
{
    // Return finds the last match, Return again brings the message, Return
    // closes it: the next Return must reach the dialog, never the document,
    // where it would replace the selected match with a line break.
    TForm1 *w = document(QStringLiteral("abc x abc"));
    openFind();
    TFindDialog *d = w->FindDialog1;
    d->Edit->setText(QStringLiteral("abc"));
    d->activateWindow();
    d->Edit->setFocus();
    processEvents();
    ASSERT_TRUE(isInside(QApplication::focusWidget(), d));
    BoxReturningFocusToOwner boxes(questions_);
    select(w, {0, 3});
    pressReturn();
    EXPECT_EQ(selection(w), Selection(6, 3));
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        questions_.answerMessage(IDOK);
        const qsizetype asked = questions_.asked().size();
        pressReturn();
        ASSERT_EQ(questions_.asked().size(), asked + 1);
        EXPECT_EQ(questions_.asked().last().text, kNotFound);
        EXPECT_TRUE(isInside(QApplication::focusWidget(), d));
    }
    EXPECT_EQ(w->Editor->toPlainText(), QStringLiteral("abc x abc"));
    EXPECT_EQ(selection(w), Selection(6, 3));
    EXPECT_FALSE(w->Editor->Modified());
}

TEST_F(FindTest, FindAgainFromTheDocumentLeavesTheKeysInTheDocumentAfterTheMessage)
{
    TForm1 *w = document(QStringLiteral("abc"));
    openFind();
    w->FindDialog1->Edit->setText(QStringLiteral("abc"));
    w->FindDialog1->hide();
    backToMainWindow();
    w->Editor->setFocus();
    select(w, {0, 3});
    processEvents();
    BoxReturningFocusToOwner boxes(questions_);
    questions_.answerMessage(IDOK);
    Form2->FindNext1->trigger();
    processEvents();
    ASSERT_EQ(questions_.asked().size(), 1);
    EXPECT_EQ(QApplication::focusWidget(), w->Editor);
    EXPECT_FALSE(w->FindDialog1->isVisible());
}

TEST_F(FindTest, TheDialogMovesOffTheMatchItSelects)
{
    struct Case {
        bool vertical;
        bool down;
    };
    const Case cases[] = {{false, true}, {false, false}, {true, true}, {true, false}};
    QString text;
    for (int i = 0; i < 12; ++i)
        text += QStringLiteral("line %1 of some text\n").arg(i);
    text += QStringLiteral("the target is here\nmore text after it\n");
    // In bytes, each line break counting two.
    const qsizetype at = text.indexOf(QStringLiteral("target"));
    const int target = int(at + text.first(at).count(u'\n'));
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << (c.vertical ? "vertical" : "horizontal") << (c.down ? " down" : " up"));
        TForm1 *w = document(text);
        w->Editor->SetVertical(c.vertical);
        processEvents();
        openFind();
        TFindDialog *d = w->FindDialog1;
        const Selection start = c.down ? Selection(0, 0) : Selection(w->Editor->TextLength(), 0);
        select(w, start);
        EXPECT_EQ(press(w, QStringLiteral("target"), c.down, {target, 6}), Selection(target, 6));
        // The dialog put right over the match, which is then found again.
        const QRect match = matchOnScreen(*w->Editor);
        ASSERT_FALSE(match.isEmpty());
        d->move(match.center() - QPoint(d->frameGeometry().width() / 2, d->frameGeometry().height() / 2));
        processEvents();
        ASSERT_TRUE(d->frameGeometry().intersects(match));
        select(w, start);
        w->FindUpList.reset();
        EXPECT_EQ(press(w, QStringLiteral("target"), c.down, {target, 6}), Selection(target, 6));
        processEvents();
        EXPECT_EQ(matchOnScreen(*w->Editor), match);
        EXPECT_FALSE(d->frameGeometry().intersects(match));
        // A dialog already clear of the match stays where it is.
        const QPoint clear = d->pos();
        select(w, start);
        w->FindUpList.reset();
        press(w, QStringLiteral("target"), c.down, {target, 6});
        EXPECT_EQ(d->pos(), clear);
        w->close();
        processEvents();
    }
}

// How many pixels of the highlight's tint the editor paints over its
// characters from..to (in one line).
int tintOver(KuvoEdit &editor, int from, int to)
{
    const QImage image = editor.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRect box = editor.rectAt(from).united(editor.rectAt(to)) & image.rect();
    int count = 0;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            count += QColor(image.pixel(x, y)) == editor.highlightColor() ? 1 : 0;
    return count;
}

TEST_F(FindTest, TheOtherMatchesAreHighlightedWithTheFindsOwnCaseRuleUntilEscape)
{
    // "abc" at 0 and 8, "ABC" at 4 (character positions, one byte each).
    TForm1 *w = document(QStringLiteral("abc ABC\nabc"));
    KuvoEdit &editor = *w->Editor;
    openFind();
    select(w, {0, 0});
    // Downwards case matters: "ABC" is not one of them.
    ASSERT_EQ(press(w, QStringLiteral("abc"), true, {0, 3}), Selection(0, 3));
    processEvents();
    EXPECT_TRUE(editor.hasHighlight());
    EXPECT_GT(tintOver(editor, 8, 11), 0);
    EXPECT_EQ(tintOver(editor, 4, 7), 0);
    // Upwards it does not: from the end, "abc" at 8 is selected and both
    // others are tinted.
    select(w, {editor.TextLength(), 0});
    ASSERT_EQ(press(w, QStringLiteral("abc"), false, {9, 3}), Selection(9, 3)); // bytes: CR LF before it
    processEvents();
    EXPECT_GT(tintOver(editor, 0, 3), 0);
    EXPECT_GT(tintOver(editor, 4, 7), 0);
    // Escape closes the dialog and ends the highlight.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(w->FindDialog1, &escape);
    processEvents();
    EXPECT_FALSE(w->FindDialog1->isVisible());
    EXPECT_FALSE(editor.hasHighlight());
    EXPECT_EQ(tintOver(editor, 0, 3) + tintOver(editor, 4, 7), 0);
}

// Characters selected, as from and to (not Shift-JIS bytes).
std::pair<int, int> selectedChars(const TForm1 *w)
{
    const TextCursor c = w->Editor->textCursor();
    return {c.selectionStart(), c.selectionEnd()};
}

TEST_F(FindTest, FindAgainRepeatsTheReplaceDialogsSearchWithAllItsOptionsUntilTheFindDialogSearches)
{
    // カタカナ 0-4, かたかな 7-11, ｶﾀｶﾅ 14-18: one text for the replace
    // dialog's width and kana options, three for the find dialog.
    TForm1 *w = document(QStringLiteral("カタカナ x かたかな x ｶﾀｶﾅ x"));
    KuvoEdit &editor = *w->Editor;
    w->Editor->moveCursor(TextCursor::Start);
    backToMainWindow();
    Form2->Replace1->trigger();
    processEvents();
    TReplaceDialog &d = *Form2->ReplaceDialog1;
    d.FindText->setEditText(QStringLiteral("かたかな"));
    d.OptionBoxes.IgnoreWidth->setChecked(true);
    d.OptionBoxes.IgnoreKana->setChecked(true);
    d.FindNextButton->click();
    ASSERT_EQ(selectedChars(w), std::pair(0, 4));
    d.CloseButton->click();
    backToMainWindow();
    const TStatusPanel &message = *Form2->Status->Panels(kPanelMessage);
    struct Step {
        QAction *command;
        std::pair<int, int> found;
        QString said;
    };
    const QString roundTheEnd = QStringLiteral("末尾まで検索したので、先頭から続けました");
    const QString roundTheStart = QStringLiteral("先頭まで検索したので、末尾から続けました");
    const Step steps[] = {
        {Form2->FindNext1, {7, 11}, {}},          {Form2->FindNext1, {14, 18}, {}},
        {Form2->FindNext1, {0, 4}, roundTheEnd},  {Form2->FindPrevious1, {14, 18}, roundTheStart},
        {Form2->FindPrevious1, {7, 11}, {}},
    };
    for (const Step &step : steps) {
        step.command->trigger();
        processEvents();
        EXPECT_EQ(selectedChars(w), step.found) << step.command->objectName().toStdString();
        EXPECT_EQ(message.Text(), step.said);
        // The other matches are tinted with the same options, and nothing
        // else (inside each, clear of its neighbours' edges).
        for (const std::pair<int, int> match : {std::pair(0, 4), std::pair(7, 11), std::pair(14, 18)})
            if (match != step.found)
                EXPECT_GT(tintOver(editor, match.first + 1, match.second - 1), 0) << match.first;
        EXPECT_EQ(tintOver(editor, 5, 6), 0);
    }
    EXPECT_FALSE(d.isVisible());
    EXPECT_TRUE(questions_.asked().isEmpty());

    // Where there is none, a box says so, as the find dialog's search does.
    TForm1 *other = document(QStringLiteral("ひらがな"));
    other->Editor->moveCursor(TextCursor::Start);
    questions_.answerMessage(IDOK);
    Form2->FindNext1->trigger();
    processEvents();
    ASSERT_EQ(questions_.asked().size(), 1);
    EXPECT_EQ(questions_.asked().last().text, kNotFound);
    EXPECT_EQ(message.Text(), kNotFound);
    EXPECT_FALSE(other->Editor->textCursor().hasSelection());

    // Once the find dialog searches, F3 is its search again: case counts
    // downwards, no width or kana rule, and the tint follows it.
    Form2->ActivateDocumentWindow(*w);
    processEvents();
    select(w, {0, 0});
    openFind();
    ASSERT_EQ(press(w, QStringLiteral("かたかな"), true, Selection(11, 8)), Selection(11, 8));
    w->FindDialog1->hide();
    backToMainWindow();
    questions_.answerMessage(IDOK);
    Form2->FindNext1->trigger();
    processEvents();
    EXPECT_EQ(questions_.asked().size(), 2) << "only one かたかな";
    EXPECT_EQ(selectedChars(w), std::pair(7, 11));
    EXPECT_TRUE(message.Text().isEmpty());
    EXPECT_EQ(tintOver(editor, 1, 3), 0);
    EXPECT_EQ(tintOver(editor, 15, 17), 0);
}

TEST_F(FindTest, FindAgainAfterTheReplaceDialogSaysAFaultyExpressionInTheStatusBar)
{
    TForm1 *w = document(QStringLiteral("a(b"));
    backToMainWindow();
    Form2->Replace1->trigger();
    processEvents();
    TReplaceDialog &d = *Form2->ReplaceDialog1;
    d.FindText->setEditText(QStringLiteral("a(b"));
    d.OptionBoxes.RegularExpression->setChecked(true);
    d.FindNextButton->click();
    const QString said = d.Status->text();
    ASSERT_TRUE(said.startsWith(QStringLiteral("正規表現が正しくありません"))) << said.toStdString();
    d.CloseButton->click();
    backToMainWindow();
    Form2->FindPrevious1->trigger();
    processEvents();
    EXPECT_EQ(Form2->Status->Panels(kPanelMessage)->Text(), said);
    EXPECT_TRUE(questions_.asked().isEmpty());
    EXPECT_FALSE(w->Editor->hasHighlight());
}

} // namespace
} // namespace kuvo::test
