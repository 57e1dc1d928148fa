// Naming sounding notes as chords, and the scale of a key as pitch classes, against values
// worked out by hand. MIDI note 60 is the C of the middle octave.
#include <QTest>

#include "main_window/chord_names.h"

using namespace zan;

namespace {

// The naming state after starting with C in "#+b", switching to `notation` (which passes
// through C), selecting `before` (if >= 0) and then `key`, as the window does it.
NoteNaming NamingFor(const QString &notation, int before, int key) {
  NoteNaming n;
  SetNoteNames(n, SharpsAndFlatsCaption, 0);
  if (notation != SharpsAndFlatsCaption) SetNoteNames(n, notation, 0);
  if (before >= 0) SetNoteNames(n, notation, before);
  SetNoteNames(n, notation, key);
  return n;
}

SoundingNotes Sounding(const QString &notes) {
  SoundingNotes s;
  for (const QString &n : notes.split(u' ', Qt::SkipEmptyParts)) s.Add(n.toInt());
  return s;
}

}  // namespace

class TestChordNames : public QObject {
  Q_OBJECT
 private slots:
  void naming_data() {
    QTest::addColumn<QString>("notation");
    QTest::addColumn<int>("before");  // key selected before `key`, -1 for none
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("notes");  // MIDI note numbers, in any order
    QTest::addColumn<QString>("name");

    struct Row {
      bool sharpsOnly;
      int before, key;
      const char *notes, *name;
    };
    const Row rows[] = {
        // Major triads: root position and both inversions, several roots and spellings.
        {false, -1, 0, "60 64 67", "C"},
        {false, -1, 0, "64 67 72", "C/E"},
        {false, -1, 0, "55 60 64", "C/G"},
        {false, -1, 2, "62 66 69", "D"},
        {false, -1, 0, "58 62 65", "Ais"},  // key C spells pitch class 10 "Ais"
        {false, -1, 5, "58 62 65", "B"},
        {false, -1, 5, "62 65 70", "B/D"},
        {false, -1, 3, "63 67 70", "Es"},
        {true, -1, 3, "63 67 70", "Dis"},
        {false, 5, 6, "66 70 73", "Ges"},  // key 6 keeps the spelling of the key before
        {false, 11, 6, "66 70 73", "Fis"},
        {false, 11, 6, "61 66 70", "Fis/Cis"},
        // Minor triads: the root in lower case.
        {false, -1, 0, "57 60 64", "a"},
        {false, -1, 0, "60 64 69", "a/C"},
        {false, -1, 0, "64 69 72", "a/E"},
        {false, -1, 9, "66 69 73", "fis"},
        {false, -1, 3, "60 63 67", "c"},
        {false, -1, 3, "55 60 63", "c/G"},
        {false, 5, 6, "63 66 70", "es"},
        {true, 5, 6, "63 66 70", "dis"},
        {false, -1, 5, "58 61 65", "b"},
        {false, -1, 0, "58 61 65", "ais"},
        {true, -1, 0, "58 61 65", "b"},
        {false, -1, 5, "61 65 70", "b/Des"},
        // Diminished triads.
        {false, -1, 0, "59 62 65", "h\u00B0"},
        {false, -1, 0, "62 65 71", "h\u00B0/D"},
        {false, -1, 2, "61 64 67", "cis\u00B0"},
        {false, -1, 5, "61 64 67", "des\u00B0"},
        {false, -1, 5, "64 67 73", "des\u00B0/E"},
        // Augmented triads are symmetric: the bass is the root.
        {false, -1, 0, "60 64 68", "C+"},
        {false, -1, 0, "64 68 72", "E+"},
        {false, -1, 0, "68 72 76", "Gis+"},
        {false, -1, 3, "68 72 76", "As+"},
        {true, -1, 3, "68 72 76", "Gis+"},
        // Dominant seventh chords, root position and all three inversions.
        {false, -1, 0, "55 59 62 65", "G7"},
        {false, -1, 0, "59 62 65 67", "G7/H"},
        {false, -1, 0, "62 65 67 71", "G7/D"},
        {false, -1, 0, "65 67 71 74", "G7/F"},
        {false, -1, 5, "60 64 67 70", "C7"},
        {false, -1, 0, "60 64 67 70", "C7"},
        {false, -1, 7, "62 66 69 72", "D7"},
        {true, -1, 8, "58 62 65 68", "B7"},
        {false, -1, 8, "56 58 62 65", "B7/As"},
        {true, -1, 8, "56 58 62 65", "B7/Gis"},
        // Major seventh chords.
        {false, -1, 0, "60 64 67 71", "Cmaj7"},
        {false, -1, 0, "71 72 76 79", "Cmaj7/H"},
        {false, -1, 5, "65 69 72 76", "Fmaj7"},
        {false, -1, 8, "61 65 68 72", "Desmaj7"},
        {true, -1, 8, "61 65 68 72", "Cismaj7"},
        {false, -1, 8, "65 68 72 73", "Desmaj7/F"},
        // Minor seventh chords; the same notes as a major sixth chord, which has no template:
        // over C it is named as the minor seventh chord on A with C in the bass.
        {false, -1, 0, "57 60 64 67", "a7"},
        {false, -1, 0, "60 64 67 69", "a7/C"},
        {false, -1, 0, "62 65 69 72", "d7"},
        {false, -1, 0, "65 69 72 74", "d7/F"},
        {false, -1, 0, "60 62 65 69", "d7/C"},
        {false, -1, 2, "66 69 73 76", "fis7"},
        {false, 5, 6, "66 69 73 76", "ges7"},
        {true, 5, 6, "66 69 73 76", "fis7"},
        // Half-diminished seventh chords.
        {false, -1, 0, "59 62 65 69", "h\u00F87"},
        {false, -1, 0, "62 65 69 71", "h\u00F87/D"},
        {false, -1, 5, "64 67 70 74", "e\u00F87"},
        {false, -1, 0, "57 59 62 65", "h\u00F87/A"},
        {false, -1, 3, "62 65 68 72", "d\u00F87"},
        // Diminished seventh chords are symmetric: the bass is the root.
        {false, -1, 0, "59 62 65 68", "h\u00B07"},
        {false, -1, 0, "62 65 68 71", "d\u00B07"},
        {false, -1, 0, "65 68 71 74", "f\u00B07"},
        {false, -1, 0, "68 71 74 77", "gis\u00B07"},
        {false, -1, 3, "68 71 74 77", "as\u00B07"},
        {true, -1, 5, "61 64 67 70", "cis\u00B07"},
        {false, -1, 5, "61 64 67 70", "des\u00B07"},
        // Suspended chords. C D G is both Csus2 and Gsus4: the bass decides where it can,
        // otherwise sus2 comes first.
        {false, -1, 0, "60 62 67", "Csus2"},
        {false, -1, 0, "67 72 74", "Gsus4"},
        {false, -1, 0, "62 67 72", "Csus2/D"},
        {false, -1, 2, "62 64 69", "Dsus2"},
        {false, -1, 0, "60 65 67", "Csus4"},
        {false, -1, 0, "65 67 72", "Fsus2"},
        {false, -1, 9, "57 62 64", "Asus4"},
        {false, -1, 5, "58 63 65", "Bsus4"},
        {true, -1, 5, "58 63 65", "Bsus4"},
        {false, -1, 0, "58 63 65", "Aissus4"},
        // A chord's notes doubled over several octaves: named by its pitch classes and bass.
        {false, -1, 0, "36 48 52 55 60 64 67 72", "C"},
        {false, -1, 0, "40 48 55 60 64 76", "C/E"},
        {false, -1, 0, "43 47 50 53 55 59 62 65 67", "G7"},
        {false, -1, 0, "45 57 60 64 69 72 76 81", "a"},
        {false, -1, 0, "60 64 67 69 72 76 79 81", "a7/C"},
        {false, -1, 0, "35 47 50 53 56 62 65 68 71", "h\u00B07"},
        {false, -1, 0, "60 64 67 60 64 67", "C"},  // the same notes twice
        // A single pitch class, possibly in several octaves: the note's name.
        {false, -1, 0, "60", "C"},
        {false, -1, 0, "48 60 72", "C"},
        {false, -1, 0, "70", "Ais"},
        {false, -1, 5, "70", "B"},
        {true, -1, 5, "70", "B"},
        {false, 5, 6, "54 66", "Ges"},
        {true, 5, 6, "54 66", "Fis"},
        {false, -1, 0, "0", "C"},
        {false, -1, 0, "127", "G"},
        // No chord: silence, intervals, clusters and larger sets name nothing.
        {false, -1, 0, "", ""},
        {false, -1, 0, "60 64", ""},
        {false, -1, 0, "60 67", ""},
        {false, -1, 0, "48 60 72 76", ""},
        {false, -1, 0, "60 61 62", ""},
        {false, -1, 0, "60 62 64 65 67", ""},
        {false, -1, 0, "60 64 67 71 74", ""},  // five pitch classes
        {false, -1, 0, "60 64 66", ""},
        {false, -1, 0, "60 61 62 63 64 65 66 67 68 69 70 71", ""},
        // Numbers outside the MIDI range are not notes.
        {false, -1, 0, "-12 60 64 67 128 140", "C"},
        {false, -1, 0, "-1 128", ""},
    };
    for (const Row &r : rows) {
      const QString notation = r.sharpsOnly ? SharpsOnlyCaption : SharpsAndFlatsCaption;
      QTest::addRow("%s key %d%s [%s] -> %s", qPrintable(notation), r.key,
                    r.before >= 0 ? qPrintable(QStringLiteral(" after %1").arg(r.before)) : "",
                    r.notes, r.name[0] ? r.name : "(nothing)")
          << notation << r.before << r.key << QString::fromLatin1(r.notes)
          << QString::fromUtf8(r.name);
    }
  }

  void naming() {
    QFETCH(QString, notation);
    QFETCH(int, before);
    QFETCH(int, key);
    QFETCH(QString, notes);
    QFETCH(QString, name);
    const NoteNaming n = NamingFor(notation, before, key);
    QCOMPARE(ChordName(n, Sounding(notes)), name);
  }

  void rootAndBass() {
    // What the window reads to mark the chord on the circle.
    Chord c = RecognizeChord(Sounding(QStringLiteral("64 67 72")));
    QCOMPARE(c.Kind, ChordKind::Major);
    QCOMPARE(c.Root, 0);
    QCOMPARE(c.Bass, 4);
    QVERIFY(!c.HasMinorThird());
    c = RecognizeChord(Sounding(QStringLiteral("60 64 69")));
    QCOMPARE(c.Kind, ChordKind::Minor);
    QCOMPARE(c.Root, 9);
    QVERIFY(c.HasMinorThird());
    c = RecognizeChord(Sounding(QStringLiteral("66")));
    QCOMPARE(c.Kind, ChordKind::Note);
    QCOMPARE(c.Root, 6);
    c = RecognizeChord(Sounding(QString()));
    QCOMPARE(c.Kind, ChordKind::None);
    QCOMPARE(c.Root, -1);
    QCOMPARE(c.Bass, -1);
    // A bass outside the set, or no bass, counts as the lowest pitch class.
    const std::uint16_t aMinor = (1u << 9) | (1u << 0) | (1u << 4);
    QCOMPARE(RecognizeChord(aMinor, 2).Bass, 0);
    QCOMPARE(RecognizeChord(aMinor, -1).Bass, 0);
    QCOMPARE(RecognizeChord(aMinor, 4).Bass, 4);
    QCOMPARE(RecognizeChord(aMinor, 4).Root, 9);
    // Bits above the twelve pitch classes are not notes.
    QCOMPARE(RecognizeChord(static_cast<std::uint16_t>(aMinor | 0xF000u), 9).Kind,
             ChordKind::Minor);
  }

  void scale_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<QList<int>>("pitchClasses");
    QTest::newRow("C") << 0 << QList<int>{0, 2, 4, 5, 7, 9, 11};
    QTest::newRow("Des") << 1 << QList<int>{1, 3, 5, 6, 8, 10, 0};
    QTest::newRow("F") << 5 << QList<int>{5, 7, 9, 10, 0, 2, 4};
    QTest::newRow("Fis/Ges") << 6 << QList<int>{6, 8, 10, 11, 1, 3, 5};
    QTest::newRow("G") << 7 << QList<int>{7, 9, 11, 0, 2, 4, 6};
    QTest::newRow("H") << 11 << QList<int>{11, 1, 3, 4, 6, 8, 10};
  }

  void scale() {
    QFETCH(int, key);
    QFETCH(QList<int>, pitchClasses);
    const KeyScale s = ScaleOfKey(key);
    QCOMPARE(s.Tonic, key);
    QCOMPARE(QList<int>(s.PitchClasses.begin(), s.PitchClasses.end()), pitchClasses);
    std::uint16_t mask = 0;
    for (int pc : pitchClasses) mask = static_cast<std::uint16_t>(mask | (1u << pc));
    QCOMPARE(s.Mask, mask);
  }

  void scaleMatchesTheScaleCells() {
    // The pitch classes name exactly what the scale cells show, for every key and notation.
    for (const QString &notation : {SharpsAndFlatsCaption, SharpsOnlyCaption}) {
      for (int key = 0; key < 12; ++key) {
        const NoteNaming n = NamingFor(notation, -1, key);
        const KeyDisplay d = ComputeKeyDisplay(n, key);
        const KeyScale s = ScaleOfKey(key);
        for (std::size_t i = 0; i < 7; ++i)
          QCOMPARE(n.NoteName[static_cast<std::size_t>(s.PitchClasses[i] + 1)], d.Scale[i]);
      }
    }
  }
};

QTEST_APPLESS_MAIN(TestChordNames)
#include "test_chord_names.moc"
