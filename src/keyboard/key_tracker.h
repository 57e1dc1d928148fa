#pragma once
// Which keys of the computer keyboard are down, program-wide, whichever window they went to.
//
// A press of a key that is already down is an auto-repeat (X11 with detectable auto-repeat
// reports such presses as plain presses), also when the first press went to another window.
// The modifier state is read from the keys down: Shift counts while either Shift key is
// down, and AltGr counts as Ctrl and Alt together. What is down can be replaced as a whole
// by what the platform reports (after the program got the keyboard back); keys pressed by
// events the program made itself, which the platform never saw, stay as they are.
#include <cstdint>
#include <map>
#include <vector>

namespace zan::keyboard {

class KeyTracker {
 public:
  // A key: its physical identity (the X key code where known, else the key code) and its
  // key code (keyboard/keycodes.h numbering).
  struct Key {
    std::uint32_t physical = 0;
    int keyCode = 0;
    bool fromPlatform = true;
  };

  // Returns true for a new press, false for a repeat of a key already down.
  bool Press(Key key);
  // Returns whether the key was down.
  bool Release(std::uint32_t physical);
  // What the platform reports as down now replaces what is known of the platform's keys.
  void Replace(const std::vector<Key> &down);
  void Clear() { down_.clear(); }

  bool AnyDown() const { return !down_.empty(); }
  bool IsDown(std::uint32_t physical) const { return down_.count(physical) != 0; }
  bool ShiftDown() const;
  bool CtrlDown() const;  // either Ctrl key, or AltGr
  bool AltDown() const;   // either Alt key, or AltGr
  // The shift bit set (1 Shift, 2 Ctrl, 4 Alt) of the keys down.
  int ShiftState() const;

 private:
  bool AnyWithCode(std::initializer_list<int> codes) const;
  std::map<std::uint32_t, Key> down_;  // by physical identity
};

// The tracker of the running program.
KeyTracker &ProgramKeys();

}  // namespace zan::keyboard
