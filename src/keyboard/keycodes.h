#pragma once
// Translation of the platform's key events into the key codes the windows work with
// (the classic virtual-key numbering: letters 65..90, digits 48..57, F1 = 112,
// keypad digits 96..105, the German punctuation keys 186..226 and so on).
//
// The physical key position decides where it can (X11 and Wayland report the X key
// code as native scan code), so the piano keeps its shape on any keyboard layout; for
// events without a scan code the key's German label decides.
#include <QString>
#include <cstdint>

namespace zan::keyboard {

// clang-format off
enum Vk : int {
  Backspace = 8, Tab = 9, Return = 13,
  Shift = 16, Control = 17, Menu = 18, Escape = 27, Space = 32,
  Left = 37, Up = 38, Right = 39, Down = 40,
  Digit0 = '0', Digit9 = '9', LetterA = 'A', LetterZ = 'Z',
  Numpad0 = 96, Numpad1, Numpad2, Numpad3, Numpad4, Numpad5, Numpad6, Numpad7, Numpad8,
  Numpad9, Multiply = 106, Add = 107, Subtract = 109, Decimal = 110, Divide = 111,
  F1 = 112, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
  OemU = 186, OemPlus = 187, OemComma = 188, OemMinus = 189, OemPeriod = 190,
  OemHash = 191, OemO = 192, OemSz = 219, OemCaret = 220, OemAcute = 221, OemA = 222,
  OemLess = 226,
  AltGr = 165,  // right Alt of the German layout: Ctrl and Alt together
};
// clang-format on

// The shift argument of the key procedures: a bit set of the modifiers held.
enum ShiftBits : int { NoShift = 0, ShiftBit = 1, CtrlBit = 2, AltBit = 4 };

inline bool IsLetter(int keyCode) { return keyCode >= LetterA && keyCode <= LetterZ; }

// Key code for an X key code (evdev code + 8) on the German arrangement; 0 if unknown.
int FromX11KeyCode(std::uint32_t x11KeyCode);

// Key code from Qt's key and text, as labelled on a German keyboard; 0 if unknown.
// keypad is true when the event came from the numeric keypad.
int FromQtKey(int qtKey, bool keypad, const QString &text);

// The key code of an event: the scan code wins when present and known.
int Translate(std::uint32_t nativeScanCode, int qtKey, bool keypad, const QString &text);

// Shift state bit set (ShiftBit, CtrlBit, AltBit) from Qt's modifier bits. For a modifier
// key itself, the state is the one after the event: pressing Shift includes the Shift
// bit, releasing it does not.
int ShiftState(bool shift, bool control, bool alt, int keyCode, bool isRelease);

// One key event as the windows act on it, classified once.
struct KeyStroke {
  int code = 0;          // key code, 0 for a key no window knows
  int shift = NoShift;   // modifiers held, of the whole keyboard
  bool release = false;  // a release, else a press
  bool repeat = false;   // press: the key was down already; release: an auto-repeat's
};

}  // namespace zan::keyboard
