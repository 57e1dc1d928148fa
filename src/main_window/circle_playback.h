#pragma once
// What the chord blocks and the scale row of the main window play on the piano, as key
// indices of its keyboard (0 is its lowest C): the root in the keyboard's middle octave
// (keys 36..47), each further note on the next key above with its pitch class, in the order
// of the cells.
#include <array>

#include "main_window/chord_names.h"

namespace zan {

inline constexpr int MiddleOctaveKey = 36;

enum class PlayBlock { MajorChord, MinorChord };

// The four notes of a chord block for the key (0..11) selected on the circle.
std::array<int, 4> ChordBlockKeys(int key, PlayBlock block);
// The major scale of the key upwards, tonic to tonic: eight notes.
std::array<int, 8> ScaleRowKeys(int key);

// Where the circle names a chord's root: chords with a minor third on the inner ring, as the
// relative minor of the key a minor third above, the others on the outer ring. Position -1
// (no place) for a single note, an interval and no chord. RootCaption (chord_names.h) is the
// caption at that place.
struct RingPlace {
  bool MinorRing = false;
  int Position = -1;
};
RingPlace RootOnCircle(const Chord &chord);

}  // namespace zan
