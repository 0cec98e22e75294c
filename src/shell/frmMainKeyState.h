#pragma once
// The keyboard's Caps Lock and Num Lock states for the main window's status bar, where the
// platform tells them (an X11 display); nothing elsewhere.
#include <optional>

namespace frmMainKeyState {

struct LockKeys {
    bool caps = false;
    bool num = false;
};

std::optional<LockKeys> lockKeys();

}  // namespace frmMainKeyState
