/*
 * Translates key codes into note positions or control actions without touching any state. A note
 * key's final index is MapIndexOf plus RangeOffset, which the caller adds up.
 */
#include "piano/keymap.h"

namespace zan::piano {

int MapIndexOf(int keyCode) {
  for (const auto &[code, index] : NoteKeyTable)
    if (code == keyCode) return index;
  return -1;
}

// Alt outranks Ctrl: 6 (Ctrl and Alt) gives 0, while 3 (Shift and Ctrl) gives 48.
int RangeOffset(int shift) {
  if (shift == 2 || shift == 3) return 48;
  if (shift >= 4 && shift <= 7) return 0;
  return 24;
}

ControlAction ControlKeyOf(int keyCode) {
  // An unknown key code leaves this at kind None, which callers use to tell whether the key is a
  // control key.
  ControlAction a;
  auto step = [&a](int slider, int by) {
    a.kind = ControlKind::SliderStep;
    a.slider = slider;
    a.step = by;
  };
  switch (keyCode) {
    case 27:
      a.kind = ControlKind::Unload;
      break;
    case 104:  // keypad 8: volume up
      step(0, +1);
      break;
    case 98:  // keypad 2: volume down
      step(0, -1);
      break;
    case 103:  // keypad 7: channel up
      step(1, +1);
      break;
    case 97:  // keypad 1: channel down
      step(1, -1);
      break;
    case 102:  // keypad 6: pan right
      step(2, +1);
      break;
    case 100:  // keypad 4: pan left
      step(2, -1);
      break;
    case 105:  // keypad 9: octave up
      step(3, +1);
      break;
    case 99:  // keypad 3: octave down
      step(3, -1);
      break;
    case 107:
      a.kind = ControlKind::NextInstrument;
      break;
    case 109:
      a.kind = ControlKind::PreviousInstrument;
      break;
    case 112:
      a.kind = ControlKind::Help;
      break;
    default:
      if (keyCode >= 113 && keyCode <= 123) {
        a.kind = ControlKind::Preset;
        // Code 113 selects entry 0, 115 entry 22 and 123 entry 110.
        a.entry = (keyCode - 113) * 11;
      }
      break;
  }
  return a;
}

}  // namespace zan::piano
