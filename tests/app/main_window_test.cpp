// The main window at start-up and close: bounds and state, panes, wallpaper,
// dictionary and pane colours, closing and Exit.

#include "app/about_box.h"
#include "app/forms.h"
#include "app/main_window.h"
#include "app/window_state.h"
#include "app/standard_actions.h"
#include "documents/document_commands.h"
#include "documents/document_window.h"
#include "view/kuvo_edit.h"
#include "app/wallpaper.h"
#include "platform/cool_bar.h"
#include "platform/mdi_child.h"
#include "platform/shell.h"
#include "platform/sjis.h"
#include "platform/status_bar.h"
#include "support/app_fixture.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QToolButton>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QListWidget>
#include <QMdiArea>
#include <QSplitter>
#include <QSplitterHandle>
#include <QToolBar>
#include <QTreeWidget>
#include <QGuiApplication>
#include <QScreen>
#include <QMap>
#include <QMenu>

namespace kuvo::test {
namespace {

// Tests that need settings write SET.INI before start(), because the window takes its bounds,
// panes and colours from it while starting.
class MainWindowTest : public AppFixture {};

// Where a first start puts the main window on this screen.
QRect firstStartBounds()
{
    // Uses the program's own FirstStartState(), so tests comparing with it check that the window
    // obeys the result. The numbers themselves are checked in
    // TheFirstStartSizeIsInLogicalPixelsWithinTheScreen.
    const WindowState s = FirstStartState(QGuiApplication::primaryScreen()->availableGeometry());
    return QRect(s.left, s.top, s.width, s.height);
}

// A file that cannot be opened reads as empty, so comparing the result with text that is not empty
// also proves that the file exists.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST_F(MainWindowTest, FirstStartWithoutSettingsUsesDefaultsAndAsksNothing)
{
    start();
    EXPECT_EQ(Form2->windowTitle(), QStringLiteral("KUVO TEXT EDITOR"));
    const QRect first = firstStartBounds();
    // The position may be off by one pixel, but the size has to match exactly.
    EXPECT_LE(std::abs(Form2->frameGeometry().left() - first.left()), 1);
    EXPECT_LE(std::abs(Form2->frameGeometry().top() - first.top()), 1);
    EXPECT_EQ(Form2->frameGeometry().size(), first.size());
    EXPECT_FALSE(Form2->isMaximized());
    EXPECT_FALSE(Form2->isMinimized());
    EXPECT_TRUE(Form2->WallBitmap == nullptr);
    // The casts give the list one element type, as the panes are of different widget classes.
    // isHidden() asks whether the pane itself was hidden, whatever the state of its parents.
    for (QWidget *pane : {static_cast<QWidget *>(Form2->CoolBar1), static_cast<QWidget *>(Form2->CoolBar2),
                          static_cast<QWidget *>(Form2->ToolBar1), static_cast<QWidget *>(Form2->ToolBar2),
                          static_cast<QWidget *>(Form2->Status), static_cast<QWidget *>(Form2->StatusBar1)})
        EXPECT_FALSE(pane->isHidden()) << pane->objectName().toStdString();
    EXPECT_EQ(Form2->ListBox1->count(), 0);
    ASSERT_EQ(Form2->TreeView1->topLevelItemCount(), 1);
    EXPECT_EQ(Form2->TreeView1->topLevelItem(0)->text(0), QStringLiteral("File Explorer"));
    EXPECT_TRUE(questions_.asked().isEmpty());
    EXPECT_FALSE(settingsExist()) << "nothing is written before the window closes";
}

TEST_F(MainWindowTest, DocumentCommandsStartDisabled)
{
    start();
    // The list holds plain QObject pointers, so the state is read by property name, which needs no
    // cast to an action or a widget class.
    for (QObject *command : Form2->DocumentCommands()) {
        const bool enabled = command->property("enabled").toBool();
        EXPECT_FALSE(enabled) << command->objectName().toStdString();
    }
    EXPECT_FALSE(Form2->H1->isEnabled());
    // New1 has to work with no document open, since it is what creates one.
    EXPECT_TRUE(Form2->New1->isEnabled());
    EXPECT_TRUE(Form2->ToolButton17->isChecked());
}

TEST_F(MainWindowTest, PasteIsOfferedWhileTheClipboardHoldsText)
{
    start();
    TForm1 *w = NewDocument();
    Form2->activateWindow();
    w->Editor->setFocus();
    processEvents();
    // Stops here if the editor did not get the focus, since the paste checks below are meant for a
    // focused editor.
    ASSERT_EQ(QApplication::focusWidget(), w->Editor);
    QAction *paste = Form2->ActionList1->EditPaste1;
    QApplication::clipboard()->setText(QStringLiteral("貼り付け"));
    // Lets the news of the changed clipboard arrive; the action is looked at only after that.
    processEvents();
    EXPECT_TRUE(paste->isEnabled());
    QApplication::clipboard()->clear();
    processEvents();
    EXPECT_FALSE(paste->isEnabled());
    // Typing (the actions are looked at again) keeps what the clipboard said.
    QApplication::clipboard()->setText(QStringLiteral("x"));
    processEvents();
    w->Editor->insertPlainText(QStringLiteral("abc"));
    processEvents();
    EXPECT_TRUE(paste->isEnabled());
}

TEST_F(MainWindowTest, ClosingWritesTheWindowStateAndTheNextStartRestoresIt)
{
    writeSettings(QStringLiteral("[WINDOW STATE]\nLEFT=50\nTOP=60\nHEIGHT=400\nWIDTH=500\nWINDOWSTATE=0\n"));
    start();
    // SET.INI lists height before width, while QRect takes width first: WIDTH=500 and HEIGHT=400
    // become 500, 400.
    EXPECT_EQ(Form2->frameGeometry(), QRect(50, 60, 500, 400));
    // Only the position changes, so the file must show the new 70 and 80 next to the old size. A
    // close that merely kept the stored values would fail.
    Form2->move(70, 80);
    ASSERT_TRUE(closeMainWindow());
    const QString ini = settingsText();
    // One search string covers all five keys, so it also fixes their order and the CR LF line
    // ends.
    EXPECT_TRUE(ini.contains(QStringLiteral("LEFT=70\r\nTOP=80\r\nHEIGHT=400\r\nWIDTH=500\r\nWINDOWSTATE=0")))
        << ini.toStdString();
}

TEST_F(MainWindowTest, MaximisedStateOpensMaximisedAndRestoresToTheStoredBounds)
{
    writeSettings(QStringLiteral("[WINDOW STATE]\nLEFT=50\nTOP=60\nHEIGHT=400\nWIDTH=500\nWINDOWSTATE=2\n"));
    start();
    EXPECT_TRUE(Form2->isMaximized());
    // The stored bounds are not visible while the window is maximised; going back to normal shows
    // that they were kept as the bounds to return to.
    Form2->showNormal();
    processEvents();
    EXPECT_EQ(Form2->frameGeometry(), QRect(50, 60, 500, 400));
}

TEST_F(MainWindowTest, ClosingWhileMaximisedWritesTheMaximisedBoundsAndState)
{
    writeSettings(QStringLiteral("[WINDOW STATE]\nWINDOWSTATE=2\n"));
    start();
    ASSERT_TRUE(Form2->isMaximized());
    // Taken before closing, as the file must hold the frame as it was while maximised, not the
    // normal bounds behind it.
    const QRect maximised = Form2->frameGeometry();
    ASSERT_TRUE(closeMainWindow());
    const QString ini = settingsText();
    // Each key is looked for by itself, so this test does not depend on their order.
    for (const QString &line : {QStringLiteral("WINDOWSTATE=2\r\n"), QStringLiteral("LEFT=%1\r\n").arg(maximised.left()),
                                QStringLiteral("TOP=%1\r\n").arg(maximised.top()),
                                QStringLiteral("HEIGHT=%1\r\n").arg(maximised.height()),
                                QStringLiteral("WIDTH=%1\r\n").arg(maximised.width())})
        EXPECT_TRUE(ini.contains(line)) << line.toStdString() << " in " << ini.toStdString();
}

TEST(WindowStateTest, OnlyBoundsThatKeepTheWindowInReachAreUsed)
{
    const QList<QRect> oneScreen = {QRect(0, 0, 1280, 800)};
    const QList<QRect> twoScreens = {QRect(0, 0, 1280, 800), QRect(1280, 0, 1920, 1080)};
    struct Case {
        const char *what;
        int left, top, width, height;
        const QList<QRect> &screens;
        bool usable;
    };
    // At least half the width must stay on a screen: from 880 the visible part is 1280 - 880 = 400
    // of 800, from 881 only 399. A side under 100 is refused. The rows with 2147483647 have edges
    // past the range of int, so they would catch a sum that wraps round and seems to lie on the
    // screen.
    const Case cases[] = {
        {"the first start's bounds", 100, 100, 100, 100, oneScreen, true},
        {"the whole screen", 0, 0, 1280, 800, oneScreen, true},
        {"on the second screen", 1500, 100, 800, 600, twoScreens, true},
        {"half off the right edge", 880, 100, 800, 600, oneScreen, true},
        {"mostly off the right edge", 881, 100, 800, 600, oneScreen, false},
        {"the second screen gone", 1500, 100, 800, 600, oneScreen, false},
        {"far above", 100, -99999, 800, 600, oneScreen, false},
        {"negative height", 100, 100, 800, -500, oneScreen, false},
        {"smaller than the first start", 100, 100, 99, 600, oneScreen, false},
        {"as wide as an int goes", 100, 100, 2147483647, 600, oneScreen, false},
        {"at the end of the ints", 2147483647, 2147483647, 2147483647, 2147483647, oneScreen, false},
        {"no screens known", 100, 100, 800, 600, {}, false},
    };
    for (const Case &c : cases) {
        // Only the bounds are set; the other members keep their initial values, since the rows
        // vary nothing else.
        WindowState s;
        s.left = c.left;
        s.top = c.top;
        s.width = c.width;
        s.height = c.height;
        EXPECT_EQ(s.usableOn(c.screens), c.usable) << c.what;
    }
}

TEST(WindowStateTest, TheFirstStartSizeIsInLogicalPixelsWithinTheScreen)
{
    struct Case {
        const char *what;
        QRect screen;
        QRect bounds;
    };
    // Two thirds of 2560 by 1440 is 1706 by 960, centred at (2560 - 1706) / 2 = 427 and (1440 -
    // 960) / 2 = 240. Two thirds of 1280 is only 853, so the designed 980 by 683 is used there, at
    // 150 and 58. On the second screen the same centring is added to the screen's own corner: 1920
    // + 150 = 2070 and 32 + 42 = 74.
    const Case cases[] = {
        {"a large screen: two thirds of it", QRect(0, 0, 2560, 1440), QRect(427, 240, 1706, 960)},
        {"a laptop screen: the designed size", QRect(0, 0, 1280, 800), QRect(150, 58, 980, 683)},
        // 1920 by 1080 pixels at a scale factor of 2: the whole screen.
        {"scaled twice: all the room there is", QRect(0, 0, 960, 540), QRect(0, 0, 960, 540)},
        {"a second screen, a panel on top", QRect(1920, 32, 1280, 768), QRect(2070, 74, 980, 683)},
    };
    for (const Case &c : cases) {
        const WindowState s = FirstStartState(c.screen);
        EXPECT_EQ(QRect(s.left, s.top, s.width, s.height), c.bounds) << c.what;
        // The first start's bounds must pass the test for stored bounds as well, or a window
        // closed untouched would not be accepted at the next start.
        EXPECT_TRUE(s.usableOn({c.screen})) << c.what;
    }
}

TEST_F(MainWindowTest, DamagedBoundsPlaceTheWindowAsAtTheFirstStartAndAreNotWrittenBack)
{
    // Each value is bad in its own way: not a number, far off the screen, negative, as large as an
    // int goes, and a state that is not known.
    writeSettings(QStringLiteral(
        "[WINDOW STATE]\nLEFT=abc\nTOP=-99999\nHEIGHT=-500\nWIDTH=2147483647\nWINDOWSTATE=9\n"));
    start();
    const QRect first = Form2->frameGeometry();
    EXPECT_EQ(first.size(), firstStartBounds().size());
    EXPECT_FALSE(Form2->isMaximized());
    EXPECT_FALSE(Form2->isMinimized());
    ASSERT_TRUE(closeMainWindow());
    const QString ini = settingsText();
    // The file must now hold the bounds the window really had, and 0 for the normal state in place
    // of the 9.
    EXPECT_TRUE(ini.contains(QStringLiteral("LEFT=%1\r\nTOP=%2\r\nHEIGHT=%3\r\nWIDTH=%4\r\nWINDOWSTATE=0")
                                 .arg(first.left())
                                 .arg(first.top())
                                 .arg(first.height())
                                 .arg(first.width())))
        << ini.toStdString();
}

TEST_F(MainWindowTest, StoredBoundsAreHonouredEvenAtTheSmallestSize)
{
    // 100 is the smallest side accepted and also the number ReadSettingInteger returns by default
    // for a missing key, so a stored 100 must not be mistaken for "not set".
    writeSettings(QStringLiteral("[WINDOW STATE]\nLEFT=100\nTOP=100\nHEIGHT=100\nWIDTH=100\n"));
    start();
    EXPECT_EQ(Form2->frameGeometry(), QRect(100, 100, 100, 100));
}

TEST_F(MainWindowTest, UnknownWindowStateOpensNormal)
{
    // Gives no bounds, so only the unknown state is under test.
    writeSettings(QStringLiteral("[WINDOW STATE]\nWINDOWSTATE=7\n"));
    start();
    EXPECT_FALSE(Form2->isMaximized());
    EXPECT_FALSE(Form2->isMinimized());
}

TEST_F(MainWindowTest, StoredFalseHidesPanesOnlyWhenSpelledExactly)
{
    writeSettings(QStringLiteral("[WINDOW]\nJISHO=FALSE\nTREEVIEW[1]=false\nSTATUSBAR=FALSE\n"));
    start();
    // The splitter goes with its pane; left visible, it would be a handle with nothing beside it.
    EXPECT_TRUE(Form2->CoolBar2->isHidden());
    EXPECT_TRUE(Form2->Splitter2->isHidden());
    // The menu item is checked while its pane is hidden, so the check stands for hiding; N6 below
    // is unchecked because its pane is shown.
    EXPECT_TRUE(Form2->J1->isChecked());
    EXPECT_TRUE(Form2->Status->isHidden());
    EXPECT_TRUE(Form2->S2->isChecked());
    EXPECT_FALSE(Form2->CoolBar1->isHidden()) << "\"false\" is not \"FALSE\"";
    EXPECT_FALSE(Form2->N6->isChecked());
    // Start-up must leave the stored spellings as they are, including the "false" it does not
    // obey.
    const QString ini = settingsText();
    EXPECT_TRUE(ini.contains(QStringLiteral("JISHO=FALSE")));
    EXPECT_TRUE(ini.contains(QStringLiteral("TREEVIEW[1]=false")));
}

TEST_F(MainWindowTest, WallpaperTilesColumnByColumnOverTheClientExtent)
{
    // Tiles start while their corner is inside the area: columns at 0 to 256 for a width of 300,
    // rows at 0 to 192 for a height of 200. The last ones reach past the edge, to 320 and 240, so
    // no strip stays bare.
    const QList<QPoint> tiles = WallpaperTiles({64, 48}, {300, 200});
    QList<QPoint> expected;
    // x is the outer loop because the order counts: a whole column from top to bottom, then the
    // next.
    for (int x : {0, 64, 128, 192, 256})
        for (int y : {0, 48, 96, 144, 192})
            expected.append({x, y});
    EXPECT_EQ(tiles, expected);
    // A tile with no width must give an empty list; steps of 0 would never reach the far edge.
    EXPECT_TRUE(WallpaperTiles({0, 48}, {300, 200}).isEmpty());
}

TEST_F(MainWindowTest, WallpaperIsDrawnBehindTheDocumentArea)
{
    QImage tile(8, 8, QImage::Format_RGB32);
    // One plain colour, so the pixel checks hold wherever a tile happens to begin.
    tile.fill(QColor(200, 30, 40));
    ASSERT_TRUE(tile.save(pathIn(QStringLiteral("wall.bmp")), "BMP"));
    writeSettings(QStringLiteral("[WINDOW STATE]\nWIDTH=600\nHEIGHT=400\n[Wall]\nURL=%1\n").arg(pathIn(QStringLiteral("wall.bmp"))));
    start();
    ASSERT_TRUE(Form2->WallBitmap != nullptr);
    // Grabs the viewport, the part of the MDI area in which the documents lie.
    const QImage shot = Form2->MDIClient->viewport()->grab().toImage();
    ASSERT_FALSE(shot.isNull());
    EXPECT_EQ(QColor(shot.pixel(3, 3)), QColor(200, 30, 40));
    // The far corner shows that the picture is repeated, as a single tile of 8 by 8 pixels could
    // not reach it.
    EXPECT_EQ(QColor(shot.pixel(shot.width() - 2, shot.height() - 2)), QColor(200, 30, 40));
}

TEST_F(MainWindowTest, WallpaperThatIsNoBitmapIsIgnoredSilently)
{
    QFile text(pathIn(QStringLiteral("notes.txt")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a picture");
    text.close();
    // The path is good and the file can be read; only its contents are no picture.
    writeSettings(QStringLiteral("[Wall]\nURL=%1\n").arg(text.fileName()));
    start();
    EXPECT_TRUE(Form2->WallBitmap == nullptr);
    EXPECT_TRUE(questions_.asked().isEmpty());
}

TEST_F(MainWindowTest, PaneColoursApplyEachFormOfColourText)
{
    // Covers a colour name, a hexadecimal number, a decimal number and the "not set" marker. The
    // numbers have red in the lowest byte, so $00FF0000 is blue and 255 is red.
    writeSettings(QStringLiteral("[FileExplorer SET]\nFontL=clRed\nColor=$00FF0000\n[JISHO SET]\nFontL=255\nColor=100\n"));
    start();
    EXPECT_EQ(Form2->TreeView1->palette().color(QPalette::Text), QColor(255, 0, 0));
    EXPECT_EQ(Form2->TreeView1->palette().color(QPalette::Base), QColor(0, 0, 255));
    EXPECT_EQ(Form2->ListBox1->palette().color(QPalette::Text), QColor(255, 0, 0));
    // The 100 must not be taken as a colour number; the list keeps the background the
    // application's palette gives it.
    EXPECT_EQ(Form2->ListBox1->palette().color(QPalette::Base), QApplication::palette(Form2->ListBox1).color(QPalette::Base));
}

TEST_F(MainWindowTest, BadPaneColourIsReportedAndStopsTheColoursAfterIt)
{
    writeSettings(QStringLiteral("[FileExplorer SET]\nFontL=clRed\nColor=abc\n[JISHO SET]\nFontL=clLime\n"));
    // Queued before start(), because the message comes up during start-up and needs its answer
    // then.
    questions_.answerMessage(IDOK);
    start();
    ASSERT_EQ(questions_.messages().size(), 1);
    EXPECT_EQ(questions_.messages().first(), QStringLiteral("KUVO TEXT EDITOR: 'abc' は整数ではありません。"));
    EXPECT_EQ(questions_.asked().first().type, unsigned(MB_OK | MB_ICONERROR));
    // The tree's text colour comes before the bad value and is applied. The list's lime comes
    // after it and must not be.
    EXPECT_EQ(Form2->TreeView1->palette().color(QPalette::Text), QColor(255, 0, 0));
    EXPECT_NE(Form2->ListBox1->palette().color(QPalette::Text), QColor(0, 255, 0));
    EXPECT_TRUE(Form2->isVisible());
}

TEST_F(MainWindowTest, DictionaryLoadsAtStartUpAndSavesAtClose)
{
    QFile dict(pathIn(QStringLiteral("words.txt")));
    ASSERT_TRUE(dict.open(QIODevice::WriteOnly));
    // The three lines end in CR LF, in LF and in nothing. All must load as words, and the save
    // below has to write each with CR LF.
    dict.write(sjis::encode(QStringLiteral("東京\r\nabc\ncafe")).bytes);
    dict.close();
    writeSettings(QStringLiteral("[JISHO FILE]\nURL=%1\n").arg(dict.fileName()));
    start();
    ASSERT_EQ(Form2->ListBox1->count(), 3);
    EXPECT_EQ(Form2->ListBox1->item(0)->text(), QStringLiteral("東京"));
    // Added to the list alone, so finding the word in the file proves that closing wrote it.
    Form2->ListBox1->addItem(QStringLiteral("大阪"));
    ASSERT_TRUE(closeMainWindow());
    EXPECT_EQ(readFile(dict.fileName()), sjis::encode(QStringLiteral("東京\r\nabc\r\ncafe\r\n大阪\r\n")).bytes);
}

TEST_F(MainWindowTest, MissingDictionaryIsReportedAndSkipsThePaneColours)
{
    const QString missing = pathIn(QStringLiteral("nowhere/jisho.txt"));
    writeSettings(QStringLiteral("[JISHO FILE]\nURL=%1\n[FileExplorer SET]\nFontL=clRed\n").arg(missing));
    // A single answer is enough: the load reports the missing folder once, and no second message
    // may follow.
    questions_.answerMessage(IDOK);
    start();
    ASSERT_EQ(questions_.messages().size(), 1);
    EXPECT_EQ(questions_.messages().first(), QStringLiteral("KUVO TEXT EDITOR: ファイル %1 は開けません (フォルダーがありません)").arg(missing));
    EXPECT_EQ(Form2->ListBox1->count(), 0);
    // The pane colours are applied after the dictionary is loaded, so a failed load leaves the
    // tree without its stored red.
    EXPECT_NE(Form2->TreeView1->palette().color(QPalette::Text), QColor(255, 0, 0));
    EXPECT_TRUE(Form2->isVisible());
}

TEST_F(MainWindowTest, EmptyDictionaryListLeavesTheFileAlone)
{
    QFile dict(pathIn(QStringLiteral("words.txt")));
    ASSERT_TRUE(dict.open(QIODevice::WriteOnly));
    dict.write("one\r\n");
    dict.close();
    writeSettings(QStringLiteral("[JISHO FILE]\nURL=%1\n").arg(dict.fileName()));
    start();
    // Clearing the list stands for having no words at close. The file must keep its line and not
    // be written over with nothing.
    Form2->ListBox1->clear();
    ASSERT_TRUE(closeMainWindow());
    EXPECT_EQ(readFile(dict.fileName()), QByteArray("one\r\n"));
}

TEST_F(MainWindowTest, WordsWithoutAConfiguredFileGoToJishoTxtInTheProgramFolder)
{
    // Two ways of having no configured file: no settings at all, and a URL key that is there but
    // empty.
    for (const QString &settings : {QString(), QStringLiteral("[JISHO FILE]\nURL=\n")}) {
        SCOPED_TRACE(settings.toStdString());
        // Removes the file of the round before, so the second round cannot pass on words the first
        // one saved.
        QFile::remove(pathIn(QStringLiteral("jisho.txt")));
        writeSettings(settings);
        start();
        Form2->ListBox1->addItem(QStringLiteral("単語"));
        ASSERT_TRUE(closeMainWindow());
        EXPECT_EQ(readFile(pathIn(QStringLiteral("jisho.txt"))), sjis::encode(QStringLiteral("単語\r\n")).bytes);
        // The forms must be gone before start() can build them again in the next round.
        DestroyForms();
        processEvents();
    }
    start(); // the fixture tears down a running application
}

TEST_F(MainWindowTest, DictionaryThatCannotBeSavedKeepsTheWindowOpen)
{
    writeSettings(QStringLiteral("[JISHO FILE]\nURL=%1\n").arg(pathIn(QStringLiteral("missing/folder/jisho.txt"))));
    questions_.answerMessage(IDOK); // the start-up load cannot open it either
    start();
    Form2->ListBox1->addItem(QStringLiteral("keep me"));
    // A second answer, for the failed save at close; the first was used up by the failed load.
    questions_.answerMessage(IDOK);
    EXPECT_FALSE(closeMainWindow());
    EXPECT_TRUE(Form2->isVisible());
    EXPECT_TRUE(questions_.messages().last().contains(QStringLiteral("を作成できません")));
    // Shows the order of closing: the dictionary is saved first, and its failure ends the close
    // before the window state is stored.
    EXPECT_FALSE(settingsText().contains(QStringLiteral("WINDOW STATE"))) << "the window state is not written";
    // An empty list is not saved, so a later close does not run into the same failure again.
    Form2->ListBox1->clear();
}

// A document window whose close query gives a fixed answer.
class FixedAnswerChild : public TMDIChild {
public:
    explicit FixedAnswerChild(bool allow) : allow_(allow) {}
    // Counts the calls, so a test can show that a document was asked exactly once and not again by
    // a second close path.
    bool CloseQuery() override { ++asked; return allow_; }
    int asked = 0;

private:
    bool allow_;
};

TEST_F(MainWindowTest, DocumentThatRefusesKeepsEverythingOpenAndWritesNothing)
{
    start();
    auto *child = new FixedAnswerChild(false);
    // The MDI area takes the child over, so the test does not delete it.
    Form2->MDIClient->addSubWindow(child);
    child->show();
    // With a word in the list a close that went on would create jisho.txt; that makes the check
    // for its absence below mean something.
    Form2->ListBox1->addItem(QStringLiteral("word"));
    EXPECT_FALSE(closeMainWindow());
    EXPECT_EQ(child->asked, 1);
    EXPECT_TRUE(Form2->isVisible());
    // The documents are asked before anything is saved, so a refusal leaves neither SET.INI nor a
    // dictionary behind.
    EXPECT_FALSE(settingsExist());
    EXPECT_FALSE(QFile::exists(pathIn(QStringLiteral("jisho.txt"))));
    Form2->ListBox1->clear();
}

TEST_F(MainWindowTest, ExitAsksTheDocumentsAndSavesLikeTheCloseBox)
{
    start();
    auto *refusing = new FixedAnswerChild(false);
    Form2->MDIClient->addSubWindow(refusing);
    refusing->show();
    // The first half leaves by the menu command and the second by the tool button, so both ways
    // out are covered.
    Form2->Exit1->trigger();
    processEvents();
    EXPECT_EQ(refusing->asked, 1);
    EXPECT_TRUE(Form2->isVisible()) << "a refusal keeps the program running";
    EXPECT_FALSE(settingsExist());

    // Removed so that only the willing document is asked in the second half.
    delete refusing;
    auto *willing = new FixedAnswerChild(true);
    Form2->MDIClient->addSubWindow(willing);
    willing->show();
    Form2->ListBox1->addItem(QStringLiteral("語"));
    Form2->ToolButton12->click();
    processEvents();
    EXPECT_EQ(willing->asked, 1);
    EXPECT_FALSE(Form2->isVisible());
    EXPECT_TRUE(settingsText().contains(QStringLiteral("[WINDOW STATE]")));
    EXPECT_EQ(readFile(pathIn(QStringLiteral("jisho.txt"))), sjis::encode(QStringLiteral("語\r\n")).bytes);
}

TEST_F(MainWindowTest, UnwritableSettingsAreReportedButDoNotTrapTheUser)
{
    // A folder where SET.INI should be makes every write fail.
    ASSERT_TRUE(QDir(programFolder()).mkdir(QStringLiteral("SET.INI")));
    start();
    // One answer for one message. Unlike a failed dictionary save, this failure is reported but
    // the window still closes.
    questions_.answerMessage(IDOK);
    EXPECT_TRUE(closeMainWindow());
    ASSERT_EQ(questions_.messages().size(), 1);
    EXPECT_EQ(questions_.messages().first(),
              QStringLiteral("KUVO TEXT EDITOR: %1 に書き込めません (フォルダーです)").arg(pathIn(QStringLiteral("SET.INI"))));
}

TEST_F(MainWindowTest, AboutBoxOpensOnlyWebAddressesFromTheSettings)
{
    struct Case { QString setting; bool opens; };
    const Case cases[] = {
        {QString(), true}, // the default home page
        {QStringLiteral("http://example.org/kuvo"), true},
        {QStringLiteral("file:///etc/passwd"), false},
        {QStringLiteral("/usr/bin/xterm"), false},
        {QStringLiteral("javascript:alert(1)"), false},
    };
    // Started once, before the loop: the address is read again at each click, so every round sees
    // the settings it has just written.
    start();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.setting.toStdString());
        // A null string stands for no HOMEPAGE key at all, in which case the default from
        // TAboutBox::HomePage() is expected.
        writeSettings(c.setting.isNull() ? QString() : QStringLiteral("[ABOUT]\nHOMEPAGE=%1\n").arg(c.setting));
        QList<QUrl> opened;
        // Records the address in place of opening it. The lambda refers to the local list, so it
        // is taken out again before any check can leave the loop body.
        setShellHandler([&](const QUrl &url) { opened.append(url); return true; });
        AboutBox->Label1Click();
        setShellHandler({});
        // ASSERT, because first() below needs an element.
        ASSERT_EQ(opened.size(), c.opens ? 1 : 0);
        if (c.opens) {
            EXPECT_EQ(opened.first().toString(), c.setting.isNull() ? TAboutBox::HomePage() : c.setting);
        }
    }
}

TEST_F(MainWindowTest, SettingsAndAboutCommandsShowTheirFormsModally)
{
    start();
    // Each answer is queued before its command, since trigger() returns only when the modal form
    // has closed.
    questions_.answerModal([](QDialog &form) {
        EXPECT_EQ(form.windowTitle(), QStringLiteral("KTEの設定"));
        return int(QDialog::Rejected);
    });
    Form2->KTES1->trigger();
    questions_.answerModal([](QDialog &form) {
        EXPECT_EQ(form.windowTitle(), QStringLiteral("KTEの設定"));
        return int(QDialog::Rejected);
    });
    Form2->KTET1->trigger();
    questions_.answerModal([](QDialog &form) {
        EXPECT_EQ(form.windowTitle(), QStringLiteral("バージョン情報"));
        EXPECT_EQ(form.size(), QSize(329, 235));
        return int(QDialog::Accepted);
    });
    Form2->About1->trigger();
    // Nothing left over means that each of the three commands really opened a form; without this
    // check a command that did nothing would pass.
    EXPECT_EQ(questions_.pending(), 0);
}

TEST_F(MainWindowTest, DesktopShortcutsAreTheirCommandsAndNoKeyServesTwo)
{
    start();
    const std::pair<QAction *, const char *> expected[] = {
        {Form2->New1, "Ctrl+N"},          {Form2->O1, "Ctrl+O"},       {Form2->Save1, "Ctrl+S"},
        {Form2->N1, "Ctrl+Shift+S"},      {Form2->Find1, "Ctrl+F"},    {Form2->FindNext1, "F3"},
        {Form2->FindPrevious1, "Shift+F3"}, {Form2->Delete1, "Ctrl+P"}, // the design's own stays
    };
    for (const auto &[action, keys] : expected)
        EXPECT_EQ(action->shortcut().toString(QKeySequence::PortableText), QLatin1String(keys))
            << action->objectName().toStdString();
    // Maps each key to the text of the first action that has it, so a clash can name both.
    QMap<QString, QString> owners;
    for (QAction *action : Form2->findChildren<QAction *>()) {
        // Looks at all shortcuts of an action, not just the first, as a clash can hide in an
        // alternative key.
        for (const QKeySequence &keys : action->shortcuts()) {
            const QString key = keys.toString(QKeySequence::PortableText);
            EXPECT_FALSE(owners.contains(key)) << key.toStdString() << ": " << owners.value(key).toStdString()
                                               << " and " << action->text().toStdString();
            owners.insert(key, action->text());
        }
    }
}

TEST_F(MainWindowTest, EveryToolButtonNamesItsCommand)
{
    start();
    for (QToolBar *bar : {Form2->ToolBar1, Form2->ToolBar2})
        for (QToolButton *b : bar->findChildren<QToolButton *>()) {
            if (b->objectName().startsWith(QLatin1String("qt_")))
                continue; // the bar's own extension button
            EXPECT_FALSE(b->toolTip().isEmpty()) << b->objectName().toStdString();
            // The tips are made from command names, in which an ampersand marks the access key; in
            // a tip it would show as a plain character.
            EXPECT_FALSE(b->toolTip().contains(u'&')) << b->objectName().toStdString();
        }
    // A command with a key says which, as the menus show it.
    const auto keys = [](const QAction *a) { return a->shortcut().toString(QKeySequence::NativeText); };
    struct Tip {
        QToolButton *button;
        const char *name;
        QString keys;
    };
    const Tip tips[] = {
        {Form2->ToolButton1, "新規作成", keys(Form2->New1)},
        {Form2->ToolButton5, "上書き保存", keys(Form2->Save1)},
        {Form2->ToolButton3, "名前を付けて保存する", keys(Form2->N1)},
        {Form2->ToolButton7, "切り取り", keys(Form2->Cut1)},
        {Form2->ToolButton10, "元に戻す", keys(Form2->Undo1)},
    };
    for (const Tip &t : tips) {
        // Without a key the expected text would end in empty brackets, so the row would no longer
        // test what it is for.
        ASSERT_FALSE(t.keys.isEmpty());
        EXPECT_EQ(t.button->toolTip(), QStringLiteral("%1 (%2)").arg(QString::fromUtf8(t.name), t.keys))
            << t.button->objectName().toStdString();
    }
    EXPECT_EQ(Form2->ToolButton12->toolTip(), QStringLiteral("終了")) << "no key, no brackets";
}

TEST_F(MainWindowTest, NoTwoItemsOfTheFileMenuShareAnAccessKey)
{
    start();
    QMap<QChar, QString> keys;
    for (QAction *a : Form2->File1->actions()) {
        const qsizetype at = a->text().indexOf(u'&');
        // Passes over items without an access key, such as separators, and an ampersand with
        // nothing after it, where at(at + 1) would be out of range.
        if (at < 0 || at + 1 >= a->text().size())
            continue;
        // Access keys work without regard to case, so "&s" and "&S" count as the same.
        const QChar key = a->text().at(at + 1).toUpper();
        EXPECT_FALSE(keys.contains(key)) << a->text().toStdString() << " and " << keys.value(key).toStdString();
        keys.insert(key, a->text());
    }
    // Keeps the test from passing on an empty menu or on texts that have lost their ampersands.
    EXPECT_GE(keys.size(), 9);
}

} // namespace
} // namespace kuvo::test
