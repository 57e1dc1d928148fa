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
    {65, Space}, {22, 8}, {23, 9}, {36, 13},
    // modifiers
    {50, Shift}, {62, Shift}, {37, Control}, {105, Control}, {64, Menu}, {108, AltGr},
    // function keys
    {67, 112}, {68, 113}, {69, 114}, {70, 115}, {71, 116}, {72, 117}, {73, 118}, {74, 119},
    {75, 120}, {76, 121}, {95, 122}, {96, 123},
    // numeric keypad, by position (the digits whatever the Num Lock state)
    {90, Numpad0 + 0}, {87, Numpad0 + 1}, {88, Numpad0 + 2}, {89, Numpad0 + 3},
    {83, Numpad0 + 4}, {84, Numpad0 + 5}, {85, Numpad0 + 6}, {79, Numpad0 + 7},
    {80, Numpad0 + 8}, {81, Numpad0 + 9}, {63, Multiply}, {86, Add}, {82, Subtract},
    {91, Decimal}, {106, Divide}, {104, 13},
    // arrows
    {113, 37}, {111, 38}, {114, 39}, {116, 40},
};
// clang-format on

}  // namespace

int FromX11KeyCode(std::uint32_t code) {
  for (const auto &[x, vk] : kX11Table)
    if (x == code) return vk;
  return 0;
}

int FromQtKey(int qtKey, bool keypad, const QString &text) {
  if (keypad) {
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return Numpad0 + (qtKey - Qt::Key_0);
    switch (qtKey) {
      case Qt::Key_Plus:
        return Add;
      case Qt::Key_Minus:
        return Subtract;
      case Qt::Key_Asterisk:
        return Multiply;
      case Qt::Key_Slash:
        return Divide;
      case Qt::Key_Comma:
      case Qt::Key_Period:
        return Decimal;
      case Qt::Key_Enter:
        return 13;
      default:
        break;
    }
  }
  if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) return 'A' + (qtKey - Qt::Key_A);
  if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return '0' + (qtKey - Qt::Key_0);
  if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F12) return F1 + (qtKey - Qt::Key_F1);
  switch (qtKey) {
    case Qt::Key_Escape:
      return Escape;
    case Qt::Key_Space:
      return Space;
    case Qt::Key_Less:
    case Qt::Key_Greater:
    case Qt::Key_Bar:
      return OemLess;
    case Qt::Key_Comma:
    case Qt::Key_Semicolon:
      return OemComma;
    case Qt::Key_Period:
    case Qt::Key_Colon:
      return OemPeriod;
    case Qt::Key_Minus:
    case Qt::Key_Underscore:
      return OemMinus;
    case Qt::Key_Plus:
    case Qt::Key_Asterisk:
    case Qt::Key_AsciiTilde:
      return OemPlus;
    case Qt::Key_ssharp:
    case Qt::Key_Question:
    case Qt::Key_Backslash:
      return OemSz;
    case Qt::Key_Udiaeresis:
      return OemU;
    case Qt::Key_Odiaeresis:
      return OemO;
    case Qt::Key_Adiaeresis:
      return OemA;
    case Qt::Key_NumberSign:
    case Qt::Key_Apostrophe:
      return OemHash;
    case Qt::Key_Shift:
      return Shift;
    case Qt::Key_Control:
      return Control;
    case Qt::Key_Alt:
      return Menu;
    case Qt::Key_AltGr:
      return AltGr;
    case Qt::Key_Backspace:
      return 8;
    case Qt::Key_Tab:
      return 9;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return 13;
    case Qt::Key_Left:
      return 37;
    case Qt::Key_Up:
      return 38;
    case Qt::Key_Right:
      return 39;
    case Qt::Key_Down:
      return 40;
    default:
      break;
  }
  // Shifted digits and other labels that Qt reports by their symbol.
  if (text.size() == 1) {
    switch (text.at(0).unicode()) {
      case u'"':
        return '2';
      case u'§':
        return '3';
      case u'$':
        return '4';
      case u'%':
        return '5';
      case u'&':
        return '6';
      case u'/':
        return '7';
      case u'(':
        return '8';
      case u')':
        return '9';
      case u'=':
        return '0';
      case u'!':
        return '1';
      case u'ß':
        return OemSz;
      case u'ü':
      case u'Ü':
        return OemU;
      case u'ö':
      case u'Ö':
        return OemO;
      case u'ä':
      case u'Ä':
        return OemA;
      default:
        break;
    }
  }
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
  return (shift ? 1 : 0) | (control ? 2 : 0) | (alt ? 4 : 0);
}

}  // namespace zan::keyboard
