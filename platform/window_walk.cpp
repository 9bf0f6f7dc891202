#include "platform/window_walk.h"

#include <QAbstractButton>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QWidget>

namespace kuvo {

namespace {
void collect(QWidget *parent, QList<HWND> &windows)
{
    for (QObject *child : parent->children()) {
        if (auto *w = qobject_cast<QWidget *>(child)) {
            windows.append(Handle(w));
            collect(w, windows);
        }
    }
}
} // namespace

void EnumChildWindows(HWND parent, const std::function<bool(HWND)> &visit)
{
    // The windows as they stand when the walk starts: raising one reorders
    // its siblings, and no window may be skipped or visited twice for that.
    QList<HWND> windows;
    if (QWidget *w = FindWidget(parent))
        collect(w, windows);
    for (HWND window : windows)
        if (FindWidget(window) && !visit(window))
            return;
}

QString GetWindowTextA(HWND window)
{
    QWidget *w = FindWidget(window);
    if (!w)
        return {};
    if (auto *button = qobject_cast<QAbstractButton *>(w))
        return button->text();
    if (auto *label = qobject_cast<QLabel *>(w))
        return label->text();
    return w->windowTitle();
}

void BringWindowToTop(HWND window)
{
    QWidget *w = FindWidget(window);
    if (!w)
        return;
    if (auto *sub = qobject_cast<QMdiSubWindow *>(w); sub && sub->mdiArea()) {
        sub->mdiArea()->setActiveSubWindow(sub);
        sub->raise();
        return;
    }
    w->raise();
}

} // namespace kuvo
