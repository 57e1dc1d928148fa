/*
 * Spells scales letter by letter and turns chord blocks, the scale row and a cadence into play
 * plans, lists of steps that each hold the keys sounding together. SpellingOf reads the notation
 * from a NoteNaming that SetNoteNames has filled, and SpellScale uses that spelling to choose the
 * tonic's letter and the accidentals. The plan functions need no spelling; they work on key
 * numbers alone.
 */
#include "main_window/scales.h"

namespace zan {
namespace {

// The pitch class of each letter without accidental: C D E F G A H.
constexpr std::array<int, 7> kNatural = {0, 2, 4, 5, 7, 9, 11};

// FormOf indexes this table by the value of the kind, so the rows must stand in the order of
// ScaleKind, and MajorDegreeKey needs Major first. The two numbers after the kind move the tonic
// from the selected key: 9 semitones and 5 letters lead from C to A, so the minor forms belong to
// the relative minor.
const std::array<ScaleForm, ScaleKindCount> kForms = {{
    {ScaleKind::Major, 0, 0, {0, 2, 4, 5, 7, 9, 11}},
    {ScaleKind::NaturalMinor, 9, 5, {0, 2, 3, 5, 7, 8, 10}},
    {ScaleKind::HarmonicMinor, 9, 5, {0, 2, 3, 5, 7, 8, 11}},
    {ScaleKind::MelodicMinor, 9, 5, {0, 2, 3, 5, 7, 9, 11}},  // as it rises
    {ScaleKind::Dorian, 0, 0, {0, 2, 3, 5, 7, 9, 10}},
    {ScaleKind::Phrygian, 0, 0, {0, 1, 3, 5, 7, 8, 10}},
    {ScaleKind::Lydian, 0, 0, {0, 2, 4, 6, 7, 9, 11}},
    {ScaleKind::Mixolydian, 0, 0, {0, 2, 4, 5, 7, 9, 10}},
    {ScaleKind::Locrian, 0, 0, {0, 1, 3, 5, 6, 8, 10}},
}};

const NameTable &TableOf(Spelling s) {
  return s == Spelling::SharpsOnly ? TableS : s == Spelling::Sharps ? TableA : TableF;
}

// The letter the key's tonic is written with: a white key's own, a black key's by the key's
// accidentals (Fis below, Ges above).
int TonicLetter(int key, Spelling spelling) {
  for (int l = 0; l < 7; ++l)
    if (kNatural[static_cast<std::size_t>(l)] == key) return l;
  // A black key lies between two naturals. Key 6 takes G (7) with flats and F (5) otherwise, which
  // later yields Ges or Fis.
  for (int l = 0; l < 7; ++l) {
    const int natural = kNatural[static_cast<std::size_t>(l)];
    if (spelling == Spelling::Flats ? natural == key + 1 : natural == key - 1) return l;
  }
  return 0;
}

// The key index of scale degree d (0 the tonic, 7 the tonic an octave up) of the major scale
// whose tonic lies on key `tonic`.
int MajorDegreeKey(int tonic, int degree) {
  // Degrees from 7 up wrap into the next octave: degree 10 is 10 % 7 = 3, five semitones, plus 12,
  // so 17 above the tonic.
  const std::array<int, 7> &major = kForms[0].Intervals;
  return tonic + major[static_cast<std::size_t>(degree % 7)] + 12 * (degree / 7);
}

PlayPlan Together(std::vector<int> keys) { return {{std::move(keys)}, 0, true}; }

}  // namespace

const std::array<ScaleForm, ScaleKindCount> &ScaleForms() { return kForms; }
const ScaleForm &FormOf(ScaleKind kind) { return kForms[static_cast<std::size_t>(kind)]; }

Spelling SpellingOf(const QString &notationCaption, const NoteNaming &naming) {
  if (notationCaption == SharpsOnlyCaption) return Spelling::SharpsOnly;
  // The circle fills its name table with the flat names for the flat keys (and for Ges).
  return naming.NoteName[2] == QLatin1String(TableF[1]) ? Spelling::Flats : Spelling::Sharps;
}

QString LetterName(int letter, int accidental) {
  static constexpr const char *plain[7] = {"C", "D", "E", "F", "G", "A", "H"};
  static constexpr const char *flat[7] = {"Ces", "Des", "Es", "Fes", "Ges", "As", "B"};
  static constexpr const char *doubleFlat[7] = {"Ceses", "Deses", "Eses", "Feses",
                                                "Geses", "Asas",  "Heses"};
  // A letter or accidental out of range gives a null string. The flats have their own tables
  // because Es, As and B do not follow the plain letter plus ending that the sharps use.
  if (letter < 0 || letter > 6) return {};
  switch (accidental) {
    case -2:
      return QString::fromLatin1(doubleFlat[letter]);
    case -1:
      return QString::fromLatin1(flat[letter]);
    case 0:
      return QString::fromLatin1(plain[letter]);
    case 1:
      return QString::fromLatin1(plain[letter]) + QStringLiteral("is");
    case 2:
      return QString::fromLatin1(plain[letter]) + QStringLiteral("isis");
    default:
      return {};
  }
}

SpelledScale SpellScale(ScaleKind kind, int key, Spelling spelling) {
  const ScaleForm &form = FormOf(kind);
  SpelledScale s;
  s.Tonic = (key + form.TonicSemitones) % 12;
  const int tonicLetter = (TonicLetter(key, spelling) + form.TonicLetters) % 7;
  const NameTable &table = TableOf(spelling);
  // Every pitch class first gets its table name; the loop below then overwrites those in the
  // scale, so notes outside it keep the table's spelling. This has to come first, as the
  // sharps-only branch reads its names from here.
  for (int pc = 0; pc < 12; ++pc)
    s.KeyNames[static_cast<std::size_t>(pc)] =
        QString::fromLatin1(table[static_cast<std::size_t>(pc)]);
  for (std::size_t i = 0; i < 7; ++i) {
    const int pc = (s.Tonic + form.Intervals[i]) % 12;
    s.PitchClasses[i] = pc;
    s.Mask = static_cast<std::uint16_t>(s.Mask | (1u << pc));
    if (spelling == Spelling::SharpsOnly) {
      s.Names[i] = s.KeyNames[static_cast<std::size_t>(pc)];
      continue;
    }
    // Each degree takes the next letter, so no letter occurs twice in a scale.
    const int letter = (tonicLetter + static_cast<int>(i)) % 7;
    // -6..5; a scale of seven letters never needs more than two accidentals.
    const int accidental = (pc - kNatural[static_cast<std::size_t>(letter)] + 18) % 12 - 6;
    // The sum above wraps differences across the octave. In Ges major the fourth degree is pitch
    // class 11 on letter C: (11 - 0 + 18) % 12 - 6 = -1, hence Ces and not H.
    s.Names[i] = LetterName(letter, accidental);
    s.KeyNames[static_cast<std::size_t>(pc)] = s.Names[i];
  }
  return s;
}

PlayPlan ChordBlockPlan(int key, PlayBlock block, ChordPlayMode mode) {
  const std::array<int, 4> keys = ChordBlockKeys(key, block);
  switch (mode) {
    case ChordPlayMode::Triad:
      return Together({keys[0], keys[1], keys[2]});
    case ChordPlayMode::Broken: {
      // Each key becomes a step of its own, in the order ChordBlockKeys returns them, with all
      // four notes included; Triad leaves out the last.
      PlayPlan plan{{}, BrokenChordPaceMs, true};
      for (int k : keys) plan.Steps.push_back({k});
      return plan;
    }
    case ChordPlayMode::Seventh:
      break;
  }
  return Together({keys.begin(), keys.end()});
}

PlayPlan ScaleRowPlan(int key, ScaleRowMode mode, int paceMs) {
  const std::array<int, 8> up = ScaleRowKeys(key);
  std::vector<int> keys;
  if (mode != ScaleRowMode::Down) keys.assign(up.begin(), up.end());
  if (mode == ScaleRowMode::Down) keys.assign(up.rbegin(), up.rend());
  // Starts one past the top note so that it is not struck twice: 8 keys up and 7 down make 15
  // steps.
  if (mode == ScaleRowMode::UpDown) keys.insert(keys.end(), up.rbegin() + 1, up.rend());
  PlayPlan plan{{}, paceMs, false};
  for (int k : keys) plan.Steps.push_back({k});
  return plan;
}

// Degrees count from 0 at the tonic, and 7 is its octave. The subdominant and the dominant seventh
// reach past the octave to stay in root position: on C the latter is G, H, D, F.
const std::array<CadenceChord, 4> &Cadence() {
  static const std::array<CadenceChord, 4> cadence = {{
      {"T", {0, 2, 4}},
      {"S", {3, 5, 7}},
      {"D7", {4, 6, 8, 10}},
      {"T", {0, 2, 4}},
  }};
  return cadence;
}

PlayPlan CadencePlan(int key) {
  PlayPlan plan{{}, CadenceChordMs, false};
  // The key index is added to the middle octave's first key, so the cadence rises with the index
  // and does not wrap: key 11 starts eleven semitones above key 0.
  const int tonic = MiddleOctaveKey + key;
  for (const CadenceChord &chord : Cadence()) {
    std::vector<int> keys;
    for (int d : chord.Degrees) keys.push_back(MajorDegreeKey(tonic, d));
    plan.Steps.push_back(std::move(keys));
  }
  return plan;
}

}  // namespace zan
