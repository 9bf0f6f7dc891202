/*
 * Runs the edit and window commands that menus, tool bars and pop-up menus share, each as one
 * QAction. Edit commands act on whichever text control has the focus, window commands on the
 * sub-windows of the MDI area. The constructor makes the actions and connects them; after that,
 * changes of focus, selection, text, clipboard or active window lead to update(), which works out
 * the enabled states afresh. watchFocus moves the signal connections to the control that gets the
 * focus. A triggered edit command looks the focused control up again and does not rely on the one
 * being watched.
 */
#include "app/standard_actions.h"

#include "text/text_document.h"
#include "view/text_view.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace kuvo {
namespace {

// The defaults describe having no edit control: editable is false, and update() then disables all
// six edit actions. editStateOf fills the fields by position, so their order must not change.
struct EditState {
    bool editable = false; // an edit control has the focus
    bool readOnly = true;
    bool hasSelection = false;
    bool hasText = false;
    bool canUndo = false;
};

// A null widget fails each cast and yields the defaults. A new kind of edit control needs a branch
// here, in watchFocus and in the delete part of editCommand.
EditState editStateOf(QWidget *w)
{
    EditState s;
    if (auto *line = qobject_cast<QLineEdit *>(w)) {
        s = {true, line->isReadOnly(), line->hasSelectedText(), !line->text().isEmpty(),
             line->isUndoAvailable()};
    } else if (auto *text = qobject_cast<QTextEdit *>(w)) {
        s = {true, text->isReadOnly(), text->textCursor().hasSelection(), !text->document()->isEmpty(),
             text->document()->isUndoAvailable()};
    } else if (auto *plain = qobject_cast<QPlainTextEdit *>(w)) {
        s = {true, plain->isReadOnly(), plain->textCursor().hasSelection(),
             !plain->document()->isEmpty(), plain->document()->isUndoAvailable()};
    } else if (auto *view = qobject_cast<KuvoTextView *>(w)) {
        // The editor's view is always editable.
        s = {true, false, view->hasSelectedText(), !view->isEmpty(), view->isUndoAvailable()};
    }
    return s;
}

// The clipboard may hand back no data at all, hence the null test.
bool clipboardHasText()
{
    const QMimeData *data = QApplication::clipboard()->mimeData();
    return data && (data->hasText() || data->hasHtml());
}

} // namespace

// The area must not be null: it is connected to and asked for its windows right here. The actions
// are children of this object and start without captions, which the menu code supplies.
StandardActions::StandardActions(QMdiArea *area, QObject *parent) : QObject(parent), area_(area)
{
    auto make = [this](const char *name) {
        auto *a = new QAction(this);
        a->setObjectName(QString::fromLatin1(name));
        return a;
    };
    EditCut1 = make("EditCut1");
    EditCopy1 = make("EditCopy1");
    EditPaste1 = make("EditPaste1");
    EditSelectAll1 = make("EditSelectAll1");
    EditDelete1 = make("EditDelete1");
    EditUndo1 = make("EditUndo1");
    WindowTileHorizontal1 = make("WindowTileHorizontal1");
    WindowTileVertical1 = make("WindowTileVertical1");
    WindowCascade1 = make("WindowCascade1");
    WindowMinimizeAll1 = make("WindowMinimizeAll1");
    WindowClose1 = make("WindowClose1");

    // Except for "delete", the strings are the names of slots on the focused control, so they must
    // match exactly.
    connect(EditCut1, &QAction::triggered, this, [this] { editCommand("cut"); });
    connect(EditCopy1, &QAction::triggered, this, [this] { editCommand("copy"); });
    connect(EditPaste1, &QAction::triggered, this, [this] { editCommand("paste"); });
    connect(EditSelectAll1, &QAction::triggered, this, [this] { editCommand("selectAll"); });
    connect(EditUndo1, &QAction::triggered, this, [this] { editCommand("undo"); });
    connect(EditDelete1, &QAction::triggered, this, [this] { editCommand("delete"); });
    // The argument is the direction in which the windows follow one another, so tiling into
    // horizontal strips takes Qt::Vertical.
    connect(WindowTileHorizontal1, &QAction::triggered, this, [this] { tile(Qt::Vertical); });
    connect(WindowTileVertical1, &QAction::triggered, this, [this] { tile(Qt::Horizontal); });
    connect(WindowCascade1, &QAction::triggered, area_, &QMdiArea::cascadeSubWindows);
    connect(WindowMinimizeAll1, &QAction::triggered, this, [this] { minimizeAll(); });
    connect(WindowClose1, &QAction::triggered, area_, &QMdiArea::closeActiveSubWindow);

    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) { watchFocus(now); });
    // The answer is kept in a flag because update() runs on every text change and would otherwise
    // ask the clipboard each time.
    connect(QApplication::clipboard(), &QClipboard::dataChanged, this, [this] {
        clipboardHasText_ = clipboardHasText();
        update();
    });
    // dataChanged reports only later changes, so the flag needs a first value before update()
    // reads it.
    clipboardHasText_ = clipboardHasText();
    connect(area_, &QMdiArea::subWindowActivated, this, &StandardActions::update);
    update();
}

void StandardActions::watchFocus(QWidget *now)
{
    // Drops the connections from the old control, so coming back to it does not connect it twice.
    // When the focus leaves the application, now is null, nothing is connected and update()
    // disables the edit actions.
    if (watched_)
        watched_->disconnect(this);
    watched_ = now;
    if (auto *line = qobject_cast<QLineEdit *>(now)) {
        connect(line, &QLineEdit::selectionChanged, this, &StandardActions::update);
        connect(line, &QLineEdit::textChanged, this, &StandardActions::update);
    } else if (auto *text = qobject_cast<QTextEdit *>(now)) {
        connect(text, &QTextEdit::selectionChanged, this, &StandardActions::update);
        connect(text, &QTextEdit::textChanged, this, &StandardActions::update);
        connect(text, &QTextEdit::undoAvailable, this, &StandardActions::update);
    } else if (auto *plain = qobject_cast<QPlainTextEdit *>(now)) {
        connect(plain, &QPlainTextEdit::selectionChanged, this, &StandardActions::update);
        connect(plain, &QPlainTextEdit::textChanged, this, &StandardActions::update);
        connect(plain, &QPlainTextEdit::undoAvailable, this, &StandardActions::update);
    } else if (auto *view = qobject_cast<KuvoTextView *>(now)) {
        // Every change of the selection moves or re-announces the caret.
        connect(view, &KuvoTextView::cursorPositionChanged, this, &StandardActions::update);
        connect(view, &KuvoTextView::textChanged, this, &StandardActions::update);
        // The document is not the watched widget, so this stays connected
        // after the focus moves on; once is enough, and update is harmless.
        connect(view->documentSoFar(), &TextDocument::undoAvailable, this, &StandardActions::update,
                Qt::UniqueConnection);
    }
    update();
}

// Copying and selecting all stay possible in a read-only control; the other four edit commands
// need one that can be changed.
void StandardActions::update()
{
    const EditState s = editStateOf(QApplication::focusWidget());
    EditCut1->setEnabled(s.editable && !s.readOnly && s.hasSelection);
    EditCopy1->setEnabled(s.editable && s.hasSelection);
    EditDelete1->setEnabled(s.editable && !s.readOnly && s.hasSelection);
    EditPaste1->setEnabled(s.editable && !s.readOnly && clipboardHasText_);
    EditSelectAll1->setEnabled(s.editable && s.hasText);
    EditUndo1->setEnabled(s.editable && !s.readOnly && s.canUndo);

    const bool anyDocument = !area_->subWindowList().isEmpty();
    WindowTileHorizontal1->setEnabled(anyDocument);
    WindowTileVertical1->setEnabled(anyDocument);
    WindowCascade1->setEnabled(anyDocument);
    WindowMinimizeAll1->setEnabled(anyDocument);
    // The current sub-window, unlike the active one, is still reported while the application is in
    // the background.
    WindowClose1->setEnabled(area_->currentSubWindow() != nullptr);
}

// The focus is checked again because it can have moved since the last update().
void StandardActions::editCommand(const char *name)
{
    QWidget *w = QApplication::focusWidget();
    if (!editStateOf(w).editable)
        return;
    // QLineEdit calls its slot del, and the others have the cursor remove the selection. The
    // cursor is a copy, but an edit through it changes the document itself.
    if (qstrcmp(name, "delete") == 0) {
        if (auto *line = qobject_cast<QLineEdit *>(w))
            line->del();
        else if (auto *text = qobject_cast<QTextEdit *>(w))
            text->textCursor().removeSelectedText();
        else if (auto *plain = qobject_cast<QPlainTextEdit *>(w))
            plain->textCursor().removeSelectedText();
        else if (auto *view = qobject_cast<KuvoTextView *>(w))
            view->textCursor().removeSelectedText();
    } else {
        // The control lives in the same thread, so the slot has run when this returns and the
        // update() below sees its result.
        QMetaObject::invokeMethod(w, name);
    }
    update();
}

void StandardActions::tile(Qt::Orientation orientation)
{
    QList<QMdiSubWindow *> windows;
    // Hidden and minimized windows are passed over and take up no share of the space.
    for (QMdiSubWindow *w : area_->subWindowList())
        if (w->isVisible() && !w->isMinimized())
            windows.append(w);
    if (windows.isEmpty())
        return;
    const QRect space = area_->viewport()->rect();
    const int n = int(windows.size());
    for (int i = 0; i < n; ++i) {
        QMdiSubWindow *w = windows.at(i);
        // A maximized window goes back to normal first, so that it can take its tile.
        if (w->isMaximized())
            w->showNormal();
        if (orientation == Qt::Vertical) { // one above the other
            // Each edge is multiplied before it is divided, so rounding leaves no gap. A height of
            // 100 with 3 windows gives edges 0, 33, 66 and 100, and the last window takes the
            // spare pixel.
            const int top = space.height() * i / n, bottom = space.height() * (i + 1) / n;
            w->setGeometry(0, top, space.width(), bottom - top);
        } else { // side by side
            const int left = space.width() * i / n, right = space.width() * (i + 1) / n;
            w->setGeometry(left, 0, right - left, space.height());
        }
    }
}

void StandardActions::minimizeAll()
{
    // The list is a copy, so activation changes during the loop do not disturb it. The active
    // window comes last.
    const QList<QMdiSubWindow *> windows = area_->subWindowList(QMdiArea::ActivationHistoryOrder);
    // From the last in the main window's list (the least recently active) to the first.
    for (QMdiSubWindow *w : windows)
        w->showMinimized();
}

} // namespace kuvo
