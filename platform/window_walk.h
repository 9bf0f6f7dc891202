#pragma once
// Walking the windows below a window, reading their texts and raising them.

#include "platform/handles.h"

#include <functional>

namespace kuvo {

// Visits every window below parent, at any depth, in creation order; the walk
// stops when visit answers false.
void EnumChildWindows(HWND parent, const std::function<bool(HWND)> &visit);
// A window's text: a document window's caption, a button's or label's text.
// Never cut: a long caption is compared whole.
QString GetWindowTextA(HWND window);
// Raises the window above its siblings; a document window becomes the active
// document, and its activation runs.
void BringWindowToTop(HWND window);

} // namespace kuvo
