#pragma once
// Window handles and the few window messages the program sends itself: a
// button pressed by handle, and files dropped on the main window.

#include <QString>
#include <QStringList>
#include <cstdint>

class QWidget;

namespace kuvo {

using HWND = std::uintptr_t;
using HDROP = std::uintptr_t;
using UINT = unsigned;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;

constexpr UINT BM_CLICK = 0x00F5;
constexpr UINT WM_DROPFILES = 0x0233;

struct TMessage {
    UINT Msg = 0;
    WPARAM WParam = 0;
    LPARAM LParam = 0;
    LRESULT Result = 0;
};

// The handle of a widget; the same widget always has the same handle, and a
// handle never names another widget after its own is gone.
HWND Handle(QWidget *widget);
// The widget behind a handle, or nullptr when there is none (any more).
QWidget *FindWidget(HWND handle);

// BM_CLICK presses the button synchronously; a zero handle, or one whose
// window is gone, does nothing.
LRESULT SendMessage(HWND handle, UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);

// A drop of files: the dropped paths, readable until DragFinish.
HDROP MakeDrop(const QStringList &paths);
UINT DragQueryFileCount(HDROP drop);
QString DragQueryFile(HDROP drop, UINT index);
void DragFinish(HDROP drop);
// Drops not yet released.
int LiveDropCount();

} // namespace kuvo
