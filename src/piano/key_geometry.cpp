/*
 * Computes the key bed's layout in twips from a key's index alone, and the German note names.
 * Positions build on the count of white keys to the left, and KeyAt searches the same rectangles
 * to turn a point back into a key.
 */
#include "piano/key_geometry.h"

#include <array>

namespace zan::piano {
namespace {
// White keys below each semitone of an octave.
constexpr std::array<int, 12> kWhitesBelow = {0, 1, 1, 2, 2, 3, 4, 4, 5, 5, 6, 6};
constexpr std::array<bool, 12> kBlack = {false, true,  false, true,  false, false,
                                         true,  false, true,  false, true,  false};
}  // namespace

// The double remainder keeps the table index in 0..11 for a negative key too: -2 becomes 10, a
// black key.
bool IsBlackKey(int index) { return kBlack[static_cast<std::size_t>(((index % 12) + 12) % 12)]; }

int WhiteKeysBelow(int index) {
  // Key 14 has 1 * 7 + 1 = 8 white keys below it.
  return (index / 12) * 7 + kWhitesBelow[static_cast<std::size_t>(index % 12)];
}

int KeyLeft(int index) {
  if (IsBlackKey(index)) return 240 * WhiteKeysBelow(index);
  if (index == 11) return 1536;  // the first B sits 6 twips right of the regular row
  return 90 + 240 * WhiteKeysBelow(index);
}

int KeyWidth(int index) { return IsBlackKey(index) ? BlackKeyWidth : WhiteKeyWidth; }
int KeyHeight(int index) { return IsBlackKey(index) ? BlackKeyHeight : WhiteKeyHeight; }
int KeyColour(int index) { return IsBlackKey(index) ? BlackKeyColour : WhiteKeyColour; }
int MarkerLeft(int index) { return KeyLeft(index) + KeyWidth(index) / 2 - 15; }

// Right and lower edges are exclusive. White keys are 255 wide but 240 apart, so x = 335, y = 700
// lies in keys 0 and 2, and key 2 is returned.
int KeyAt(int x, int y) {
  auto inside = [x, y](int i) {
    return x >= KeyLeft(i) && x < KeyLeft(i) + KeyWidth(i) && y >= KeyTop &&
           y < KeyTop + KeyHeight(i);
  };
  for (int i = 0; i < KeyCount; ++i)
    if (IsBlackKey(i) && inside(i)) return i;
  // Where two white keys overlap, the higher one lies on top.
  for (int i = KeyCount - 1; i >= 0; --i)
    if (!IsBlackKey(i) && inside(i)) return i;
  return -1;
}

QString PitchClassName(int note) {
  static const char *const kNames[12] = {"C",   "Cis", "D",   "Dis", "E",   "F",
                                         "Fis", "G",   "Gis", "A",   "Ais", "H"};
  return QString::fromLatin1(kNames[note % 12]);
}

QString NoteName(int note) {
  if (note < 0) return QString::number(note);
  return PitchClassName(note) + QLatin1Char(' ') + QString::number(note / 12 - 1);
}

}  // namespace zan::piano
