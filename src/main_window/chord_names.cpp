#include "main_window/chord_names.h"

#include <QCoreApplication>
#include <bit>
#include <cstdlib>

#include "shared/note_spelling.h"

namespace zan {

namespace {

// What a chord tone is to its chord: it says how a bass on it is called.
enum class Role : std::uint8_t { Root, Third, Fifth, Seventh, Added };

// A chord tone: semitones above the root, letter steps above the root's letter (a third is
// two letters up, whatever its size), its role.
struct Tone {
  std::int8_t semitones;
  std::int8_t step;
  Role role;
};
constexpr Tone R{0, 0, Role::Root};
constexpr Tone Sec{2, 1, Role::Added};  // second, or the ninth an octave up
constexpr Tone m3{3, 2, Role::Third};
constexpr Tone M3{4, 2, Role::Third};
constexpr Tone P4{5, 3, Role::Added};
constexpr Tone d5{6, 4, Role::Fifth};
constexpr Tone P5{7, 4, Role::Fifth};
constexpr Tone A5{8, 4, Role::Fifth};
constexpr Tone M6{9, 5, Role::Added};
constexpr Tone d7{9, 6, Role::Seventh};
constexpr Tone m7{10, 6, Role::Seventh};
constexpr Tone M7{11, 6, Role::Seventh};

struct KindInfo {
  ChordKind kind;
  bool minorThird;            // lower-case root, inner ring
  bool countsThirds;          // a bass on the third, fifth or seventh is an inversion by number
  const char16_t *suffix;     // after the root, also after the degree's numeral
  const char *words;          // %1 the root as written, %2 the root as a note (capitalised)
  const char16_t *english;    // the English chord symbol after the capitalised root
  std::array<Tone, 5> tones;  // the root first; unused entries stay {0, 0, Root}
};

// Indexed by ChordKind; Note and Interval have no shape.
constexpr KindInfo Kinds[] = {
    {ChordKind::None, false, false, u"", "", u"", {}},
    {ChordKind::Note, false, false, u"", "", u"", {R}},
    {ChordKind::Interval, false, false, u"", "", u"", {}},
    {ChordKind::Major,
     false,
     true,
     u"",
     QT_TRANSLATE_NOOP("ChordWords", "%1-Dur-Dreiklang"),
     u"",
     {R, M3, P5}},
    {ChordKind::Minor,
     true,
     true,
     u"",
     QT_TRANSLATE_NOOP("ChordWords", "%1-Moll-Dreiklang"),
     u"m",
     {R, m3, P5}},
    {ChordKind::Diminished,
     true,
     true,
     u"\u00B0",
     QT_TRANSLATE_NOOP("ChordWords", "verminderter Dreiklang auf %2"),
     u"dim",
     {R, m3, d5}},
    {ChordKind::Augmented,
     false,
     true,
     u"+",
     QT_TRANSLATE_NOOP("ChordWords", "übermäßiger Dreiklang auf %2"),
     u"aug",
     {R, M3, A5}},
    {ChordKind::Sus2,
     false,
     false,
     u"sus2",
     QT_TRANSLATE_NOOP("ChordWords", "sus2-Akkord auf %2 (Sekunde statt Terz)"),
     u"sus2",
     {R, Sec, P5}},
    {ChordKind::Sus4,
     false,
     false,
     u"sus4",
     QT_TRANSLATE_NOOP("ChordWords", "sus4-Akkord auf %2 (Quarte statt Terz)"),
     u"sus4",
     {R, P4, P5}},
    {ChordKind::Power,
     false,
     false,
     u"5",
     QT_TRANSLATE_NOOP("ChordWords", "Powerchord auf %2 (Grundton und Quinte)"),
     u"5",
     {R, P5}},
    {ChordKind::Dominant7,
     false,
     true,
     u"7",
     QT_TRANSLATE_NOOP("ChordWords", "Dominantseptakkord auf %2"),
     u"7",
     {R, M3, P5, m7}},
    {ChordKind::Major7,
     false,
     true,
     u"maj7",
     QT_TRANSLATE_NOOP("ChordWords", "%1-Dur-Septakkord mit großer Septime"),
     u"maj7",
     {R, M3, P5, M7}},
    {ChordKind::Minor7,
     true,
     true,
     u"7",
     QT_TRANSLATE_NOOP("ChordWords", "%1-Moll-Septakkord"),
     u"m7",
     {R, m3, P5, m7}},
    {ChordKind::HalfDiminished7,
     true,
     true,
     u"\u00F87",
     QT_TRANSLATE_NOOP("ChordWords", "halbverminderter Septakkord auf %2"),
     u"m7\u266D5",
     {R, m3, d5, m7}},
    {ChordKind::Diminished7,
     true,
     true,
     u"\u00B07",
     QT_TRANSLATE_NOOP("ChordWords", "verminderter Septakkord auf %2"),
     u"dim7",
     {R, m3, d5, d7}},
    {ChordKind::MinorMajor7,
     true,
     true,
     u"(maj7)",
     QT_TRANSLATE_NOOP("ChordWords", "%1-Moll-Septakkord mit großer Septime"),
     u"m(maj7)",
     {R, m3, P5, M7}},
    {ChordKind::Dominant7Sus4,
     false,
     false,
     u"7sus4",
     QT_TRANSLATE_NOOP("ChordWords", "Dominantseptakkord auf %2 mit Quarte statt Terz"),
     u"7sus4",
     {R, P4, P5, m7}},
    {ChordKind::Major6,
     false,
     true,
     u"6",
     QT_TRANSLATE_NOOP("ChordWords", "%1-Dur-Dreiklang mit großer Sexte"),
     u"6",
     {R, M3, P5, M6}},
    {ChordKind::Minor6,
     true,
     true,
     u"6",
     QT_TRANSLATE_NOOP("ChordWords", "%1-Moll-Dreiklang mit großer Sexte"),
     u"m6",
     {R, m3, P5, M6}},
    {ChordKind::Add9,
     false,
     true,
     u"add9",
     QT_TRANSLATE_NOOP("ChordWords", "%1-Dur-Dreiklang mit None"),
     u"add9",
     {R, Sec, M3, P5}},
    {ChordKind::MinorAdd9,
     true,
     true,
     u"add9",
     QT_TRANSLATE_NOOP("ChordWords", "%1-Moll-Dreiklang mit None"),
     u"m(add9)",
     {R, Sec, m3, P5}},
    {ChordKind::Dominant9,
     false,
     true,
     u"9",
     QT_TRANSLATE_NOOP("ChordWords", "Dominantseptnonakkord auf %2"),
     u"9",
     {R, Sec, M3, P5, m7}},
    {ChordKind::Major9,
     false,
     true,
     u"maj9",
     QT_TRANSLATE_NOOP("ChordWords", "%1-Dur-Septnonakkord mit großer Septime"),
     u"maj9",
     {R, Sec, M3, P5, M7}},
    {ChordKind::Minor9,
     true,
     true,
     u"9",
     QT_TRANSLATE_NOOP("ChordWords", "%1-Moll-Septnonakkord"),
     u"m9",
     {R, Sec, m3, P5, m7}},
};
constexpr bool KindsInEnumOrder() {
  int i = 0;
  for (const KindInfo &k : Kinds)
    if (static_cast<int>(k.kind) != i++) return false;
  return true;
}
static_assert(KindsInEnumOrder() && std::size(Kinds) == std::size_t(ChordKind::Minor9) + 1);

constexpr const KindInfo &InfoOf(ChordKind kind) { return Kinds[static_cast<std::size_t>(kind)]; }

// The root and the tones after it up to the first unused entry.
constexpr int ToneCount(const KindInfo &k) {
  int n = 1;
  while (n < 5 && k.tones[static_cast<std::size_t>(n)].semitones != 0) ++n;
  return n;
}

constexpr std::uint16_t ToneMask(const KindInfo &k, bool withoutFifth) {
  std::uint16_t m = 0;
  for (int i = 0; i < ToneCount(k); ++i) {
    const Tone &t = k.tones[static_cast<std::size_t>(i)];
    if (withoutFifth && t.role == Role::Fifth) continue;
    m = static_cast<std::uint16_t>(m | (1u << t.semitones));
  }
  return m;
}

// The shapes recognition tries, in the order that settles a set fitting more than one.
struct Shape {
  ChordKind kind;
  bool noFifth;
  std::uint16_t intervals;  // semitones above the root, as a set; bit 0 always set
};
constexpr Shape MakeShape(ChordKind kind, bool noFifth = false) {
  return {kind, noFifth, ToneMask(InfoOf(kind), noFifth)};
}
constexpr Shape Shapes[] = {
    MakeShape(ChordKind::Major),
    MakeShape(ChordKind::Minor),
    MakeShape(ChordKind::Diminished),
    MakeShape(ChordKind::Augmented),
    MakeShape(ChordKind::Dominant7),
    MakeShape(ChordKind::Major7),
    MakeShape(ChordKind::Minor7),
    MakeShape(ChordKind::HalfDiminished7),
    MakeShape(ChordKind::Diminished7),
    MakeShape(ChordKind::MinorMajor7),
    MakeShape(ChordKind::Dominant7Sus4),
    MakeShape(ChordKind::Sus2),
    MakeShape(ChordKind::Sus4),
    MakeShape(ChordKind::Major6),
    MakeShape(ChordKind::Minor6),
    MakeShape(ChordKind::Add9),
    MakeShape(ChordKind::MinorAdd9),
    MakeShape(ChordKind::Dominant9),
    MakeShape(ChordKind::Major9),
    MakeShape(ChordKind::Minor9),
    MakeShape(ChordKind::Dominant7, true),
    MakeShape(ChordKind::Major7, true),
    MakeShape(ChordKind::Minor7, true),
    MakeShape(ChordKind::MinorMajor7, true),
    MakeShape(ChordKind::Dominant9, true),
    MakeShape(ChordKind::Major9, true),
    MakeShape(ChordKind::Minor9, true),
    MakeShape(ChordKind::Power),
};

// The set seen from `root`: bit i set when the pitch class root + i sounds.
constexpr std::uint16_t Rotated(std::uint16_t mask, int root) {
  const unsigned m = mask;
  return static_cast<std::uint16_t>(((m >> root) | (m << (12 - root))) & 0xFFFu);
}

// German note names by letter (C D E F G A H) and alteration (-2 .. +2).
constexpr const char *Spellings[7][5] = {
    {"Ceses", "Ces", "C", "Cis", "Cisis"}, {"Deses", "Des", "D", "Dis", "Disis"},
    {"Eses", "Es", "E", "Eis", "Eisis"},   {"Feses", "Fes", "F", "Fis", "Fisis"},
    {"Geses", "Ges", "G", "Gis", "Gisis"}, {"Asas", "As", "A", "Ais", "Aisis"},
    {"Heses", "B", "H", "His", "Hisis"}};
constexpr int LetterPitch[7] = {0, 2, 4, 5, 7, 9, 11};

// The letter (0 C .. 6 H) of a written note; "B" is a lowered H.
int LetterOf(QStringView name) {
  if (name.isEmpty()) return -1;
  if (name.compare(u"b", Qt::CaseInsensitive) == 0) return 6;
  static constexpr char16_t letters[] = u"CDEFGAH";
  const char16_t c = name.front().toUpper().unicode();
  for (int i = 0; i < 7; ++i)
    if (letters[i] == c) return i;
  return -1;
}

// The alteration that gives pitch class `target` on the letter `steps` above the letter of
// `from`, in -6..5.
int AlterationFrom(QStringView from, int steps, int target) {
  const int letter = (LetterOf(from) + steps) % 7;
  return ((target - LetterPitch[letter]) % 12 + 18) % 12 - 6;
}

// The pitch class `target`, spelled `steps` letters above the written note `from`; the
// fallback's name when that would take more than two accidentals.
QString SpellFrom(QStringView from, int steps, int target, const QString &fallback) {
  if (LetterOf(from) < 0) return fallback;
  const int alteration = AlterationFrom(from, steps, target);
  if (std::abs(alteration) > 2) return fallback;
  const int letter = (LetterOf(from) + steps) % 7;
  return QString::fromLatin1(Spellings[letter][alteration + 2]);
}

// Letter steps of an interval of 0..11 semitones; the tritone is chosen per note below.
constexpr int IntervalSteps[12] = {0, 1, 1, 2, 2, 3, 3, 4, 5, 5, 6, 6};

constexpr const char *IntervalNames[12] = {QT_TRANSLATE_NOOP("ChordWords", "Oktave"),
                                           QT_TRANSLATE_NOOP("ChordWords", "kleine Sekunde"),
                                           QT_TRANSLATE_NOOP("ChordWords", "große Sekunde"),
                                           QT_TRANSLATE_NOOP("ChordWords", "kleine Terz"),
                                           QT_TRANSLATE_NOOP("ChordWords", "große Terz"),
                                           QT_TRANSLATE_NOOP("ChordWords", "reine Quarte"),
                                           QT_TRANSLATE_NOOP("ChordWords", "Tritonus"),
                                           QT_TRANSLATE_NOOP("ChordWords", "reine Quinte"),
                                           QT_TRANSLATE_NOOP("ChordWords", "kleine Sexte"),
                                           QT_TRANSLATE_NOOP("ChordWords", "große Sexte"),
                                           QT_TRANSLATE_NOOP("ChordWords", "kleine Septime"),
                                           QT_TRANSLATE_NOOP("ChordWords", "große Septime")};

const QString &NoteNameOf(const NoteNaming &naming, int pitchClass) {
  return naming.NoteName[static_cast<std::size_t>(pitchClass) + 1];
}

const QString &OuterCaption(const NoteNaming &naming, int pitchClass) {
  return naming
      .MajorNames[static_cast<std::size_t>(MajorLabelAtPosition(PositionOfKey(pitchClass)))];
}

const Tone *ToneAt(const KindInfo &k, int semitones) {
  for (int i = 0; i < ToneCount(k); ++i)
    if (k.tones[static_cast<std::size_t>(i)].semitones == semitones)
      return &k.tones[static_cast<std::size_t>(i)];
  return nullptr;
}

// The bass of a chord, written beside the root `root`.
QString BassText(const NoteNaming &naming, const Chord &chord, const QString &root) {
  const QString &plain = NoteNameOf(naming, chord.Bass);
  if (naming.SharpsOnly) return plain;
  const Tone *t = ToneAt(InfoOf(chord.Kind), ((chord.Bass - chord.Root) % 12 + 12) % 12);
  return t ? SpellFrom(root, t->step, chord.Bass, plain) : plain;
}

// A note sounding alone, written as the lower note of an interval is: in "#+b" as the outer
// ring writes it (B flat is "B" in every key), in "#" by the sharps view's own names. So a
// note keeps its name when a second one joins it.
QString SingleNote(const NoteNaming &naming, int pitchClass) {
  return naming.SharpsOnly ? NoteNameOf(naming, pitchClass) : OuterCaption(naming, pitchClass);
}

// The two notes of an interval, lower first.
std::array<QString, 2> IntervalNotes(const NoteNaming &naming, const Chord &chord) {
  if (naming.SharpsOnly) return {NoteNameOf(naming, chord.Root), NoteNameOf(naming, chord.Upper)};
  const QString &lower = OuterCaption(naming, chord.Root);
  const int semitones = chord.IntervalSemitones();
  int steps = IntervalSteps[semitones];
  // The tritone as the augmented fourth or the diminished fifth, whichever needs fewer
  // accidentals (C-Fis, H-F).
  if (semitones == 6 && std::abs(AlterationFrom(lower, 4, chord.Upper)) <
                            std::abs(AlterationFrom(lower, 3, chord.Upper)))
    steps = 4;
  return {lower, SpellFrom(lower, steps, chord.Upper, NoteNameOf(naming, chord.Upper))};
}

QString Capitalised(QString s) {
  if (!s.isEmpty()) s[0] = s[0].toUpper();
  return s;
}

constexpr const char *InversionWords[3] = {QT_TRANSLATE_NOOP("ChordWords", ", erste Umkehrung"),
                                           QT_TRANSLATE_NOOP("ChordWords", ", zweite Umkehrung"),
                                           QT_TRANSLATE_NOOP("ChordWords", ", dritte Umkehrung")};

QString Words(const char *text) { return QCoreApplication::translate("ChordWords", text); }

}  // namespace

void SoundingNotes::Add(int midiNote) {
  if (midiNote < 0 || midiNote > 127) return;
  std::uint64_t &word = Notes[static_cast<std::size_t>(midiNote) / 64];
  const std::uint64_t bit = std::uint64_t{1} << (midiNote % 64);
  if (word & bit) return;
  word |= bit;
  ++Count;
  Mask = static_cast<std::uint16_t>(Mask | (1u << (midiNote % 12)));
  if (Lowest < 0 || midiNote < Lowest) Lowest = midiNote;
  if (midiNote > Highest) Highest = midiNote;
}

bool Chord::HasMinorThird() const { return IsChord() && InfoOf(Kind).minorThird; }

std::uint16_t Chord::FullMask() const {
  if (Root < 0 || Root > 11) return 0;
  switch (Kind) {
    case ChordKind::None:
      return 0;
    case ChordKind::Note:
      return static_cast<std::uint16_t>(1u << Root);
    case ChordKind::Interval:
      return static_cast<std::uint16_t>((1u << Root) | (1u << Upper));
    default:
      return Rotated(ToneMask(InfoOf(Kind), false), (12 - Root) % 12);
  }
}

Chord RecognizeChord(std::uint16_t mask, int bassPitchClass) {
  mask &= 0xFFF;
  if (mask == 0) return {};
  if (bassPitchClass < 0 || bassPitchClass > 11 || !(mask & (1u << bassPitchClass)))
    bassPitchClass = std::countr_zero(mask);  // no usable bass: the lowest pitch class
  const int classes = std::popcount(mask);
  if (classes == 1) return {ChordKind::Note, bassPitchClass, bassPitchClass};
  // The bass as root first: every shape seen from the bass.
  const std::uint16_t fromBass = Rotated(mask, bassPitchClass);
  for (const Shape &s : Shapes)
    if (fromBass == s.intervals) return {s.kind, bassPitchClass, bassPitchClass, -1, s.noFifth};
  for (const Shape &s : Shapes)
    for (int root = 0; root < 12; ++root)
      if ((mask & (1u << root)) && Rotated(mask, root) == s.intervals)
        return {s.kind, root, bassPitchClass, -1, s.noFifth};
  if (classes == 2)
    return {ChordKind::Interval, bassPitchClass, bassPitchClass,
            std::countr_zero(static_cast<unsigned>(mask & ~(1u << bassPitchClass)))};
  return {ChordKind::None, -1, bassPitchClass};
}

Chord RecognizeChord(const SoundingNotes &notes) {
  if (notes.Count == 0) return {};
  if (notes.Count == 2) {
    const int lower = notes.Lowest % 12;
    return {ChordKind::Interval, lower, lower, notes.Highest % 12};
  }
  return RecognizeChord(notes.Mask, notes.Lowest % 12);
}

QString RootCaption(const NoteNaming &naming, const Chord &chord) {
  if (!chord.IsChord() || chord.Root < 0 || chord.Root > 11) return {};
  if (chord.HasMinorThird())
    return naming.MinorNames[static_cast<std::size_t>(
        MinorLabelAtPosition(PositionOfKey((chord.Root + 3) % 12)))];
  return OuterCaption(naming, chord.Root);
}

QStringView ChordSuffix(ChordKind kind) { return InfoOf(kind).suffix; }

QString IntervalName(int semitones) { return Words(IntervalNames[((semitones % 12) + 12) % 12]); }

QStringView EnglishChordSuffix(ChordKind kind) { return InfoOf(kind).english; }

QString ChordName(const NoteNaming &naming, const Chord &chord, Language language) {
  if (chord.Root < 0 || chord.Root > 11) return {};
  switch (chord.Kind) {
    case ChordKind::None:
      return {};
    case ChordKind::Note:
      return NoteNameIn(language, SingleNote(naming, chord.Root));
    case ChordKind::Interval: {
      const auto notes = IntervalNotes(naming, chord);
      return NoteNameIn(language, notes[0]) + QStringLiteral(" \u2013 ") +
             NoteNameIn(language, notes[1]);
    }
    default:
      break;
  }
  const QString root = RootCaption(naming, chord);
  const bool english = language == Language::English;
  // English writes every root in capitals and says a minor third in the symbol ("Am7").
  QString name = english ? Capitalised(EnglishNoteName(root)) : root;
  name += QStringView(english ? InfoOf(chord.Kind).english : InfoOf(chord.Kind).suffix);
  if (chord.Bass >= 0 && chord.Bass <= 11 && chord.Bass != chord.Root)
    name += u'/' + NoteNameIn(language, BassText(naming, chord, root));
  return name;
}

QString ChordWords(const NoteNaming &naming, const Chord &chord, Language language) {
  if (chord.Root < 0 || chord.Root > 11) return {};
  switch (chord.Kind) {
    case ChordKind::None:
      return {};
    case ChordKind::Note:
      return QCoreApplication::translate("ChordWords", "Ton %1")
          .arg(NoteNameIn(language, SingleNote(naming, chord.Root)));
    case ChordKind::Interval: {
      const auto notes = IntervalNotes(naming, chord);
      return QCoreApplication::translate("ChordWords", "%1 und %2: %3")
          .arg(NoteNameIn(language, notes[0]), NoteNameIn(language, notes[1]),
               IntervalName(chord.IntervalSemitones()));
    }
    default:
      break;
  }
  const KindInfo &info = InfoOf(chord.Kind);
  const QString germanRoot = RootCaption(naming, chord);
  const QString root = NoteNameIn(language, germanRoot);
  QString words = Words(info.words);
  words.replace(QStringLiteral("%1"), root).replace(QStringLiteral("%2"), Capitalised(root));
  if (chord.NoFifth) words += QCoreApplication::translate("ChordWords", ", ohne Quinte");
  if (chord.Bass >= 0 && chord.Bass <= 11 && chord.Bass != chord.Root) {
    const Tone *t = ToneAt(info, ((chord.Bass - chord.Root) % 12 + 12) % 12);
    const int number = !t || !info.countsThirds   ? -1
                       : t->role == Role::Third   ? 0
                       : t->role == Role::Fifth   ? 1
                       : t->role == Role::Seventh ? 2
                                                  : -1;
    if (number >= 0)
      words += Words(InversionWords[number]);
    else
      words += QCoreApplication::translate("ChordWords", ", %1 im Bass")
                   .arg(NoteNameIn(language, BassText(naming, chord, germanRoot)));
  }
  return words;
}

}  // namespace zan
