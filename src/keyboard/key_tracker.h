#pragma once
// Which keys of the computer keyboard are down, program-wide, whichever window they went to.
//
// Two sides meet here. The platform side reports presses and releases in the order the
// platform made them (on X11 straight from the X events, before any window sees them), and
// now and then what it says is down as a whole (when the program gets the keyboard back).
// The window side takes each press as it is delivered to a window, which may be later and,
// with an accessibility bridge holding key events back, after the key has already gone up
// again or the platform's report has come in. A press counts as a new press exactly once:
// a press of a key that is already down is an auto-repeat (X11 with detectable auto-repeat
// reports such presses as plain presses), also when the first press went to another window,
// and a key that the platform reports down without a press of its own (held while another
// program had the keyboard) repeats without ever counting as new.
//
// The modifier state is read from the keys down: Shift counts while either Shift key is
// down, and AltGr counts as Ctrl and Alt together. Keys pressed by events the program made
// itself, which the platform never saw, stay down when the platform reports what is down.
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <map>
#include <set>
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

  // The platform side. Press returns true for a new press, false for a repeat of a key
  // already down; Release returns whether the key was down.
  bool Press(Key key);
  bool Release(std::uint32_t physical);
  // What the platform reports as down now replaces what is known of the platform's keys;
  // a key reported down that was up counts as held, not as a new press.
  void Replace(const std::vector<Key> &down);
  void Clear();

  // The window side, in the order the platform side had them: a press of the key delivered
  // to a window, true when it acts (the first delivery for a new press of that key, so two
  // quick presses act twice however late they come), false for a repeat; a release
  // delivered. Deliveries that never come (their window went) are passed over.
  bool TakePress(std::uint32_t physical);
  void TakeRelease(std::uint32_t physical);

  bool AnyDown() const { return !down_.empty(); }
  bool IsDown(std::uint32_t physical) const { return down_.count(physical) != 0; }
  bool ShiftDown() const;
  // Whether Shift would be down if the platform reported these keys down, without
  // replacing anything (its report may be ahead of what has been delivered).
  bool ShiftDownWith(const std::vector<Key> &platformDown) const;
  bool CtrlDown() const;  // either Ctrl key, or AltGr
  bool AltDown() const;   // either Alt key, or AltGr
  // The shift bit set (keycodes.h ShiftBit, CtrlBit, AltBit) of the keys down.
  int ShiftState() const;

 private:
  bool AnyWithCode(std::initializer_list<int> codes) const;
  std::map<std::uint32_t, Key> down_;  // by physical identity
  // Per key: the number of new presses made, the presses and releases not yet delivered
  // (each press with the number of the new press it belongs to), and which have acted.
  struct Deliveries {
    std::uint64_t made = 0;
    std::deque<std::pair<bool, std::uint64_t>> pending;  // (press, new press number)
    std::set<std::uint64_t> acted;
  };
  std::map<std::uint32_t, Deliveries> deliveries_;
};

// The tracker of the running program.
KeyTracker &ProgramKeys();

}  // namespace zan::keyboard
