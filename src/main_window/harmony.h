#pragma once
// What a sounding chord does in the key selected on the circle (its major scale), and which
// keys fit the sounding notes; window-free, allocation-free up to the final text.
//
// A chord of the scale (all its notes in the key's major scale, the fifth included where it
// is left out) reads as its own degree: a Roman numeral (upper case with a major third or
// none, lower case with a minor third) with the chord's suffix, and its function in German
// function theory:
//
//   I T   ii Sp   iii Dp   IV S   V D   vi Tp   vii D-struck (the shortened dominant seventh)
//
// The dominant's seventh and ninth chords read D7 and D9, the half-diminished seventh on vii
// the shortened dominant ninth. A major triad or dominant seventh that is no chord of the
// scale and whose root lies a fifth above the root of ii, iii, IV, V or vi is that degree's
// secondary dominant: "V7/V · (D7) → D". Any other chord has no function line.
#include <QString>
#include <cstdint>

#include "main_window/chord_names.h"

namespace zan {

enum class Reading : std::uint8_t {
  None,               // no chord of the key
  Degree,             // a chord of the scale
  SecondaryDominant,  // the dominant of a chord of the scale
};

struct ChordFunction {
  Reading How = Reading::None;
  int Degree = -1;  // 0..6: the chord's degree, or for a secondary dominant its target's
  Chord Of;         // the chord read
};

// The major scale of key 0..11 as a set of pitch classes (bit p for pitch class p).
std::uint16_t MajorScaleMask(int key);
// The reading of a chord in the major key `key` (0..11).
ChordFunction FunctionInKey(const Chord &chord, int key);
// "I · T", "V7 · D7", "vii° · D̸", "V7/ii · (D7) → Sp"; empty for Reading::None.
QString FunctionLine(const ChordFunction &function);
// The same in words: "fünfte Stufe, Dominantseptakkord", "siebte Stufe, verkürzter
// Dominantseptakkord", "Zwischendominante zur Subdominantparallele (zweite Stufe)".
QString FunctionWords(const ChordFunction &function);

// The keys (bit k for key k) whose major scale holds every pitch class of `mask`; none for
// an empty mask.
std::uint16_t FittingKeys(std::uint16_t mask);

// What the centre of the circle shows and says for the sounding notes with `key` selected.
struct CentreText {
  Chord Sounding;
  QString Name;         // first line: "C7/B", "C – E", "Fis"; empty in silence
  QString Second;       // second line: the function, or an interval's name; may be empty
  QString SecondWords;  // the second line in words
  QString Spoken;       // the whole in words, for the accessible description
  std::uint16_t FittingKeys = 0;
};
// The words are those of the language in force; `language` spells the notes.
CentreText DescribeSounding(const NoteNaming &naming, const SoundingNotes &notes, int key,
                            Language language = CurrentLanguage());

}  // namespace zan
