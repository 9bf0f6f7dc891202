// The replace dialog against the real windows: opened by 編集 → 置換 for the
// active document, find next with wrap-around, replace and select the next,
// replace all as one undo step, what it refuses, and what SET.INI keeps.

#include "app/forms.h"
#include "app/main_window.h"
#include "documents/document_commands.h"
#include "documents/document_window.h"
#include "documents/replace_dialog.h"
#include "settings/search_settings.h"
#include "text/text_cursor.h"
#include "text/text_document.h"
#include "view/kuvo_edit.h"
#include "support/app_fixture.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>

#include <vector>

namespace kuvo::test {
namespace {

using namespace Qt::StringLiterals;

// Works the replace dialog as a user does and compares the document's text, caret and the dialog's
// status line with what is expected. document makes an unmodified window with the caret at its
// start, open brings up the dialog through the menu action, and press fills in the fields, clicks
// one button and returns the status. open has to come before press, which uses the dialog held by
// Form2 without checking it. That dialog is shared by the documents of a test, so press sets the
// texts, options and direction anew each time and nothing carries over from an earlier press.
class ReplaceTest : public RunningAppFixture {
protected:
    TForm1 *document(const QString &text)
    {
        // A dialog opened for an earlier case may still be the active window, so the main window
        // is brought forward before the new document is made.
        Form2->activateWindow();
        processEvents();
        TForm1 *w = NewDocument();
        w->Editor->insertPlainText(text);
        // Inserting the text counts as a change. Clearing the mark lets a later Modified() speak
        // of the replacing alone, and the caret, left at the end by the insertion, goes back to
        // the start.
        w->Editor->SetModified(false);
        w->Editor->moveCursor(TextCursor::Start);
        processEvents();
        return w;
    }
    TReplaceDialog &open()
    {
        Form2->Replace1->trigger();
        processEvents();
        EXPECT_NE(Form2->ReplaceDialog1, nullptr);
        return *Form2->ReplaceDialog1;
    }
    // The texts and options set as a user sets them, then a button pressed.
    QString press(QPushButton *TReplaceDialog::*button, const QString &what, const QString &with,
                  SearchOptions options = {}, bool selectionOnly = false, bool up = false)
    {
        TReplaceDialog &d = *Form2->ReplaceDialog1;
        // This fills the field without adding to its drop-down list; the text enters the list when
        // a button is pressed.
        d.FindText->setEditText(what);
        d.ReplaceText->setEditText(with);
        d.OptionBoxes.setOptions(options);
        d.SelectionOnly->setChecked(selectionOnly);
        (up ? d.UpButton : d.DownButton)->setChecked(true);
        (d.*button)->click();
        processEvents();
        return d.Status->text();
    }
    static QString text(const TForm1 *w) { return w->Editor->toPlainText(); }
    static QString selected(const TForm1 *w)
    {
        // A selection across lines has U+2029 between them; turning it into a line feed makes it
        // comparable with plain text.
        return w->Editor->textCursor().selectedText().replace(QChar::ParagraphSeparator, u'\n');
    }
    static void select(TForm1 *w, int from, int to)
    {
        TextCursor c = w->Editor->textCursor();
        c.setPosition(from);
        // The anchor stays at from and the caret ends at to. With both equal this just places the
        // caret, as in select(w, 4, 4).
        c.setPosition(to, TextCursor::KeepAnchor);
        w->Editor->setTextCursor(c);
    }
};

TEST_F(ReplaceTest, OpensFromTheEditMenuWithItsFieldsAndKeys)
{
    document(u"abc"_s);
    EXPECT_EQ(Form2->Replace1->text(), u"置換(&R)"_s);
    EXPECT_TRUE(Form2->Edit1->actions().contains(Form2->Replace1));
    EXPECT_EQ(Form2->Replace1->shortcut(), QKeySequence(u"Ctrl+H"_s));
    // No other command of the main window takes Ctrl+H.
    for (QAction *a : Form2->findChildren<QAction *>()) {
        if (a != Form2->Replace1) {
            EXPECT_NE(a->shortcut(), QKeySequence(u"Ctrl+H"_s)) << a->objectName().toStdString();
        }
    }
    TReplaceDialog &d = open();
    EXPECT_TRUE(d.isVisible());
    // The dialog is not modal, so the document can be edited, or another one made active, while it
    // stays open.
    EXPECT_FALSE(d.isModal());
    EXPECT_EQ(d.windowTitle(), u"置換"_s);
    EXPECT_TRUE(d.FindText->lineEdit()->hasFocus());
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QApplication::sendEvent(d.FindText->lineEdit(), &tab);
    EXPECT_TRUE(d.ReplaceText->lineEdit()->hasFocus());
    QStringList captions;
    // QAbstractButton covers check boxes, radio buttons and push buttons alike, so one list serves
    // for the captions of the three kinds.
    for (QWidget *w : d.findChildren<QWidget *>())
        if (auto *b = qobject_cast<QAbstractButton *>(w))
            captions << b->text();
    // Each caption has to be present; further buttons in the dialog would not fail the test.
    for (const char *caption : {"大文字と小文字を区別する(&C)", "単語単位(&W)", "正規表現(&E)", "全角と半角を区別しない(&H)",
                                "ひらがなとカタカナを区別しない(&K)", "選択範囲のみ(&S)", "上へ(&U)", "下へ(&D)",
                                "次を検索(&F)", "置換(&R)", "すべて置換(&A)", "閉じる"})
        EXPECT_TRUE(captions.contains(QString::fromUtf8(caption))) << caption;
    QStringList labels;
    for (QLabel *l : d.findChildren<QLabel *>())
        labels << l->text();
    EXPECT_TRUE(labels.contains(u"検索する文字列(&N):"_s));
    EXPECT_TRUE(labels.contains(u"置換後の文字列(&P):"_s));
}

// The dialog opens with the last search text selected in its field; Return
// finds it rather than being taken for accepting a completion of it.
TEST_F(ReplaceTest, ReturnFindsTheKeptTextTheDialogOpensWith)
{
    TForm1 *w = document(u"一つ目の猫、二つ目の猫"_s);
    TReplaceDialog &d = open();
    ReplaceFields kept;
    kept.whats = QStringList{u"猫"_s, u"犬"_s};
    // The kept texts are set first, then Execute brings the dialog up again with the newest of
    // them, 猫, selected in the field.
    d.SetFields(kept);
    d.Execute();
    processEvents();
    ASSERT_EQ(d.FindText->lineEdit()->selectedText(), u"猫"_s);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(d.FindText->lineEdit(), &enter);
    processEvents();
    // 一つ目の takes positions 0 to 3, so the first 猫 is at 4.
    EXPECT_EQ(w->Editor->textCursor().selectionStart(), 4);
    EXPECT_EQ(selected(w), u"猫"_s);
}

TEST_F(ReplaceTest, ReturnFindsNextAndEscapeCloses)
{
    TForm1 *w = document(u"一つ目の猫、二つ目の猫"_s);
    TReplaceDialog &d = open();
    d.FindText->setEditText(u"猫"_s);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(d.FindText->lineEdit(), &enter);
    processEvents();
    EXPECT_EQ(w->Editor->textCursor().selectionStart(), 4);
    EXPECT_EQ(selected(w), u"猫"_s);
    // The second search goes on after the selected match, from 5, and finds the 猫 at 10; starting
    // at the selection's beginning it would find 4 again.
    QApplication::sendEvent(d.FindText->lineEdit(), &enter);
    processEvents();
    EXPECT_EQ(w->Editor->textCursor().selectionStart(), 10);
    EXPECT_EQ(text(w), u"一つ目の猫、二つ目の猫"_s) << "Return finds, it does not replace";
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(d.FindText->lineEdit(), &escape);
    processEvents();
    // The dialog is hidden, not destroyed, so the reference to it can still be used here.
    EXPECT_FALSE(d.isVisible());
}

TEST_F(ReplaceTest, ReplaceAllInTheDocumentOrTheSelection)
{
    struct Case {
        const char *name;
        QString text, what, with;
        SearchOptions options;
        std::pair<int, int> selection; // none when equal
        bool selectionOnly;
        QString after, status;
    };
    // The selection cases come as a pair: with 2 to 4 selected and the option on, aaaaaa becomes
    // aabbaa, while aaaa with 1 to 2 selected and the option off changes throughout. In the
    // regular expressions ^ and $ match at each line, so a two-line text gives two replacements,
    // even where the match is empty. Whole word leaves the cat inside concat alone. With width and
    // kana ignored, one search text finds the half-width, hiragana and full-width spellings.
    const Case cases[] = {
        {"plain", u"ですます。です"_s, u"です"_s, u"である"_s, {}, {0, 0}, false, u"であるます。である"_s,
         u"2 件置換しました"_s},
        {"case kept", u"Kuvo kuvo"_s, u"kuvo"_s, u"K"_s, {.matchCase = true}, {0, 0}, false, u"Kuvo K"_s,
         u"1 件置換しました"_s},
        {"whole word", u"cat concat cat"_s, u"cat"_s, u"dog"_s, {.wholeWord = true}, {0, 0}, false,
         u"dog concat dog"_s, u"2 件置換しました"_s},
        {"groups", u"山田 太郎\n鈴木 花子"_s, u"^(\\S+) (\\S+)$"_s, u"\\2 \\1"_s, {.regularExpression = true},
         {0, 0}, false, u"太郎 山田\n花子 鈴木"_s, u"2 件置換しました"_s},
        {"line starts", u"a\nb"_s, u"^"_s, u"> "_s, {.regularExpression = true}, {0, 0}, false, u"> a\n> b"_s,
         u"2 件置換しました"_s},
        {"line ends", u"a\nb"_s, u"$"_s, u"。"_s, {.regularExpression = true}, {0, 0}, false, u"a。\nb。"_s,
         u"2 件置換しました"_s},
        {"across a line break", u"一行\n二行"_s, u"行\n二"_s, u"、弐"_s, {}, {0, 0}, false, u"一、弐行"_s,
         u"1 件置換しました"_s},
        {"selection only", u"aaaaaa"_s, u"a"_s, u"b"_s, {}, {2, 4}, true, u"aabbaa"_s, u"2 件置換しました"_s},
        {"selection ignored unless asked", u"aaaa"_s, u"a"_s, u"b"_s, {}, {1, 2}, false, u"bbbb"_s,
         u"4 件置換しました"_s},
        {"width and kana", u"ｶﾀｶﾅ かたかな カタカナ"_s, u"カタカナ"_s, u"片仮名"_s,
         {.ignoreWidth = true, .ignoreKana = true}, {0, 0}, false, u"片仮名 片仮名 片仮名"_s, u"3 件置換しました"_s},
        {"none", u"abc"_s, u"x"_s, u"y"_s, {}, {0, 0}, false, u"abc"_s, u"文字列が見つかりませんでした"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TForm1 *w = document(c.text);
        if (c.selection.first != c.selection.second)
            select(w, c.selection.first, c.selection.second);
        // Opened after the selection is made, so the selection has to survive the opening for the
        // selection-only case to work.
        open();
        EXPECT_EQ(press(&TReplaceDialog::ReplaceAllButton, c.what, c.with, c.options, c.selectionOnly), c.status);
        EXPECT_EQ(text(w), c.after);
        // An unmodified document closes without asking whether to save; no answer is queued for
        // such a question.
        w->Editor->SetModified(false);
        w->close();
        processEvents();
    }
}

TEST_F(ReplaceTest, ReplaceAllIsOneUndoStep)
{
    const QString before = u"猫は猫である。\n名前はまだ無い猫。"_s;
    TForm1 *w = document(before);
    TextDocument &doc = *w->Editor->document();
    // Counted beforehand because inserting the text may already have left steps of its own.
    const int steps = doc.availableUndoSteps();
    open();
    EXPECT_EQ(press(&TReplaceDialog::ReplaceAllButton, u"猫"_s, u"犬"_s), u"3 件置換しました"_s);
    const QString after = u"犬は犬である。\n名前はまだ無い犬。"_s;
    EXPECT_EQ(text(w), after);
    // Three replacements add one step, so the single undo below brings back the whole text.
    EXPECT_EQ(doc.availableUndoSteps(), steps + 1);
    EXPECT_TRUE(w->Editor->Modified());
    w->Editor->undo();
    EXPECT_EQ(text(w), before);
    // Undo returns to the state document marked as unmodified, and the mark goes back with it.
    EXPECT_FALSE(w->Editor->Modified());
    w->Editor->redo();
    EXPECT_EQ(text(w), after);
}

TEST_F(ReplaceTest, ReplaceReplacesTheSelectedMatchAndSelectsTheNextRoundTheEnd)
{
    TForm1 *w = document(u"猫と猫と猫"_s);
    open();
    // Nothing selected: the first press only finds.
    EXPECT_EQ(press(&TReplaceDialog::ReplaceButton, u"猫"_s, u"犬"_s), QString());
    EXPECT_EQ(text(w), u"猫と猫と猫"_s);
    EXPECT_EQ(w->Editor->textCursor().selectionStart(), 0);
    // The first 猫 is now selected, so this press replaces it at 0 and moves on to the one at 2.
    EXPECT_EQ(press(&TReplaceDialog::ReplaceButton, u"猫"_s, u"犬"_s), QString());
    EXPECT_EQ(text(w), u"犬と猫と猫"_s);
    EXPECT_EQ(w->Editor->textCursor().selectionStart(), 2);
    EXPECT_EQ(selected(w), u"猫"_s);
    // The caret before the last one: finding goes round the end.
    select(w, 4, 4);
    press(&TReplaceDialog::FindNextButton, u"猫"_s, u"犬"_s);
    EXPECT_EQ(w->Editor->textCursor().selectionStart(), 4);
    // The match at 4 is replaced, nothing follows it, and the search goes on from the start to the
    // 猫 at 2; the status reports the wrap.
    EXPECT_EQ(press(&TReplaceDialog::ReplaceButton, u"猫"_s, u"犬"_s), u"末尾まで検索したので、先頭から続けました"_s);
    EXPECT_EQ(text(w), u"犬と猫と犬"_s);
    EXPECT_EQ(w->Editor->textCursor().selectionStart(), 2);
    // The last match is replaced and the search for another then fails, so the status says nothing
    // was found although the text did change.
    EXPECT_EQ(press(&TReplaceDialog::ReplaceButton, u"猫"_s, u"犬"_s), u"文字列が見つかりませんでした"_s);
    EXPECT_EQ(text(w), u"犬と犬と犬"_s);
    // Upwards it goes round the start.
    select(w, 0, 0);
    EXPECT_EQ(press(&TReplaceDialog::FindNextButton, u"犬"_s, QString(), {}, false, true),
              u"先頭まで検索したので、末尾から続けました"_s);
    // Going up from 0 there is nothing before the caret, so the search continues from the end and
    // takes the 犬 at 4.
    EXPECT_EQ(w->Editor->textCursor().selectionStart(), 4);
}

TEST_F(ReplaceTest, AnInvalidExpressionChangesNothingAndSaysWhere)
{
    TForm1 *w = document(u"a(b"_s);
    open();
    const QString status =
        press(&TReplaceDialog::ReplaceAllButton, u"a(b"_s, u"x"_s, {.regularExpression = true});
    // The closing parenthesis is missed at the end of the three-character pattern, at offset 3,
    // which is character 4 counted from one.
    EXPECT_TRUE(status.startsWith(u"正規表現が正しくありません（4 文字目）"_s)) << status.toStdString();
    EXPECT_EQ(text(w), u"a(b"_s);
    EXPECT_FALSE(w->Editor->Modified());
    // The error shows in the status line; no message box is raised.
    EXPECT_TRUE(questions_.asked().isEmpty());
}

TEST_F(ReplaceTest, AReplacementTheEncodingCannotHoldIsRefusedFirst)
{
    TForm1 *w = document(u"顔と顔"_s);
    open();
    questions_.answerMessage(IDOK);
    EXPECT_EQ(press(&TReplaceDialog::ReplaceAllButton, u"顔"_s, u"😀"_s), QString());
    ASSERT_EQ(questions_.asked().size(), 1);
    // The message counts characters of the replacement text, not places in the document: two
    // matches, but one 😀, which also counts once although it takes two UTF-16 units.
    EXPECT_EQ(questions_.asked().last().text,
              u"Shift-JIS で保存できない文字が 1 個あります（😀）。\n置換後の文字列にこれらの文字は使えません。"_s);
    EXPECT_EQ(text(w), u"顔と顔"_s);
    EXPECT_FALSE(w->Editor->Modified());
    // A single replace is refused the same way, the match left selected.
    select(w, 0, 1);
    questions_.answerMessage(IDOK);
    press(&TReplaceDialog::ReplaceButton, u"顔"_s, u"😀"_s);
    // The count runs on from the first refusal, so two means that this press asked once.
    EXPECT_EQ(questions_.asked().size(), 2);
    EXPECT_EQ(text(w), u"顔と顔"_s);
    // A UTF-8 document holds it.
    w->Editor->SetFileFormat({TextEncoding::Utf8, LineEnd::Lf});
    EXPECT_EQ(press(&TReplaceDialog::ReplaceAllButton, u"顔"_s, u"😀"_s), u"2 件置換しました"_s);
    EXPECT_EQ(text(w), u"😀と😀"_s);
}

TEST_F(ReplaceTest, KeepsItsTextsAndOptionsInTheSettings)
{
    TForm1 *w = document(u"abc"_s);
    open();
    // Twelve searches with different texts overfill the lists, which keep ten. None of the texts
    // occurs in abc, so a search that fails is remembered too.
    for (int i = 0; i < 12; ++i)
        press(&TReplaceDialog::FindNextButton, u"語%1"_s.arg(i), u"訳%1"_s.arg(i), {.wholeWord = true, .ignoreKana = true},
              true, true);
    ReplaceFields expected;
    // Newest first, from 11 down to 2; 0 and 1 have dropped out.
    for (int i = 11; i >= 2; --i) {
        expected.whats << u"語%1"_s.arg(i);
        expected.withs << u"訳%1"_s.arg(i);
    }
    expected.options = {.wholeWord = true, .ignoreKana = true};
    expected.selectionOnly = true;
    expected.up = true;
    EXPECT_EQ(Form2->ReplaceDialog1->Fields(), expected);
    // The settings are read while the dialog is still open, so they have to be written at the
    // press and not at closing.
    EXPECT_EQ(ReadReplaceFields(), expected);
    EXPECT_TRUE(settingsText().contains(u"[Replace]"_s));
    EXPECT_TRUE(settingsText().contains(u"Find1=語11"_s));
    // A text used again goes to the top, once.
    press(&TReplaceDialog::FindNextButton, u"語5"_s, u"訳11"_s);
    const ReplaceFields now = ReadReplaceFields();
    EXPECT_EQ(now.whats.first(), u"語5"_s);
    EXPECT_EQ(now.whats.count(u"語5"_s), 1);
    // 語5 was moved up from within the list, not added, so the length stays at ten.
    EXPECT_EQ(now.whats.size(), 10);
    EXPECT_EQ(now.withs.first(), u"訳11"_s);
    // Find next stores the replacement text as well but changes nothing in the document.
    EXPECT_EQ(text(w), u"abc"_s);
}

TEST_F(ReplaceTest, UpwardsAnEmptyMatchIsLeftForTheOneBeforeIt)
{
    // Each press going up from the end moves to the match before: ^ and $
    // match only where lines start and end, not where the search stopped.
    struct Case {
        const char *name;
        QPushButton *TReplaceDialog::*button;
        QString what, with;
        std::vector<int> carets; // after each press
        QString after;
    };
    // In ab, cd the lines start at 0 and 3 and end at 2 and 5. When replacing, the first press
    // just finds, and each later one replaces the match taken before. For ^ the third press
    // inserts at 0, giving "> ab" and "> cd", then wraps to the last line start, now at 5. For $
    // both insertions lengthen the text to 7, where the third press ends.
    const Case cases[] = {
        {"find line starts", &TReplaceDialog::FindNextButton, u"^"_s, {}, {3, 0, 3}, u"ab\ncd"_s},
        {"find line ends", &TReplaceDialog::FindNextButton, u"$"_s, {}, {5, 2, 5}, u"ab\ncd"_s},
        {"replace line starts", &TReplaceDialog::ReplaceButton, u"^"_s, u"> "_s, {3, 0, 5}, u"> ab\n> cd"_s},
        {"replace line ends", &TReplaceDialog::ReplaceButton, u"$"_s, u"。"_s, {5, 2, 7}, u"ab。\ncd。"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TForm1 *w = document(u"ab\ncd"_s);
        w->Editor->moveCursor(TextCursor::End);
        open();
        for (const int caret : c.carets) {
            press(c.button, c.what, c.with, {.regularExpression = true}, false, true);
            // An empty match selects nothing, so the caret's position is the one sign of which
            // match was taken.
            EXPECT_FALSE(w->Editor->textCursor().hasSelection());
            EXPECT_EQ(w->Editor->textCursor().position(), caret);
        }
        EXPECT_EQ(text(w), c.after);
        w->Editor->SetModified(false);
        w->close();
        processEvents();
    }
}

TEST_F(ReplaceTest, AnEmptyMatchTakenInOneDocumentIsNotSteppedOverInAnother)
{
    TForm1 *first = document(u"a\nb"_s);
    open();
    EXPECT_EQ(press(&TReplaceDialog::FindNextButton, u"^"_s, {}, {.regularExpression = true}), QString());
    EXPECT_EQ(first->Editor->textCursor().position(), 0);
    // The same place in another document is its first line's start.
    TForm1 *second = document(u"xy"_s);
    // The empty status is the telling check: stepping over the match at 0 would wrap round and
    // land on 0 again, as xy has one line start, but with a message about the wrap.
    EXPECT_EQ(press(&TReplaceDialog::FindNextButton, u"^"_s, {}, {.regularExpression = true}), QString());
    EXPECT_EQ(second->Editor->textCursor().position(), 0);
}

TEST_F(ReplaceTest, ReplaceAllWithoutAMatchAsksNothingAboutTheReplacement)
{
    TForm1 *w = document(u"顔と顔"_s);
    open();
    // The search result is settled before the replacement is checked against the encoding, so 😀,
    // refused in an earlier test when there were matches, raises no question here.
    EXPECT_EQ(press(&TReplaceDialog::ReplaceAllButton, u"猫"_s, u"😀"_s), u"文字列が見つかりませんでした"_s);
    EXPECT_TRUE(questions_.asked().isEmpty());
    EXPECT_EQ(text(w), u"顔と顔"_s);
}

} // namespace
} // namespace kuvo::test
