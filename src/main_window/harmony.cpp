/*
 * Reads a sounding chord against the selected major key and puts the result into symbols and
 * words. DescribeSounding joins the steps: it recognises the chord, collects the keys that fit,
 * and hands the reading from FunctionInKey to both FunctionLine and FunctionWords. Scale
 * membership is tested on 12-bit pitch class sets from MajorScaleMask. The tables hold
 * untranslated texts, and no state is kept between calls.
 */
#include "main_window/harmony.h"

#include <QCoreApplication>

#include "shared/note_spelling.h"

namespace zan {

namespace {

// The major scale: semitones above the tonic of each degree, and as a set on C.
constexpr int DegreeSemitones[7] = {0, 2, 4, 5, 7, 9, 11};
constexpr std::uint16_t MajorScaleOnC = 0xAB5;  // bits 0 2 4 5 7 9 11

// Per degree: numeral, function symbol, the function in words, the degree in words.
// The symbols and words are texts of the language in force (context "Harmony").
struct DegreeInfo {
  const char16_t *numeral;
  const char16_t *scaleNumeral;  // as the triad of the scale on it writes it
  const char *symbol;
  const char *words;
  const char *ordinal;
};
// U+0338 strikes the D through: the shortened dominant (the dominant seventh without its root).
constexpr DegreeInfo Degrees[7] = {
    {u"I", u"I", QT_TRANSLATE_NOOP("Harmony", "T"), QT_TRANSLATE_NOOP("Harmony", "Tonika"),
     QT_TRANSLATE_NOOP("Harmony", "erste Stufe")},
    {u"II", u"ii", QT_TRANSLATE_NOOP("Harmony", "Sp"),
     QT_TRANSLATE_NOOP("Harmony", "Subdominantparallele"),
     QT_TRANSLATE_NOOP("Harmony", "zweite Stufe")},
    {u"III", u"iii", QT_TRANSLATE_NOOP("Harmony", "Dp"),
     QT_TRANSLATE_NOOP("Harmony", "Dominantparallele"),
     QT_TRANSLATE_NOOP("Harmony", "dritte Stufe")},
    {u"IV", u"IV", QT_TRANSLATE_NOOP("Harmony", "S"), QT_TRANSLATE_NOOP("Harmony", "Subdominante"),
     QT_TRANSLATE_NOOP("Harmony", "vierte Stufe")},
    {u"V", u"V", QT_TRANSLATE_NOOP("Harmony", "D"), QT_TRANSLATE_NOOP("Harmony", "Dominante"),
     QT_TRANSLATE_NOOP("Harmony", "fünfte Stufe")},
    {u"VI", u"vi", QT_TRANSLATE_NOOP("Harmony", "Tp"),
     QT_TRANSLATE_NOOP("Harmony", "Tonikaparallele"),
     QT_TRANSLATE_NOOP("Harmony", "sechste Stufe")},
    {u"VII", u"vii", QT_TRANSLATE_NOOP("Harmony", "D\u0338"),
     QT_TRANSLATE_NOOP("Harmony", "verkürzter Dominantseptakkord"),
     QT_TRANSLATE_NOOP("Harmony", "siebte Stufe")},
};

// Looking the text up at each call, not once for the tables, lets a changed language show in the
// next text built.
QString Text(const char *text) { return QCoreApplication::translate("Harmony", text); }

// Chords whose function symbol says more than their degree's.
struct SymbolOverride {
  int degree;
  ChordKind kind;
  const char *symbol;
  const char *words;
};
constexpr SymbolOverride Overrides[] = {
    {4, ChordKind::Dominant7, QT_TRANSLATE_NOOP("Harmony", "D7"),
     QT_TRANSLATE_NOOP("Harmony", "Dominantseptakkord")},
    {4, ChordKind::Dominant7Sus4, QT_TRANSLATE_NOOP("Harmony", "D7"),
     QT_TRANSLATE_NOOP("Harmony", "Dominantseptakkord")},
    {4, ChordKind::Dominant9, QT_TRANSLATE_NOOP("Harmony", "D9"),
     QT_TRANSLATE_NOOP("Harmony", "Dominantseptnonakkord")},
    {6, ChordKind::HalfDiminished7,
     QT_TRANSLATE_NOOP("Harmony",
                       "D\u0338"
                       "9"),
     QT_TRANSLATE_NOOP("Harmony", "verkürzter Dominantseptnonakkord")},
};

// Degrees that have a secondary dominant: ii, iii, IV, V, vi.
constexpr bool HasSecondaryDominant[7] = {false, true, true, true, true, true, false};

// Gives -1 for a step between the degrees, such as 6; test for it before indexing Degrees.
int DegreeOf(int semitonesAboveTonic) {
  for (int d = 0; d < 7; ++d)
    if (DegreeSemitones[d] == semitonesAboveTonic) return d;
  return -1;
}

// The numeral of a degree as its chord of the scale writes it: lower case for ii, iii, vi.
QString ScaleNumeral(int degree) { return QString::fromUtf16(Degrees[degree].scaleNumeral); }

// Degree (counted from 0) and kind must both match: a Dominant7 on degree 4 reads D7, a Major
// there finds no entry and keeps the plain D.
const SymbolOverride *OverrideFor(const ChordFunction &f) {
  for (const SymbolOverride &o : Overrides)
    if (o.degree == f.Degree && o.kind == f.Of.Kind) return &o;
  return nullptr;
}

}  // namespace

std::uint16_t MajorScaleMask(int key) {
  key = ((key % 12) + 12) % 12;
  const unsigned m = MajorScaleOnC;
  // Rotates the set within 12 bits: for key 7, bit 0 moves to 7, while bit 5 would land on 12 and
  // the right shift by 5 brings it to 0 instead.
  return static_cast<std::uint16_t>(((m << key) | (m >> (12 - key))) & 0xFFFu);
}

ChordFunction FunctionInKey(const Chord &chord, int key) {
  if (!chord.IsChord() || chord.Root < 0 || chord.Root > 11) return {};
  const int rel = ((chord.Root - key) % 12 + 12) % 12;
  // Has to come before the secondary dominant: in key 0 a C major triad also lies a fifth above
  // IV, yet must read as I.
  if ((chord.FullMask() & ~MajorScaleMask(key) & 0xFFF) == 0)
    return {Reading::Degree, DegreeOf(rel), chord};
  if (chord.Kind == ChordKind::Major || chord.Kind == ChordKind::Dominant7) {
    // In key 0 a D major triad has rel 2, and (2 + 5) % 12 = 7 is degree 4, so it leads to V. A
    // root at rel 6 reaches vii, which the table excludes.
    const int target = DegreeOf((rel + 5) % 12);  // a fifth below the root
    if (target >= 0 && HasSecondaryDominant[target])
      return {Reading::SecondaryDominant, target, chord};
  }
  return {};
}

QString FunctionLine(const ChordFunction &f) {
  if (f.How == Reading::None || f.Degree < 0) return {};
  const DegreeInfo &d = Degrees[f.Degree];
  if (f.How == Reading::SecondaryDominant) {
    const bool seventh = f.Of.Kind == ChordKind::Dominant7;
    // %1 fills both its places: a seventh chord leading to V gives V7/V and (D7), a plain triad
    // V/V and (D).
    return QCoreApplication::translate("Harmony", "V%1/%2 \u00B7 (D%1) \u2192 %3")
        .arg(seventh ? QStringLiteral("7") : QString(), ScaleNumeral(f.Degree), Text(d.symbol));
  }
  QString numeral = QString::fromUtf16(d.numeral);
  // Lowered before the suffix is appended, so that the suffix keeps its own case.
  if (f.Of.HasMinorThird()) numeral = numeral.toLower();
  const SymbolOverride *o = OverrideFor(f);
  numeral += ChordSuffix(f.Of.Kind);
  numeral += QStringLiteral(" \u00B7 ");
  numeral += Text(o ? o->symbol : d.symbol);
  return numeral;
}

QString FunctionWords(const ChordFunction &f) {
  if (f.How == Reading::None || f.Degree < 0) return {};
  const DegreeInfo &d = Degrees[f.Degree];
  const QString ordinal = Text(d.ordinal);
  if (f.How == Reading::SecondaryDominant)
    return QCoreApplication::translate("Harmony", "Zwischendominante zur %1 (%2)")
        .arg(Text(d.words), ordinal);
  const SymbolOverride *o = OverrideFor(f);
  return QCoreApplication::translate("Harmony", "%1, %2")
      .arg(ordinal, Text(o ? o->words : d.words));
}

std::uint16_t FittingKeys(std::uint16_t mask) {
  mask &= 0xFFF;
  // Without this an empty set would pass the test below for all twelve keys.
  if (mask == 0) return 0;
  std::uint16_t keys = 0;
  // C, E and G (0x091) lie wholly in the scales of keys 0, 5 and 7, which gives 0x0A1.
  for (int key = 0; key < 12; ++key)
    if ((mask & ~MajorScaleMask(key) & 0xFFF) == 0)
      keys = static_cast<std::uint16_t>(keys | (1u << key));
  return keys;
}

CentreText DescribeSounding(const NoteNaming &naming, const SoundingNotes &notes, int key,
                            Language language) {
  CentreText t;
  t.Sounding = RecognizeChord(notes);
  // Set before the early return for intervals, so that two notes mark their fitting keys as well.
  t.FittingKeys = FittingKeys(notes.Mask);
  t.Name = ChordName(naming, t.Sounding, language);
  t.Spoken = ChordWords(naming, t.Sounding, language);
  if (t.Sounding.Kind == ChordKind::Interval) {
    t.Second = IntervalName(t.Sounding.IntervalSemitones());
    t.SecondWords = t.Second;
    return t;
  }
  const ChordFunction f = FunctionInKey(t.Sounding, key);
  t.Second = FunctionLine(f);
  t.SecondWords = FunctionWords(f);
  // A chord without a function keeps its plain spoken name. The key is wrapped into 0..11 before
  // it picks the note name, whose slot for key 0 is 1.
  if (!t.SecondWords.isEmpty())
    t.Spoken +=
        QCoreApplication::translate("Harmony", "; in %1-Dur: %2")
            .arg(NoteNameIn(language,
                            naming.NoteName[static_cast<std::size_t>(((key % 12) + 12) % 12) + 1]),
                 t.SecondWords);
  return t;
}

}  // namespace zan
