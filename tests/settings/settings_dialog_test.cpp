// The settings dialog against the running application: filling its fields at
// start-up, the browse, colour, apply, OK and cancel buttons, and the font that
// new documents take from it.

#include "settings/settings_dialog.h"

#include "app/forms.h"
#include "app/main_window.h"
#include "platform/errors.h"
#include "settings/settings.h"
#include "support/app_fixture.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

#include <functional>
#include <optional>
#include <vector>

namespace kuvo::test {
namespace {

// The title expected on error boxes. The notices shown by the apply buttons have titles of their
// own.
const QString kErrorTitle = QStringLiteral("KUVO TEXT EDITOR");

// Runs the dialog inside the started application. A test prepares SET.INI, lets startWith() or
// restart() bring up the forms, which read it, and then works the controls of Form5 directly or
// through openFromMenu(). Message boxes, file dialogs and colour dialogs are answered from
// questions_, so an answer has to be queued before the click or start-up that asks for it.
class SettingsDialogTest : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        // The main window loads the configured dictionary at start-up; it must exist.
        QFile words(dictionary());
        // Opening for writing is enough to create the file, which stays empty.
        ASSERT_TRUE(words.open(QIODevice::WriteOnly));
    }

    QString dictionary() const { return pathIn(QStringLiteral("辞書.txt")); }

    // A file with the dictionary path and the font colour present, so that no
    // default is filled in and the size is read as stored.
    QString configured(const QString &size) const
    {
        // SIZE is a position in the size list, not a font size: the list begins at 9, so "4" shows
        // 13. Passing both values to one arg() call fills them in a single pass, so a "%2" within
        // the path would be left alone.
        return QStringLiteral("[JISHO FILE]\nURL=%1\n[BOOT FONT SETTING]\nCOLOR=clRed\nSIZE=%2\n").arg(dictionary(), size);
    }

    // A null text writes nothing, so the start-up finds whatever file is there already, or none.
    // Tests that call writeSettings() or put a folder in the file's place rely on this.
    void startWith(const QString &ini)
    {
        if (!ini.isNull())
            writeSettings(ini);
        start();
        watchClosing();
    }

    // The next start-up, with the file as the last run left it.
    void restart()
    {
        // The old forms have to be gone before start() makes new ones, and pending events are
        // handled in between. Pointers to controls taken before this call are no longer valid
        // after it.
        DestroyForms();
        processEvents();
        start();
        watchClosing();
    }

    // Opens the dialog from the main menu; script works its controls while it is up.
    void openFromMenu(QAction *item, const std::function<void()> &script)
    {
        // The script is queued before trigger(), because the dialog is up only while trigger()
        // runs.
        questions_.answerModal([script](QDialog &form) {
            EXPECT_EQ(&form, static_cast<QDialog *>(Form5));
            script();
            // The button clicked by the script has already set the result, which is handed on as
            // the answer of the modal dialog.
            return form.result();
        });
        item->trigger();
        // A script still pending means the menu item did not open the dialog. Without this check,
        // the expectations inside the script would be skipped unnoticed.
        EXPECT_EQ(questions_.pending(), 0);
    }

    void watchClosing()
    {
        // Results add up over several openings and are cleared here only, so closes_ covers the
        // time since the last start-up.
        closes_.clear();
        // With Form5 as the context the connection ends with that form, which is why it has to be
        // made again after each start-up.
        QObject::connect(Form5, &QDialog::finished, Form5, [this](int result) { closes_.append(result); });
    }

    // Sends key presses instead of calling setText(), because QLineEdit emits textEdited() for a
    // user's editing and not for setText(). The text goes in at the cursor.
    static void type(QLineEdit *edit, const QString &text)
    {
        edit->setFocus();
        for (QChar c : text) {
            // The key code may be 0, since the line edit inserts the text that the event carries.
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(edit, &press);
        }
    }

    QString defaultDictionary() const { return pathIn(QStringLiteral("jisho.txt")); }

    QList<int> closes_; // the results with which the dialog closed
};

TEST_F(SettingsDialogTest, FirstRunWithoutSettingsShowsTheDefaultsAndWritesNothing)
{
    startWith(QString());
    EXPECT_EQ(Form5->Edit1->text(), defaultDictionary());
    EXPECT_EQ(DefaultDictionaryPath(), defaultDictionary());
    EXPECT_EQ(Form5->Edit2->text(), QStringLiteral("clBlack"));
    EXPECT_EQ(Form5->ComboBox2->currentText(), QStringLiteral("13"));
    // The list begins at 9, so position 4 is size 13.
    EXPECT_EQ(Form5->ComboBox2->currentIndex(), 4);
    EXPECT_EQ(Form5->Edit3->text(), QString());
    // A missing pane colour shows as the text 100, unlike a missing wallpaper path, which leaves
    // its field empty.
    for (QLineEdit *e : {Form5->Edit4, Form5->Edit5, Form5->Edit6, Form5->Edit7})
        EXPECT_EQ(e->text(), QStringLiteral("100")) << e->objectName().toStdString();
    EXPECT_TRUE(Form5->Button1->isEnabled());
    EXPECT_EQ(Form5->NewDocumentFontSize(), 13);
    EXPECT_EQ(Form5->NewDocumentFontColor(), clBlack);
    EXPECT_EQ(Form5->PageControl1->currentWidget(), Form5->TabSheet1) << "the first page first";
    EXPECT_TRUE(questions_.asked().isEmpty());
    EXPECT_FALSE(settingsExist());
}

TEST_F(SettingsDialogTest, SizeListHoldsNineToHundredWithoutTyping)
{
    startWith(QString());
    QComboBox *sizes = Form5->ComboBox2;
    EXPECT_FALSE(sizes->isEditable());
    // 9 to 100 with both ends makes 92 entries, so the valid positions are 0 to 91.
    ASSERT_EQ(sizes->count(), 92);
    for (int i = 0; i < sizes->count(); ++i)
        EXPECT_EQ(sizes->itemText(i), QString::number(i + 9));
}

TEST_F(SettingsDialogTest, ControlsAreFoundByTheirNamesOnTheirPages)
{
    startWith(QString());
    struct Control {
        const char *name;
        QWidget *page;
        QString caption; // button text, label text or group title
    };
    // Qt shows "&&" as one ampersand, as a single "&" would mark a shortcut key. text() and
    // title() give the doubled form back, so the doubled form is compared.
    const Control controls[] = {
        {"GroupBox1", Form5->TabSheet1, QStringLiteral("起動時に読み込む辞書ファイル&&終了時の保存先")},
        {"Button5", Form5->TabSheet1, QStringLiteral("参照")},
        {"Button1", Form5->TabSheet1, QStringLiteral("適用")},
        {"GroupBox2", Form5->TabSheet1, QStringLiteral("エディタの基本Font設定")},
        {"Label1", Form5->TabSheet1, QStringLiteral("FontColor")},
        {"Label2", Form5->TabSheet1, QStringLiteral("Size")},
        {"Button10", Form5->TabSheet1, QStringLiteral("色参照")},
        {"Button2", Form5->TabSheet1, QStringLiteral("適用")},
        {"Button3", Form5->TabSheet1, QStringLiteral("OK")},
        {"Button4", Form5->TabSheet1, QStringLiteral("キャンセル")},
        {"GroupBox3", Form5->TabSheet2,
         QStringLiteral("壁紙のあるファイルパスを指定してください。※ビットマップ(*.bmp)のみ可能です")},
        {"Button9", Form5->TabSheet2, QStringLiteral("参照")},
        {"Button6", Form5->TabSheet2, QStringLiteral("壁紙に設定")},
        {"Button7", Form5->TabSheet2, QStringLiteral("OK")},
        {"Button8", Form5->TabSheet2, QStringLiteral("キャンセル")},
        {"GroupBox4", Form5->TabSheet3, QStringLiteral("FileExplorerの文字&&背景色")},
        {"Label3", Form5->TabSheet3, QStringLiteral("文字色")},
        {"Label4", Form5->TabSheet3, QStringLiteral("背景色")},
        {"Button13", Form5->TabSheet3, QStringLiteral("文字色参照")},
        {"Button12", Form5->TabSheet3, QStringLiteral("背景色参照")},
        {"Button11", Form5->TabSheet3, QStringLiteral("適用")},
        {"GroupBox5", Form5->TabSheet3, QStringLiteral("辞書の文字&&背景色")},
        {"Label5", Form5->TabSheet3, QStringLiteral("文字色")},
        {"Label6", Form5->TabSheet3, QStringLiteral("背景色")},
        {"Button14", Form5->TabSheet3, QStringLiteral("文字色参照")},
        {"Button15", Form5->TabSheet3, QStringLiteral("背景色参照")},
        {"Button16", Form5->TabSheet3, QStringLiteral("適用")},
        {"Button17", Form5->TabSheet3, QStringLiteral("OK")},
        {"Button18", Form5->TabSheet3, QStringLiteral("キャンセル")},
    };
    for (const Control &c : controls) {
        SCOPED_TRACE(c.name);
        // The search starts at the page and not at the form, so a control that sits on another
        // page is not found.
        auto *w = c.page->findChild<QWidget *>(QString::fromLatin1(c.name));
        ASSERT_NE(w, nullptr);
        // A control of some other class ends in the last branch and fails, instead of passing
        // without its caption being compared.
        if (auto *b = qobject_cast<QPushButton *>(w))
            EXPECT_EQ(b->text(), c.caption);
        else if (auto *l = qobject_cast<QLabel *>(w))
            EXPECT_EQ(l->text(), c.caption);
        else if (auto *g = qobject_cast<QGroupBox *>(w))
            EXPECT_EQ(g->title(), c.caption);
        else
            ADD_FAILURE() << "not a button, label or group";
    }
    const QPair<QWidget *, QString> pages[] = {{Form5->TabSheet1, QStringLiteral("基本設定")},
                                               {Form5->TabSheet2, QStringLiteral("壁紙設定")},
                                               {Form5->TabSheet3, QStringLiteral("色カスタム")}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Form5->PageControl1->widget(i), pages[i].first);
        EXPECT_EQ(Form5->PageControl1->tabText(i), pages[i].second);
    }
    // The entry fields have no caption to compare, so only their presence on the right page is
    // looked at.
    const QPair<const char *, QWidget *> fields[] = {{"Edit1", Form5->TabSheet1}, {"Edit2", Form5->TabSheet1},
                                                     {"ComboBox2", Form5->TabSheet1}, {"Edit3", Form5->TabSheet2},
                                                     {"Edit4", Form5->TabSheet3}, {"Edit5", Form5->TabSheet3},
                                                     {"Edit6", Form5->TabSheet3}, {"Edit7", Form5->TabSheet3}};
    for (const auto &[name, page] : fields)
        EXPECT_NE(page->findChild<QWidget *>(QString::fromLatin1(name)), nullptr) << name;
}

TEST_F(SettingsDialogTest, StoredSizeSelectsItsPosition)
{
    struct Case {
        const char *size;
        QString shown;
        int fontSize;
    };
    // The stored number is a position, so 0 shows 9 and 91 shows 100. Numbers outside 0 to 91
    // select nothing, and the font size falls back to 13 without a message. Hexadecimal is read in
    // both spellings: $A is 10 and shows 19, 0x0B is 11 and shows 20.
    const Case cases[] = {
        {"0", QStringLiteral("9"), 9},   {"4", QStringLiteral("13"), 13},  {"91", QStringLiteral("100"), 100},
        {"92", QString(), 13},           {"-1", QString(), 13},           {"100", QString(), 13},
        {"$A", QStringLiteral("19"), 19}, {"0x0B", QStringLiteral("20"), 20},
    };
    // The first round has no forms to take down, so it goes through startWith(), whose null text
    // keeps the file just written. Later rounds replace the running forms with restart().
    bool first = true;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.size);
        writeSettings(configured(QString::fromLatin1(c.size)));
        if (first)
            startWith(QString());
        else
            restart();
        first = false;
        EXPECT_EQ(Form5->ComboBox2->currentText(), c.shown);
        EXPECT_EQ(Form5->NewDocumentFontSize(), c.fontSize);
        EXPECT_EQ(Form5->Edit1->text(), dictionary());
        EXPECT_EQ(Form5->Edit2->text(), QStringLiteral("clRed"));
    }
    EXPECT_TRUE(questions_.asked().isEmpty());
}

TEST_F(SettingsDialogTest, SizeThatIsNoIntegerStopsTheFillingWithAnErrorBox)
{
    const QString ini = QStringLiteral("[BOOT FONT SETTING]\nCOLOR=clRed\nSIZE=abc\n[Wall]\nURL=/w.bmp\n"
                                       "[FileExplorer SET]\nFontL=clBlue\nColor=clWhite\n");
    // The error box comes up during start-up, so its answer has to be waiting before startWith()
    // is called.
    questions_.answerMessage(IDOK);
    startWith(ini);
    ASSERT_EQ(questions_.asked().size(), 1);
    EXPECT_EQ(questions_.asked().first().text, QStringLiteral("'abc' は整数ではありません。"));
    EXPECT_EQ(questions_.asked().first().title, kErrorTitle);
    EXPECT_EQ(questions_.asked().first().type, unsigned(MB_OK | MB_ICONERROR));

    EXPECT_EQ(Form5->Edit2->text(), QStringLiteral("clRed")) << "read before the size";
    // These fields are filled after the size. The wallpaper and pane colours are in the file and
    // still do not appear, and the usual 100 for a missing colour is not put in either.
    for (QLineEdit *e : {Form5->Edit1, Form5->Edit3, Form5->Edit4, Form5->Edit5, Form5->Edit6, Form5->Edit7})
        EXPECT_EQ(e->text(), QString()) << e->objectName().toStdString();
    EXPECT_EQ(Form5->ComboBox2->currentIndex(), -1);
    EXPECT_EQ(Form5->NewDocumentFontSize(), 13) << "no selection gives the fallback size, no error";

    // The dialog still works: it opens and its OK writes what the fields hold.
    openFromMenu(Form2->KTES1, [] { Form5->Button3->click(); });
    EXPECT_EQ(closes_, QList<int>{QDialog::Accepted});
    // OK saves the partly filled fields as they stand: an empty path, and -1 for no selected size
    // in place of the abc that stopped the filling.
    EXPECT_TRUE(settingsText().contains(QStringLiteral("[JISHO FILE]\r\nURL=\r\n")));
    EXPECT_TRUE(settingsText().contains(QStringLiteral("COLOR=clRed\r\nSIZE=-1\r\n")));
}

// Only what is missing takes its default: a word-list path that was read is
// shown (and kept by OK) whatever else is missing.
TEST_F(SettingsDialogTest, MissingDictionaryOrFontColourFillsTheDefaults)
{
    struct Case {
        const char *what;
        QString ini;
        QString dictionary; // null: the default path
        QString colour;
        QString size;
    };
    // The font colour decides for the size as well. When it is missing or stored as 100, both go
    // to their defaults, so a stored SIZE=10 shows 13 and not 19. A missing path leaves the font
    // alone. An empty path counts as present and stays empty, and a colour such as abc is shown
    // unchecked.
    const Case cases[] = {
        {"dictionary missing", QStringLiteral("[BOOT FONT SETTING]\nCOLOR=clRed\nSIZE=10\n"), QString(),
         QStringLiteral("clRed"), QStringLiteral("19")},
        {"colour missing", QStringLiteral("[JISHO FILE]\nURL=%1\n[BOOT FONT SETTING]\nSIZE=10\n").arg(dictionary()), dictionary(),
         QStringLiteral("clBlack"), QStringLiteral("13")},
        {"font section missing", QStringLiteral("[JISHO FILE]\nURL=%1\n").arg(dictionary()), dictionary(),
         QStringLiteral("clBlack"), QStringLiteral("13")},
        {"colour stored as 100", QStringLiteral("[JISHO FILE]\nURL=%1\n[BOOT FONT SETTING]\nCOLOR=100\nSIZE=1\n").arg(dictionary()),
         dictionary(), QStringLiteral("clBlack"), QStringLiteral("13")},
        {"dictionary empty", QStringLiteral("[JISHO FILE]\nURL=\n[BOOT FONT SETTING]\nCOLOR=$000080FF\nSIZE=10\n"),
         QStringLiteral(""), QStringLiteral("$000080FF"), QStringLiteral("19")},
        {"both present", QStringLiteral("[JISHO FILE]\nURL=%1\n[BOOT FONT SETTING]\nCOLOR=abc\n").arg(dictionary()),
         dictionary(), QStringLiteral("abc"), QString()},
    };
    bool first = true;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        writeSettings(c.ini);
        if (first)
            startWith(QString());
        else
            restart();
        first = false;
        // Null and empty differ here: QStringLiteral("") is empty but not null, so that case
        // expects an empty field and not the default path.
        EXPECT_EQ(Form5->Edit1->text(), c.dictionary.isNull() ? defaultDictionary() : c.dictionary);
        EXPECT_EQ(Form5->Edit2->text(), c.colour);
        EXPECT_EQ(Form5->ComboBox2->currentText(), c.size);
    }
    EXPECT_TRUE(questions_.asked().isEmpty());
}

TEST_F(SettingsDialogTest, WallpaperAndPaneColoursAreShownAsRead)
{
    struct Case {
        QString wall; // null: key missing
        QString shownWall;
    };
    // A stored 100 is treated like a missing key and leaves the field empty; any other path is
    // shown as it was read.
    const Case cases[] = {{QString(), QString()},
                          {QStringLiteral("100"), QString()},
                          {QStringLiteral(""), QString()},
                          {QStringLiteral("/壁紙/w.bmp"), QStringLiteral("/壁紙/w.bmp")}};
    bool first = true;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.wall.isNull() ? "missing" : c.wall.toStdString());
        QString ini = configured(QStringLiteral("4"))
                      + QStringLiteral("[FileExplorer SET]\nFontL=clRed\nColor=255\n[JISHO SET]\nColor=$00FF0000\n");
        if (!c.wall.isNull())
            ini += QStringLiteral("[Wall]\nURL=%1\n").arg(c.wall);
        writeSettings(ini);
        if (first)
            startWith(QString());
        else
            restart();
        first = false;
        EXPECT_EQ(Form5->Edit3->text(), c.shownWall);
        EXPECT_EQ(Form5->Edit4->text(), QStringLiteral("clRed"));
        EXPECT_EQ(Form5->Edit5->text(), QStringLiteral("255"));
        // The [JISHO SET] section above has no FontL, hence the 100 of a missing key. The colours
        // that are present appear as their stored text, so 255 is not turned into clRed.
        EXPECT_EQ(Form5->Edit6->text(), QStringLiteral("100"));
        EXPECT_EQ(Form5->Edit7->text(), QStringLiteral("$00FF0000"));
    }
    EXPECT_TRUE(questions_.asked().isEmpty());
}

TEST_F(SettingsDialogTest, EveryOkWritesDictionaryThenFontAndCloses)
{
    struct Case {
        const char *button;
        // A function and not a pointer, because restart() makes a new Form5: the page has to be
        // looked up in the form that is up at the time.
        QWidget *(*page)();
    };
    const Case cases[] = {
        {"Button3", [] { return Form5->TabSheet1; }},
        {"Button7", [] { return Form5->TabSheet2; }},
        {"Button17", [] { return Form5->TabSheet3; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.button);
        // Each round begins without a file, so the comparison of the whole text below shows
        // exactly what this OK wrote.
        QFile::remove(pathIn(QStringLiteral("SET.INI")));
        // Compares addresses, not texts. That works because c refers to the elements of cases
        // themselves.
        if (c.button == cases[0].button)
            startWith(QString());
        else
            restart();
        openFromMenu(Form2->KTES1, [&] {
            Form5->PageControl1->setCurrentWidget(c.page());
            // The page's own settings are not written by OK.
            Form5->Edit3->setText(QStringLiteral("/w.bmp"));
            Form5->Edit4->setText(QStringLiteral("clRed"));
            Form5->Edit7->setText(QStringLiteral("clBlue"));
            Form5->ComboBox2->setCurrentIndex(11);
            c.page()->findChild<QPushButton *>(QString::fromLatin1(c.button))->click();
        });
        EXPECT_EQ(closes_, QList<int>{QDialog::Accepted});
        // SIZE=11 is the position chosen above, which shows as 20. The values put into Edit3,
        // Edit4 and Edit7 are not in the file, since only their own apply buttons write them.
        EXPECT_EQ(settingsText(), QStringLiteral("[JISHO FILE]\r\nURL=%1\r\n[BOOT FONT SETTING]\r\nCOLOR=clBlack\r\n"
                                                 "SIZE=11\r\n")
                                      .arg(defaultDictionary()));
        EXPECT_FALSE(Form5->Button1->isEnabled());
    }
}

TEST_F(SettingsDialogTest, CancelWritesNothingButTheFieldsKeepTheChange)
{
    const char *cancels[] = {"Button4", "Button8", "Button18"};
    for (const char *button : cancels) {
        SCOPED_TRACE(button);
        writeSettings(configured(QStringLiteral("2")));
        if (button == cancels[0])
            startWith(QString());
        else
            restart();
        // Taken after start-up and before the dialog opens, so the comparisons below cover both
        // openings of this round.
        const QString before = settingsText();
        ASSERT_EQ(Form5->ComboBox2->currentText(), QStringLiteral("11"));

        openFromMenu(Form2->KTES1, [button] {
            Form5->ComboBox2->setCurrentText(QStringLiteral("20"));
            Form5->Edit1->setText(QStringLiteral("/other.txt"));
            Form5->Edit3->setText(QStringLiteral("/w.bmp"));
            Form5->findChild<QPushButton *>(QString::fromLatin1(button))->click();
        });
        EXPECT_EQ(closes_, QList<int>{QDialog::Rejected});
        EXPECT_EQ(settingsText(), before);
        // The size comes from the list in the dialog and not from the file, so a new document gets
        // the cancelled choice until the next start-up.
        EXPECT_EQ(Form5->NewDocumentFontSize(), 20);

        // The second menu item opens the same form, which still holds what was entered before the
        // cancel.
        openFromMenu(Form2->KTET1, [] {
            EXPECT_EQ(Form5->ComboBox2->currentText(), QStringLiteral("20"));
            EXPECT_EQ(Form5->Edit1->text(), QStringLiteral("/other.txt"));
            EXPECT_EQ(Form5->Edit3->text(), QStringLiteral("/w.bmp"));
            Form5->Button18->click();
        });
        EXPECT_EQ(settingsText(), before);

        restart();
        EXPECT_EQ(Form5->ComboBox2->currentText(), QStringLiteral("11")) << "the next start reads the file";
        EXPECT_EQ(Form5->Edit1->text(), dictionary());
    }
}

TEST_F(SettingsDialogTest, DialogOpensOnTheFirstPageFirstThenOnTheLastPage)
{
    startWith(QString());
    // The same form is shown each time, so its tab control keeps the page that was current at
    // closing. Only a newly made form begins on the first page.
    openFromMenu(Form2->KTES1, [] {
        EXPECT_EQ(Form5->PageControl1->currentWidget(), Form5->TabSheet1);
        Form5->PageControl1->setCurrentWidget(Form5->TabSheet2);
        Form5->Button8->click();
    });
    openFromMenu(Form2->KTET1, [] {
        EXPECT_EQ(Form5->PageControl1->currentWidget(), Form5->TabSheet2);
        Form5->PageControl1->setCurrentWidget(Form5->TabSheet3);
        // Button3 sits on the first page while the third is showing. click() works on a hidden
        // button as long as it is enabled.
        Form5->Button3->click();
    });
    openFromMenu(Form2->KTES1, [] {
        EXPECT_EQ(Form5->PageControl1->currentWidget(), Form5->TabSheet3);
        Form5->Button4->click();
    });
    EXPECT_EQ(closes_, (QList<int>{QDialog::Rejected, QDialog::Accepted, QDialog::Rejected}));
}

TEST_F(SettingsDialogTest, ColourDialogsPutTheColourTextIntoTheirFields)
{
    startWith(QString());
    struct Case {
        QPushButton *button;
        QLineEdit *field;
    };
    const Case cases[] = {{Form5->Button10, Form5->Edit2}, {Form5->Button13, Form5->Edit4},
                          {Form5->Button12, Form5->Edit5}, {Form5->Button14, Form5->Edit6},
                          {Form5->Button15, Form5->Edit7}};
    // Colours with a name are written by name. Others are written as a number in the order blue,
    // green, red: (255, 128, 0) gives 00, 80 and FF, hence $000080FF, and (1, 2, 3) gives
    // $00030201.
    const QPair<QColor, QString> colours[] = {{QColor(255, 255, 255), QStringLiteral("clWhite")},
                                              {QColor(255, 128, 0), QStringLiteral("$000080FF")},
                                              {QColor(128, 0, 128), QStringLiteral("clPurple")},
                                              {QColor(1, 2, 3), QStringLiteral("$00030201")}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.button->objectName().toStdString());
        for (const auto &[colour, text] : colours) {
            questions_.answerColour([colour](const ColorDialogRequest &request) {
                EXPECT_EQ(request.owner, static_cast<QWidget *>(Form5));
                return ColorDialogAnswer{true, colour};
            });
            c.button->click();
            EXPECT_EQ(c.field->text(), text);
        }
        // The last colour of the loop is still in the field here, and the cancelled answer has to
        // leave it there.
        questions_.answerColour([](const ColorDialogRequest &r) { return ColorDialogAnswer{false, r.color}; });
        c.button->click();
        EXPECT_EQ(c.field->text(), QStringLiteral("$00030201")) << "a cancelled dialog changes nothing";
    }
    EXPECT_EQ(questions_.pending(), 0);
}

TEST_F(SettingsDialogTest, EachColourDialogReopensOnItsLastColour)
{
    startWith(QString());
    std::vector<QColor> opened;
    // Presses a button, notes the colour its dialog opens on and answers it. No value stands for a
    // cancel, which hands back the colour the dialog was opened with.
    auto choose = [&](QPushButton *button, std::optional<QColor> answer) {
        questions_.answerColour([&opened, answer](const ColorDialogRequest &r) {
            opened.push_back(r.color);
            return ColorDialogAnswer{answer.has_value(), answer.value_or(r.color)};
        });
        button->click();
    };
    const QColor orange(255, 128, 0), red(255, 0, 0), white(255, 255, 255), black(0, 0, 0);

    choose(Form5->Button13, orange); // the pane-colour dialog, first time: black
    choose(Form5->Button15, red);    // shared by the four pane buttons: opens on orange
    choose(Form5->Button10, white);  // the font-colour dialog is its own: black
    choose(Form5->Button12, std::nullopt); // opens on red; cancelled
    choose(Form5->Button14, std::nullopt); // still red
    choose(Form5->Button10, std::nullopt); // opens on white

    // Only a confirmed colour is remembered, so red comes twice: the cancel after Button12 leaves
    // it in place for Button14. White at the end shows that the font dialog was not moved by the
    // pane colours chosen in between.
    EXPECT_EQ(opened, (std::vector<QColor>{black, orange, black, red, red, white}));
    EXPECT_EQ(Form5->Edit4->text(), QStringLiteral("$000080FF"));
    EXPECT_EQ(Form5->Edit7->text(), QStringLiteral("clRed"));
    EXPECT_EQ(Form5->Edit2->text(), QStringLiteral("clWhite"));
    // These two fields belong to the cancelled dialogs and keep the 100 they were filled with at
    // start-up.
    EXPECT_EQ(Form5->Edit5->text(), QStringLiteral("100"));
    EXPECT_EQ(Form5->Edit6->text(), QStringLiteral("100"));
}

TEST_F(SettingsDialogTest, BrowseButtonsAskForTheirFileAndTakeTheConfirmedPath)
{
    startWith(QString());
    struct Case {
        QPushButton *button;
        QLineEdit *field;
        QString filter;
    };
    const Case cases[] = {
        {Form5->Button5, Form5->Edit1, QStringLiteral("辞書ファイル(*.txt)|*.txt")},
        {Form5->Button9, Form5->Edit3, QStringLiteral("ビットマップファイル(*.bmp)|*.bmp")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.button->objectName().toStdString());
        // The answer has no extension and so matches neither filter. The field takes the confirmed
        // path as it is given.
        const QString chosen = pathIn(QStringLiteral("選んだ/file"));
        questions_.answerFile([&](const FileDialogRequest &r) {
            EXPECT_EQ(r.kind, FileDialogKind::Open);
            EXPECT_EQ(r.owner, static_cast<QWidget *>(Form5));
            EXPECT_EQ(r.filters, QStringList{c.filter});
            // The filter index counts from 1, so this is the only filter in the list.
            EXPECT_EQ(r.filterIndex, 1);
            return FileDialogAnswer{true, chosen, 1};
        });
        c.button->click();
        EXPECT_EQ(c.field->text(), chosen);

        // The field is set to a text of its own before the cancelled browse, so a field that was
        // cleared or filled again would be noticed.
        questions_.cancelFile();
        c.field->setText(QStringLiteral("kept"));
        c.button->click();
        EXPECT_EQ(c.field->text(), QStringLiteral("kept"));
    }
    EXPECT_EQ(questions_.pending(), 0);
    EXPECT_FALSE(settingsExist()) << "browsing writes nothing";
}

TEST_F(SettingsDialogTest, DictionaryApplyIsDisabledAfterWritingUntilThePathChanges)
{
    startWith(QString());
    EXPECT_TRUE(Form5->Button1->isEnabled());
    Form5->Button1->click();
    EXPECT_FALSE(Form5->Button1->isEnabled());
    // Apply writes its own section only; the font section is added by OK further down.
    EXPECT_EQ(settingsText(), QStringLiteral("[JISHO FILE]\r\nURL=%1\r\n").arg(defaultDictionary()));

    type(Form5->Edit1, QStringLiteral("x"));
    EXPECT_TRUE(Form5->Button1->isEnabled()) << "typing enables it";
    EXPECT_EQ(Form5->Edit1->text(), defaultDictionary() + u'x');

    Form5->Button3->click();
    EXPECT_FALSE(Form5->Button1->isEnabled()) << "OK writes the path too";

    // Disabled, the next OK writes the same path all the same.
    writeSettings(QStringLiteral("[JISHO FILE]\nURL=/elsewhere.txt\n"));
    Form5->Button17->click();
    // Compares just the beginning, because OK writes the font section after the path. The x is the
    // letter typed above, and /elsewhere.txt has to be gone: the write does not depend on whether
    // the apply button is enabled.
    EXPECT_TRUE(settingsText().startsWith(QStringLiteral("[JISHO FILE]\r\nURL=%1x\r\n").arg(defaultDictionary())));
    EXPECT_FALSE(Form5->Button1->isEnabled());

    questions_.cancelFile();
    Form5->Button5->click();
    EXPECT_FALSE(Form5->Button1->isEnabled()) << "a cancelled browse changes nothing";
    questions_.answerFile(pathIn(QStringLiteral("other.txt")));
    Form5->Button5->click();
    EXPECT_TRUE(Form5->Button1->isEnabled()) << "a browsed path is a change";
    // The two results come from the clicks on Button3 and Button17. Applying and browsing add
    // none.
    EXPECT_EQ(closes_, (QList<int>{QDialog::Accepted, QDialog::Accepted}));
}

TEST_F(SettingsDialogTest, ApplyButtonsWriteTheirFieldsUncheckedInOrder)
{
    struct Case {
        const char *button;
        std::function<void()> edit;
        QString written;
        QString noticeTitle; // empty: no notice
        QString noticeText;
    };
    const QString wallNotice = QStringLiteral("壁紙の設定を反映させる為には一度ソフトを再起動してください。");
    const QString colourNotice = QStringLiteral("色の設定を反映させる為には一度ソフトを再起動してください。");
    // Each button writes the texts of its own fields in one section, whatever they hold: a colour
    // that is none, an empty path or position -1. The wallpaper and pane colours take effect only
    // after a restart, so their buttons show a notice, while the font button shows none.
    const Case cases[] = {
        {"Button2",
         [] {
             Form5->Edit2->setText(QStringLiteral("not a colour"));
             Form5->ComboBox2->setCurrentIndex(-1);
         },
         QStringLiteral("[BOOT FONT SETTING]\r\nCOLOR=not a colour\r\nSIZE=-1\r\n"), QString(), QString()},
        {"Button6", [] { Form5->Edit3->setText(QStringLiteral("/壁紙/w.bmp")); },
         QStringLiteral("[Wall]\r\nURL=/壁紙/w.bmp\r\n"), QStringLiteral("壁紙設定の反映"), wallNotice},
        {"Button6", [] { Form5->Edit3->clear(); }, QStringLiteral("[Wall]\r\nURL=\r\n"),
         QStringLiteral("壁紙設定の反映"), wallNotice},
        {"Button11",
         [] {
             Form5->Edit4->setText(QStringLiteral("abc"));
             Form5->Edit5->setText(QStringLiteral("$00FF0000"));
         },
         QStringLiteral("[FileExplorer SET]\r\nFontL=abc\r\nColor=$00FF0000\r\n"), QStringLiteral("色設定の反映"),
         colourNotice},
        {"Button16",
         [] {
             Form5->Edit6->setText(QStringLiteral("clYellow"));
             Form5->Edit7->setText(QStringLiteral(""));
         },
         QStringLiteral("[JISHO SET]\r\nFontL=clYellow\r\nColor=\r\n"), QStringLiteral("色設定の反映"), colourNotice},
    };
    // One start-up serves all cases, so edits from earlier rounds stay in the fields. They do not
    // disturb later ones, since each button writes its own fields only.
    startWith(QString());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.button);
        // Without the file from the round before, the comparison shows that the button wrote its
        // one section and nothing else.
        QFile::remove(pathIn(QStringLiteral("SET.INI")));
        const qsizetype askedBefore = questions_.asked().size();
        c.edit();
        // An answer is queued only where a notice is expected.
        if (!c.noticeTitle.isEmpty())
            questions_.answerMessage(IDOK);
        Form5->findChild<QPushButton *>(QString::fromLatin1(c.button))->click();
        EXPECT_EQ(settingsText(), c.written);
        if (c.noticeTitle.isEmpty()) {
            EXPECT_EQ(questions_.asked().size(), askedBefore);
        } else {
            ASSERT_EQ(questions_.asked().size(), askedBefore + 1);
            const AskedQuestion &notice = questions_.asked().last();
            EXPECT_EQ(notice.kind, QuestionKind::Message);
            EXPECT_EQ(notice.title, c.noticeTitle);
            EXPECT_EQ(notice.text, c.noticeText);
            // A notice carries the question icon, where the error boxes carry the error icon.
            EXPECT_EQ(notice.type, unsigned(MB_OK | MB_ICONQUESTION));
        }
        EXPECT_TRUE(Form5->Button1->isEnabled()) << "only the dictionary write disables it";
    }
    EXPECT_TRUE(closes_.isEmpty()) << "apply buttons leave the dialog open";
}

TEST_F(SettingsDialogTest, OkWithNoSizeSelectedWritesMinusOne)
{
    startWith(configured(QStringLiteral("92")));
    ASSERT_EQ(Form5->ComboBox2->currentIndex(), -1);
    Form5->Button7->click();
    // Position 92 is past the last one, 91, so nothing was selected and OK replaces it with -1.
    // Read back, -1 again selects nothing, so a further start-up and OK would give the same file.
    EXPECT_EQ(settingsText(), QStringLiteral("[JISHO FILE]\r\nURL=%1\r\n[BOOT FONT SETTING]\r\nCOLOR=clRed\r\nSIZE=-1\r\n")
                                  .arg(dictionary()));
    restart();
    EXPECT_EQ(Form5->ComboBox2->currentIndex(), -1);
    EXPECT_EQ(Form5->NewDocumentFontSize(), 13);
}

TEST_F(SettingsDialogTest, ColourAppliedAs100BringsBackTheDefaultsAtTheNextStart)
{
    startWith(configured(QStringLiteral("10")));
    ASSERT_EQ(Form5->ComboBox2->currentText(), QStringLiteral("19"));
    // As a font colour, 100 is read like a missing key. Button2 writes SIZE=10 again next to it,
    // yet the next start shows 13 and not 19, since the size takes its default along with the
    // colour.
    Form5->Edit2->setText(QStringLiteral("100"));
    Form5->Button2->click();
    restart();
    EXPECT_EQ(Form5->Edit1->text(), dictionary()) << "the dictionary path that was read stays";
    EXPECT_EQ(Form5->Edit2->text(), QStringLiteral("clBlack"));
    EXPECT_EQ(Form5->ComboBox2->currentText(), QStringLiteral("13"));
    EXPECT_TRUE(settingsText().contains(QStringLiteral("URL=") + dictionary())) << "start-up writes nothing";
}

TEST_F(SettingsDialogTest, RefusedWriteIsReportedAndStopsTheButton)
{
    // A folder in the file's place makes every write fail, while start-up still fills in the
    // defaults. The null text below matters, as there is no file here that writeSettings() could
    // fill.
    ASSERT_TRUE(QDir(programFolder()).mkdir(QStringLiteral("SET.INI")));
    startWith(QString());
    const QString refused = QStringLiteral("%1 に書き込めません (フォルダーです)").arg(pathIn(QStringLiteral("SET.INI")));
    for (const char *button : {"Button3", "Button7", "Button17", "Button1", "Button2", "Button6", "Button11",
                               "Button16"}) {
        SCOPED_TRACE(button);
        const qsizetype askedBefore = questions_.asked().size();
        questions_.answerMessage(IDOK);
        Form5->findChild<QPushButton *>(QString::fromLatin1(button))->click();
        // One more question means that the failed write ended the click: for Button6, Button11 and
        // Button16 the restart notice would have been a second one.
        ASSERT_EQ(questions_.asked().size(), askedBefore + 1) << "the error box only, no notice";
        EXPECT_EQ(questions_.asked().last().title, kErrorTitle);
        EXPECT_EQ(questions_.asked().last().text, refused);
        EXPECT_EQ(questions_.asked().last().type, unsigned(MB_OK | MB_ICONERROR));
        // The dictionary's apply button is disabled only once a write has succeeded, so the path
        // can be applied again after the error.
        EXPECT_TRUE(Form5->Button1->isEnabled());
    }
    EXPECT_TRUE(closes_.isEmpty()) << "no OK closed the dialog";
}

TEST_F(SettingsDialogTest, NewDocumentFontColourConvertsTheFieldAsItStands)
{
    startWith(QString());
    // The number has blue in its high part and red in the lowest byte, so 255 is clRed and
    // $000080FF is 0x0080FF. Colour names are matched without regard to case.
    const QPair<QString, TColor> colours[] = {{QStringLiteral("clWhite"), clWhite},
                                              {QStringLiteral("$000080FF"), TColor(0x0080FF)},
                                              {QStringLiteral("255"), clRed},
                                              {QStringLiteral("clwindowtext"), clWindowText}};
    for (const auto &[text, colour] : colours) {
        Form5->Edit2->setText(text);
        EXPECT_EQ(Form5->NewDocumentFontColor(), colour) << text.toStdString();
    }
    Form5->Edit2->setText(QStringLiteral("abc"));
    // Catches the exception by hand because its text is compared as well. ADD_FAILURE covers the
    // path on which nothing is thrown.
    try {
        Form5->NewDocumentFontColor();
        ADD_FAILURE() << "no exception";
    } catch (const EConvertError &e) {
        // The exception's own text has no closing full stop, unlike the error box for a size at
        // start-up.
        EXPECT_EQ(e.message(), QStringLiteral("'abc' は整数ではありません"));
    }
}

// The default text, which the user has not chosen, and the window-text
// system colour mean the palette's text colour; black chosen in the dialog
// is written as its number, so that it stays black.
TEST_F(SettingsDialogTest, OnlyTheDefaultAndWindowTextFollowThePalette)
{
    startWith(QString());
    EXPECT_TRUE(Form5->NewDocumentFontColorFollowsPalette()) << "the default, clBlack";
    // The text decides, not the colour it stands for: $00000000 is the same black as clBlack, yet
    // it does not follow the palette. clWindow does not follow it either.
    const QPair<QString, bool> texts[] = {{QStringLiteral("clWindowText"), true},
                                          {QStringLiteral("clRed"), false},
                                          {QStringLiteral("$00000000"), false},
                                          {QStringLiteral("clWindow"), false}};
    for (const auto &[text, follows] : texts) {
        Form5->Edit2->setText(text);
        EXPECT_EQ(Form5->NewDocumentFontColorFollowsPalette(), follows) << text.toStdString();
    }
    questions_.answerColour([](const ColorDialogRequest &) { return ColorDialogAnswer{true, QColor(0, 0, 0)}; });
    Form5->Button10->click();
    EXPECT_EQ(Form5->Edit2->text(), QStringLiteral("$00000000"));
    // The value is the same as for the default text, so it cannot tell the two apart. A caller has
    // to ask NewDocumentFontColorFollowsPalette() before using the colour.
    EXPECT_EQ(Form5->NewDocumentFontColor(), clBlack);
    EXPECT_FALSE(Form5->NewDocumentFontColorFollowsPalette());
    // The pane colours keep the names.
    questions_.answerColour([](const ColorDialogRequest &) { return ColorDialogAnswer{true, QColor(0, 0, 0)}; });
    Form5->Button13->click();
    EXPECT_EQ(Form5->Edit4->text(), QStringLiteral("clBlack"));
    EXPECT_EQ(questions_.pending(), 0);
}

} // namespace
} // namespace kuvo::test
