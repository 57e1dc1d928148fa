#pragma once
// Naming what sounds: the chord, the interval or the single note formed by a set of sounding
// MIDI notes, window-free and allocation-free up to the final text.
//
// Recognition works on the set of the twelve pitch classes (octave doublings do not count),
// the lowest sounding note (the bass) and the number of sounding notes:
//  - exactly two notes name their interval, lower note first ("C – E", "große Terz"); two
//    notes of one pitch class an octave or more apart are an "Oktave";
//  - one pitch class (in one or more octaves, three or more notes) is named as a note;
//  - two pitch classes in three or more notes: root and fifth are the power chord "C5",
//    anything else is named as the interval from the bass;
//  - three or more pitch classes are matched against the chord shapes below.
//
// The kinds, shown with the roots C and A (the root is lower case where the chord has a
// minor third, as the inner ring of the circle writes its minor keys):
//
//   triads     C  a  h°  C+  Csus2  Csus4        power chord   C5
//   sevenths   C7  Cmaj7  a7  hø7  h°7  a(maj7)  C7sus4
//   sixths     C6  a6                            nines         Cadd9  aadd9  C9  Cmaj9  a9
//
// A seventh or ninth chord without its fifth is named as the full chord. A bass that is not
// the root follows after a slash ("C/E", "a/C").
//
// Which reading wins when a set fits several shapes: the one with the bass as its root (C E G
// A is "C6" over C and "a7" over A); otherwise the first fitting shape in the order of the
// table in chord_names.cpp (triads, sevenths, sixths, nines), lowest root upwards from C. The
// symmetric augmented triad and diminished seventh are thus named from their bass.
//
// Spelling. The root is written as the circle's ring writes it: the outer ring's caption for
// a chord with a major third or none, the inner ring's for a chord with a minor third, in the
// notation shown. In notation "#+b" every other note (the bass, the upper note of an
// interval) is spelled from the root by its interval, as a musician spells it ("Des7/Ces",
// "H/Dis", "c/Es"); the lower note of an interval is written as the outer ring writes it. In
// notation "#" every note keeps the sharps view's own name (B flat is "B"). A single note is
// written as the scale cells write it (NoteNaming::NoteName).
#include <QString>
#include <array>
#include <cstdint>

#include "main_window/note_names.h"
#include "shared/language.h"

namespace zan {

// The sounding notes: their pitch classes, the lowest and highest note and how many
// different notes sound.
struct SoundingNotes {
  std::uint16_t Mask = 0;                // bit p: pitch class p (0 C .. 11 H) sounds
  int Lowest = -1;                       // lowest MIDI note number, -1 while nothing sounds
  int Highest = -1;                      // highest MIDI note number, -1 while nothing sounds
  int Count = 0;                         // different MIDI notes
  std::array<std::uint64_t, 2> Notes{};  // bit n: MIDI note n sounds
  // Adds a note; numbers outside the MIDI range 0..127 are ignored, a note twice counts once.
  void Add(int midiNote);
  bool Empty() const { return Mask == 0; }
};

enum class ChordKind : std::uint8_t {
  None,      // silence, or no chord of more than two pitch classes
  Note,      // a single pitch class
  Interval,  // two notes, or two pitch classes that are no power chord
  Major,
  Minor,
  Diminished,
  Augmented,
  Sus2,
  Sus4,
  Power,
  Dominant7,
  Major7,
  Minor7,
  HalfDiminished7,
  Diminished7,
  MinorMajor7,
  Dominant7Sus4,
  Major6,
  Minor6,
  Add9,
  MinorAdd9,
  Dominant9,
  Major9,
  Minor9,
};

struct Chord {
  ChordKind Kind = ChordKind::None;
  int Root = -1;         // pitch class of the root; of the note, of an interval's lower note
  int Bass = -1;         // pitch class of the lowest note, -1 when silent
  int Upper = -1;        // an interval's upper pitch class, -1 otherwise
  bool NoFifth = false;  // a seventh or ninth chord played without its fifth
  bool IsChord() const { return Kind > ChordKind::Interval; }
  bool HasMinorThird() const;  // spelled with a lower-case root, on the circle's inner ring
  // The interval of an Interval in semitones, 0 for an octave (the same pitch class).
  int IntervalSemitones() const { return ((Upper - Root) % 12 + 12) % 12; }
  // The chord's pitch classes as the full chord has them (the fifth included), as a set.
  std::uint16_t FullMask() const;
};

// Recognition on a pitch-class set and the bass's pitch class (taken as the lowest pitch
// class unless it is in the set), with three or more notes sounding.
Chord RecognizeChord(std::uint16_t mask, int bassPitchClass);
Chord RecognizeChord(const SoundingNotes &notes);

// The text of what sounds, spelled from the circle's names in `naming`. In English the notes
// are spelled the English way (B for H, B♭ for B) and a chord's root is always a capital with
// the English chord symbol after it (EnglishChordSuffix: "Am7", "Cmaj7", "Bm7♭5", "F♯dim").
QString ChordName(const NoteNaming &naming, const Chord &chord,
                  Language language = CurrentLanguage());
inline QString ChordName(const NoteNaming &naming, const SoundingNotes &notes,
                         Language language = CurrentLanguage()) {
  return ChordName(naming, RecognizeChord(notes), language);
}
// What a chord kind writes after its root ("7", "maj7", "\u00B0"); empty for the others.
QStringView ChordSuffix(ChordKind kind);
// The English chord symbol after the capitalised root: "" major, "m" minor, "dim", "aug",
// "7", "maj7", "m7", "m7♭5", "dim7", "m(maj7)", "6", "m6", "add9", "m(add9)", "9", "maj9",
// "m9", "sus2", "sus4", "7sus4", "5".
QStringView EnglishChordSuffix(ChordKind kind);
// The name of an interval of 0..11 semitones in the language in force ("Oktave" for 0,
// "Tritonus" for 6).
QString IntervalName(int semitones);
// The whole name in words, as a screen reader says it: "c-Moll-Septakkord",
// "a-Moll-Dreiklang, erste Umkehrung", "C und E: große Terz". Empty for silence. The words
// are those of the language in force; `language` spells the notes.
QString ChordWords(const NoteNaming &naming, const Chord &chord,
                   Language language = CurrentLanguage());

// The ring caption the circle highlights for a chord's root, or an empty text for an
// interval, a note and no chord.
QString RootCaption(const NoteNaming &naming, const Chord &chord);

}  // namespace zan
