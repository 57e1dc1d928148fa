#include "piano/keymap.h"

namespace zan::piano {

int MapIndexOf(int keyCode) {
  for (const auto &[code, index] : NoteKeyTable)
    if (code == keyCode) return index;
  return -1;
}

int RangeOffset(int shift) {
  if (shift == 2 || shift == 3) return 48;
  if (shift >= 4 && shift <= 7) return 0;
  return 24;
}

ControlAction ControlKeyOf(int keyCode) {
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
    case 104:
      step(0, +1);
      break;  // keypad 8: volume up
    case 98:
      step(0, -1);
      break;  // keypad 2: volume down
    case 103:
      step(1, +1);
      break;  // keypad 7: channel up
    case 97:
      step(1, -1);
      break;  // keypad 1: channel down
    case 102:
      step(2, +1);
      break;  // keypad 6: pan right
    case 100:
      step(2, -1);
      break;  // keypad 4: pan left
    case 105:
      step(3, +1);
      break;  // keypad 9: octave up
    case 99:
      step(3, -1);
      break;  // keypad 3: octave down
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
        a.entry = (keyCode - 113) * 11;
      }
      break;
  }
  return a;
}

}  // namespace zan::piano
