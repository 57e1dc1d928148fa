/*
 * Turns the circle's cells into rising piano keys to play, and a recognised chord back into the
 * ring place that names its root.
 */
#include "main_window/circle_playback.h"

#include "main_window/note_names.h"

namespace zan {
namespace {

// The next key at or above `from` whose pitch class is pc.
int KeyAtOrAbove(int from, int pc) { return from + ((pc - from % 12) % 12 + 12) % 12; }

}  // namespace

std::array<int, 4> ChordBlockKeys(int key, PlayBlock block) {
  const int first = block == PlayBlock::MajorChord ? 0 : 4;
  std::array<int, 4> keys{};
  keys[0] = MiddleOctaveKey + CellPitchClass(key, first);
  // Searching from one key above the last note keeps the chord rising: pitch classes 9, 0, 4, 7
  // give keys 45, 48, 52, 55.
  for (int i = 1; i < 4; ++i)
    keys[i] = KeyAtOrAbove(keys[i - 1] + 1, CellPitchClass(key, first + i));
  return keys;
}

std::array<int, 8> ScaleRowKeys(int key) {
  const KeyScale scale = ScaleOfKey(key);
  std::array<int, 8> keys{};
  keys[0] = MiddleOctaveKey + scale.PitchClasses[0];
  for (int i = 1; i < 7; ++i) keys[i] = KeyAtOrAbove(keys[i - 1] + 1, scale.PitchClasses[i]);
  keys[7] = keys[0] + 12;
  return keys;
}

RingPlace RootOnCircle(const Chord &chord) {
  if (!chord.IsChord() || chord.Root < 0) return {};
  // A minor (root 9) takes the position of key 0.
  if (chord.HasMinorThird()) return {true, PositionOfKey((chord.Root + 3) % 12)};
  return {false, PositionOfKey(chord.Root)};
}

}  // namespace zan
