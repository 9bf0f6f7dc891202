// The lock keys' states as the X server's keyboard shows them.

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>

namespace kuvo {

namespace {
bool readIndicator(Display *display, const char *name, bool &on)
{
    // True asks only for an existing atom: a name the server does not know gives None instead of
    // being created.
    const Atom atom = XInternAtom(display, name, True);
    if (atom == None)
        return false;
    Bool state = False;
    if (!XkbGetNamedIndicator(display, atom, nullptr, &state, nullptr, nullptr))
        return false;
    on = state;
    return true;
}
} // namespace

bool readX11LockStates(bool &numLock, bool &capsLock)
{
#if QT_CONFIG(xcb)
    // Null without an application object or on another platform, such as Wayland; the function
    // then answers false.
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->display())
        return false;
    Display *display = x11->display();
    // Caps Lock is read only after Num Lock succeeds; on false numLock may already be changed.
    return readIndicator(display, "Num Lock", numLock) && readIndicator(display, "Caps Lock", capsLock);
#else
    Q_UNUSED(numLock);
    Q_UNUSED(capsLock);
    return false;
#endif
}

} // namespace kuvo
