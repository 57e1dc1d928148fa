#pragma once
// The 65 keys of the on-screen piano: where each key lies in the key bed (in twips), its
// colour, and the note name a screen reader announces for it.
#include <QString>

namespace zan::piano {

inline constexpr int KeyCount = 65;  // PianoKey(0..64), C to E over five octaves
inline constexpr int KeyTop = 90;
inline constexpr int WhiteKeyWidth = 255;
inline constexpr int WhiteKeyHeight = 855;
inline constexpr int BlackKeyWidth = 165;
inline constexpr int BlackKeyHeight = 585;
// Colours as &H00BBGGRR.
inline constexpr int WhiteKeyColour = 0x00FFFFFF;
inline constexpr int BlackKeyColour = 0x00000000;
// The playing marker: a circle of this size at this height in the key bed.
inline constexpr int MarkerTop = 960;
inline constexpr int MarkerSize = 72;

// True for the keys whose semitone within the octave is 1, 3, 6, 8 or 10.
bool IsBlackKey(int index);
// The number of white keys with a lower index.
int WhiteKeysBelow(int index);
int KeyLeft(int index);
int KeyWidth(int index);
int KeyHeight(int index);
int KeyColour(int index);
// Left edge of the marker when it stands under the key: the key's centre less 15.
int MarkerLeft(int index);
// The key at a point of the key bed (twips); black keys win where they lie on top of white
// ones. -1 when the point is on no key.
int KeyAt(int x, int y);

// Name of a MIDI note as a screen reader reads it, German names with sharps and the octave
// number where note 60 is "C 4": 61 -> "Cis 4", 71 -> "H 4".
QString NoteName(int note);
// The name of the note's pitch class alone: "C", "Cis", ... "H" (note 0 and above).
QString PitchClassName(int note);

}  // namespace zan::piano
