// Find through each document's own find dialog: downwards from the selection
// with the case of letters significant, upwards through the occurrences
// collected by the first press, without regard to case.

#include "app/forms.h"
#include "app/main_window.h"
#include "documents/document_commands.h"
#include "documents/document_window.h"
#include "documents/kuvo_edit.h"
#include "documents/message_owners.h"
#include "documents/text_cursor.h"
#include "platform/find_dialog.h"
#include "support/app_fixture.h"

#include <QAction>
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

} // namespace
} // namespace kuvo::test
