#pragma once
// The main window's bounds and state as the settings file keeps them.

#include <QList>
#include <QRect>
#include <QSize>

namespace kuvo {

enum class ShownState { Normal = 0, Minimized = 1, Maximized = 2 };

struct WindowState {
    int left = 100, top = 100, height = 100, width = 100;
    int state = 100; // as read; see shownState()
    // Whether the settings file holds bounds at all (none before the first close).
    bool stored = false;
    ShownState shownState() const;
    // Whether the bounds give a window the user can reach and use: at least
    // the first start's size, and half of it or more on the screens (their
    // available areas). A damaged settings file must not put the window out
    // of reach, start after start.
    bool usableOn(const QList<QRect> &screens) const;
};

// Where the window goes while no usable bounds are stored: two thirds of
// the screen's available area, centred on it, but never smaller than the
// size the window is designed at (kDesignedSize) where the screen has the
// room. Sizes are logical pixels, so at a scale factor of 2 the window is
// as usable as at 1, not half as large.
constexpr QSize kDesignedSize(980, 683);
WindowState FirstStartState(const QRect &screen);

WindowState ReadWindowState();
void WriteWindowState(const WindowState &state);

} // namespace kuvo
