/*
 * Keeps a toggle bit and a held-down bit for three keys and packs them into the result of
 * GetKeyState. Once install has hooked the application, eventFilter passes key events at the
 * focused widget to observe, which changes the bits. When the application becomes active, the two
 * lock toggles are read again from X11, since they may have changed while another program had the
 * keyboard. Filter and readers share one tracker, made on first use.
 */
#include "platform/key_state.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>


namespace kuvo {

// X11's headers define names like KeyPress as macros; they stay in their own file.
bool readX11LockStates(bool &numLock, bool &capsLock);

namespace {

int virtualKeyOf(int qtKey)
{
    switch (qtKey) {
    case Qt::Key_NumLock: return VK_NUMLOCK;
    case Qt::Key_CapsLock: return VK_CAPITAL;
    case Qt::Key_Insert: return VK_INSERT;
    default: return 0;
    }
}


} // namespace

KeyStateTracker &KeyStateTracker::instance()
{
    static KeyStateTracker tracker;
    return tracker;
}

void KeyStateTracker::install()
{
    // A call before the application object exists leaves installed_ false, so a later call can
    // still install; after that, further calls do nothing.
    if (installed_ || !QCoreApplication::instance())
        return;
    QCoreApplication::instance()->installEventFilter(this);
    installed_ = true;
    syncFromKeyboard();
}

void KeyStateTracker::syncFromKeyboard()
{
    // When the lock states cannot be read, both toggles keep what the observed presses made of
    // them.
    bool num = false, caps = false;
    if (readX11LockStates(num, caps)) {
        num_.toggled = num;
        caps_.toggled = caps;
    }
}

KeyStateTracker::State *KeyStateTracker::stateOf(int virtualKey)
{
    // The const may be cast away because this overload runs on a non-const tracker; the choice of
    // key stays in one place.
    return const_cast<State *>(std::as_const(*this).stateOf(virtualKey));
}

const KeyStateTracker::State *KeyStateTracker::stateOf(int virtualKey) const
{
    switch (virtualKey) {
    case VK_NUMLOCK: return &num_;
    case VK_CAPITAL: return &caps_;
    case VK_INSERT: return &insert_;
    default: return nullptr;
    }
}

void KeyStateTracker::setToggled(int virtualKey, bool on)
{
    if (State *s = stateOf(virtualKey))
        s->toggled = on;
}

void KeyStateTracker::setDown(int virtualKey, bool isDown)
{
    if (State *s = stateOf(virtualKey))
        s->down = isDown;
}

bool KeyStateTracker::toggled(int virtualKey) const
{
    const State *s = stateOf(virtualKey);
    return s && s->toggled;
}

bool KeyStateTracker::down(int virtualKey) const
{
    const State *s = stateOf(virtualKey);
    return s && s->down;
}

void KeyStateTracker::observe(const QKeyEvent &event)
{
    // Other keys map to 0, for which stateOf gives null, so they change nothing.
    State *s = stateOf(virtualKeyOf(event.key()));
    if (!s)
        return;
    if (event.type() == QEvent::KeyPress) {
        // A toggle flips when its key goes down, not on auto-repeat.
        if (!event.isAutoRepeat())
            s->toggled = !s->toggled;
        s->down = true;
    } else if (event.type() == QEvent::KeyRelease && !event.isAutoRepeat()) {
        s->down = false;
    }
}

bool KeyStateTracker::eventFilter(QObject *watched, QEvent *event)
{
    // A key event reaches the filter once per receiver on its way up; count it
    // only at the widget it was sent to, the focus widget.
    if ((event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)
        && watched->isWidgetType() && watched == QGuiApplication::focusObject()) {
        observe(*static_cast<QKeyEvent *>(event));
    } else if (event->type() == QEvent::ApplicationActivate) {
        syncFromKeyboard();
    }
    // The base class returns false, so the event still reaches its receiver; this filter only
    // watches.
    return QObject::eventFilter(watched, event);
}

short GetKeyState(int virtualKey)
{
    const KeyStateTracker &t = KeyStateTracker::instance();
    short state = 0;
    // 0x8000 is the sign bit of a short: held down alone gives -32768, and with the toggle on as
    // well -32767.
    if (t.down(virtualKey))
        state = short(0x8000 | state);
    if (t.toggled(virtualKey))
        state = short(state | 1);
    return state;
}

} // namespace kuvo
