#pragma once
// The main window's bounds and state as the settings file keeps them.

namespace kuvo {

enum class ShownState { Normal = 0, Minimized = 1, Maximized = 2 };

struct WindowState {
    int left = 100, top = 100, height = 100, width = 100;
    int state = 100; // as read; see shownState()
    ShownState shownState() const;
};

WindowState ReadWindowState();
void WriteWindowState(const WindowState &state);

} // namespace kuvo
