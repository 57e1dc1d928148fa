// The circle's names of what sounds in English: chord symbols ("Am7", "Cmaj7"), English notes
// (B for H, B♭ for B, F♯ for Fis), the words a screen reader says and the function line, beside
// the German of the same notes, which stays as it was.
#include <QTest>

#include "german_words.h"
#include "main_window/chord_names.h"
#include "main_window/harmony.h"
#include "shared/language.h"

using namespace zan;

namespace {

// Builds the naming by replaying the selections that lead to it, because the names of a key can
// depend on the key chosen before. Key 6 shows this in the rows of names_data: reached from key 5
// its sixth degree is E♭ minor in G♭ major, reached from key 11 it is F♯ major. A negative
// `before` leaves that step out.
NoteNaming NamingFor(bool sharpsOnly, int before, int key) {
  NoteNaming n;
  SetNoteNames(n, SharpsAndFlatsCaption, 0);
  const QString notation = sharpsOnly ? SharpsOnlyCaption : SharpsAndFlatsCaption;
  if (sharpsOnly) SetNoteNames(n, notation, 0);
  if (before >= 0) SetNoteNames(n, notation, before);
  SetNoteNames(n, notation, key);
  return n;
}

// Takes MIDI note numbers parted by blanks, such as "60 64 67". Doubled blanks do no harm, but
// toInt() turns a word that is no number into 0, which would then be added as a note, so a typing
// slip in a row shows up as a wrong chord.
SoundingNotes Sounding(const QString &notes) {
  SoundingNotes s;
  for (const QString &n : notes.split(u' ', Qt::SkipEmptyParts)) s.Add(n.toInt());
  return s;
}

}  // namespace

// The tests run with English installed for the whole case. names() compares fixed examples,
// everyChordInEnglish() walks all roots and chord tones by rule, and germanStays() proves that the
// German checks of german_words.h do react, without which the walk could pass while finding
// nothing.
class TestEnglishNames : public QObject {
  Q_OBJECT

 private slots:
  // A failure here makes QtTest skip the test functions, so none of them runs against the wrong
  // language.
  void initTestCase() { QVERIFY(InstallLanguage(Language::English)); }
  void cleanupTestCase() { InstallLanguage(Language::German); }

  // QtTest calls names() once for each row added here. A row gives the notation, the key selected
  // before (-1 for none), the key, the sounding notes and the three expected texts.
  void names_data() {
    QTest::addColumn<bool>("sharpsOnly");
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("notes");
    QTest::addColumn<QString>("german");
    QTest::addColumn<QString>("english");
    QTest::addColumn<QString>("words");  // the English centre text in words
    struct Row {
      bool sharpsOnly;
      int before, key;
      const char *notes, *german, *english, *words;
    };
    // The lowest note decides the bass: "64 67 72" is C major with E (64 % 12 = 4) lowest, hence
    // "C/E" and "first inversion". A chord that gets no function in the key, like B♭ major in C
    // major, has words without the "; in ..." part.
    const Row rows[] = {
        {false, -1, 0, "60 64 67", "C", "C", "C major triad; in C major: first degree, tonic"},
        {false, -1, 0, "64 67 72", "C/E", "C/E",
         "C major triad, first inversion; in C major: first degree, tonic"},
        {false, -1, 0, "57 60 64", "a", "Am",
         "A minor triad; in C major: sixth degree, tonic relative"},
        {false, -1, 0, "60 64 69", "a/C", "Am/C",
         "A minor triad, first inversion; in C major: sixth degree, tonic relative"},
        {false, -1, 9, "66 69 73", "fis", "F♯m",
         "F♯ minor triad; in A major: sixth degree, tonic relative"},
        {false, 5, 6, "63 66 70", "es", "E♭m",
         "E♭ minor triad; in G♭ major: sixth degree, tonic relative"},
        {false, -1, 0, "58 62 65", "B", "B♭", "B♭ major triad"},
        {true, -1, 0, "58 62 65", "B", "B♭", "B♭ major triad"},
        {false, -1, 0, "59 63 66", "H", "B",
         "B major triad; in C major: secondary dominant of the dominant relative (third degree)"},
        {false, -1, 0, "63 66 71", "H/Dis", "B/D♯",
         "B major triad, first inversion; in C major: secondary dominant of the dominant "
         "relative (third degree)"},
        {false, -1, 5, "58 61 66", "Ges/B", "G♭/B♭", "G♭ major triad, first inversion"},
        {false, -1, 0, "63 67 70", "Es", "E♭", "E♭ major triad"},
        {true, -1, 3, "63 67 70", "Dis", "D♯", "D♯ major triad; in D♯ major: first degree, tonic"},
        {false, 11, 6, "66 70 73", "Fis", "F♯", "F♯ major triad; in F♯ major: first degree, tonic"},
        {false, -1, 5, "60 64 67 70", "C7", "C7",
         "dominant seventh chord on C; in F major: fifth degree, dominant seventh chord"},
        {false, -1, 0, "60 64 67 71", "Cmaj7", "Cmaj7",
         "C major seventh chord; in C major: first degree, tonic"},
        {false, -1, 0, "62 65 69 72", "d7", "Dm7",
         "D minor seventh chord; in C major: second degree, subdominant relative"},
        {false, -1, 0, "59 62 65 69", "hø7", "Bm7♭5",
         "half-diminished seventh chord on B; in C major: seventh degree, incomplete dominant "
         "ninth chord"},
        {false, -1, 0, "59 62 65 68", "h°7", "Bdim7", "diminished seventh chord on B"},
        {false, -1, 0, "59 62 65", "h°", "Bdim",
         "diminished triad on B; in C major: seventh degree, incomplete dominant seventh chord"},
        {false, -1, 0, "60 64 68", "C+", "Caug", "augmented triad on C"},
        {false, -1, 0, "57 60 64 68", "a(maj7)", "Am(maj7)", "A minor chord with major seventh"},
        {false, -1, 0, "60 62 67", "Csus2", "Csus2",
         "sus2 chord on C (second instead of third); in C major: first degree, tonic"},
        {false, -1, 0, "60 65 67 70", "C7sus4", "C7sus4",
         "dominant seventh chord on C with fourth instead of third"},
        {false, -1, 0, "57 60 64 66", "a6", "Am6", "A minor triad with major sixth"},
        {false, -1, 0, "57 59 60 64", "aadd9", "Am(add9)",
         "A minor triad with added ninth; in C major: sixth degree, tonic relative"},
        {false, -1, 0, "48 55 60", "C5", "C5",
         "power chord on C (root and fifth); in C major: first degree, tonic"},
        {false, -1, 0, "60 64 70", "C7", "C7",
         "dominant seventh chord on C, without fifth; in C major: secondary dominant of the "
         "subdominant (fourth degree)"},
        {false, -1, 1, "61 65 68 71", "Des7", "D♭7",
         "dominant seventh chord on D♭; in D♭ major: secondary dominant of the subdominant "
         "(fourth degree)"},
        {false, -1, 1, "59 61 65 68", "Des7/Ces", "D♭7/C♭",
         "dominant seventh chord on D♭, third inversion; in D♭ major: secondary dominant of the "
         "subdominant (fourth degree)"},
        {false, -1, 0, "62 66 69", "D", "D",
         "D major triad; in C major: secondary dominant of the dominant (fifth degree)"},
        // intervals and single notes
        {false, -1, 0, "60 64", "C – E", "C – E", "C and E: major third"},
        {false, -1, 0, "60 66", "C – Fis", "C – F♯", "C and F♯: tritone"},
        {false, -1, 0, "59 65", "H – F", "B – F", "B and F: tritone"},
        {false, -1, 0, "60 72", "C – C", "C – C", "C and C: octave"},
        {false, -1, 0, "70", "B", "B♭", "note B♭"},
        {true, -1, 0, "61", "Cis", "C♯", "note C♯"},
        {false, -1, 5, "61", "Des", "D♭", "note D♭"},
    };
    // The row title holds the notation as well as notes and key, since the same notes come up in
    // both notations ("58 62 65"). The names pass through fromUtf8 because they hold signs such as
    // ♯, ø and °.
    for (const Row &r : rows)
      QTest::addRow("%s %s key %d", r.sharpsOnly ? "#" : "#+b", r.notes, r.key)
          << r.sharpsOnly << r.before << r.key << r.notes << QString::fromUtf8(r.german)
          << QString::fromUtf8(r.english) << QString::fromUtf8(r.words);
  }
  void names() {
    QFETCH(bool, sharpsOnly);
    QFETCH(int, before);
    QFETCH(int, key);
    QFETCH(QString, notes);
    QFETCH(QString, german);
    QFETCH(QString, english);
    QFETCH(QString, words);
    const NoteNaming naming = NamingFor(sharpsOnly, before, key);
    const SoundingNotes sounding = Sounding(notes);
    // ChordName takes its language as an argument, so the German name must come out right even
    // though English is installed at this point.
    QCOMPARE(ChordName(naming, sounding, Language::German), german);
    QCOMPARE(ChordName(naming, sounding, Language::English), english);
    // The naming decides the spelling, the key passed beside it the function. Both must stem from
    // the same key, or the words would name a degree of another scale.
    const CentreText centre = DescribeSounding(naming, sounding, key, Language::English);
    QCOMPARE(centre.Name, english);
    QCOMPARE(centre.Spoken, words);
  }

  // Every chord kind on every root, in root position and over each of its tones, in both
  // notations: the English name and words hold no German note or word, and the name is the
  // capitalised root, the English symbol and the bass.
  void everyChordInEnglish() {
    int checked = 0;
    // QVERIFY2 and QCOMPARE return from the function on failure, so the first chord that fails
    // ends the walk and is the one reported.
    for (bool sharpsOnly : {false, true})
      for (int key = 0; key < 12; ++key) {
        const NoteNaming naming = NamingFor(sharpsOnly, -1, key);
        // Counting through the enumeration relies on the kinds lying without gaps from Major to
        // Minor9. A kind declared outside these two is not tested here.
        for (int k = int(ChordKind::Major); k <= int(ChordKind::Minor9); ++k)
          for (int root = 0; root < 12; ++root) {
            // The shape serves just to get the tones. Its bass is set to the root and plays no
            // part afterwards.
            const Chord shape{ChordKind(k), root, root};
            const std::uint16_t mask = shape.FullMask();
            for (int bass = 0; bass < 12; ++bass) {
              // Bit n of the mask stands for pitch class n, C being 0. C major has the bits 0, 4
              // and 7, so of the twelve basses just C, E and G pass.
              if (!(mask & (1u << bass))) continue;
              // The chord is recognised anew from its tones, and the checks below use this result
              // and not the loop's root and kind. The two may differ: C, E and G♯ form an
              // augmented triad on each of the three.
              const Chord chord = RecognizeChord(mask, bass);
              const QString name = ChordName(naming, chord, Language::English);
              const QString words = ChordWords(naming, chord, Language::English);
              const QString where = QStringLiteral("%1 over %2: %3 / %4")
                                        .arg(name)
                                        .arg(bass)
                                        .arg(ChordName(naming, chord, Language::German), words);
              // A capital first letter tells the English name from the German one for minor
              // chords: "Am" against "a".
              QVERIFY2(!name.isEmpty() && name[0].isUpper(), qPrintable(where));
              QVERIFY2(!test::GermanNoteName(name), qPrintable(where));
              QVERIFY2(test::GermanIn(words).isEmpty(), qPrintable(where));
              QVERIFY2(!test::GermanNoteName(words), qPrintable(where));
              // The symbol is looked for anywhere in the name, not at its end, because a bass may
              // follow it, as in "Am/C".
              QVERIFY2(name.contains(EnglishChordSuffix(chord.Kind)), qPrintable(where));
              // The slash appears exactly when the bass is not the root. It follows that a chord
              // symbol must not hold a slash of its own.
              QCOMPARE(name.contains(u'/'), chord.Bass != chord.Root);
              const FunctionLineCheck f{FunctionLine(FunctionInKey(chord, key)),
                                        FunctionWords(FunctionInKey(chord, key))};
              QVERIFY2(test::GermanIn(f.line + u' ' + f.words).isEmpty(),
                       qPrintable(where + " " + f.line + " " + f.words));
              ++checked;
            }
          }
      }
    // Guards against a walk that checks little or nothing. A kind with three tones alone gives 2
    // notations × 12 keys × 12 roots × 3 basses = 864 rounds, so 2000 is a floor and not the exact
    // number.
    QVERIFY(checked > 2000);
  }

  // The German names stay as they were while English is in force, and the check finds them.
  void germanStays() {
    const NoteNaming naming = NamingFor(false, -1, 0);
    const Chord dm7 = RecognizeChord(Sounding("62 65 69 72"));
    QCOMPARE(ChordName(naming, dm7, Language::German), QStringLiteral("d7"));
    // B major is "H" in German, a name the check must report.
    QVERIFY(test::GermanNoteName(
        ChordName(naming, RecognizeChord(Sounding("59 63 66")), Language::German)));
    // The words, unlike the names above, are compared with German installed.
    InstallLanguage(Language::German);
    QCOMPARE(ChordWords(naming, dm7, Language::German), QStringLiteral("d-Moll-Septakkord"));
    QCOMPARE(DescribeSounding(naming, Sounding("62 65 69 72"), 0, Language::German).Second,
             QStringLiteral("ii7 · Sp"));
    QVERIFY(!test::GermanIn(ChordWords(naming, dm7, Language::German)).isEmpty());
    // English comes back before the function lines are read and stays for whatever test runs next.
    QVERIFY(InstallLanguage(Language::English));
    // The function line: Roman numerals as in German, the function symbols in English.
    const struct {
      // The notes are read in C major. "62 66 69" is D major, the dominant of the dominant G,
      // hence "V/V" and "(D) → D".
      const char *notes, *line;
    } lines[] = {{"62 65 69 72", "ii7 · Sr"},   {"60 64 67", "I · T"},
                 {"57 60 64", "vi · Tr"},       {"64 67 71", "iii · Dr"},
                 {"55 59 62 65", "V7 · D7"},    {"59 62 65", "vii° · D̸"},
                 {"62 66 69", "V/V · (D) → D"}, {"64 68 71 74", "V7/vi · (D7) → Tr"},
                 {"59 62 65 69", "viiø7 · D̸9"}};
    for (const auto &l : lines)
      QCOMPARE(DescribeSounding(naming, Sounding(l.notes), 0, Language::English).Second,
               QString::fromUtf8(l.line));
  }

 private:
  // Keeps the line and its words together, so that one check covers both and its message can show
  // both.
  struct FunctionLineCheck {
    QString line, words;
  };
};

// Runs with a QCoreApplication, so the test needs no display.
QTEST_GUILESS_MAIN(TestEnglishNames)
#include "test_english_names.moc"
