#pragma once
// Key code and shift state of a Qt key event, in the numbering of keyboard/keycodes.h.
class QKeyEvent;

namespace zan::keyboard {

int KeyCodeOf(const QKeyEvent *event);
int ShiftOf(const QKeyEvent *event);

}  // namespace zan::keyboard
