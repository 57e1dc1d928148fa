#include "keyboard/keycodes.h"

#include <Qt>
#include <array>
#include <utility>

namespace zan::keyboard {
namespace {

// X key code -> key code, for the keys the windows react to and their neighbours.
// clang-format off
constexpr std::pair<std::uint32_t, int> kX11Table[] = {
    {9, Escape},
    // digit row: 1..9, 0, then ß and ´
    {10, '1'}, {11, '2'}, {12, '3'}, {13, '4'}, {14, '5'}, {15, '6'}, {16, '7'}, {17, '8'},
    {18, '9'}, {19, '0'}, {20, OemSz}, {21, OemAcute}, {49, OemCaret},
    // top letter row
    {24, 'Q'}, {25, 'W'}, {26, 'E'}, {27, 'R'}, {28, 'T'}, {29, 'Z'}, {30, 'U'}, {31, 'I'},
    {32, 'O'}, {33, 'P'}, {34, OemU}, {35, OemPlus},
    // home row
    {38, 'A'}, {39, 'S'}, {40, 'D'}, {41, 'F'}, {42, 'G'}, {43, 'H'}, {44, 'J'}, {45, 'K'},
    {46, 'L'}, {47, OemO}, {48, OemA}, {51, OemHash},
    // bottom row, starting with the extra key left of Y
    {94, OemLess}, {52, 'Y'}, {53, 'X'}, {54, 'C'}, {55, 'V'}, {56, 'B'}, {57, 'N'}, {58, 'M'},
    {59, OemComma}, {60, OemPeriod}, {61, OemMinus},
    {65, Space}, {22, Backspace}, {23, Tab}, {36, Return},
    // modifiers
    {50, Shift}, {62, Shift}, {37, Control}, {105, Control}, {64, Menu}, {108, AltGr},
    // function keys
    {67, F1}, {68, F2}, {69, F3}, {70, F4}, {71, F5}, {72, F6}, {73, F7}, {74, F8},
    {75, F9}, {76, F10}, {95, F11}, {96, F12},
    // numeric keypad, by position (the digits whatever the Num Lock state)
    {90, Numpad0}, {87, Numpad1}, {88, Numpad2}, {89, Numpad3},
    {83, Numpad4}, {84, Numpad5}, {85, Numpad6}, {79, Numpad7},
    {80, Numpad8}, {81, Numpad9}, {63, Multiply}, {86, Add}, {82, Subtract},
    {91, Decimal}, {106, Divide}, {104, Return},
    // arrows
    {113, Left}, {111, Up}, {114, Right}, {116, Down},
};
// clang-format on

// Qt key -> key code on the numeric keypad (digits aside).
constexpr std::pair<int, int> kQtKeypadTable[] = {
    {Qt::Key_Plus, Add},     {Qt::Key_Minus, Subtract}, {Qt::Key_Asterisk, Multiply},
    {Qt::Key_Slash, Divide}, {Qt::Key_Comma, Decimal},  {Qt::Key_Period, Decimal},
    {Qt::Key_Enter, Return},
};

// Qt key -> key code elsewhere (letters, digits and F keys aside), by the German labels.
constexpr std::pair<int, int> kQtKeyTable[] = {
    {Qt::Key_Escape, Escape},
    {Qt::Key_Space, Space},
    {Qt::Key_Less, OemLess},
    {Qt::Key_Greater, OemLess},
    {Qt::Key_Bar, OemLess},
    {Qt::Key_Comma, OemComma},
    {Qt::Key_Semicolon, OemComma},
    {Qt::Key_Period, OemPeriod},
    {Qt::Key_Colon, OemPeriod},
    {Qt::Key_Minus, OemMinus},
    {Qt::Key_Underscore, OemMinus},
    {Qt::Key_Plus, OemPlus},
    {Qt::Key_Asterisk, OemPlus},
    {Qt::Key_AsciiTilde, OemPlus},
    {Qt::Key_ssharp, OemSz},
    {Qt::Key_Question, OemSz},
    {Qt::Key_Backslash, OemSz},
    {Qt::Key_Udiaeresis, OemU},
    {Qt::Key_Odiaeresis, OemO},
    {Qt::Key_Adiaeresis, OemA},
    {Qt::Key_NumberSign, OemHash},
    {Qt::Key_Apostrophe, OemHash},
    {Qt::Key_Shift, Shift},
    {Qt::Key_Control, Control},
    {Qt::Key_Alt, Menu},
    {Qt::Key_AltGr, AltGr},
    {Qt::Key_Backspace, Backspace},
    {Qt::Key_Tab, Tab},
    {Qt::Key_Return, Return},
    {Qt::Key_Enter, Return},
    {Qt::Key_Left, Left},
    {Qt::Key_Up, Up},
    {Qt::Key_Right, Right},
    {Qt::Key_Down, Down},
};

// Text of the key -> key code, for the symbols of shifted digits and the umlauts.
constexpr std::pair<char16_t, int> kTextTable[] = {
    {u'!', '1'},  {u'"', '2'},  {u'§', '3'},  {u'$', '4'},  {u'%', '5'},   {u'&', '6'},
    {u'/', '7'},  {u'(', '8'},  {u')', '9'},  {u'=', '0'},  {u'ß', OemSz}, {u'ü', OemU},
    {u'Ü', OemU}, {u'ö', OemO}, {u'Ö', OemO}, {u'ä', OemA}, {u'Ä', OemA},
};

}  // namespace

int FromX11KeyCode(std::uint32_t code) {
  for (const auto &[x, vk] : kX11Table)
    if (x == code) return vk;
  return 0;
}

int FromQtKey(int qtKey, bool keypad, const QString &text) {
  auto find = [](const auto &table, auto what) {
    for (const auto &[from, to] : table)
      if (from == what) return to;
    return 0;
  };
  if (keypad) {
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return Numpad0 + (qtKey - Qt::Key_0);
    if (const int code = find(kQtKeypadTable, qtKey)) return code;
  }
  if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) return LetterA + (qtKey - Qt::Key_A);
  if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return Digit0 + (qtKey - Qt::Key_0);
  if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F12) return F1 + (qtKey - Qt::Key_F1);
  if (const int code = find(kQtKeyTable, qtKey)) return code;
  // Shifted digits and other labels that Qt reports by their symbol.
  if (text.size() == 1) return find(kTextTable, text.at(0).unicode());
  return 0;
}

int Translate(std::uint32_t nativeScanCode, int qtKey, bool keypad, const QString &text) {
  if (nativeScanCode != 0) {
    if (int vk = FromX11KeyCode(nativeScanCode)) return vk;
  }
  return FromQtKey(qtKey, keypad, text);
}

int ShiftState(bool shift, bool control, bool alt, int keyCode, bool isRelease) {
  if (keyCode == Shift) shift = !isRelease;
  if (keyCode == Control) control = !isRelease;
  if (keyCode == Menu) alt = !isRelease;
  if (keyCode == AltGr) control = alt = !isRelease;
  return (shift ? ShiftBit : 0) | (control ? CtrlBit : 0) | (alt ? AltBit : 0);
}

}  // namespace zan::keyboard
