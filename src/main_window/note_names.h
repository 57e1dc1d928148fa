#pragma once
// Note naming of the circle of fifths and the chord and scale display, window-free.
//
// German note names: B is B flat, H is B natural. The notation is the caption of the
// notation button: "#" shows sharps only (except B), anything else ("#+b") spells each
// key with sharps or flats as the key requires.
#include <QString>
#include <array>
#include <cstdint>

namespace zan {

inline const QString SharpsOnlyCaption = QStringLiteral("#");
inline const QString SharpsAndFlatsCaption = QStringLiteral("#+b");

// The three name tables: entry n-1 names the pitch class n-1 semitones above C.
using NameTable = std::array<const char *, 12>;
extern const NameTable TableS;  // notation "#"
extern const NameTable TableA;  // "#+b", keys without flats
extern const NameTable TableF;  // "#+b", flat keys

// Circle layout: position k (clockwise from the top) holds key 7k mod 12.
int KeyAtPosition(int position);
int PositionOfKey(int key);
// The index in MajorNames (12..23) of the major name and in MinorNames (0..11) of the
// minor name at a circle position.
int MajorLabelAtPosition(int position);
inline int MinorLabelAtPosition(int position) { return position; }

// What the circle shows and the note-name table the display reads.
struct NoteNaming {
  std::array<QString, 13> NoteName;    // entries 1..12 are used
  std::array<QString, 24> MajorNames;  // indices 12..23 are used
  std::array<QString, 12> MinorNames;
  bool SharpsOnly = false;  // the notation of the last SetNoteNames is "#"
  NoteNaming();             // the captions before the first SetNoteNames
};

// Fills NoteName and the notation-dependent circle captions for the key (0..11).
void SetNoteNames(NoteNaming &naming, const QString &notationCaption, int key);

// The notation caption after a toggle.
QString ToggledNotation(const QString &caption);

// The display of a key: 8 chord cells (major chord 0..3, minor chord 4..7), 7 scale cells
// and the scale caption.
struct KeyDisplay {
  std::array<QString, 8> Chord;
  std::array<QString, 7> Scale;
  QString ScaleCaption;
};
// NoteName offsets of the 15 cells in display order (interval in semitones + 1).
extern const std::array<int, 15> CellOffsets;
KeyDisplay ComputeKeyDisplay(const NoteNaming &naming, int key);

// The pitch class (0..11, semitones above C) that display cell `cell` (0..14, in the order
// of CellOffsets) shows for the key; NoteName[CellPitchClass(key, cell) + 1] is its text.
int CellPitchClass(int key, int cell);

// The major scale of a key as the scale cells show it: seven pitch classes from the tonic
// upwards, and the same as a set (bit p set for pitch class p).
struct KeyScale {
  int Tonic = 0;
  std::array<int, 7> PitchClasses{};
  std::uint16_t Mask = 0;
};
KeyScale ScaleOfKey(int key);

}  // namespace zan
