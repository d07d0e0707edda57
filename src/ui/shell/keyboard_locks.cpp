/*
 * Reads and toggles the three keyboard locks. In a build with X11 that runs on the xcb platform
 * the X server is asked by indicator name; elsewhere, or when the server does not know the name,
 * the flags in g_seen stand in. NoteLockKey has to be given the program's key events for those
 * flags to follow the keyboard.
 */
#include "ui/shell/keyboard_locks.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QtGui/qguiapplication_platform.h>

namespace orva::shell {
namespace {
bool g_seen[3] = {false, false, false};
}  // namespace

void NoteLockKey(const QEvent* event) {
    if (event->type() != QEvent::KeyPress) return;
    const auto* key = static_cast<const QKeyEvent*>(event);
    // A held key repeats its press event, and each repeat would flip the flag again.
    if (key->isAutoRepeat()) return;
    switch (key->key()) {
        case Qt::Key_NumLock: g_seen[0] = !g_seen[0]; break;
        case Qt::Key_CapsLock: g_seen[1] = !g_seen[1]; break;
        case Qt::Key_ScrollLock: g_seen[2] = !g_seen[2]; break;
        default: break;
    }
}

}  // namespace orva::shell

// The X11 headers define names (KeyPress, None...) that clash with Qt's: they come last.
#ifdef ORVA_HAVE_X11
#include <X11/XKBlib.h>
#endif

namespace orva::shell {
namespace {

#ifdef ORVA_HAVE_X11
Display* X11Display() {
    // A build with X11 can also run on another platform, such as Wayland; null sends the callers
    // to g_seen.
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 != nullptr ? x11->display() : nullptr;
}

const char* IndicatorName(int lock) {
    static const char* names[] = {"Num Lock", "Caps Lock", "Scroll Lock"};
    return names[lock];
}
#endif

}  // namespace

bool KeyboardLockState(int lock) {
    if (lock < 0 || lock > 2) return false;
#ifdef ORVA_HAVE_X11
    if (Display* d = X11Display()) {
        // True asks for an existing atom only, so an unknown name gives None.
        Atom atom = XInternAtom(d, IndicatorName(lock), True);
        Bool on = False;
        if (atom != None && XkbGetNamedIndicator(d, atom, nullptr, &on, nullptr, nullptr))
            return on != False;
    }
#endif
    return g_seen[lock];
}

void ToggleKeyboardLock(int lock) {
    if (lock < 0 || lock > 2) return;
#ifdef ORVA_HAVE_X11
    if (Display* d = X11Display()) {
        // Caps Lock is a core modifier with a mask of its own: LockMask selects it, and the last
        // argument sets it or, as 0, clears it.
        if (lock == 1) {
            XkbLockModifiers(d, XkbUseCoreKbd, LockMask, KeyboardLockState(1) ? 0 : LockMask);
            XFlush(d);
            return;
        }
        Atom atom = XInternAtom(d, IndicatorName(lock), True);
        if (atom != None) {
            XkbSetNamedIndicator(d, atom, True, KeyboardLockState(lock) ? False : True, False,
                                 nullptr);
            // Xlib buffers requests; the flush sends this one at once.
            XFlush(d);
            return;
        }
    }
#endif
    g_seen[lock] = !g_seen[lock];
}

}  // namespace orva::shell
