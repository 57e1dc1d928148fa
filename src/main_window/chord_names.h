#pragma once
// Naming what sounds: the chord, or the single note, formed by a set of sounding MIDI notes,
// window-free and allocation-free up to the final text.
//
// Recognition works on the set of the twelve pitch classes (octave doublings do not count)
// and the lowest sounding note (the bass). The text is spelled from the note-name table of
// the circle (NoteNaming::NoteName), so it follows the notation and the selected key exactly
// as the chord and scale cells do.
//
// Spelling, shown with the roots C, A and H in notation "#+b" (the root is lower case where
// the chord has a minor third, as the minor ring of the circle writes its keys):
//
//   major triad            C        minor triad            a
//   diminished triad       h°       augmented triad        C+
//   dominant seventh       C7       major seventh          Cmaj7
//   minor seventh          a7       half-diminished sev.   hø7
//   diminished seventh     h°7      suspended second       Csus2
//   suspended fourth       Csus4
//
// A bass that is not the root follows after a slash, written as a note ("C/E", "a/C").
// A single pitch class (in one or more octaves) is named as a note, as the scale cells
// write it ("Fis"). Silence, and two or more pitch classes that form none of the chords
// above (an interval, a cluster), give the empty text: the lowest note alone would read as
// a major chord on it.
//
// The root of a set that fits more than one chord: the bass when it is a root of a fitting
// chord, otherwise the first fitting chord in the order of the list above, from its lowest
// root upwards from C. So the symmetric augmented triad and diminished seventh are always
// named from their bass, and C D G is "Csus2" over C, "Gsus4" over G and "Csus2/D" over D.
#include <QString>
#include <cstdint>

#include "main_window/note_names.h"

namespace zan {

// The sounding notes as a set of pitch classes and the lowest note.
struct SoundingNotes {
  std::uint16_t Mask = 0;  // bit p: pitch class p (0 C .. 11 H) sounds
  int Lowest = -1;         // lowest MIDI note number, -1 while nothing sounds
  // Adds a note; numbers outside the MIDI range 0..127 are ignored.
  void Add(int midiNote);
  bool Empty() const { return Mask == 0; }
};

enum class ChordKind : std::uint8_t {
  None,  // silence, or no chord and more than one pitch class
  Note,  // a single pitch class
  Major,
  Minor,
  Diminished,
  Augmented,
  Dominant7,
  Major7,
  Minor7,
  HalfDiminished7,
  Diminished7,
  Sus2,
  Sus4,
};

struct Chord {
  ChordKind Kind = ChordKind::None;
  int Root = -1;               // pitch class of the root (of the note for Note), -1 for None
  int Bass = -1;               // pitch class of the lowest note, -1 when silent
  bool HasMinorThird() const;  // spelled with a lower-case root
};

// Recognition on a pitch-class set and the bass's pitch class (ignored unless it is in the set).
Chord RecognizeChord(std::uint16_t mask, int bassPitchClass);
inline Chord RecognizeChord(const SoundingNotes &notes) {
  return RecognizeChord(notes.Mask, notes.Lowest < 0 ? -1 : notes.Lowest % 12);
}

// The text of a recognized chord, spelled with naming.NoteName.
QString ChordName(const NoteNaming &naming, const Chord &chord);
inline QString ChordName(const NoteNaming &naming, const SoundingNotes &notes) {
  return ChordName(naming, RecognizeChord(notes));
}

}  // namespace zan
