/*
 * Works out the German note names for a selected key and what the circle, the chord cells and the
 * scale row show for it. SetNoteNames fills NoteName in a NoteNaming, and ComputeKeyDisplay reads
 * its texts from there, so it has to run first; the constructor sets only the circle captions.
 * CellPitchClass decides which note a cell shows, for the texts as well as for ScaleOfKey, which
 * keeps the two in step.
 */
#include "main_window/note_names.h"

namespace zan {

const NameTable TableS = {"C", "Cis", "D", "Dis", "E", "F", "Fis", "G", "Gis", "A", "B", "H"};
const NameTable TableA = {"C", "Cis", "D", "Dis", "E", "F", "Fis", "G", "Gis", "A", "Ais", "H"};
const NameTable TableF = {"C", "Des", "D", "Es", "E", "F", "Ges", "G", "As", "A", "B", "H"};

int KeyAtPosition(int position) { return (7 * position) % 12; }
// 7 is its own inverse modulo 12.
int PositionOfKey(int key) { return (7 * key) % 12; }

// Indices run backwards for positions 0 to 5 and forwards from 6. MajorNames[18] to [21], which
// SetNoteNames rewrites, are therefore positions 6 to 9, the keys 6, 1, 8 and 3.
int MajorLabelAtPosition(int position) {
  static constexpr int labels[12] = {17, 16, 15, 14, 13, 12, 18, 19, 20, 21, 22, 23};
  return labels[position];
}

NoteNaming::NoteNaming() {
  static constexpr const char *majors[12] = {"C",   "G",   "D",   "A",   "E", "H",
                                             "Fis", "Cis", "Gis", "Dis", "B", "F"};
  static constexpr const char *minors[12] = {"a",   "e", "h", "fis", "cis", "gis",
                                             "dis", "b", "f", "c",   "g",   "d"};
  for (int p = 0; p < 12; ++p) {
    MajorNames[MajorLabelAtPosition(p)] = QString::fromLatin1(majors[p]);
    MinorNames[MinorLabelAtPosition(p)] = QString::fromLatin1(minors[p]);
  }
}

static void Fill(NoteNaming &naming, const NameTable &table) {
  for (int n = 1; n <= 12; ++n) naming.NoteName[n] = QString::fromLatin1(table[n - 1]);
}

void SetNoteNames(NoteNaming &naming, const QString &notationCaption, int key) {
  naming.SharpsOnly = notationCaption == SharpsOnlyCaption;
  if (naming.SharpsOnly) {
    naming.MinorNames[6] = QStringLiteral("dis");
    naming.MajorNames[18] = QStringLiteral("Fis");
    naming.MajorNames[19] = QStringLiteral("Cis");
    naming.MajorNames[20] = QStringLiteral("Gis");
    naming.MajorNames[21] = QStringLiteral("Dis");
    Fill(naming, TableS);
    return;
  }
  // Flat in this notation whatever the key, so they are set ahead of the switch and hold for key 6
  // too.
  naming.MajorNames[19] = QStringLiteral("Des");
  naming.MajorNames[20] = QStringLiteral("As");
  naming.MajorNames[21] = QStringLiteral("Es");
  switch (key) {
    case 0:
    case 2:
    case 4:
    case 7:
    case 9:
    case 11:
      naming.MinorNames[6] = QStringLiteral("dis");
      naming.MajorNames[18] = QStringLiteral("Fis");
      Fill(naming, TableA);
      break;
    case 6:
      // Fis/Ges major keeps the spelling of the key selected before it.
      break;
    default:
      naming.MinorNames[6] = QStringLiteral("es");
      naming.MajorNames[18] = QStringLiteral("Ges");
      Fill(naming, TableF);
      break;
  }
}

QString ToggledNotation(const QString &caption) {
  return caption == SharpsOnlyCaption ? SharpsAndFlatsCaption : SharpsOnlyCaption;
}

// Cells 4..7 start nine semitones above the key, on the relative minor: key 0 gives A, C, E, G.
// The scale starts at cell 8, which ComputeKeyDisplay and ScaleOfKey rely on.
const std::array<int, 15> CellOffsets = {1, 5, 8, 11, 10, 1, 5, 8, 1, 3, 5, 6, 8, 10, 12};

KeyDisplay ComputeKeyDisplay(const NoteNaming &naming, int key) {
  KeyDisplay d;
  auto cell = [&](int i) {
    return naming.NoteName[static_cast<std::size_t>(CellPitchClass(key, i)) + 1];
  };
  for (int i = 0; i < 8; ++i) d.Chord[static_cast<std::size_t>(i)] = cell(i);
  for (int i = 0; i < 7; ++i) d.Scale[static_cast<std::size_t>(i)] = cell(8 + i);
  d.ScaleCaption = naming.NoteName[static_cast<std::size_t>(key) + 1] + QStringLiteral(" - Dur :");
  return d;
}

// With key 0..11 and offsets 1..12 the sum is at most 23, so one subtraction is enough. Key 9,
// cell 1: 9 + 5 = 14, reduced to 2, returns 1, the Cis of A major.
int CellPitchClass(int key, int cell) {
  int t = key + CellOffsets[static_cast<std::size_t>(cell)];
  if (t > 12) t -= 12;
  return t - 1;
}

KeyScale ScaleOfKey(int key) {
  KeyScale s;
  for (int i = 0; i < 7; ++i) {
    const int pc = CellPitchClass(key, 8 + i);
    s.PitchClasses[static_cast<std::size_t>(i)] = pc;
    s.Mask = static_cast<std::uint16_t>(s.Mask | (1u << pc));
  }
  s.Tonic = s.PitchClasses[0];
  return s;
}

}  // namespace zan
