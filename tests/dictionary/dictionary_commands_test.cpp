// The dictionary's commands: load, add, search, delete, and inserting the
// picked word into the active document.

#include "app/forms.h"
#include "app/main_window.h"
#include "dictionary/add_word_dialog.h"
#include "dictionary/search_dialog.h"
#include "dictionary/word_list_file.h"
#include "documents/document_commands.h"
#include "documents/document_window.h"
#include "view/kuvo_edit.h"
#include "documents/message_owners.h"
#include "platform/sjis.h"
#include "platform/test_files.h"
#include "settings/settings.h"
#include "support/app_fixture.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace kuvo::test {
namespace {

// The word list pane's entries, top to bottom.
QStringList entries()
{
    // Read from the widget on each call, so a result is a snapshot that later changes to the list
    // do not touch.
    QStringList out;
    for (int i = 0; i < Form2->ListBox1->count(); ++i)
        out << Form2->ListBox1->item(i)->text();
    return out;
}

// Works on an application that is already running: these tests use Form2 without calling start()
// themselves.
class DictionaryTest : public RunningAppFixture {
protected:
    // Fills the pane directly, with no file involved. Clearing first also drops the current row,
    // so a following pick of row 0 is a change.
    void words(const QStringList &entries)
    {
        Form2->ListBox1->clear();
        Form2->ListBox1->addItems(entries);
    }
    // A pick by the user, with the mouse or the keys.
    void pick(int row)
    {
        // Focus comes first, as it would with a real click, and a caller can then check that the
        // list still has it after the word was inserted.
        Form2->ListBox1->setFocus();
        Form2->ListBox1->setCurrentRow(row);
        processEvents();
    }
};

TEST_F(DictionaryTest, PickAppendsTheWordAsANewLastLine)
{
    struct Case { QString before; QString after; };
    // The ending of the old text decides the ending of the new one: "abc" has no final line end
    // and gets none after the word, while "abc" with a line end keeps one. An empty document gets
    // the word with a line end.
    const Case cases[] = {
        {QString(), u"単語\r\n"_qs},
        {u"abc"_qs, u"abc\r\n単語"_qs},
        {u"abc\r\n"_qs, u"abc\r\n単語\r\n"_qs},
    };
    words({u"単語"_qs});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.before.toStdString());
        TForm1 *doc = NewDocument();
        // The editor takes plain LF, while UnicodeText() gives CR LF, so the table's line ends are
        // converted on the way in only.
        doc->Editor->setPlainText(QString(c.before).replace(u"\r\n"_qs, u"\n"_qs));
        // Drops the selection left by the round before: picking row 0 while it is still current
        // would be no change for QListWidget.
        Form2->SetDictionaryIndex(-1);
        pick(0);
        EXPECT_EQ(doc->Editor->UnicodeText(), c.after);
        // The word is two characters long. For "abc" the plain text is "abc", LF and the word, so
        // the index is 4 and the caret belongs at 6.
        EXPECT_EQ(doc->Editor->textCursor().position(), doc->Editor->toPlainText().indexOf(u"単語"_qs) + 2)
            << "the caret stands right after the added text";
        EXPECT_TRUE(Form2->ListBox1->hasFocus());
        // Marked unmodified so that closing has no unsaved change to ask about.
        doc->Editor->SetModified(false);
        doc->close();
        processEvents();
    }
}

TEST_F(DictionaryTest, ABlankEntryAppendsAnEmptyLineAndArrowKeysAppendEachEntryPassed)
{
    words({u"一"_qs, QString(), u"三"_qs});
    TForm1 *doc = NewDocument();
    Form2->ListBox1->setFocus();
    Form2->ListBox1->setCurrentRow(0);
    // Row 0 was appended by setCurrentRow. The two Down presses pass the blank row 1 and reach row
    // 2, so the blank entry shows as an empty line between the other two.
    for (int i = 0; i < 2; ++i) {
        QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
        QCoreApplication::sendEvent(Form2->ListBox1, &down);
    }
    processEvents();
    EXPECT_EQ(doc->Editor->UnicodeText(), u"一\r\n\r\n三\r\n"_qs);
    doc->Editor->SetModified(false);
}

TEST_F(DictionaryTest, PickWithoutADocumentDoesNothing)
{
    words({u"語"_qs});
    pick(0);
    EXPECT_EQ(Form2->MDIChildCount(), 0);
    // Not even a message may appear when there is no document to receive the word.
    EXPECT_TRUE(questions_.asked().isEmpty());
}

// The list is kept in Shift-JIS: a word it cannot hold is refused when it is
// added, naming the characters, and the dialog stays for the user to mend it.
TEST_F(DictionaryTest, AWordShiftJisCannotHoldIsRefusedWhenAdded)
{
    words({u"既存"_qs});
    // This handler runs inside the trigger at the end, while the modal dialog is open. It and the
    // answer to the refusal message must therefore both be queued before that trigger.
    questions_.answerModal([&](QDialog &form) {
        Form3->Edit1->setText(u"€x😀"_qs);
        Form3->Button1->click();
        EXPECT_EQ(entries(), QStringList({u"既存"_qs})) << "not added";
        EXPECT_NE(form.result(), QDialog::Accepted) << "still open to mend the word";
        EXPECT_EQ(questions_.messages().value(0),
                  u"辞書エディタ: 「€x😀」には Shift-JIS で保存できない文字があります（€、😀）。この単語は登録できません。"_qs);
        // The same dialog is used again with a word that can be stored, which shows that the
        // refusal left it working.
        Form3->Edit1->setText(u"x①"_qs);
        Form3->Button1->click();
        return form.result();
    });
    questions_.answerMessage(IDOK);
    Form2->E2->trigger();
    EXPECT_EQ(entries(), QStringList({u"既存"_qs, u"x①"_qs}));
}

TEST_F(DictionaryTest, AddAppendsEvenEmptyAndDuplicateWords)
{
    words({u"既存"_qs});
    // The first round adds a duplicate and the second an empty word; neither is filtered, so the
    // list grows from one entry to three.
    for (const QString &word : {u"既存"_qs, QString()}) {
        questions_.answerModal([&](QDialog &form) {
            EXPECT_EQ(form.windowTitle(), u"辞書エディタ"_qs);
            Form3->Edit1->setText(word);
            Form3->Button1->click();
            return form.result();
        });
        Form2->E2->trigger();
    }
    // This round goes through the other menu action and leaves by Button2, so the word typed must
    // not reach the list.
    questions_.answerModal([&](QDialog &form) {
        Form3->Edit1->setText(u"取消"_qs);
        Form3->Button2->click();
        return form.result();
    });
    Form2->E1->trigger();
    EXPECT_EQ(entries(), QStringList({u"既存"_qs, u"既存"_qs, QString()}));
    EXPECT_EQ(Form3->Edit1->text(), u"取消"_qs) << "the field keeps its text";
}

TEST_F(DictionaryTest, SearchSelectsTheLastExactMatchWithoutInserting)
{
    words({u"abc"_qs, u"x"_qs, u"abc"_qs, u"ABC"_qs, u"abc"_qs});
    TForm1 *doc = NewDocument();
    Form2->S3->trigger();
    EXPECT_TRUE(Form4->isVisible());
    EXPECT_FALSE(Form4->isModal());
    Form4->Edit1->setText(u"abc"_qs);
    // "abc" stands in rows 0, 2 and 4, and "ABC" in row 3 does not count, so the last match is row
    // 4.
    Form4->Button1->click();
    EXPECT_EQ(Form2->ListBox1->currentRow(), 4);
    EXPECT_TRUE(doc->Editor->UnicodeText().isEmpty()) << "selecting by search inserts nothing";
    Form4->Edit1->setText(u"Abc"_qs);
    Form4->Button1->click();
    EXPECT_EQ(Form2->ListBox1->currentRow(), 4) << "case-sensitive: nothing found, selection kept";
    Form4->Button2->click();
    EXPECT_FALSE(Form4->isVisible());
}

TEST_F(DictionaryTest, DeleteByMenuAndByKey)
{
    words({u"a"_qs, u"b"_qs, u"c"_qs});
    // Selects a row from code, in contrast to pick(), which acts as the user does.
    Form2->SetDictionaryIndex(1);
    Form2->C1->trigger();
    EXPECT_EQ(entries(), QStringList({u"a"_qs, u"c"_qs}));
    EXPECT_TRUE(Form2->ListBox1->selectedItems().isEmpty());
    Form2->C1->trigger(); // nothing selected: nothing happens
    EXPECT_EQ(entries().size(), 2);
    Form2->SetDictionaryIndex(0);
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QCoreApplication::sendEvent(Form2->ListBox1, &del);
    EXPECT_EQ(entries(), QStringList({u"c"_qs}));
}

TEST_F(DictionaryTest, LoadReplacesTheListButTheConfiguredFileIsWhereItIsSaved)
{
    const QString configured = pathIn(u"jisho.txt"_qs);
    const QString other = pathIn(u"other.txt"_qs);
    // The last line ends in LF alone, so any rewrite of this file with CR LF would show in the
    // final comparison.
    ASSERT_TRUE(writeBytes(other, sjis::encode(u"甲\r\n乙\n"_qs).bytes));
    writeSettings(u"[JISHO FILE]\nURL=%1\n"_qs.arg(configured));
    words({u"old"_qs});
    // Answers the file dialog as cancelled, after checking which filter it offered.
    questions_.answerFile([](const FileDialogRequest &r) {
        EXPECT_EQ(r.filters, QStringList({u"辞書ファイル(*.txt)|*.txt"_qs}));
        return FileDialogAnswer{false, QString(), 1};
    });
    Form2->R1->trigger();
    EXPECT_EQ(entries(), QStringList({u"old"_qs})) << "cancel changes nothing";
    questions_.answerFile(other, 1);
    Form2->N5->trigger();
    EXPECT_EQ(entries(), QStringList({u"甲"_qs, u"乙"_qs}));
    ASSERT_TRUE(closeMainWindow());
    // The loaded entries go to the configured path with CR LF ends, and the file they came from
    // keeps its bytes. Loading does not change where the list is saved.
    EXPECT_EQ(readBytes(configured), sjis::encode(u"甲\r\n乙\r\n"_qs).bytes);
    EXPECT_EQ(readBytes(other), sjis::encode(u"甲\r\n乙\n"_qs).bytes);
}

TEST_F(DictionaryTest, LoadOfAMissingFileEmptiesTheListAndReports)
{
    words({u"old"_qs});
    questions_.answerFile(pathIn(u"none.txt"_qs), 1);
    questions_.answerMessage(IDOK);
    Form2->N5->trigger();
    // The old entries are dropped even though nothing could be read in their place.
    EXPECT_TRUE(entries().isEmpty());
    EXPECT_EQ(questions_.messages().last(), u"KUVO TEXT EDITOR: ファイル %1 は開けません (ファイルがありません)"_qs.arg(pathIn(u"none.txt"_qs)));
}

// The word list read at the start and written at the close: a file is only
// ever written with a list that holds all it held.
class WordListAtStartTest : public AppFixture {
protected:
    // The configured list holds bytes read only up to damagedAt: the start
    // shows what was read and says so once; a word added, then the window
    // closed, the file keeps its bytes.
    void expectReadShortAndKept(const QByteArray &bytes, const QStringList &shown, qsizetype damagedAt)
    {
        // A negative offset would mean a list without damage, for which the steps below do not
        // apply.
        ASSERT_GE(damagedAt, 0);
        const QString list = pathIn(u"list.txt"_qs);
        ASSERT_TRUE(writeBytes(list, bytes));
        writeSettings(u"[JISHO FILE]\nURL=%1\n"_qs.arg(list));
        // Queued before start(), because the message is asked for during it.
        questions_.answerMessage(IDOK);
        start();
        EXPECT_EQ(entries(), shown);
        ASSERT_EQ(questions_.messages().size(), 1);
        EXPECT_TRUE(questions_.messages().first().contains(QString::number(damagedAt)))
            << questions_.messages().first().toStdString();
        // Makes the list differ from what was read. Without this, the unchanged file would prove
        // nothing, since an unchanged list is not written anyway.
        Form2->ListBox1->addItem(u"added"_qs);
        ASSERT_TRUE(closeMainWindow());
        EXPECT_EQ(readBytes(list), bytes);
        EXPECT_EQ(questions_.messages().size(), 1) << "said once";
    }
};

TEST_F(WordListAtStartTest, AListCutByANulByteIsSaidOnceAndItsFileNeverWritten)
{
    // The length is passed because the NUL would otherwise end the array. Two entries of 4 bytes
    // each come before it, so the damage is at offset 8 and what follows is not shown.
    expectReadShortAndKept(QByteArray("w1\r\nw2\r\n\0w3\r\nw4\r\n", 16), {u"w1"_qs, u"w2"_qs}, 8);
}

TEST_F(WordListAtStartTest, AListWithBytesThatAreNoShiftJisIsKeptToo)
{
    // The two characters take 2 bytes each and CR LF another 2, so the bad byte is at offset 6.
    // Unlike a NUL it does not end the reading: U+FFFD stands in for it, 0x40 reads as "@", and
    // "w" still follows.
    expectReadShortAndKept(sjis::encode(u"語一\r\n"_qs).bytes + QByteArray("\x85\x40\r\nw\r\n"),
                           {u"語一"_qs, QString(QChar(0xFFFD)) + u"@"_qs, u"w"_qs}, 6);
}

TEST_F(WordListAtStartTest, ABinaryFileTakenForAListIsKeptToo)
{
    QByteArray binary;
    // A repeatable pattern that holds every byte value: 37 is odd, so each full run of 256 bytes
    // has each value once, and i / 256 shifts the next run by one. The first run starts 0, 37, 74
    // and the second starts at 1.
    for (int i = 0; i < 200000; ++i)
        binary += char((i * 37 + i / 256) % 256);
    // The expected entries and offset come from the reader itself, so this test is about keeping
    // the file and not about how the bytes are decoded.
    const WordListRead read = ReadWordList(binary);
    expectReadShortAndKept(binary, read.entries, read.damagedAt);
}

TEST_F(WordListAtStartTest, ADamagedListIsSaidOverTheWindowOnceAndAgainOnlyWhenItChanges)
{
    // Whether the window a message belongs to was on the screen when asked.
    class OverShownWindow : public MessageOwners {
    public:
        using MessageOwners::MessageOwners;
        QList<bool> shown;
        int messageBox(const MessageBoxRequest &r) override
        {
            // Recorded before the request is passed on, so it shows the window's state at the
            // moment of asking.
            shown << (r.owner && r.owner == Form2 && r.owner->isVisible());
            return MessageOwners::messageBox(r);
        }
    } boxes(questions_);
    const QString list = pathIn(u"list.txt"_qs);
    // Nine bytes: 4 for the first entry, the NUL, and 4 that come after it.
    ASSERT_TRUE(writeBytes(list, QByteArray("w1\r\n\0w2\r\n", 9)));
    writeSettings(u"[JISHO FILE]\nURL=%1\n"_qs.arg(list));
    // A failed ASSERT here leaves only the lambda, not the test.
    const auto restart = [&] {
        ASSERT_TRUE(closeMainWindow());
        DestroyForms();
        processEvents();
        start();
    };
    struct Step {
        const char *what;
        QByteArray bytes; // written before the start; empty: as it was
        bool said;
    };
    const Step steps[] = {
        {"the first start says it", {}, true},
        {"the next start does not", {}, false},
        {"nor the one after", {}, false},
        {"the file changed: said again", QByteArray("w1\r\n\0w3\r\n", 9), true},
        {"then no more", {}, false},
    };
    bool started = false;
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        if (!step.bytes.isEmpty()) {
            ASSERT_TRUE(writeBytes(list, step.bytes));
        }
        // An answer is queued only where a message is due, so none is left over for a later step.
        if (step.said)
            questions_.answerMessage(IDOK);
        // Counted before the start, so that each step is judged by its own messages and not by the
        // running total.
        const qsizetype asked = questions_.messages().size();
        if (started)
            restart();
        else
            start();
        started = true;
        ASSERT_EQ(questions_.messages().size(), asked + (step.said ? 1 : 0));
        if (step.said) {
            EXPECT_TRUE(boxes.shown.last()) << "over the main window, once it shows";
            EXPECT_TRUE(questions_.messages().last().endsWith(u"このファイルは書き換えません。"_qs))
                << questions_.messages().last().toStdString();
        }
        EXPECT_EQ(entries(), QStringList{u"w1"_qs}) << "what could be read still shows";
    }
    // Read on purpose, it is said each time.
    questions_.answerFile(list, 1);
    questions_.answerMessage(IDOK);
    Form2->N5->trigger();
    // Two starts spoke, the first and the one after the file changed, and this load makes three.
    EXPECT_EQ(questions_.messages().size(), 3);
}

TEST_F(WordListAtStartTest, AnUnchangedListIsNotWritten)
{
    // LF line ends, which a rewrite would make CR LF.
    const QString list = pathIn(u"list.txt"_qs);
    const QByteArray bytes = sjis::encode(u"甲\n乙\n"_qs).bytes;
    ASSERT_TRUE(writeBytes(list, bytes));
    writeSettings(u"[JISHO FILE]\nURL=%1\n"_qs.arg(list));
    start();
    EXPECT_EQ(entries(), QStringList({u"甲"_qs, u"乙"_qs}));
    ASSERT_TRUE(closeMainWindow());
    // The file is 6 bytes, two for each character and one for each LF; written anew with CR LF it
    // would be 8.
    EXPECT_EQ(readBytes(list), bytes);
    EXPECT_TRUE(questions_.messages().isEmpty());
}

TEST_F(WordListAtStartTest, WithNoListConfiguredTheOneBesideTheProgramIsReadAndKept)
{
    const QString beside = DefaultDictionaryPath();
    // Checks that the default path lies in the test's own folder before anything is written there.
    ASSERT_EQ(beside, pathIn(u"jisho.txt"_qs));
    ASSERT_TRUE(writeBytes(beside, QByteArray("old1\r\nold2\r\n")));
    start();
    EXPECT_EQ(entries(), QStringList({u"old1"_qs, u"old2"_qs}));
    Form2->ListBox1->addItem(u"new1"_qs);
    ASSERT_TRUE(closeMainWindow());
    // All that was read is written back with the new entry at the end, as this list was read in
    // full and then changed.
    EXPECT_EQ(readBytes(beside), QByteArray("old1\r\nold2\r\nnew1\r\n"));
    EXPECT_TRUE(questions_.messages().isEmpty());
}

TEST_F(DictionaryTest, MenusCarryTheirCaptionsAndImages)
{
    const QList<QAction *> popup = Form2->PopupMenu2->actions();
    // Must hold before the entries are indexed, as popup[3] is used below.
    ASSERT_EQ(popup.size(), 4);
    EXPECT_EQ(popup[0]->text(), u"辞書ファイルを読み込む&R)"_qs);
    EXPECT_EQ(popup[3]->text(), u"選択している単語を削除(&C)"_qs);
    for (QAction *a : popup)
        EXPECT_FALSE(a->icon().isNull()) << a->objectName().toStdString();
    const QList<QAction *> menu = Form2->J2->actions();
    ASSERT_EQ(menu.size(), 3);
    EXPECT_EQ(menu[0]->text(), u"辞書ファイルを読み込む(&R)"_qs);
}

} // namespace
} // namespace kuvo::test
