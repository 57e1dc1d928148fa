#include "main_window/chord_names.h"

#include <iterator>

namespace zan {

namespace {

constexpr std::uint16_t Bits(std::initializer_list<int> intervals) {
  std::uint16_t m = 0;
  for (int i : intervals) m = static_cast<std::uint16_t>(m | (1u << i));
  return m;
}

struct Template {
  ChordKind kind;
  std::uint16_t intervals;  // semitones above the root, as a set; bit 0 always set
  bool minorThird;          // the root is written in lower case
  const char16_t *suffix;
};

// In the order that settles a set fitting more than one chord (see the header).
constexpr Template Templates[] = {
    {ChordKind::Major, Bits({0, 4, 7}), false, u""},
    {ChordKind::Minor, Bits({0, 3, 7}), true, u""},
    {ChordKind::Diminished, Bits({0, 3, 6}), true, u"\u00B0"},
    {ChordKind::Augmented, Bits({0, 4, 8}), false, u"+"},
    {ChordKind::Dominant7, Bits({0, 4, 7, 10}), false, u"7"},
    {ChordKind::Major7, Bits({0, 4, 7, 11}), false, u"maj7"},
    {ChordKind::Minor7, Bits({0, 3, 7, 10}), true, u"7"},
    {ChordKind::HalfDiminished7, Bits({0, 3, 6, 10}), true, u"\u00F87"},
    {ChordKind::Diminished7, Bits({0, 3, 6, 9}), true, u"\u00B07"},
    {ChordKind::Sus2, Bits({0, 2, 7}), false, u"sus2"},
    {ChordKind::Sus4, Bits({0, 5, 7}), false, u"sus4"},
};

const Template *TemplateOf(ChordKind kind) {
  for (const Template &t : Templates)
    if (t.kind == kind) return &t;
  return nullptr;
}

// The set seen from `root`: bit i set when the pitch class root + i sounds.
constexpr std::uint16_t Rotated(std::uint16_t mask, int root) {
  const unsigned m = mask;
  return static_cast<std::uint16_t>(((m >> root) | (m << (12 - root))) & 0xFFFu);
}

}  // namespace

void SoundingNotes::Add(int midiNote) {
  if (midiNote < 0 || midiNote > 127) return;
  Mask = static_cast<std::uint16_t>(Mask | (1u << (midiNote % 12)));
  if (Lowest < 0 || midiNote < Lowest) Lowest = midiNote;
}

bool Chord::HasMinorThird() const {
  const Template *t = TemplateOf(Kind);
  return t && t->minorThird;
}

Chord RecognizeChord(std::uint16_t mask, int bassPitchClass) {
  mask &= 0xFFF;
  if (mask == 0) return {};
  if (bassPitchClass < 0 || bassPitchClass > 11 || !(mask & (1u << bassPitchClass))) {
    // No usable bass: take the lowest pitch class as the bass.
    bassPitchClass = 0;
    while (!(mask & (1u << bassPitchClass))) ++bassPitchClass;
  }
  if ((mask & (mask - 1)) == 0) return {ChordKind::Note, bassPitchClass, bassPitchClass};
  // The bass as root first: every template seen from the bass.
  const std::uint16_t fromBass = Rotated(mask, bassPitchClass);
  for (const Template &t : Templates)
    if (fromBass == t.intervals) return {t.kind, bassPitchClass, bassPitchClass};
  for (const Template &t : Templates)
    for (int root = 0; root < 12; ++root)
      if ((mask & (1u << root)) && Rotated(mask, root) == t.intervals)
        return {t.kind, root, bassPitchClass};
  return {ChordKind::None, -1, bassPitchClass};
}

QString ChordName(const NoteNaming &naming, const Chord &chord) {
  if (chord.Kind == ChordKind::None || chord.Root < 0 || chord.Root > 11) return {};
  const QString &root = naming.NoteName[static_cast<std::size_t>(chord.Root) + 1];
  if (chord.Kind == ChordKind::Note) return root;
  const Template *t = TemplateOf(chord.Kind);
  if (!t) return {};
  QString name = t->minorThird ? root.toLower() : root;
  name += QStringView(t->suffix);
  if (chord.Bass >= 0 && chord.Bass <= 11 && chord.Bass != chord.Root) {
    name += u'/';
    name += naming.NoteName[static_cast<std::size_t>(chord.Bass) + 1];
  }
  return name;
}

}  // namespace zan
