#pragma once
// The keyboard's lock states (0 Num Lock, 1 Caps Lock, 2 Scroll Lock): read from the X server
// where the program runs on one, else as last seen from the key presses of this program.

class QEvent;

namespace orva::shell {

bool KeyboardLockState(int lock);
// Toggles the lock in the keyboard state (where the platform lets us).
void ToggleKeyboardLock(int lock);
// Follows lock key presses for platforms that cannot be asked.
void NoteLockKey(const QEvent* event);

}  // namespace orva::shell
