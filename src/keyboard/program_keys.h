#pragma once
// The program-wide view of the computer keyboard (keyboard/key_tracker.h). On X11 it is fed
// from the X events themselves (keyboard/x11_key_feed.h), with the X server's word on what
// is down whenever the program gets the keyboard back, since releases that went to other
// programs never reach this one. Elsewhere, and for key events the program makes itself,
// it is fed by every key event any widget of the program receives. Each key event that a
// window acts on is classified once, by ClassifyKey, when it reaches the window.
#include <optional>
#include <vector>

#include "keyboard/key_tracker.h"
#include "keyboard/keycodes.h"

class QKeyEvent;

namespace zan::keyboard {

// Starts watching (once per program; later calls do nothing). Also asks X11 for
// detectable auto-repeat.
void WatchProgramKeys();

// For the key press being delivered now: true when it repeats a key already down
// (also when its first press went to another window). Releases: true for auto-repeat.
bool IsRepeatKey(const QKeyEvent *event);

// The shift bit set (ShiftBit, CtrlBit, AltBit) of a key event, with the keys down
// anywhere: either Shift key holds Shift, AltGr holds Ctrl and Alt.
int ShiftStateOf(const QKeyEvent *event);

// A key event being delivered now, as the windows act on it: key code, shift state, press
// or release, repeat.
KeyStroke ClassifyKey(const QKeyEvent *event);

// What the X server says is down now; no value where that cannot be asked (not X11).
std::optional<std::vector<KeyTracker::Key>> KeysDownOnServer();

// Reads what is down from the platform again where it can say.
void RereadProgramKeys();

}  // namespace zan::keyboard
