// Naming sounding notes as chords, intervals and notes, in symbols and in words, and the scale of a
// key as pitch classes, against values worked out by hand. MIDI note 60 is the C of the middle
// octave.
#include <QTest>

#include "main_window/chord_names.h"
#include "main_window/harmony.h"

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

// A row of TestChordNames::naming; the table after it.
struct Row {
  bool sharpsOnly;
  int before, key;
  const char *notes, *name;
};
const Row kNamingRows[] = {
    // Major triads: root position and both inversions. The root is the outer ring's
    // caption, the bass is spelled from the root in "#+b".
    {false, -1, 0, "60 64 67", "C"},
    {false, -1, 0, "64 67 72", "C/E"},
    {false, -1, 0, "55 60 64", "C/G"},
    {false, -1, 2, "62 66 69", "D"},
    {false, -1, 0, "58 62 65", "B"},  // the ring writes "B", whatever the note table says
    {false, -1, 5, "58 62 65", "B"},
    {false, -1, 5, "62 65 70", "B/D"},
    {false, -1, 0, "63 67 70", "Es"},
    {false, -1, 3, "63 67 70", "Es"},
    {true, -1, 3, "63 67 70", "Dis"},
    {true, -1, 0, "58 62 65", "B"},
    {false, 5, 6, "66 70 73", "Ges"},  // key 6 keeps the spelling of the key before
    {false, 11, 6, "66 70 73", "Fis"},
    {false, 11, 6, "61 66 70", "Fis/Cis"},
    {false, -1, 0, "63 66 71", "H/Dis"},
    {true, -1, 0, "63 66 71", "H/Dis"},
    {false, -1, 0, "58 61 66", "Fis/Ais"},
    {true, -1, 0, "58 61 66", "Fis/B"},
    {false, -1, 5, "58 61 66", "Ges/B"},
    {false, -1, 5, "61 66 70", "Ges/Des"},
    // Minor triads: the inner ring's caption, lower case.
    {false, -1, 0, "57 60 64", "a"},
    {false, -1, 0, "60 64 69", "a/C"},
    {false, -1, 0, "64 69 72", "a/E"},
    {false, -1, 9, "66 69 73", "fis"},
    {false, -1, 3, "60 63 67", "c"},
    {false, -1, 3, "55 60 63", "c/G"},
    {false, -1, 0, "63 67 72", "c/Es"},
    {true, -1, 0, "63 67 72", "c/Dis"},
    {false, 5, 6, "63 66 70", "es"},
    {false, 11, 6, "63 66 70", "dis"},
    {true, 5, 6, "63 66 70", "dis"},
    {false, -1, 5, "58 61 65", "b"},
    {false, -1, 0, "58 61 65", "b"},
    {true, -1, 0, "58 61 65", "b"},
    {false, -1, 5, "61 65 70", "b/Des"},
    {true, -1, 5, "61 65 70", "b/Cis"},
    {false, -1, 0, "61 64 68", "cis"},
    {false, -1, 0, "56 59 63", "gis"},
    {false, -1, 0, "59 63 68", "gis/H"},
    // Diminished triads, on the inner ring.
    {false, -1, 0, "59 62 65", "h\u00B0"},
    {false, -1, 0, "62 65 71", "h\u00B0/D"},
    {false, -1, 0, "65 71 74", "h\u00B0/F"},
    {false, -1, 2, "61 64 67", "cis\u00B0"},
    {false, -1, 5, "61 64 67", "cis\u00B0"},
    {false, -1, 5, "64 67 73", "cis\u00B0/E"},
    {false, -1, 3, "62 65 68", "d\u00B0"},
    {false, -1, 3, "65 68 74", "d\u00B0/F"},
    {false, -1, 3, "68 74 77", "d\u00B0/As"},
    // Augmented triads are symmetric: the bass is the root.
    {false, -1, 0, "60 64 68", "C+"},
    {false, -1, 0, "64 68 72", "E+"},
    {false, -1, 0, "68 72 76", "As+"},
    {true, -1, 3, "68 72 76", "Gis+"},
    // Suspended chords. C D G is both Csus2 and Gsus4: the bass decides where it can,
    // otherwise sus2 comes first.
    {false, -1, 0, "60 62 67", "Csus2"},
    {false, -1, 0, "62 67 72", "Csus2/D"},
    {false, -1, 0, "55 60 62", "Gsus4"},
    {false, -1, 2, "62 64 69", "Dsus2"},
    {false, -1, 0, "60 65 67", "Csus4"},
    {false, -1, 0, "65 67 72", "Fsus2"},
    {false, -1, 0, "55 60 65", "Fsus2/G"},
    {false, -1, 9, "57 62 64", "Asus4"},
    {false, -1, 0, "58 63 65", "Bsus4"},
    {true, -1, 5, "58 63 65", "Bsus4"},
    {false, -1, 0, "61 66 68", "Dessus4"},
    {true, -1, 0, "61 66 68", "Cissus4"},
    // The power chord: root and fifth in three or more notes.
    {false, -1, 0, "48 55 60", "C5"},
    {false, -1, 0, "43 48 55", "C5/G"},
    {false, -1, 0, "46 53 58", "B5"},
    {false, -1, 0, "39 46 51 58", "Es5"},
    {true, -1, 0, "39 46 51 58", "Dis5"},
    // Dominant seventh chords, root position and all three inversions.
    {false, -1, 0, "55 59 62 65", "G7"},
    {false, -1, 0, "59 62 65 67", "G7/H"},
    {false, -1, 0, "62 65 67 71", "G7/D"},
    {false, -1, 0, "65 67 71 74", "G7/F"},
    {false, -1, 5, "60 64 67 70", "C7"},
    {false, -1, 0, "58 60 64 67", "C7/B"},
    {true, -1, 0, "58 60 64 67", "C7/B"},
    {false, -1, 7, "62 66 69 72", "D7"},
    {false, -1, 7, "66 69 72 74", "D7/Fis"},
    {true, -1, 8, "58 62 65 68", "B7"},
    {false, -1, 8, "56 58 62 65", "B7/As"},
    {true, -1, 8, "56 58 62 65", "B7/Gis"},
    {false, -1, 0, "59 61 65 68", "Des7/Ces"},
    {true, -1, 0, "59 61 65 68", "Cis7/H"},
    {false, -1, 0, "65 68 71 73", "Des7/F"},
    {false, -1, 0, "63 66 69 71", "H7/Dis"},
    {false, 11, 6, "64 66 70 73", "Fis7/E"},
    {false, 5, 6, "64 66 70 73", "Ges7/Fes"},
    // Major seventh chords.
    {false, -1, 0, "60 64 67 71", "Cmaj7"},
    {false, -1, 0, "64 67 71 72", "Cmaj7/E"},
    {false, -1, 0, "67 71 72 76", "Cmaj7/G"},
    {false, -1, 0, "71 72 76 79", "Cmaj7/H"},
    {false, -1, 5, "65 69 72 76", "Fmaj7"},
    {false, -1, 8, "61 65 68 72", "Desmaj7"},
    {true, -1, 8, "61 65 68 72", "Cismaj7"},
    {false, -1, 8, "65 68 72 73", "Desmaj7/F"},
    {false, -1, 8, "60 61 65 68", "Desmaj7/C"},
    // Minor seventh chords; over C the same notes are C6, the bass as root.
    {false, -1, 0, "57 60 64 67", "a7"},
    {false, -1, 0, "60 64 67 69", "C6"},
    {false, -1, 0, "64 67 69 72", "a7/E"},
    {false, -1, 0, "67 69 72 76", "a7/G"},
    {false, -1, 0, "62 65 69 72", "d7"},
    {false, -1, 0, "65 69 72 74", "F6"},
    {false, -1, 0, "60 62 65 69", "d7/C"},
    {false, -1, 2, "66 69 73 76", "fis7"},
    {false, 5, 6, "66 69 73 76", "fis7"},
    {true, 5, 6, "66 69 73 76", "fis7"},
    {false, -1, 0, "60 63 67 70", "c7"},
    {false, -1, 0, "63 67 70 72", "Es6"},
    {false, -1, 0, "67 70 72 75", "c7/G"},
    {false, -1, 0, "70 72 75 79", "c7/B"},
    // Half-diminished seventh chords; over their third the notes are a minor sixth chord.
    {false, -1, 0, "59 62 65 69", "h\u00F87"},
    {false, -1, 0, "62 65 69 71", "d6"},
    {false, -1, 0, "65 69 71 74", "h\u00F87/F"},
    {false, -1, 0, "57 59 62 65", "h\u00F87/A"},
    {false, -1, 5, "64 67 70 74", "e\u00F87"},
    {false, -1, 3, "62 65 68 72", "d\u00F87"},
    {false, -1, 3, "68 72 74 77", "d\u00F87/As"},
    // Diminished seventh chords are symmetric: the bass is the root.
    {false, -1, 0, "59 62 65 68", "h\u00B07"},
    {false, -1, 0, "62 65 68 71", "d\u00B07"},
    {false, -1, 0, "65 68 71 74", "f\u00B07"},
    {false, -1, 0, "68 71 74 77", "gis\u00B07"},
    {false, -1, 3, "68 71 74 77", "gis\u00B07"},
    {true, -1, 5, "61 64 67 70", "cis\u00B07"},
    {false, -1, 5, "61 64 67 70", "cis\u00B07"},
    {false, -1, 5, "70 73 76 79", "b\u00B07"},
    // Minor chords with a major seventh.
    {false, -1, 0, "60 63 67 71", "c(maj7)"},
    {false, -1, 0, "63 67 71 72", "c(maj7)/Es"},
    {false, -1, 0, "67 71 72 75", "c(maj7)/G"},
    {false, -1, 0, "71 72 75 79", "c(maj7)/H"},
    {false, -1, 0, "57 60 64 68", "a(maj7)"},
    // Dominant seventh chords with the fourth instead of the third.
    {false, -1, 0, "60 65 67 70", "C7sus4"},
    {false, -1, 0, "65 67 70 72", "C7sus4/F"},
    {false, -1, 0, "67 70 72 77", "C7sus4/G"},
    {false, -1, 0, "70 72 77 79", "C7sus4/B"},
    {false, -1, 0, "55 60 62 65", "G7sus4"},
    // Sixth chords: over the sixth they are the seventh chord on it (a7, a\u00F87), and
    // over the third or fifth too, since sevenths come first.
    {false, -1, 0, "48 52 55 57", "C6"},
    {false, -1, 0, "57 60 64 67", "a7"},
    {false, -1, 0, "52 55 57 60", "a7/E"},
    {false, -1, 0, "60 63 67 69", "c6"},
    {false, -1, 0, "57 60 63 67", "a\u00F87"},
    {false, -1, 0, "63 67 69 72", "a\u00F87/Es"},
    {false, -1, 7, "55 59 62 64", "G6"},
    {false, -1, 3, "63 66 70 72", "es6"},
    // Added ninths, close and open.
    {false, -1, 0, "60 62 64 67", "Cadd9"},
    {false, -1, 0, "60 64 67 74", "Cadd9"},
    {false, -1, 0, "62 64 67 72", "Cadd9/D"},
    {false, -1, 0, "64 67 72 74", "Cadd9/E"},
    {false, -1, 0, "67 72 74 76", "Cadd9/G"},
    {false, -1, 0, "60 62 63 67", "cadd9"},
    {false, -1, 0, "62 63 67 72", "cadd9/D"},
    {false, -1, 0, "63 67 72 74", "cadd9/Es"},
    {false, -1, 0, "67 72 74 75", "cadd9/G"},
    {false, -1, 0, "57 64 71 72", "aadd9"},
    // Ninth chords.
    {false, -1, 0, "60 64 67 70 74", "C9"},
    {false, -1, 0, "62 64 67 70 72", "C9/D"},
    {false, -1, 0, "64 67 70 72 74", "C9/E"},
    {false, -1, 0, "67 70 72 74 76", "C9/G"},
    {false, -1, 0, "70 72 74 76 79", "C9/B"},
    {false, -1, 0, "60 64 67 71 74", "Cmaj9"},
    {false, -1, 0, "64 67 71 72 74", "Cmaj9/E"},
    {false, -1, 0, "71 72 74 76 79", "Cmaj9/H"},
    {false, -1, 0, "60 63 67 70 74", "c9"},
    {false, -1, 0, "63 67 70 72 74", "c9/Es"},
    {false, -1, 0, "70 72 74 75 79", "c9/B"},
    {false, -1, 5, "58 62 65 68 72", "B9"},
    {true, -1, 5, "58 62 65 68 72", "B9"},
    {false, -1, 0, "61 65 68 71 75", "Des9"},
    {false, -1, 0, "63 65 68 71 73", "Des9/Es"},
    // Seventh and ninth chords without their fifth: named as the full chord.
    {false, -1, 0, "60 64 70", "C7"},
    {false, -1, 0, "52 58 60", "C7/E"},
    {false, -1, 0, "58 64 72", "C7/B"},
    {false, -1, 0, "60 64 71", "Cmaj7"},
    {false, -1, 0, "57 60 67", "a7"},
    {false, -1, 0, "60 63 71", "c(maj7)"},
    {false, -1, 0, "48 52 58 62", "C9"},
    {false, -1, 0, "48 51 58 62", "c9"},
    {false, -1, 0, "48 52 59 62", "Cmaj9"},
    {false, -1, 0, "43 53 59", "G7"},
    // A chord's notes doubled over several octaves: named by its pitch classes and bass.
    {false, -1, 0, "36 48 52 55 60 64 67 72", "C"},
    {false, -1, 0, "40 48 55 60 64 76", "C/E"},
    {false, -1, 0, "43 47 50 53 55 59 62 65 67", "G7"},
    {false, -1, 0, "45 57 60 64 69 72 76 81", "a"},
    {false, -1, 0, "60 64 67 69 72 76 79 81", "C6"},
    {false, -1, 0, "35 47 50 53 56 62 65 68 71", "h\u00B07"},
    {false, -1, 0, "60 64 67 60 64 67", "C"},  // the same notes twice
    // A single pitch class in one note or three and more: the note's name as the lower
    // note of an interval has it, the outer ring's caption in "#+b".
    {false, -1, 0, "60", "C"},
    {false, -1, 0, "48 60 72", "C"},
    {false, -1, 0, "70", "B"},
    {false, -1, 0, "70 74", "B \u2013 D"},
    {false, -1, 0, "61", "Des"},
    {true, -1, 0, "61", "Cis"},
    {false, -1, 5, "70", "B"},
    {true, -1, 5, "70", "B"},
    {false, 5, 6, "42 54 66", "Ges"},
    {true, 5, 6, "42 54 66", "Fis"},
    {false, -1, 0, "0", "C"},
    {false, -1, 0, "127", "G"},
    {false, -1, 0, "60 60", "C"},  // one note, twice
    // Two notes: the interval, lower note first (see interval()).
    {false, -1, 0, "60 64", "C \u2013 E"},
    {false, -1, 0, "48 60", "C \u2013 C"},
    // No chord: silence, clusters and larger sets name nothing.
    {false, -1, 0, "", ""},
    {false, -1, 0, "60 61 62", ""},
    {false, -1, 0, "60 62 64 65 67", ""},
    {false, -1, 0, "60 64 66", ""},
    {false, -1, 0, "60 64 68 71", ""},
    {false, -1, 0, "60 61 62 63 64 65 66 67 68 69 70 71", ""},
    // Numbers outside the MIDI range are not notes.
    {false, -1, 0, "-12 60 64 67 128 140", "C"},
    {false, -1, 0, "-1 128", ""},
};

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

    for (const Row &r : kNamingRows) {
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

  // Two notes name their interval, lower note first; in "#+b" the lower note as the outer
  // ring writes it and the upper one spelled from it, in "#" both with the sharps view's names.
  void interval_data() {
    QTest::addColumn<QString>("notation");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("notes");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("interval");
    struct Row {
      bool sharpsOnly;
      int key;
      const char *notes, *name, *interval;
    };
    const Row rows[] = {
        {false, 0, "60 61", "C \u2013 Des", "kleine Sekunde"},
        {false, 0, "60 62", "C \u2013 D", "große Sekunde"},
        {false, 0, "60 63", "C \u2013 Es", "kleine Terz"},
        {false, 0, "60 64", "C \u2013 E", "große Terz"},
        {false, 0, "60 65", "C \u2013 F", "reine Quarte"},
        {false, 0, "60 66", "C \u2013 Fis", "Tritonus"},
        {false, 0, "60 67", "C \u2013 G", "reine Quinte"},
        {false, 0, "60 68", "C \u2013 As", "kleine Sexte"},
        {false, 0, "60 69", "C \u2013 A", "große Sexte"},
        {false, 0, "60 70", "C \u2013 B", "kleine Septime"},
        {false, 0, "60 71", "C \u2013 H", "große Septime"},
        {false, 0, "48 60", "C \u2013 C", "Oktave"},
        {false, 0, "36 60", "C \u2013 C", "Oktave"},        // two octaves
        {false, 0, "48 64", "C \u2013 E", "große Terz"},    // an octave and a third
        {false, 0, "67 60", "C \u2013 G", "reine Quinte"},  // the order played does not count
        {false, 0, "64 72", "E \u2013 C", "kleine Sexte"},
        {false, 0, "71 77", "H \u2013 F", "Tritonus"},  // the fifth: fewer accidentals
        {false, 0, "65 71", "F \u2013 H", "Tritonus"},
        {false, 0, "63 67", "Es \u2013 G", "große Terz"},
        {false, 0, "61 65", "Des \u2013 F", "große Terz"},
        {false, 0, "61 71", "Des \u2013 Ces", "kleine Septime"},
        {false, 0, "59 63", "H \u2013 Dis", "große Terz"},
        {false, 0, "66 70", "Fis \u2013 Ais", "große Terz"},
        {false, 5, "66 70", "Ges \u2013 B", "große Terz"},
        {false, 0, "64 65", "E \u2013 F", "kleine Sekunde"},
        {false, 0, "63 64", "Es \u2013 Fes", "kleine Sekunde"},
        {false, 0, "70 73", "B \u2013 Des", "kleine Terz"},
        {false, 0, "54 66", "Fis \u2013 Fis", "Oktave"},
        {true, 0, "60 63", "C \u2013 Dis", "kleine Terz"},
        {true, 0, "66 70", "Fis \u2013 B", "große Terz"},
        {true, 0, "58 61", "B \u2013 Cis", "kleine Terz"},
        {true, 5, "61 71", "Cis \u2013 H", "kleine Septime"},
        // More notes on two pitch classes that are no power chord: the interval from the bass.
        {false, 0, "48 60 64", "C \u2013 E", "große Terz"},
        {false, 0, "52 60 72", "E \u2013 C", "kleine Sexte"},
    };
    for (const Row &r : rows)
      QTest::addRow("%s key %d [%s]", r.sharpsOnly ? "#" : "#+b", r.key, r.notes)
          << (r.sharpsOnly ? SharpsOnlyCaption : SharpsAndFlatsCaption) << r.key
          << QString::fromLatin1(r.notes) << QString::fromUtf8(r.name)
          << QString::fromUtf8(r.interval);
  }

  void interval() {
    QFETCH(QString, notation);
    QFETCH(int, key);
    QFETCH(QString, notes);
    QFETCH(QString, name);
    QFETCH(QString, interval);
    const NoteNaming n = NamingFor(notation, -1, key);
    const Chord c = RecognizeChord(Sounding(notes));
    QCOMPARE(c.Kind, ChordKind::Interval);
    QCOMPARE(ChordName(n, c), name);
    QCOMPARE(IntervalName(c.IntervalSemitones()), interval);
    QCOMPARE(ChordWords(n, c), name.replace(QStringLiteral(" \u2013 "), QStringLiteral(" und ")) +
                                   QStringLiteral(": ") + interval);
    QVERIFY(RootCaption(n, c).isEmpty());  // nothing to highlight on the ring
  }

  // The whole name in words, for the accessible description.
  void words_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("notes");
    QTest::addColumn<QString>("words");
    struct Row {
      int key;
      const char *notes, *words;
    };
    const Row rows[] = {
        {0, "60 64 67", "C-Dur-Dreiklang"},
        {0, "57 60 64", "a-Moll-Dreiklang"},
        {0, "48 52 57", "a-Moll-Dreiklang, erste Umkehrung"},
        {0, "52 57 60", "a-Moll-Dreiklang, zweite Umkehrung"},
        {3, "63 66 70", "es-Moll-Dreiklang"},
        {0, "48 51 55 58", "c-Moll-Septakkord"},
        {0, "48 52 55 58", "Dominantseptakkord auf C"},
        {0, "53 55 59 62", "Dominantseptakkord auf G, dritte Umkehrung"},
        {0, "50 53 55 59", "Dominantseptakkord auf G, zweite Umkehrung"},
        {0, "59 62 65", "verminderter Dreiklang auf H"},
        {0, "60 64 68", "übermäßiger Dreiklang auf C"},
        {0, "59 62 65 69", "halbverminderter Septakkord auf H"},
        {0, "59 62 65 68", "verminderter Septakkord auf H"},
        {0, "60 64 67 71", "C-Dur-Septakkord mit großer Septime"},
        {0, "64 67 71 72", "C-Dur-Septakkord mit großer Septime, erste Umkehrung"},
        {0, "60 63 67 71", "c-Moll-Septakkord mit großer Septime"},
        {0, "60 65 67 70", "Dominantseptakkord auf C mit Quarte statt Terz"},
        {0, "60 62 67", "sus2-Akkord auf C (Sekunde statt Terz)"},
        {0, "62 67 72", "sus2-Akkord auf C (Sekunde statt Terz), D im Bass"},
        {0, "60 65 67", "sus4-Akkord auf C (Quarte statt Terz)"},
        {0, "48 52 55 57", "C-Dur-Dreiklang mit großer Sexte"},
        {0, "60 63 67 69", "c-Moll-Dreiklang mit großer Sexte"},
        {0, "60 62 64 67", "C-Dur-Dreiklang mit None"},
        {0, "62 64 67 72", "C-Dur-Dreiklang mit None, D im Bass"},
        {0, "60 62 63 67", "c-Moll-Dreiklang mit None"},
        {0, "60 64 67 70 74", "Dominantseptnonakkord auf C"},
        {0, "60 64 67 71 74", "C-Dur-Septnonakkord mit großer Septime"},
        {0, "60 63 67 70 74", "c-Moll-Septnonakkord"},
        {0, "60 64 70", "Dominantseptakkord auf C, ohne Quinte"},
        {0, "52 58 60", "Dominantseptakkord auf C, ohne Quinte, erste Umkehrung"},
        {0, "48 55 60", "Powerchord auf C (Grundton und Quinte)"},
        {0, "43 48 55", "Powerchord auf C (Grundton und Quinte), G im Bass"},
        {0, "59 61 65 68", "Dominantseptakkord auf Des, dritte Umkehrung"},
        {0, "58 61 65", "b-Moll-Dreiklang"},
        {0, "60", "Ton C"},
        {0, "", ""},
    };
    for (const Row &r : rows)
      QTest::addRow("key %d [%s]", r.key, r.notes)
          << r.key << QString::fromLatin1(r.notes) << QString::fromUtf8(r.words);
  }

  void words() {
    QFETCH(int, key);
    QFETCH(QString, notes);
    QFETCH(QString, words);
    QCOMPARE(ChordWords(NamingFor(SharpsAndFlatsCaption, -1, key), RecognizeChord(Sounding(notes))),
             words);
  }

  // Every chord kind, in root position on each of the twelve roots and in every inversion
  // there is, is recognized as what it is, unless the rules above read its notes otherwise.
  void everyKindOnEveryRoot() {
    struct Kind {
      ChordKind kind;
      std::initializer_list<int> tones;
    };
    const Kind kinds[] = {
        {ChordKind::Major, {0, 4, 7}},
        {ChordKind::Minor, {0, 3, 7}},
        {ChordKind::Diminished, {0, 3, 6}},
        {ChordKind::Augmented, {0, 4, 8}},
        {ChordKind::Sus2, {0, 2, 7}},
        {ChordKind::Sus4, {0, 5, 7}},
        {ChordKind::Power, {0, 7, 12}},
        {ChordKind::Dominant7, {0, 4, 7, 10}},
        {ChordKind::Major7, {0, 4, 7, 11}},
        {ChordKind::Minor7, {0, 3, 7, 10}},
        {ChordKind::HalfDiminished7, {0, 3, 6, 10}},
        {ChordKind::Diminished7, {0, 3, 6, 9}},
        {ChordKind::MinorMajor7, {0, 3, 7, 11}},
        {ChordKind::Dominant7Sus4, {0, 5, 7, 10}},
        {ChordKind::Major6, {0, 4, 7, 9}},
        {ChordKind::Minor6, {0, 3, 7, 9}},
        {ChordKind::Add9, {0, 2, 4, 7}},
        {ChordKind::MinorAdd9, {0, 2, 3, 7}},
        {ChordKind::Dominant9, {0, 2, 4, 7, 10}},
        {ChordKind::Major9, {0, 2, 4, 7, 11}},
        {ChordKind::Minor9, {0, 2, 3, 7, 10}},
    };
    for (const Kind &k : kinds) {
      for (int root = 0; root < 12; ++root) {
        SoundingNotes s;
        for (int t : k.tones) s.Add(48 + root + t);
        const Chord c = RecognizeChord(s);
        QCOMPARE(c.Kind, k.kind);
        QCOMPARE(c.Root, root);
        QCOMPARE(c.Bass, root);
        QVERIFY(!c.NoFifth);
        // The full chord's notes are the ones played.
        QCOMPARE(c.FullMask(), s.Mask);
        // Inversions: each other chord tone in the bass, the rest above it.
        for (int bassTone : k.tones) {
          // (The power chord's inversion, G C G, is in the naming table.)
          if (bassTone % 12 == 0 || k.kind == ChordKind::Power) continue;
          SoundingNotes inv;
          for (int t : k.tones) inv.Add(48 + root + t + (t < bassTone ? 12 : 0));
          const Chord ci = RecognizeChord(inv);
          QCOMPARE(ci.Bass, (root + bassTone) % 12);
          // A reading with the bass as root takes precedence, the symmetric chords are named
          // from their bass, and sixths in inversion read as the seventh chord on the sixth
          // (sevenths come first); all others keep kind and root.
          struct Reread {
            ChordKind kind;
            int bassTone;
            ChordKind as;
            int rootTone;
          };
          static constexpr Reread rereads[] = {
              {ChordKind::Augmented, 4, ChordKind::Augmented, 4},
              {ChordKind::Augmented, 8, ChordKind::Augmented, 8},
              {ChordKind::Diminished7, 3, ChordKind::Diminished7, 3},
              {ChordKind::Diminished7, 6, ChordKind::Diminished7, 6},
              {ChordKind::Diminished7, 9, ChordKind::Diminished7, 9},
              {ChordKind::Sus2, 7, ChordKind::Sus4, 7},
              {ChordKind::Sus4, 5, ChordKind::Sus2, 5},
              {ChordKind::Sus4, 7, ChordKind::Sus2, 5},
              {ChordKind::Minor7, 3, ChordKind::Major6, 3},
              {ChordKind::HalfDiminished7, 3, ChordKind::Minor6, 3},
              {ChordKind::Major6, 4, ChordKind::Minor7, 9},
              {ChordKind::Major6, 7, ChordKind::Minor7, 9},
              {ChordKind::Major6, 9, ChordKind::Minor7, 9},
              {ChordKind::Minor6, 3, ChordKind::HalfDiminished7, 9},
              {ChordKind::Minor6, 7, ChordKind::HalfDiminished7, 9},
              {ChordKind::Minor6, 9, ChordKind::HalfDiminished7, 9},
          };
          ChordKind kind = k.kind;
          int rootTone = 0;
          for (const Reread &r : rereads)
            if (r.kind == k.kind && r.bassTone == bassTone) kind = r.as, rootTone = r.rootTone;
          QCOMPARE(ci.Kind, kind);
          QCOMPARE(ci.Root, (root + rootTone) % 12);
        }
      }
    }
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
    c = RecognizeChord(Sounding(QStringLiteral("60 62 67 71 74")));
    QCOMPARE(c.Kind, ChordKind::None);
    QCOMPARE(c.Bass, 0);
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
