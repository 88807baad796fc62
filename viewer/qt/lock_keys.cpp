/*
 * Asks the X server for the three lock lights over the application's own display connection, and
 * reports failure without one.
 */
#include "viewer/qt/lock_keys.h"

#include <QGuiApplication>

#ifdef QUORLEN_HAVE_X11
#include <QtGui/qguiapplication_platform.h>
// Xlib's macros clash with Qt's names, so it comes last and stays in this file.
#include <X11/XKBlib.h>
#endif

#ifdef QUORLEN_HAVE_X11
namespace {

bool NamedIndicator(Display* display, const char* name) {
    // True looks up existing atoms only, so a name the server does not know gives None and reads
    // as unlit.
    const Atom atom = XInternAtom(display, name, True);
    if (atom == None) {
        return false;
    }
    Bool on = False;
    if (!XkbGetNamedIndicator(display, atom, nullptr, &on, nullptr, nullptr)) {
        return false;
    }
    return on == True;
}

}  // namespace
#endif

bool QueryLockKeys(LockKeys& keys) {
    keys = LockKeys{};
#ifdef QUORLEN_HAVE_X11
    // Null when Qt runs on another platform such as Wayland, even in a build with X11.
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (x11 == nullptr || x11->display() == nullptr) {
        return false;
    }
    Display* display = x11->display();
    keys.caps = NamedIndicator(display, "Caps Lock");
    keys.num = NamedIndicator(display, "Num Lock");
    keys.scroll = NamedIndicator(display, "Scroll Lock");
    return true;
#else
    return false;
#endif
}
