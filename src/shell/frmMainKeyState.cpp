/*
 * Reads Caps Lock and Num Lock from the X server's keyboard indicators, but only when the Qt
 * platform is xcb; on any other platform, or when the display or libX11 cannot be reached, it
 * gives no value. The libX11 function is looked up once with dlopen and dlsym and then kept, while
 * each call asks the server afresh.
 */
#include "shell/frmMainKeyState.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#include <dlfcn.h>

namespace frmMainKeyState {
namespace {

// XkbGetIndicatorState from libX11, looked up at run time so that the program needs no X11
// library where it runs without one.
using GetIndicatorState = int (*)(Display*, unsigned int, unsigned int*);
constexpr unsigned int kUseCoreKeyboard = 0x0100;
constexpr unsigned int kCapsLockBit = 1u << 0;
constexpr unsigned int kNumLockBit = 1u << 1;

GetIndicatorState indicatorFunction()
{
    // The lookup runs on the first call only. If it fails, nullptr is kept, so later calls skip
    // straight to no value.
    static GetIndicatorState fn = [] () -> GetIndicatorState {
        void* lib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
        if (!lib)
            return nullptr;
        return reinterpret_cast<GetIndicatorState>(dlsym(lib, "XkbGetIndicatorState"));
    }();
    return fn;
}

}  // namespace

std::optional<LockKeys> lockKeys()
{
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app || QGuiApplication::platformName() != QLatin1String("xcb"))
        return std::nullopt;
    auto* x11 = app->nativeInterface<QNativeInterface::QX11Application>();
    Display* display = x11 ? x11->display() : nullptr;
    GetIndicatorState fn = display ? indicatorFunction() : nullptr;
    unsigned int state = 0;
    // A nonzero status counts as failure. It gives no value rather than reporting both locks off.
    if (!fn || fn(display, kUseCoreKeyboard, &state) != 0)
        return std::nullopt;
    // The state is a bit mask. For example, 3 means both locks are on and 2 means only Num Lock.
    return LockKeys{(state & kCapsLockBit) != 0, (state & kNumLockBit) != 0};
}

}  // namespace frmMainKeyState
