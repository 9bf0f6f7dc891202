/*
 * Runs the main window, which surrounds the document windows with a tree, a word list, tool bars
 * and status bars, and supplies the services that documents reach through workspace(). The
 * constructor builds the widgets and places the window; ShowAtStartUp() then applies the stored
 * settings and shows it. Closing starts in closeEvent(), which asks the documents through
 * CloseQueryAll() and, if none refuses, lets FormClose() save the word list and window state and
 * end the run. Wallpaper painting and key presses in the side panes arrive through eventFilter(),
 * dropped files through Dispatch().
 */
#include "app/main_window.h"

#include "app/about_box.h"
#include "app/image_list.h"
#include "app/standard_actions.h"
#include "app/status_panels.h"
#include "app/wallpaper.h"
#include "app/window_state.h"
#include "dictionary/word_list_file.h"
#include "documents/document_commands.h"
#include "documents/document_window.h"
#include "documents/find_results_pane.h"
#include "files/recovery_copies.h"
#include "text/text_transfer.h"
#include "explorer/tree_nodes.h"
#include "platform/colors.h"
#include "platform/control_bar.h"
#include "platform/cool_bar.h"
#include "platform/error_box.h"
#include "platform/find_dialog.h"
#include "platform/file_stamp.h"
#include "platform/fonts.h"
#include "platform/key_state.h"
#include "platform/mdi_child.h"
#include "platform/native_path.h"
#include "platform/paths.h"
#include "platform/questions.h"
#include "platform/status_bar.h"
#include "settings/recent_files.h"
#include "settings/settings.h"
#include "settings/settings_dialog.h"

#include <QCloseEvent>
#include <QCryptographicHash>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QKeyEvent>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMimeData>
#include <QPrinter>
#include <QPainter>
#include <QSplitter>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

namespace kuvo {

// Set at the start of the constructor and cleared by the destructor, so code that may run after
// the window is gone has to test it.
TForm2 *Form2 = nullptr;

namespace {

const QString kNotSet = QStringLiteral("100");
const QString kDictionarySection = QStringLiteral("JISHO FILE");
// Marks the damaged word list last said so at a start (a hash of its path,
// size, time and inode).
const QString kDamageSaidKey = QStringLiteral("DAMAGE SAID");

// A setting counts as absent when it is empty or holds the text "100"; both lead to the default.
bool isSet(const QString &value)
{
    return value != kNotSet && !value.isEmpty();
}

} // namespace

TForm2::TForm2()
{
    // The handlers reach the window through Form2, the features through
    // workspace(), during its own creation too.
    Form2 = this;
    setWorkspace(this);
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(kApplicationTitle);
    setFont(pixelFont(kPGothic, 12));
    setWindowIcon(QIcon(QStringLiteral(":/kuvo/icons/kuvo.svg")));
    // The stored bounds may be smaller than the panes would like; they win.
    setMinimumSize(1, 1);
    FontDialogFont = pixelFont(kPGothic, 12);
    resize(kDesignedSize);

    // The layout and the commands have to exist before FormCreate() runs: it fills the tree and
    // the status bar and disables the document commands.
    BuildLayout();
    ActionList1 = new StandardActions(MDIClient, this);
    BuildMainMenu();
    BuildToolBar1();
    BuildToolBar2();
    BuildPopupMenus();

    ApplyStoredBounds();
    guarded([this] { FormCreate(); });
}

TForm2::~TForm2()
{
    // The actions follow the application's focus; they must not watch the
    // document area while it is being torn down.
    delete ActionList1;
    ActionList1 = nullptr;
    // Nor may the area's last activations, as its windows go, reach a
    // window that is no longer a TForm2.
    disconnect(MDIClient, nullptr, this, nullptr);
    // The child widgets are destroyed only after this body, by the base class, so FormDestroy()
    // can still reach the document area.
    FormDestroy();
    if (Form2 == this) {
        Form2 = nullptr;
        setWorkspace(nullptr);
    }
}

// The nesting, from the outside in: a column holds PaneSplitter and the two status bars;
// PaneSplitter has the tool bars above SideSplitter; SideSplitter has the tree, DocumentSplitter
// and the word list side by side; DocumentSplitter has the document area above the find results.
void TForm2::BuildLayout()
{
    auto *central = new QWidget(this);
    auto *column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    ControlBar1 = new TControlBar(central);
    ControlBar1->setObjectName(QStringLiteral("ControlBar1"));
    ControlBar1->setPicture(QPixmap(QStringLiteral(":/kuvo/controlbar.jpg")));
    ToolBar1 = new QToolBar(ControlBar1);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar2 = new QToolBar(ControlBar1);
    ToolBar2->setObjectName(QStringLiteral("ToolBar2"));
    for (QToolBar *bar : {ToolBar1, ToolBar2}) {
        bar->setIconSize({16, 16});
        bar->setMovable(false);
        bar->setFloatable(false);
        bar->setStyleSheet(QStringLiteral("QToolBar { background: transparent; border: none; }"));
        ControlBar1->addRow(bar);
    }

    CoolBar1 = new TCoolBar(QString(), 145, central);
    CoolBar1->setObjectName(QStringLiteral("CoolBar1"));
    TreeView1 = new QTreeWidget;
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setHeaderHidden(true);
    TreeView1->setRootIsDecorated(false);
    TreeView1->setIndentation(19);
    TreeView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The filter lets eventFilter() see key presses in the tree; the word list gets the same
    // below.
    TreeView1->installEventFilter(this);
    TreeView1->setContextMenuPolicy(Qt::CustomContextMenu);
    CoolBar1->setControl(TreeView1);

    CoolBar2 = new TCoolBar(QStringLiteral("辞書"), 31, central);
    CoolBar2->setObjectName(QStringLiteral("CoolBar2"));
    ListBox1 = new QListWidget;
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox1->setFont(pixelFont(kGothic, 12));
    ListBox1->setSelectionMode(QAbstractItemView::SingleSelection);
    ListBox1->setContextMenuPolicy(Qt::CustomContextMenu);
    ListBox1->installEventFilter(this);
    CoolBar2->setControl(ListBox1);

    MDIClient = new QMdiArea;
    MDIClient->setObjectName(QStringLiteral("MDIClient"));
    MDIClient->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    MDIClient->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);

    SideSplitter = new QSplitter(Qt::Horizontal);
    SideSplitter->setHandleWidth(2);
    SideSplitter->setChildrenCollapsible(false);
    SideSplitter->addWidget(CoolBar1);
    // The find results lie under the document area, hidden until a search.
    DocumentSplitter = new QSplitter(Qt::Vertical);
    DocumentSplitter->setObjectName(QStringLiteral("DocumentSplitter"));
    DocumentSplitter->setHandleWidth(2);
    DocumentSplitter->setChildrenCollapsible(false);
    DocumentSplitter->addWidget(MDIClient);
    FindResults = new FindResultsPane;
    FindResults->hide();
    DocumentSplitter->addWidget(FindResults);
    // Extra height goes to the document area, while the find results keep theirs.
    DocumentSplitter->setStretchFactor(0, 1);
    DocumentSplitter->setStretchFactor(1, 0);
    SideSplitter->addWidget(DocumentSplitter);
    SideSplitter->addWidget(CoolBar2);
    SideSplitter->setStretchFactor(0, 0);
    SideSplitter->setStretchFactor(1, 1);
    SideSplitter->setStretchFactor(2, 0);
    // The tree starts 129 pixels wide and the word list 109; the documents get the rest of the
    // designed width.
    SideSplitter->setSizes({129, kDesignedSize.width() - 129 - 109, 109});
    // QSplitter's handle(i) lies before widget i, and handle 0 is always hidden, so the two
    // visible bars are numbers 1 and 2.
    Splitter1 = SideSplitter->handle(1);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter2 = SideSplitter->handle(2);
    Splitter2->setObjectName(QStringLiteral("Splitter2"));

    PaneSplitter = new QSplitter(Qt::Vertical);
    PaneSplitter->setHandleWidth(2);
    PaneSplitter->setChildrenCollapsible(false);
    PaneSplitter->addWidget(ControlBar1);
    PaneSplitter->addWidget(SideSplitter);
    PaneSplitter->setStretchFactor(1, 1);
    Splitter3 = PaneSplitter->handle(1);
    Splitter3->setObjectName(QStringLiteral("Splitter3"));

    StatusBar1 = new TStatusBar(central, false);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    AddHintPanel(*StatusBar1);
    Status = new TStatusBar(central, true);
    Status->setObjectName(QStringLiteral("Status"));
    AddStatusPanels(*Status);

    column->addWidget(PaneSplitter, 1);
    column->addWidget(StatusBar1);
    column->addWidget(Status);
    setCentralWidget(central);

    connect(TreeView1, &QTreeWidget::itemClicked, this, guardedSlot(this, &TForm2::TreeView1Click));
    connect(ListBox1, &QListWidget::itemSelectionChanged, this, guardedSlot(this, &TForm2::ListBox1Click));
    connect(CoolBar1, &TCoolBar::resized, this, guardedSlot(this, &TForm2::CoolBar1Resize));
    connect(CoolBar2, &TCoolBar::resized, this, guardedSlot(this, &TForm2::CoolBar2Resize));
}

void TForm2::ApplyStoredBounds()
{
    WindowState s = ReadWindowState();
    QList<QRect> screens;
    for (const QScreen *screen : QGuiApplication::screens())
        screens << screen->availableGeometry();
    // Bounds that would leave the window out of reach are not used: it goes
    // where the first start puts it (and is saved from there at the end).
    if (!s.stored || !s.usableOn(screens)) {
        const QScreen *screen = QGuiApplication::primaryScreen();
        // The shown state outlives the fallback: a window stored as maximized with unreachable
        // bounds still opens maximized, over the first-start bounds.
        const int state = s.state;
        s = FirstStartState(screen ? screen->availableGeometry() : QRect(0, 0, 800, 600));
        s.state = state;
    }
    // Outer bounds: the frame is not known before the window is shown, so the
    // size is corrected by the frame's extent once it is.
    move(s.left, s.top);
    resize(s.width, s.height);
    storedState_ = s.state;
}

void TForm2::ShowAtStartUp()
{
    // The bars, word list and colours are set before the window appears. An error in them is
    // reported by guarded() and the window is shown all the same.
    guarded([this] { FormShow(); });
    // These are the outer bounds wanted. They are noted before show(), since a maximized window
    // would report other values afterwards.
    pendingOuterSize_ = size();
    pendingOuterPos_ = pos();
    switch (WindowState{0, 0, 0, 0, storedState_}.shownState()) {
    case ShownState::Maximized: showMaximized(); break;
    case ShownState::Minimized: showMinimized(); break;
    case ShownState::Normal: show(); break;
    }
    // This does nothing if the frame is not there yet; event() then tries again on each move,
    // resize, show or state change.
    FitOuterSize();
    // Said over the window, once it is there.
    QTimer::singleShot(0, this, [this] { guarded([this] { ReportDictionaryDamage(); }); });
}

void TForm2::BringForward()
{
    // Only the minimized flag is cleared, so a window that was maximized before comes back
    // maximized.
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

// Corrects the size once for the window's frame. While the window is maximized or minimized the
// request stays pending, and it is carried out when the window returns to its normal state.
void TForm2::FitOuterSize()
{
    // The stored size is the outer one, but the frame is only known once the
    // window manager has framed the window, perhaps after it was shown.
    if (!pendingOuterSize_.isValid() || windowState() != Qt::WindowNoState)
        return;
    const QSize frameExtra = frameGeometry().size() - geometry().size();
    // No difference in size or position means the frame has not been added yet. The position is
    // compared as well because isEmpty() is already true when just one of the two extents is zero,
    // as with a frame that has only a title bar.
    if (frameExtra.isEmpty() && frameGeometry().topLeft() == geometry().topLeft())
        return;
    // With a wanted outer size of 800x600 and a frame adding 8x30, the inside becomes 792x570.
    resize(pendingOuterSize_ - frameExtra);
    move(pendingOuterPos_);
    // An invalid size marks the correction as done; otherwise every later resize by the user would
    // be undone.
    pendingOuterSize_ = QSize();
}

// The base class handles the event first, so FitOuterSize() sees the window after the change.
bool TForm2::event(QEvent *event)
{
    const bool result = QMainWindow::event(event);
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::WindowStateChange:
        FitOuterSize();
        break;
    default:
        break;
    }
    return result;
}

int TForm2::MDIChildCount() const
{
    return int(MDIClient->subWindowList().size());
}

// Unlike MDIChildCount(), this leaves out windows that are already closing. A window that is not a
// TMDIChild has no such state and counts as open.
int TForm2::OpenDocumentCount() const
{
    const QList<QMdiSubWindow *> windows = MDIClient->subWindowList();
    return int(std::count_if(windows.begin(), windows.end(), [](QMdiSubWindow *w) {
        const auto *child = dynamic_cast<TMDIChild *>(w);
        return !child || !child->isClosing();
    }));
}

// Index 0 is the window activated last: Qt lists them oldest first, so after activating A, B and C
// the reversed list is C, B, A. An index out of range gives null.
QMdiSubWindow *TForm2::MDIChildren(int index) const
{
    QList<QMdiSubWindow *> order = MDIClient->subWindowList(QMdiArea::ActivationHistoryOrder);
    std::reverse(order.begin(), order.end());
    return order.value(index);
}

QMdiSubWindow *TForm2::ActiveMDIChild() const
{
    // currentSubWindow() still names the document when another program or dialog has the focus;
    // activeSubWindow() would give null then.
    return MDIClient->currentSubWindow();
}

void TForm2::AddDocumentWindow(QMdiSubWindow &window)
{
    MDIClient->addSubWindow(&window);
    // A search in a document's find dialog is what F3 repeats from then on.
    if (auto *document = qobject_cast<TForm1 *>(&window))
        connect(document->FindDialog1, &TFindDialog::find, this, [this] { RepeatsReplaceSearch = false; });
}

void TForm2::ActivateDocumentWindow(QMdiSubWindow &window)
{
    MDIClient->setActiveSubWindow(&window);
}

QSize TForm2::DocumentAreaSize() const
{
    return MDIClient->viewport()->size();
}

// The combo boxes serve as displays here: each is emptied and given the current value as its one
// entry.
void TForm2::ShowFontInIndicators(const QFont &font)
{
    ComboBox1->clear();
    ComboBox1->addItem(font.family());
    ComboBox1->setCurrentIndex(0);
    ComboBox2->clear();
    ComboBox2->addItem(QString::number(font.pointSize()));
    ComboBox2->setCurrentIndex(0);
}

void TForm2::ShowDocumentCount(int count)
{
    Status->Panels(kPanelFiles)->setText(QString::number(count) + QStringLiteral(" Files"));
}

void TForm2::ShowCounters(int column, int line, int chars, int bytes)
{
    Status->Panels(kPanelColumn)->setText(QString::number(column));
    Status->Panels(kPanelLine)->setText(QString::number(line));
    Status->Panels(kPanelChars)->setText(QString::number(chars));
    Status->Panels(kPanelBytes)->setText(QString::number(bytes));
}

// With no document to count, the panels go blank instead of showing zeros.
void TForm2::ClearCounters()
{
    for (int panel : {kPanelColumn, kPanelLine, kPanelChars, kPanelBytes})
        Status->Panels(panel)->setText(QString());
}

void TForm2::ShowCaption(const QString &caption)
{
    Status->Panels(kPanelCaption)->setText(ShownName(caption));
}

void TForm2::ShowKeyStates()
{
    ApplyKeyStateRule(*Status);
}

void TForm2::ShowTypingMode(bool overwrite)
{
    // The namespace is needed: the member of the same name hides the free function.
    kuvo::ShowTypingMode(*Status, overwrite);
}

void TForm2::ShowFileFormat(const std::optional<TextFormat> &format)
{
    kuvo::ShowFileFormat(*StatusBar1, format);
}

// Lists what makes sense only with a document open. Tool buttons are widgets and menu entries are
// actions, so QObject is their common base; Reopen1 is a submenu and is represented by its menu
// action.
QList<QObject *> TForm2::DocumentCommands() const
{
    QList<QObject *> commands = {ToolButton3, ToolButton5, ToolButton14, ToolButton13};
    commands << Print1 << V1 << F1 << N1 << Save1 << A3 << A4 << Find1 << FindNext1 << FindPrevious1 << Replace1
             << Reopen1->menuAction();
    return commands;
}

void TForm2::SetDocumentCommandsEnabled(bool enabled)
{
    for (QObject *command : DocumentCommands()) {
        // QObject has no setEnabled(), so each entry is cast to whichever of the two kinds it is.
        if (auto *action = qobject_cast<QAction *>(command))
            action->setEnabled(enabled);
        else if (auto *widget = qobject_cast<QWidget *>(command))
            widget->setEnabled(enabled);
    }
    // H1 is switched off with the rest but not on again here; enabling leaves it as it was.
    if (!enabled)
        H1->setEnabled(false);
}

void TForm2::SetDocumentButtons(HWND saveAs, HWND save, HWND findDown)
{
    SaveAsHandle = saveAs;
    SaveHandle = save;
    FindDownHandle = findDown;
}

void TForm2::ShowEditorMenu(const QPoint &at)
{
    PM1->popup(at);
}

// Valid only after FormCreate() has made the object; before that there is nothing to refer to.
RecoveryCopies &TForm2::Recovery()
{
    return *recovery_;
}

// Form5 is created after this window, so this and the two colour queries below must not be called
// before CreateForms() has got that far.
int TForm2::NewDocumentFontSize() const
{
    return Form5->NewDocumentFontSize();
}

TColor TForm2::NewDocumentFontColor() const
{
    return Form5->NewDocumentFontColor();
}

bool TForm2::NewDocumentFontColorFollowsPalette() const
{
    return Form5->NewDocumentFontColorFollowsPalette();
}

void TForm2::AddRecentFile(const QString &path)
{
    RememberRecentFile(path);
}

int TForm2::Message(const QString &text, const QString &title, unsigned type)
{
    return MessageBoxA(this, text, title, type);
}

void TForm2::FormCreate()
{
    ApplyKeyStateRule(*Status);
    auto *root = new QTreeWidgetItem(TreeView1, {kExplorerRoot});
    root->setIcon(0, ImageList1(15));
    root->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    // No document is open yet, so the commands that need one start disabled.
    SetDocumentCommandsEnabled(false);
    // Qt passes a null window when no document is active any more, so ShowActiveDocument() is
    // called with null too.
    connect(MDIClient, &QMdiArea::subWindowActivated, this,
            [this](QMdiSubWindow *window) { guarded([&] { ShowActiveDocument(window); }); });
    recovery_ = std::make_unique<RecoveryCopies>(RecoveryCopies::defaultFolder());
}

// Asks one question for all the documents left behind, so they are restored, discarded or kept
// together. It needs recovery_, and the window should be on screen as the owner of the boxes.
void TForm2::OfferRecovery()
{
    QStringList refused;
    const QList<RecoveredDocument> left = recovery_->leftBehind(&refused);
    // Copies where another user could have put them are never offered as
    // the user's own; the user hears why.
    if (!refused.isEmpty())
        MessageBoxA(this,
                    QStringLiteral("次の理由で、文書の復元用のコピーを使いません"
                                   "（他のユーザーが置いたものかもしれません）。\n%1")
                        .arg(refused.join(u'\n')),
                    QStringLiteral("文書の復元"), MB_OK | MB_ICONWARNING);
    if (left.isEmpty())
        return;
    QStringList names;
    for (const RecoveredDocument &doc : left)
        names << offeredName(doc);
    // The names are inserted last, so a "%1" inside a file name is not taken for a placeholder.
    const QString message =
        QStringLiteral("前回、保存されないまま終わった文書が %1 件あります。\n%2\n\n"
                       "復元しますか？（「いいえ」で破棄します。「キャンセル」で次回まで残します）")
            .arg(left.size())
            .arg(names.join(u'\n'));
    switch (MessageBoxA(this, message, QStringLiteral("文書の復元"), MB_YESNOCANCEL | MB_ICONQUESTION)) {
    case IDYES:
        for (const RecoveredDocument &doc : left)
            RestoreDocument(doc);
        break;
    case IDNO:
        for (const RecoveredDocument &doc : left)
            RecoveryCopies::discard(doc);
        break;
    // Cancelling touches nothing, so the copies are there to be offered at the next start.
    default:
        break;
    }
}

// Goes through the document windows, skipping those of another kind, and calls finishWrites() once
// after the last, not once per document.
void TForm2::KeepRecoveryCopies()
{
    for (int i = 0; i < MDIChildCount(); ++i)
        if (auto *document = qobject_cast<TForm1 *>(MDIChildren(i)))
            document->KeepRecoveryCopy();
    recovery_->finishWrites();
}

// Asks the windows in turn, the most recently active first, and stops at the first refusal. It
// closes nothing itself, so after a refusal every window is still there; the end of a desktop
// session uses it for the same question.
bool TForm2::CloseQueryAll()
{
    for (int i = 0; i < MDIChildCount(); ++i) {
        auto *child = dynamic_cast<TMDIChild *>(MDIChildren(i));
        bool mayClose = true;
        // An error while asking, such as a failed save, counts as a refusal, so the document is
        // not lost.
        if (child && !guarded([&] { mayClose = child->CloseQuery(); }))
            mayClose = false;
        if (!mayClose)
            return false;
    }
    return true;
}

void TForm2::FormShow()
{
    // Wallpaper: a bitmap that cannot be loaded just leaves the plain background.
    const QString wall = ReadSettingText(QStringLiteral("Wall"), QStringLiteral("URL"));
    if (isSet(wall)) {
        auto bitmap = std::make_unique<QImage>();
        // The format is fixed to BMP, so another kind of picture fails to load whatever its file
        // name. The flag keeps the filter from being installed twice.
        if (bitmap->load(wall, "BMP") && !wallInstalled_) {
            WallBitmap = std::move(bitmap);
            MDIClient->viewport()->installEventFilter(this);
            wallInstalled_ = true;
            MDIClient->viewport()->update();
        }
    }

    setAcceptDrops(true);

    // Pairs a stored setting with the command that toggles the bar or pane. The parts are built
    // visible, so only "FALSE" runs the toggle; a missing or different value leaves the part as
    // built.
    struct Restore { const char *key; void (TForm2::*toggle)(); };
    static const Restore restores[] = {
        {"TOOLBAR[1]", &TForm2::I1Click}, {"TOOLBAR[2]", &TForm2::B1Click},
        {"HINTBAR", &TForm2::H2Click},    {"TREEVIEW[1]", &TForm2::N6Click},
        {"STATUSBAR", &TForm2::S2Click},  {"JISHO", &TForm2::J1Click},
    };
    for (const Restore &r : restores)
        if (ReadSettingText(QStringLiteral("WINDOW"), QString::fromLatin1(r.key)) == QStringLiteral("FALSE"))
            (this->*r.toggle)();

    LoadDictionaryAtStartUp();
    // Comes last because a bad colour value raises an error that leaves FormShow(); everything
    // before it has been applied by then.
    ApplyPaneColours();
}

// A missing default list is normal and passes in silence, while a configured path is read even if
// the file is not there.
void TForm2::LoadDictionaryAtStartUp()
{
    const QString path = DictionaryPath();
    // With none configured, the list beside the program, when there is one
    // (it is where the list is saved).
    if (!isSet(ReadSettingText(kDictionarySection, QStringLiteral("URL"))) && !QFileInfo::exists(path))
        return;
    ReadDictionary(path, true);
}

// Loading at start-up and saving at the end both use this path, and ReadDictionary() compares
// against it to know whether it has read the file that will be saved to.
QString TForm2::DictionaryPath() const
{
    const QString path = ReadSettingText(kDictionarySection, QStringLiteral("URL"));
    return isSet(path) ? path : DefaultDictionaryPath();
}

// Replaces the shown words with those of the file and, if it is the file SaveDictionary() writes
// to, records its content for comparison. In a damaged file the words before the bad byte are
// still shown.
void TForm2::ReadDictionary(const QString &path, bool atStartUp)
{
    // Clearing the list can change the selection and so call ListBox1Click(); the flag marks the
    // change as the program's own. The old value is put back, not false, so an outer setting of
    // the flag survives.
    const bool was = settingDictionaryIndex_;
    settingDictionaryIndex_ = true;
    ListBox1->clear();
    settingDictionaryIndex_ = was;
    const WordListRead read = ReadWordListFile(path);
    ListBox1->addItems(read.entries);
    const bool savedTo = path == DictionaryPath();
    if (savedTo) {
        dictionaryStoredPath_ = path;
        dictionaryAsStored_ = read.entries;
        // A damage position of 0 or more means the file was not read whole; a negative one means
        // it was.
        dictionaryKept_ = read.damagedAt >= 0;
    }
    if (read.damagedAt < 0)
        return;
    QString message = QStringLiteral("辞書ファイル %1 は %2 バイト目から先が読めません (壊れているか、テキストではありません)。"
                                     "読めた %3 語だけを表示します。")
                          .arg(path)
                          .arg(read.damagedAt)
                          .arg(read.entries.size());
    if (savedTo)
        message += QStringLiteral("このファイルは書き換えません。");
    if (!atStartUp) {
        MessageBoxA(this, message, QStringLiteral("辞書ファイル"), MB_OK | MB_ICONWARNING);
        return;
    }
    // At start-up the window is not shown yet, so the message is held for
    // ReportDictionaryDamage().
    dictionaryDamage_ = message;
    const FileStamp stamp = fileStamp(path);
    // A file that is moved, replaced or changed gets a new mark and is reported again; an
    // untouched one keeps its mark and stays quiet at later starts.
    const QByteArray fileAsItStands = path.toUtf8() + '\n' + QByteArray::number(stamp.size) + ' '
                                      + QByteArray::number(stamp.modified) + ' ' + QByteArray::number(stamp.inode);
    dictionaryDamageMark_ =
        QString::fromLatin1(QCryptographicHash::hash(fileAsItStands, QCryptographicHash::Sha1).toHex());
}

void TForm2::ReportDictionaryDamage()
{
    // Taking the message out leaves the member empty, so a second call says nothing.
    const QString message = std::exchange(dictionaryDamage_, QString());
    if (message.isEmpty() || ReadSettingText(kDictionarySection, kDamageSaidKey) == dictionaryDamageMark_)
        return;
    MessageBoxA(this, message, QStringLiteral("辞書ファイル"), MB_OK | MB_ICONWARNING);
    // Written after the box has been shown, so a run that ends before then reports the damage next
    // time.
    WriteSetting(kDictionarySection, kDamageSaidKey, dictionaryDamageMark_);
}

void TForm2::ApplyPaneColours()
{
    struct Colour { const char *section; const char *key; QWidget *pane; QPalette::ColorRole role; };
    const Colour colours[] = {
        {"FileExplorer SET", "FontL", TreeView1, QPalette::Text},
        {"FileExplorer SET", "Color", TreeView1, QPalette::Base},
        {"JISHO SET", "FontL", ListBox1, QPalette::Text},
        {"JISHO SET", "Color", ListBox1, QPalette::Base},
    };
    for (const Colour &c : colours) {
        const QString value = ReadSettingText(QString::fromLatin1(c.section), QString::fromLatin1(c.key));
        if (!isSet(value))
            continue;
        const TColor colour = StringToColor(value); // a bad value stops the remaining colours
        // Starts from the pane's current palette, so the background set in the second pass keeps
        // the text colour set in the first.
        QPalette palette = c.pane->palette();
        palette.setColor(c.role, ColorToQColor(colour, palette));
        c.pane->setPalette(palette);
    }
}

void TForm2::closeEvent(QCloseEvent *event)
{
    // Refused by default: each early return below leaves the window open, and the event is
    // accepted only once FormClose() has run through without an error.
    event->ignore();
    if (!CloseQueryAll())
        return;
    if (guarded([this] { FormClose(); }))
        event->accept();
}

// The order matters: the word list is saved first because its failure stops the close, and only
// after that are the recovery copies removed, which cannot be undone.
void TForm2::FormClose()
{
    SaveDictionary(); // a failure here keeps everything open, so no word is lost
    // Every document was saved or given up when asked.
    recovery_->removeAll();
    // The window state is only a convenience: a settings file that cannot be
    // written is reported, but must not keep the user from leaving.
    guarded([this] { SaveWindowState(); });
    // The run ends with the main window, even while a modeless dialog
    // (the dictionary search, a find dialog) is still open.
    QCoreApplication::quit();
}

// Writes the word list only when needed. An empty list is not written, so an existing file keeps
// its words. If the setting now names another path than the one last read or saved, the list is
// written there even when unchanged.
void TForm2::SaveDictionary()
{
    if (ListBox1->count() == 0)
        return;
    const QString path = DictionaryPath();
    const QStringList entries = DictionaryWords();
    // A file not read whole would lose what was not read; an unchanged list
    // stays as its file has it, byte for byte.
    if (path == dictionaryStoredPath_ && (dictionaryKept_ || entries == dictionaryAsStored_))
        return;
    SaveWordList(path, entries);
    // Reached only if the save succeeded; after a failure the old values remain and the next close
    // tries again.
    dictionaryStoredPath_ = path;
    dictionaryAsStored_ = entries;
    dictionaryKept_ = false;
}

void TForm2::SaveWindowState()
{
    const QRect outer = frameGeometry();
    WindowState s;
    s.left = outer.left();
    s.top = outer.top();
    s.height = outer.height();
    s.width = outer.width();
    // 0 is normal, 1 minimized, 2 maximized. Minimized is tested first, as a window minimized from
    // the maximized state carries both flags.
    s.state = isMinimized() ? 1 : isMaximized() ? 2 : 0;
    WriteWindowState(s);
}

void TForm2::FormDestroy()
{
    if (wallInstalled_ && MDIClient)
        MDIClient->viewport()->removeEventFilter(this);
    wallInstalled_ = false;
    WallBitmap.reset();
}

void TForm2::Exit1Click()
{
    // Exit leaves exactly as the close box does: documents are asked, the
    // dictionary and the window state are saved, and a refusal keeps all open.
    close();
}

void TForm2::ToolButton12Click()
{
    Exit1Click();
}

// Takes over the painting of the document area's background. Returning true for a paint event
// keeps the area from drawing its own background over the picture; other events go on as usual.
bool TForm2::WallClientProc(QEvent *event)
{
    if (event->type() != QEvent::Paint)
        return false;
    if (WallBitmap && WallBitmap->width() > 0 && WallBitmap->height() > 0) {
        QPainter painter(MDIClient->viewport());
        // The tiles are laid out for the whole central widget, which is larger than the viewport;
        // the painter clips what falls outside.
        const QSize extent = centralWidget() ? centralWidget()->size() : size();
        for (const QPoint &at : WallpaperTiles(WallBitmap->size(), extent))
            painter.drawImage(at, *WallBitmap);
    }
    return true;
}

bool TForm2::eventFilter(QObject *watched, QEvent *event)
{
    // Once the wallpaper is installed, the viewport's events are decided by WallClientProc()
    // alone.
    if (wallInstalled_ && MDIClient && watched == MDIClient->viewport())
        return WallClientProc(event);
    // The key handlers run before the widget sees the key and do not consume it, so arrows and the
    // like still move the selection.
    if (event->type() == QEvent::KeyPress && (watched == TreeView1 || watched == ListBox1)) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (watched == TreeView1)
            guarded([&] { TreeView1KeyDown(key); });
        else
            guarded([&] { ListBox1KeyDown(key); });
    }
    return QMainWindow::eventFilter(watched, event);
}

void TForm2::Dispatch(TMessage &message)
{
    switch (message.Msg) {
    case WM_DROPFILES: WMDropFiles(message); break;
    default: break;
    }
}

void TForm2::dragEnterEvent(QDragEnterEvent *event)
{
    if (acceptDrops() && holdsLocalFiles(*event->mimeData()))
        event->acceptProposedAction();
}

// Web addresses among the dropped items are skipped, and a drop without any local file is left
// unaccepted.
void TForm2::dropEvent(QDropEvent *event)
{
    QStringList paths;
    for (const QUrl &url : event->mimeData()->urls())
        if (url.isLocalFile())
            paths << pathFromLocalFileUrl(url);
    if (paths.isEmpty())
        return;
    event->acceptProposedAction();
    FilesDropped(paths);
}

// Wraps the paths as a WM_DROPFILES message, so they reach WMDropFiles() through Dispatch();
// guarded() reports an error raised on the way.
void TForm2::FilesDropped(const QStringList &paths)
{
    TMessage message{WM_DROPFILES, WPARAM(MakeDrop(paths)), 0, 0};
    guarded([&] { Dispatch(message); });
}

void TForm2::KTES1Click()
{
    questions().showModal(*Form5);
}

void TForm2::KTET1Click()
{
    KTES1Click();
}

void TForm2::About1Click()
{
    // The same dialog object is shown each time; it is created at start-up and lives as long as
    // this window.
    questions().showModal(*AboutBox);
}

} // namespace kuvo
