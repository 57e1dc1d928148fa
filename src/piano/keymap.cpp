/*
 * Stateless lookups: a key code gives a map index, to which the caller adds RangeOffset, or, when
 * that index is -1, a control action that the caller carries out.
 */
#include "piano/keymap.h"

namespace zan::piano {

int MapIndexOf(int keyCode) {
  for (const auto &[code, index] : NoteKeyTable)
    if (code == keyCode) return index;
  return -1;
}

int RangeOffset(int shift) {
  using namespace keyboard;
  if (shift & AltBit) return 0;
  // With Ctrl the sum reaches 84 (36 + 48), past the 65 keys of the bed, so a caller checks it
  // before indexing keys.
  if (shift & CtrlBit) return 48;
  return 24;
}

namespace {

// The keypad digits that step a slider: (key code, slider, step).
struct SliderKey {
  int keyCode, slider, step;
};
constexpr SliderKey kSliderKeys[] = {
    {keyboard::Numpad8, 0, +1}, {keyboard::Numpad2, 0, -1},  // volume
    {keyboard::Numpad7, 1, +1}, {keyboard::Numpad1, 1, -1},  // channel
    {keyboard::Numpad6, 2, +1}, {keyboard::Numpad4, 2, -1},  // pan: right, left
    {keyboard::Numpad9, 3, +1}, {keyboard::Numpad3, 3, -1},  // octave
};

}  // namespace

ControlAction ControlKeyOf(int keyCode) {
  using namespace keyboard;
  ControlAction a;
  for (const SliderKey &k : kSliderKeys)
    if (k.keyCode == keyCode) {
      a.kind = ControlKind::SliderStep;
      a.slider = k.slider;
      a.step = k.step;
      return a;
    }
  if (keyCode == Escape) a.kind = ControlKind::Unload;
  if (keyCode == Add) a.kind = ControlKind::NextInstrument;
  if (keyCode == Subtract) a.kind = ControlKind::PreviousInstrument;
  if (keyCode == F1) a.kind = ControlKind::Help;
  if (keyCode >= F2 && keyCode <= F12) {
    a.kind = ControlKind::Preset;
    // Needs consecutive codes from F2 to F12: F3 gives 11, F12 gives 110; the caller checks the
    // entry against the list's length.
    a.entry = (keyCode - F2) * 11;
  }
  return a;
}

}  // namespace zan::piano
