#include "main_window/harmony.h"

namespace zan {

namespace {

// The major scale: semitones above the tonic of each degree, and as a set on C.
constexpr int DegreeSemitones[7] = {0, 2, 4, 5, 7, 9, 11};
constexpr std::uint16_t MajorScaleOnC = 0xAB5;  // bits 0 2 4 5 7 9 11

// Per degree: numeral, function symbol, the function in words, the degree in words.
struct DegreeInfo {
  const char16_t *numeral;
  const char16_t *scaleNumeral;  // as the triad of the scale on it writes it
  const char16_t *symbol;
  const char16_t *words;
  const char16_t *ordinal;
};
// U+0338 strikes the D through: the shortened dominant (the dominant seventh without its root).
constexpr DegreeInfo Degrees[7] = {
    {u"I", u"I", u"T", u"Tonika", u"erste"},
    {u"II", u"ii", u"Sp", u"Subdominantparallele", u"zweite"},
    {u"III", u"iii", u"Dp", u"Dominantparallele", u"dritte"},
    {u"IV", u"IV", u"S", u"Subdominante", u"vierte"},
    {u"V", u"V", u"D", u"Dominante", u"fünfte"},
    {u"VI", u"vi", u"Tp", u"Tonikaparallele", u"sechste"},
    {u"VII", u"vii", u"D\u0338", u"verkürzter Dominantseptakkord", u"siebte"},
};

// Chords whose function symbol says more than their degree's.
struct SymbolOverride {
  int degree;
  ChordKind kind;
  const char16_t *symbol;
  const char16_t *words;
};
constexpr SymbolOverride Overrides[] = {
    {4, ChordKind::Dominant7, u"D7", u"Dominantseptakkord"},
    {4, ChordKind::Dominant7Sus4, u"D7", u"Dominantseptakkord"},
    {4, ChordKind::Dominant9, u"D9", u"Dominantseptnonakkord"},
    {6, ChordKind::HalfDiminished7, u"D\u03389", u"verkürzter Dominantseptnonakkord"},
};

// Degrees that have a secondary dominant: ii, iii, IV, V, vi.
constexpr bool HasSecondaryDominant[7] = {false, true, true, true, true, true, false};

int DegreeOf(int semitonesAboveTonic) {
  for (int d = 0; d < 7; ++d)
    if (DegreeSemitones[d] == semitonesAboveTonic) return d;
  return -1;
}

// The numeral of a degree as its chord of the scale writes it: lower case for ii, iii, vi.
QString ScaleNumeral(int degree) { return QString::fromUtf16(Degrees[degree].scaleNumeral); }

const SymbolOverride *OverrideFor(const ChordFunction &f) {
  for (const SymbolOverride &o : Overrides)
    if (o.degree == f.Degree && o.kind == f.Of.Kind) return &o;
  return nullptr;
}

}  // namespace

std::uint16_t MajorScaleMask(int key) {
  key = ((key % 12) + 12) % 12;
  const unsigned m = MajorScaleOnC;
  return static_cast<std::uint16_t>(((m << key) | (m >> (12 - key))) & 0xFFFu);
}

ChordFunction FunctionInKey(const Chord &chord, int key) {
  if (!chord.IsChord() || chord.Root < 0 || chord.Root > 11) return {};
  const int rel = ((chord.Root - key) % 12 + 12) % 12;
  if ((chord.FullMask() & ~MajorScaleMask(key) & 0xFFF) == 0)
    return {Reading::Degree, DegreeOf(rel), chord};
  if (chord.Kind == ChordKind::Major || chord.Kind == ChordKind::Dominant7) {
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
    return QStringLiteral("V%1/%2 \u00B7 (D%1) \u2192 %3")
        .arg(seventh ? QStringLiteral("7") : QString(), ScaleNumeral(f.Degree),
             QString::fromUtf16(d.symbol));
  }
  QString numeral = QString::fromUtf16(d.numeral);
  if (f.Of.HasMinorThird()) numeral = numeral.toLower();
  const SymbolOverride *o = OverrideFor(f);
  numeral += ChordSuffix(f.Of.Kind);
  numeral += QStringLiteral(" \u00B7 ");
  numeral += QStringView(o ? o->symbol : d.symbol);
  return numeral;
}

QString FunctionWords(const ChordFunction &f) {
  if (f.How == Reading::None || f.Degree < 0) return {};
  const DegreeInfo &d = Degrees[f.Degree];
  const QString ordinal = QString::fromUtf16(d.ordinal) + QStringLiteral(" Stufe");
  if (f.How == Reading::SecondaryDominant)
    return QStringLiteral("Zwischendominante zur %1 (%2)")
        .arg(QString::fromUtf16(d.words), ordinal);
  const SymbolOverride *o = OverrideFor(f);
  return ordinal + QStringLiteral(", ") + QString::fromUtf16(o ? o->words : d.words);
}

std::uint16_t FittingKeys(std::uint16_t mask) {
  mask &= 0xFFF;
  if (mask == 0) return 0;
  std::uint16_t keys = 0;
  for (int key = 0; key < 12; ++key)
    if ((mask & ~MajorScaleMask(key) & 0xFFF) == 0)
      keys = static_cast<std::uint16_t>(keys | (1u << key));
  return keys;
}

CentreText DescribeSounding(const NoteNaming &naming, const SoundingNotes &notes, int key) {
  CentreText t;
  t.Sounding = RecognizeChord(notes);
  t.FittingKeys = FittingKeys(notes.Mask);
  t.Name = ChordName(naming, t.Sounding);
  t.Spoken = ChordWords(naming, t.Sounding);
  if (t.Sounding.Kind == ChordKind::Interval) {
    t.Second = IntervalName(t.Sounding.IntervalSemitones());
    t.SecondWords = t.Second;
    return t;
  }
  const ChordFunction f = FunctionInKey(t.Sounding, key);
  t.Second = FunctionLine(f);
  t.SecondWords = FunctionWords(f);
  if (!t.SecondWords.isEmpty())
    t.Spoken += QStringLiteral("; in %1-Dur: %2")
                    .arg(naming.NoteName[static_cast<std::size_t>(((key % 12) + 12) % 12) + 1],
                         t.SecondWords);
  return t;
}

}  // namespace zan
