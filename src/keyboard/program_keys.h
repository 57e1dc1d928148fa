#pragma once
// The program-wide view of the computer keyboard (keyboard/key_tracker.h), fed by every key
// event any window of the program receives, and on X11 read again from the X server
// whenever the program gets the keyboard back, since releases that went to other programs
// never reach this one.
#include <optional>
#include <vector>

#include "keyboard/key_tracker.h"

class QKeyEvent;

namespace zan::keyboard {

// Starts watching (once per program; later calls do nothing). Also asks X11 for
// detectable auto-repeat.
void WatchProgramKeys();

// For the key press being delivered now: true when it repeats a key already down
// (also when its first press went to another window). Releases: true for auto-repeat.
bool IsRepeatKey(const QKeyEvent *event);

// The shift bit set (1 Shift, 2 Ctrl, 4 Alt) of a key event, with the keys down anywhere:
// either Shift key holds Shift, AltGr holds Ctrl and Alt.
int ShiftStateOf(const QKeyEvent *event);

// What the X server says is down now; no value where that cannot be asked (not X11).
std::optional<std::vector<KeyTracker::Key>> KeysDownOnServer();

// Reads what is down from the platform again where it can say.
void RereadProgramKeys();

}  // namespace zan::keyboard
