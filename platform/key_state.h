#pragma once
// GetKeyState for the three keys the status bar shows. The lock states come
// from the X server's keyboard when running on X11; the Insert toggle is kept
// by the program and flips on every press of Insert; the held-down bit comes
// from the key events the application sees.

#include <QObject>

class QKeyEvent;

namespace kuvo {

constexpr int VK_CAPITAL = 0x14;
constexpr int VK_INSERT = 0x2D;
constexpr int VK_NUMLOCK = 0x90;

// Signed 16-bit state: negative while the key is held down, lowest bit set
// while its toggle is on.
short GetKeyState(int virtualKey);

// Watches the application's key events; installed once at start-up (and by
// tests that drive keys).
class KeyStateTracker : public QObject {
public:
    static KeyStateTracker &instance();
    void install();
    // Re-reads the lock toggles from the keyboard, where the platform can.
    void syncFromKeyboard();

    void setToggled(int virtualKey, bool on);
    void setDown(int virtualKey, bool down);
    bool toggled(int virtualKey) const;
    bool down(int virtualKey) const;

    // Feeds one key event (the event filter calls this; tests may too).
    void observe(const QKeyEvent &event);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    KeyStateTracker() = default;
    struct State { bool toggled = false; bool down = false; };
    State *stateOf(int virtualKey);
    const State *stateOf(int virtualKey) const;
    State num_, caps_, insert_;
    bool installed_ = false;
};

} // namespace kuvo
