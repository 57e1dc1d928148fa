#pragma once
// The computer keyboard of the piano window: which key codes (classic virtual-key
// numbering, see keyboard/keycodes.h) play which notes, how Shift, Ctrl and Alt move the
// range, and which keys work the sound controls.
#include <array>
#include <utility>

#include "keyboard/keycodes.h"

namespace zan::piano {

// The 38 note keys (index 17, F, has two), as (key code, map index 0..36). The lower half
// runs on the bottom letter row from the key left of Y, its black keys on the home row;
// the upper half on the top letter row from Q, its black keys on the digit row.
inline constexpr std::array<std::pair<int, int>, 38> NoteKeyTable = {{
    {226, 0},  {65, 1},   {89, 2},  {83, 3},   {88, 4},   {67, 5},   {70, 6},   {86, 7},
    {71, 8},   {66, 9},   {72, 10}, {78, 11},  {77, 12},  {75, 13},  {188, 14}, {76, 15},
    {190, 16}, {189, 17}, {81, 17}, {50, 18},  {87, 19},  {51, 20},  {69, 21},  {52, 22},
    {82, 23},  {84, 24},  {54, 25}, {90, 26},  {55, 27},  {85, 28},  {73, 29},  {57, 30},
    {79, 31},  {48, 32},  {80, 33}, {219, 34}, {186, 35}, {187, 36},
}};

// Map index of a key code, -1 when the key plays no note.
int MapIndexOf(int keyCode);

// Offset added to the map index, from the shift bit set (keyboard/keycodes.h ShiftBits):
// Ctrl two octaves up (48), Alt two down (0, also with Ctrl), else 24. Shift alone does not
// move the range.
int RangeOffset(int shift);

// True when the shift bit set holds Shift (which sustains on release).
inline bool ShiftHeld(int shift) { return (shift & keyboard::ShiftBit) != 0; }

// What a control key does.
enum class ControlKind {
  None,
  Unload,              // Escape
  SliderStep,          // keypad digits: step a slider up or down by one, within its range
  NextInstrument,      // keypad +
  PreviousInstrument,  // keypad -
  Help,                // F1
  Preset,              // F2..F12: select an instrument entry
};
struct ControlAction {
  ControlKind kind = ControlKind::None;
  int slider = -1;  // SliderStep: slider 0 volume, 1 channel, 2 pan, 3 octave
  int step = 0;     // SliderStep: +1 or -1
  int entry = -1;   // Preset: the instrument entry, 11 per F key from F2 (entry 0)
};
ControlAction ControlKeyOf(int keyCode);

// Whether a key code is the piano's at all (a note key or a control key); other keys (Tab,
// arrows, Space) are the focused control's own.
inline bool IsPianoKey(int keyCode) {
  return MapIndexOf(keyCode) >= 0 || ControlKeyOf(keyCode).kind != ControlKind::None;
}

// Whether holding the key acts once only: a note starts once, Escape closes once, F1 shows
// the help once; slider and instrument steps repeat as the key repeats.
inline bool ActsOnce(int keyCode) {
  const ControlKind kind = ControlKeyOf(keyCode).kind;
  return MapIndexOf(keyCode) >= 0 || kind == ControlKind::Unload || kind == ControlKind::Help;
}

}  // namespace zan::piano
