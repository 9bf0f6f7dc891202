// The main window's menus, tool bars and pop-up menus, each built in one place.

#include "app/image_list.h"
#include "app/main_window.h"
#include "app/standard_actions.h"
#include "platform/error_box.h"
#include "platform/text_encoding.h"
#include "settings/recent_files.h"

#include <QComboBox>
#include <QListWidget>
#include <QRegularExpression>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

namespace kuvo {

namespace {

// The menu owns the new action and destroys it with itself. The name becomes the object name,
// while the caption carries the access key after its &. An image of -1, the default, means no
// picture; 0 is a real index in the image list, so the test below is for zero and up.
QAction *item(QMenu *menu, const char *name, const QString &caption, int image = -1)
{
    auto *a = menu->addAction(caption);
    a->setObjectName(QString::fromLatin1(name));
    if (image >= 0)
        a->setIcon(ImageList1(image));
    return a;
}

// A standard action placed in a menu under the menu's own caption.
QAction *standard(QMenu *menu, QAction *action, const QString &caption, const QKeySequence &shortcut = {})
{
    // A standard action has one text for all the menus it sits in, so the first caption given
    // wins. WindowClose1 goes into File1 and later into Show1: the second call finds the text
    // already set and only adds the action, and Close2 and Close1 end up pointing at the same
    // object.
    if (action->text().isEmpty())
        action->setText(caption);
    // Left at its default, the shortcut parameter is empty and any key the action already has is
    // kept.
    if (!shortcut.isEmpty())
        action->setShortcut(shortcut);
    // Adding an existing action does not pass ownership to the menu: it stays a child of the
    // StandardActions object that made it, and can be shown in other menus and on buttons at the
    // same time.
    menu->addAction(action);
    return action;
}

// A tool tip names the command and, where it has one, its key.
QString tipFor(const QString &name, const QKeySequence &keys = {})
{
    // Both places are filled in one call, so a percent sign inside the name is not taken for a
    // place to fill. NativeText spells the key the way the platform shows it: 切り取り with Ctrl+X
    // gives "切り取り (Ctrl+X)" on Windows.
    return keys.isEmpty() ? name : QStringLiteral("%1 (%2)").arg(name, keys.toString(QKeySequence::NativeText));
}

// A menu caption as a tool tip names its command: without its access key.
QString commandName(QString caption)
{
    // The bracketed access key has to go before the bare ampersands: the other way round, 切り取り(&T)
    // would end as 切り取り(T) instead of 切り取り. The caption is taken by value, so the action's own
    // text is not changed.
    caption.remove(QRegularExpression(QStringLiteral("\\(&.\\)")));
    return caption.remove(u'&');
}

// Makes a button that has no action behind it, so the caller must connect its clicked signal. The
// tool bar takes ownership through addWidget. With checkable set, Qt flips the button before
// clicked is sent, and a handler that asks isChecked gets the new state.
QToolButton *button(QToolBar *bar, const char *name, int image, const QString &tip, bool checkable = false)
{
    auto *b = new QToolButton(bar);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(tip);
    b->setIcon(ImageList1(image));
    b->setAutoRaise(true);
    b->setCheckable(checkable);
    bar->addWidget(b);
    return b;
}

// Makes a button that stands for a shared action: a click triggers the action, and the button
// follows its enabled state, so no handler is connected for it in the tool bar code.
QToolButton *actionButton(QToolBar *bar, const char *name, QAction *action, int image)
{
    auto *b = new QToolButton(bar);
    b->setObjectName(QString::fromLatin1(name));
    // The button shows its action's picture whenever the action changes.
    action->setIcon(ImageList1(image));
    // The tip is put together once, from the text and key the action has at this moment. Both come
    // from standard(), so the main menu must be built first; otherwise the tip would be empty. A
    // key changed later would not show up in it.
    action->setToolTip(tipFor(commandName(action->text()), action->shortcut()));
    // From here on the button copies the action's icon, tip and enabled state, and copies them
    // again whenever the action changes. The icon set above also appears beside the action in the
    // menus that hold it.
    b->setDefaultAction(action);
    b->setToolButtonStyle(Qt::ToolButtonIconOnly);
    b->setAutoRaise(true);
    bar->addWidget(b);
    return b;
}

// addSeparator returns an action, not a tool button. A name such as ToolButton4 therefore has to
// be looked up as a QAction.
void separator(QToolBar *bar, const char *name)
{
    bar->addSeparator()->setObjectName(QString::fromLatin1(name));
}

} // namespace

// Has to run before BuildToolBar1, which reads the shortcuts of New1, O1, N1 and Save1 and the
// captions of the edit actions for its tips. ActionList1 must exist already. The menus are filled
// first, then the keys are given out, and the handlers are connected last.
void TForm2::BuildMainMenu()
{
    QMenuBar *bar = menuBar();
    // This local name hides the namespace only where it is used as a plain name, as in
    // std.EditCut1. In std::pair the lookup before the double colon skips variables, so the
    // standard library is still found.
    StandardActions &std = *ActionList1;

    File1 = bar->addMenu(QStringLiteral("ファイル(&F)"));
    New1 = item(File1, "New1", QStringLiteral("新規作成(&N)"));
    O1 = item(File1, "O1", QStringLiteral("ファイルを開く(&O)"));
    Reopen1 = File1->addMenu(QStringLiteral("文字コードを指定して開き直す(&R)"));
    Reopen1->setObjectName(QStringLiteral("Reopen1"));
    // UTF-8 with a byte order mark reads as UTF-8 does, and UTF-16 without
    // one as UTF-16 does: each says which form the file is in.
    for (TextEncoding encoding : textEncodings())
        if (encoding != TextEncoding::Utf8Bom && encoding != TextEncoding::Utf16LeNoBom
            && encoding != TextEncoding::Utf16BeNoBom)
            connect(Reopen1->addAction(encodingName(encoding)), &QAction::triggered, this,
                    [this, encoding] { guarded([&] { ReopenWithEncoding(encoding); }); });
    N1 = item(File1, "N1", QStringLiteral("名前を付けて保存する(&A)"));
    Save1 = item(File1, "Save1", QStringLiteral("上書き保存(&S)"));
    Print1 = item(File1, "Print1", QStringLiteral("印刷(&P)"));
    Close2 = standard(File1, std.WindowClose1, QStringLiteral("閉じる(&L)"));
    A4 = item(File1, "A4", QStringLiteral("すべて閉じる(&C)"));
    // (&F): (&R) is 文字コードを指定して開き直す's.
    Recent1 = File1->addMenu(QStringLiteral("最近使ったファイル(&F)"));
    Recent1->setObjectName(QStringLiteral("Recent1"));
    // The list is read again each time the menu is about to open, so a file opened since then is
    // in it. clear() deletes the entries of the last opening, which the menu owns.
    connect(Recent1, &QMenu::aboutToShow, this, [this] {
        Recent1->clear();
        const QStringList files = RecentFiles();
        for (int i = 0; i < files.size(); ++i) {
            // The path is copied into the handler, because the list is gone by the time an entry
            // is clicked. The access keys run 1 to 9 and then 0: the tenth entry, i = 9, gives (9
            // + 1) % 10 = 0. The path is put in by the last arg call, so a percent sign in it is
            // left alone.
            const QString path = files.at(i);
            QAction *a = Recent1->addAction(QStringLiteral("&%1 %2").arg((i + 1) % 10).arg(path));
            connect(a, &QAction::triggered, this, [this, path] { guarded([&] { OpenRecentFile(path); }); });
        }
        // An empty list still gets one entry, greyed out and with no handler, so the submenu has
        // something to show.
        if (files.isEmpty())
            Recent1->addAction(QStringLiteral("(なし)"))->setEnabled(false);
    });
    FindInFiles1 = item(File1, "FindInFiles1", QStringLiteral("ファイルから検索(&G)..."), 13);
    File1->addSeparator()->setObjectName(QStringLiteral("N2"));
    Exit1 = item(File1, "Exit1", QStringLiteral("終了(&X)"));

    Edit1 = bar->addMenu(QStringLiteral("編集(&E)"));
    Cut1 = standard(Edit1, std.EditCut1, QStringLiteral("切り取り(&T)"), QKeySequence(QStringLiteral("Ctrl+X")));
    Paste1 = standard(Edit1, std.EditPaste1, QStringLiteral("貼り付け(&P)"), QKeySequence(QStringLiteral("Ctrl+V")));
    // Paste2 is the copy command in spite of its name; the paste command is Paste1.
    Paste2 = standard(Edit1, std.EditCopy1, QStringLiteral("コピー(&C)"), QKeySequence(QStringLiteral("Ctrl+C")));
    A1 = standard(Edit1, std.EditSelectAll1, QStringLiteral("すべてを選択(&A)"));
    Delete1 = standard(Edit1, std.EditDelete1, QStringLiteral("削除(&D)"), QKeySequence(QStringLiteral("Ctrl+P")));
    Undo1 = standard(Edit1, std.EditUndo1, QStringLiteral("元に戻す(&U)"), QKeySequence(QStringLiteral("Alt+Backspace")));
    Edit1->addSeparator();
    Replace1 = item(Edit1, "Replace1", QStringLiteral("置換(&R)"));
    // Brings the enabled states up to date just before the menu is seen, whatever signal may not
    // have reached update() until then.
    connect(Edit1, &QMenu::aboutToShow, ActionList1, &StandardActions::update);

    Show1 = bar->addMenu(QStringLiteral("表示(&V)"));
    // WindowTileHorizontal1 puts the windows one above the other and WindowTileVertical1 puts them
    // side by side, as the captions say. TileHorizontal2 holds the second of them.
    TileHorizontal1 = standard(Show1, std.WindowTileHorizontal1, QStringLiteral("上下に並べて表示(&H)"));
    TileHorizontal2 = standard(Show1, std.WindowTileVertical1, QStringLiteral("左右に並べて表示(&T)"));
    Cascade1 = standard(Show1, std.WindowCascade1, QStringLiteral("重ねて表示(&C)"));
    MinimizeAll1 = standard(Show1, std.WindowMinimizeAll1, QStringLiteral("すべてを最小化(&M)"));
    Close1 = standard(Show1, std.WindowClose1, QStringLiteral("閉じる(&L)"));
    A3 = item(Show1, "A3", QStringLiteral("すべてを閉じる(&A)"));
    Show1->addSeparator()->setObjectName(QStringLiteral("N3"));
    N6 = item(Show1, "N6", QStringLiteral("ツリービューを表示しない(&T)"));
    J1 = item(Show1, "J1", QStringLiteral("辞書ファイルを表示しない(&J)"));
    I1 = item(Show1, "I1", QStringLiteral("ツールバー1を表示しない(&I)"));
    B1 = item(Show1, "B1", QStringLiteral("ツールバー2を表示しない(&B)"));
    S2 = item(Show1, "S2", QStringLiteral("ステータスバーを表示しない(&P)"));
    H2 = item(Show1, "H2", QStringLiteral("ヒントバーを表示しない(&H)"));
    connect(Show1, &QMenu::aboutToShow, ActionList1, &StandardActions::update);

    Tool1 = bar->addMenu(QStringLiteral("ツール(&T)"));
    V1 = item(Tool1, "V1", QStringLiteral("縦書きにする(&V)"), 23);
    H1 = item(Tool1, "H1", QStringLiteral("横書きにする(&H)"), 22);
    // V1 and H1 are opposites, and the start assumes horizontal writing. ShowWritingDirection
    // later sets both from the active document, and disables both when there is none.
    H1->setEnabled(false);
    F1 = item(Tool1, "F1", QStringLiteral("フォントを変える(&C)"), 9);
    Find1 = item(Tool1, "Find1", QStringLiteral("検索(&F)"), 13);
    FindNext1 = item(Tool1, "FindNext1", QStringLiteral("次を検索(&N)"));
    FindPrevious1 = item(Tool1, "FindPrevious1", QStringLiteral("前を検索(&P)"));
    FindInDocuments1 = item(Tool1, "FindInDocuments1", QStringLiteral("開いているすべてのドキュメントから検索(&A)..."));

    C2 = bar->addMenu(QStringLiteral("設定(&P)"));
    KTES1 = item(C2, "KTES1", QStringLiteral("KTEの設定(&S)"), 12);

    J2 = bar->addMenu(QStringLiteral("辞書ツール(&J)"));
    R1 = item(J2, "R1", QStringLiteral("辞書ファイルを読み込む(&R)"), 26);
    E2 = item(J2, "E2", QStringLiteral("辞書エディタ(&E)"), 26);
    S3 = item(J2, "S3", QStringLiteral("辞書サーチ(&S)"), 28);

    W1 = bar->addMenu(QStringLiteral("壁紙ツール(&W)"));
    JPEGBMP1 = item(W1, "JPEGBMP1", QStringLiteral("簡易JPEG→BMP変換"), 24);

    Help1 = bar->addMenu(QStringLiteral("ヘルプ(&H)"));
    About1 = item(Help1, "About1", QStringLiteral("バージョン情報(&A)"), 14);

    // The keys desktop users reach for, where no other command has them.
    const std::pair<QAction *, QKeySequence> shortcuts[] = {
        {New1, QKeySequence::New},       {O1, QKeySequence::Open},
        {Save1, QKeySequence::Save},     {N1, QKeySequence(QStringLiteral("Ctrl+Shift+S"))},
        {Find1, QKeySequence::Find},     {FindNext1, QKeySequence(Qt::Key_F3)},
        {Replace1, QKeySequence(QStringLiteral("Ctrl+H"))},
        {FindPrevious1, QKeySequence(Qt::SHIFT | Qt::Key_F3)},
        {FindInFiles1, QKeySequence(QStringLiteral("Ctrl+Shift+F"))},
    };
    // A key may belong to one command only: when two enabled actions in a window share one, Qt
    // calls it ambiguous and triggers neither. Print1 is not in the table, and Ctrl+P is already
    // on EditDelete1. The standard keys, such as QKeySequence::New, resolve to the platform's own
    // binding.
    for (const auto &[action, keys] : shortcuts)
        action->setShortcut(keys);

    // The toggles flip in their handlers; the check mark is theirs to set.
    const std::pair<QAction *, void (TForm2::*)()> toggles[] = {
        {N6, &TForm2::N6Click}, {J1, &TForm2::J1Click}, {I1, &TForm2::I1Click},
        {B1, &TForm2::B1Click}, {S2, &TForm2::S2Click}, {H2, &TForm2::H2Click},
    };
    // The action and the handler are captured by value, since the table is a local that is gone
    // when the menu is used.
    for (const auto &[action, handler] : toggles) {
        action->setCheckable(true);
        connect(action, &QAction::triggered, this, [this, action, handler](bool nowChecked) {
            // Qt has already flipped the mark when triggered arrives, so it is put back before the
            // handler runs. A click on an unmarked entry gives nowChecked = true, the mark returns
            // to false, and the handler then decides. setChecked does not send triggered, so this
            // cannot call itself again.
            action->setChecked(!nowChecked);
            guarded([&] { (this->*handler)(); });
        });
    }
    // A new entry made with item() does nothing until it is connected, here or below. Entries made
    // with standard() must stay out: StandardActions already runs them, and a second connection
    // would add a second effect.
    const std::pair<QAction *, void (TForm2::*)()> commands[] = {
        {New1, &TForm2::New1Click},   {O1, &TForm2::O1Click},         {N1, &TForm2::N1Click},
        {Save1, &TForm2::Save1Click}, {Print1, &TForm2::Print1Click}, {Exit1, &TForm2::Exit1Click},
        {V1, &TForm2::V1Click},       {H1, &TForm2::H1Click},         {F1, &TForm2::F1Click},
        {Find1, &TForm2::Find1Click}, {FindNext1, &TForm2::FindNext1Click},
        {Replace1, &TForm2::Replace1Click},
        {FindPrevious1, &TForm2::FindPrevious1Click},                   {R1, &TForm2::R1Click},
        {FindInFiles1, &TForm2::FindInFiles1Click}, {FindInDocuments1, &TForm2::FindInDocuments1Click},
        {E2, &TForm2::E2Click},
        {S3, &TForm2::S3Click},       {JPEGBMP1, &TForm2::JPEGBMP1Click},
    };
    for (const auto &[action, handler] : commands)
        connect(action, &QAction::triggered, this, guardedSlot(this, handler));
    connect(A3, &QAction::triggered, this, guardedSlot(this, &TForm2::A3Click));
    connect(A4, &QAction::triggered, this, guardedSlot(this, &TForm2::A4Click));
    connect(KTES1, &QAction::triggered, this, guardedSlot(this, &TForm2::KTES1Click));
    connect(About1, &QAction::triggered, this, guardedSlot(this, &TForm2::About1Click));
}

// Needs BuildMainMenu to have run, since it reads New1, O1, N1 and Save1 through their pointers.
// The object names do not follow the order on the bar; the order of the calls below does.
void TForm2::BuildToolBar1()
{
    StandardActions &std = *ActionList1;
    ToolButton12 = button(ToolBar1, "ToolButton12", 8, QStringLiteral("終了"));
    separator(ToolBar1, "ToolButton4");
    ToolButton1 = button(ToolBar1, "ToolButton1", 0, tipFor(QStringLiteral("新規作成"), New1->shortcut()));
    ToolButton2 = button(ToolBar1, "ToolButton2", 1, tipFor(QStringLiteral("ファイルを開く"), O1->shortcut()));
    ToolButton3 = button(ToolBar1, "ToolButton3", 2, tipFor(QStringLiteral("名前を付けて保存する"), N1->shortcut()));
    ToolButton5 = button(ToolBar1, "ToolButton5", 3, tipFor(QStringLiteral("上書き保存"), Save1->shortcut()));
    separator(ToolBar1, "ToolButton6");
    // These five buttons trigger the shared edit actions and go grey with them, so they are
    // missing from the table of handlers below.
    ToolButton7 = actionButton(ToolBar1, "ToolButton7", std.EditCut1, 4);
    ToolButton8 = actionButton(ToolBar1, "ToolButton8", std.EditPaste1, 5);
    ToolButton9 = actionButton(ToolBar1, "ToolButton9", std.EditDelete1, 6);
    ToolButton10 = actionButton(ToolBar1, "ToolButton10", std.EditUndo1, 7);
    ToolButton15 = actionButton(ToolBar1, "ToolButton15", std.EditCopy1, 11);
    separator(ToolBar1, "ToolButton11");
    ToolButton13 = button(ToolBar1, "ToolButton13", 9, QStringLiteral("フォントを変える"));
    ToolButton14 = button(ToolBar1, "ToolButton14", 10, QStringLiteral("印刷"));

    const std::pair<QToolButton *, void (TForm2::*)()> commands[] = {
        {ToolButton12, &TForm2::ToolButton12Click}, {ToolButton1, &TForm2::ToolButton1Click},
        {ToolButton2, &TForm2::ToolButton2Click},   {ToolButton3, &TForm2::ToolButton3Click},
        {ToolButton5, &TForm2::ToolButton5Click},   {ToolButton13, &TForm2::ToolButton13Click},
        {ToolButton14, &TForm2::ToolButton14Click},
    };
    // Inside the loop, button is the tool button from the table and hides the helper function of
    // that name.
    for (const auto &[button, handler] : commands)
        connect(button, &QToolButton::clicked, this, guardedSlot(this, handler));
}

void TForm2::BuildToolBar2()
{
    ComboBox1 = new QComboBox(ToolBar2);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setFixedWidth(121);
    ComboBox1->setToolTip(QStringLiteral("フォント"));
    ToolBar2->addWidget(ComboBox1);
    separator(ToolBar2, "ToolButton16");
    ComboBox2 = new QComboBox(ToolBar2);
    ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
    ComboBox2->setFixedWidth(96);
    ComboBox2->setToolTip(QStringLiteral("フォントサイズ"));
    ToolBar2->addWidget(ComboBox2);
    separator(ToolBar2, "ToolButton20");
    // The style buttons are checkable and independent of one another. StyleButtonClick depends on
    // that: it reads which of them are down to decide which styles to apply again.
    ToolButton22 = button(ToolBar2, "ToolButton22", 19, QStringLiteral("太字"), true);
    ToolButton23 = button(ToolBar2, "ToolButton23", 20, QStringLiteral("斜体"), true);
    ToolButton24 = button(ToolBar2, "ToolButton24", 21, QStringLiteral("下線"), true);
    separator(ToolBar2, "ToolButton21");
    ToolButton17 = button(ToolBar2, "ToolButton17", 16, QStringLiteral("左揃え"), true);
    // One alignment button is down from the start, because AlignmentButtonClick only keeps a
    // button that is down from being released and lifts the other two when a new one is pressed.
    ToolButton17->setChecked(true);
    ToolButton18 = button(ToolBar2, "ToolButton18", 17, QStringLiteral("中央揃え"), true);
    ToolButton19 = button(ToolBar2, "ToolButton19", 18, QStringLiteral("右揃え"), true);
    separator(ToolBar2, "ToolButton27");
    ToolButton25 = button(ToolBar2, "ToolButton25", 22, QStringLiteral("前の文書"));
    ToolButton26 = button(ToolBar2, "ToolButton26", 29, QStringLiteral("次の文書"));

    const std::pair<QToolButton *, void (TForm2::*)()> commands[] = {
        {ToolButton22, &TForm2::ToolButton22Click}, {ToolButton23, &TForm2::ToolButton23Click},
        {ToolButton24, &TForm2::ToolButton24Click}, {ToolButton17, &TForm2::ToolButton17Click},
        {ToolButton18, &TForm2::ToolButton18Click}, {ToolButton19, &TForm2::ToolButton19Click},
        {ToolButton25, &TForm2::ToolButton25Click}, {ToolButton26, &TForm2::ToolButton26Click},
    };
    // The signal is clicked and not toggled, because the handlers call setChecked themselves. With
    // toggled, lifting the other alignment buttons would run their handlers too.
    for (const auto &[button, handler] : commands)
        connect(button, &QToolButton::clicked, this, guardedSlot(this, handler));
}

// TreeView1 and ListBox1 must exist before this runs, and so must the main menu, which gives the
// shared edit actions in PM1 their captions and keys.
void TForm2::BuildPopupMenus()
{
    StandardActions &std = *ActionList1;

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    E3 = item(PopupMenu1, "E3", QStringLiteral("選択したツリーを削除する(&E)"));
    A2 = item(PopupMenu1, "A2", QStringLiteral("すべてのツリーを削除する(&A)"));
    C3 = item(PopupMenu1, "C3", QStringLiteral("選択しているファイル名を変更(&C)"));
    // For a scroll area the point is in viewport coordinates, so the viewport maps it to the
    // screen; the widget itself would shift the menu by its frame or header. The signal comes only
    // while the widget's context menu policy is Qt::CustomContextMenu. popup() returns at once, so
    // the menu has to be a lasting object.
    connect(TreeView1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { PopupMenu1->popup(TreeView1->viewport()->mapToGlobal(at)); });

    PopupMenu2 = new QMenu(this);
    PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
    N5 = item(PopupMenu2, "N5", QStringLiteral("辞書ファイルを読み込む&R)"), 26);
    E1 = item(PopupMenu2, "E1", QStringLiteral("単語を追加する(&E)"), 27);
    S1 = item(PopupMenu2, "S1", QStringLiteral("辞書サーチ(&S)"), 28);
    C1 = item(PopupMenu2, "C1", QStringLiteral("選択している単語を削除(&C)"), 6);
    connect(ListBox1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { PopupMenu2->popup(ListBox1->viewport()->mapToGlobal(at)); });

    PM1 = new QMenu(this);
    PM1->setObjectName(QStringLiteral("PM1"));
    // The same action objects as in the edit menu, so captions, keys and enabled states agree
    // without further work.
    for (QAction *a : {std.EditCut1, std.EditPaste1, std.EditCopy1, std.EditSelectAll1, std.EditDelete1,
                       std.EditUndo1})
        PM1->addAction(a);
    A5 = item(PM1, "A5", QStringLiteral("名前を付けて保存する(A)..."), 2);
    MenuItem8 = item(PM1, "MenuItem8", QStringLiteral("フォントを変更(&F)"), 9);
    KTET1 = item(PM1, "KTET1", QStringLiteral("KTEの設定(&O)"), 12);
    P1 = item(PM1, "P1", QStringLiteral("このドキュメントを印刷する(&P)"), 10);
    connect(PM1, &QMenu::aboutToShow, ActionList1, &StandardActions::update);
    const std::pair<QAction *, void (TForm2::*)()> commands[] = {
        {E3, &TForm2::E3Click},       {A2, &TForm2::A2Click},   {C3, &TForm2::C3Click},
        {N5, &TForm2::N5Click},       {E1, &TForm2::E1Click},   {S1, &TForm2::S1Click},
        {C1, &TForm2::C1Click},       {A5, &TForm2::A5Click},   {MenuItem8, &TForm2::MenuItem8Click},
        {KTET1, &TForm2::KTET1Click}, {P1, &TForm2::P1Click},
    };
    // MenuItem8 and P1 lead to the same code as F1 and Print1, through handlers that only pass the
    // call on.
    for (const auto &[action, handler] : commands)
        connect(action, &QAction::triggered, this, guardedSlot(this, handler));
}

} // namespace kuvo
