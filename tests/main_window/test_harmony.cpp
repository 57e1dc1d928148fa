// What a chord does in the selected major key (degree and function), which keys fit the
// sounding notes, and the centre's text, against values worked out by hand.
#include <QTest>

#include "main_window/harmony.h"

using namespace zan;

namespace {

// Reads note numbers separated by spaces, the form all the tables here use. SkipEmptyParts matters
// for silence: without it "" would split into one empty string, toInt would make that 0, and the
// rows for silence would sound a C. A misspelt number also turns into note 0, so check a new row's
// digits.
SoundingNotes Sounding(const char *notes) {
  SoundingNotes s;
  for (const QString &n : QString::fromLatin1(notes).split(u' ', Qt::SkipEmptyParts))
    s.Add(n.toInt());
  return s;
}

// Applies its settings to one naming in sequence: first #+b at C, then the wanted notation while
// the key is still C, and the key last. For # and key 3 that makes three calls, for #+b and key 3
// two. The main window goes the same way, since changing the notation there selects C.
NoteNaming NamingFor(const QString &notation, int key) {
  NoteNaming n;
  SetNoteNames(n, SharpsAndFlatsCaption, 0);
  if (notation != SharpsAndFlatsCaption) SetNoteNames(n, notation, 0);
  SetNoteNames(n, notation, key);
  return n;
}

// Expected sets of keys as bits, bit k for the key k semitones above C: {0, 5, 7} gives 1 + 32 +
// 128 = 161. The result has 16 bits and the keys run from 0 to 11; the cast is there because the
// shift widens the value to unsigned int.
std::uint16_t Keys(std::initializer_list<int> keys) {
  std::uint16_t m = 0;
  for (int k : keys) m = static_cast<std::uint16_t>(m | (1u << k));
  return m;
}

// A row of TestHarmony::function: key, notes, the function line and its words; the table.
struct Row {
  // The selected major key in semitones above C: 0 is C, 3 Es, 11 H.
  int key;
  // The notes are plain digits and are read as Latin-1; line and words hold umlauts and signs such
  // as the arrow, so they must be decoded as UTF-8. Both are empty where the chord has no function
  // in the key.
  const char *notes, *line, *words;
};
const Row kFunctionRows[] = {
    // The triads of C major.
    {0, "60 64 67", "I \u00B7 T", "erste Stufe, Tonika"},
    {0, "62 65 69", "ii \u00B7 Sp", "zweite Stufe, Subdominantparallele"},
    {0, "64 67 71", "iii \u00B7 Dp", "dritte Stufe, Dominantparallele"},
    {0, "65 69 72", "IV \u00B7 S", "vierte Stufe, Subdominante"},
    {0, "67 71 74", "V \u00B7 D", "fünfte Stufe, Dominante"},
    {0, "69 72 76", "vi \u00B7 Tp", "sechste Stufe, Tonikaparallele"},
    {0, "71 74 77", "vii\u00B0 \u00B7 D\u0338", "siebte Stufe, verkürzter Dominantseptakkord"},
    // Inversions and doublings read as the chord.
    {0, "52 55 60", "I \u00B7 T", "erste Stufe, Tonika"},
    {0, "38 62 67 71", "V \u00B7 D", "fünfte Stufe, Dominante"},
    {0, "62 65 71", "vii\u00B0 \u00B7 D\u0338", "siebte Stufe, verkürzter Dominantseptakkord"},
    // Seventh chords of the scale.
    {0, "60 64 67 71", "Imaj7 \u00B7 T", "erste Stufe, Tonika"},
    {0, "62 65 69 72", "ii7 \u00B7 Sp", "zweite Stufe, Subdominantparallele"},
    {0, "64 67 71 74", "iii7 \u00B7 Dp", "dritte Stufe, Dominantparallele"},
    {0, "65 69 72 76", "IVmaj7 \u00B7 S", "vierte Stufe, Subdominante"},
    {0, "67 71 74 77", "V7 \u00B7 D7", "fünfte Stufe, Dominantseptakkord"},
    {0, "59 62 65 67", "V7 \u00B7 D7", "fünfte Stufe, Dominantseptakkord"},
    {0, "67 71 77", "V7 \u00B7 D7", "fünfte Stufe, Dominantseptakkord"},  // no fifth
    {0, "69 72 76 79", "vi7 \u00B7 Tp", "sechste Stufe, Tonikaparallele"},
    {0, "71 74 77 81", "vii\u00F87 \u00B7 D\u03389",
     "siebte Stufe, verkürzter Dominantseptnonakkord"},
    // Other chords of the scale.
    {0, "55 59 62 65 69", "V9 \u00B7 D9", "fünfte Stufe, Dominantseptnonakkord"},
    {0, "55 60 62 65", "V7sus4 \u00B7 D7", "fünfte Stufe, Dominantseptakkord"},
    {0, "55 60 62", "Vsus4 \u00B7 D", "fünfte Stufe, Dominante"},
    {0, "60 62 67", "Isus2 \u00B7 T", "erste Stufe, Tonika"},
    {0, "48 52 55 57", "I6 \u00B7 T", "erste Stufe, Tonika"},
    {0, "53 57 60 62", "IV6 \u00B7 S", "vierte Stufe, Subdominante"},
    {0, "62 65 69 71", "ii6 \u00B7 Sp", "zweite Stufe, Subdominantparallele"},
    {0, "60 62 64 67", "Iadd9 \u00B7 T", "erste Stufe, Tonika"},
    {0, "48 55 60", "I5 \u00B7 T", "erste Stufe, Tonika"},
    // Secondary dominants in C.
    {0, "62 66 69 72", "V7/V \u00B7 (D7) \u2192 D",
     "Zwischendominante zur Dominante (fünfte Stufe)"},
    {0, "62 66 69", "V/V \u00B7 (D) \u2192 D", "Zwischendominante zur Dominante (fünfte Stufe)"},
    {0, "57 61 64 67", "V7/ii \u00B7 (D7) \u2192 Sp",
     "Zwischendominante zur Subdominantparallele (zweite Stufe)"},
    {0, "57 61 64", "V/ii \u00B7 (D) \u2192 Sp",
     "Zwischendominante zur Subdominantparallele (zweite Stufe)"},
    {0, "64 68 71 74", "V7/vi \u00B7 (D7) \u2192 Tp",
     "Zwischendominante zur Tonikaparallele (sechste Stufe)"},
    {0, "64 68 71", "V/vi \u00B7 (D) \u2192 Tp",
     "Zwischendominante zur Tonikaparallele (sechste Stufe)"},
    {0, "60 64 67 70", "V7/IV \u00B7 (D7) \u2192 S",
     "Zwischendominante zur Subdominante (vierte Stufe)"},
    {0, "58 60 64 67", "V7/IV \u00B7 (D7) \u2192 S",
     "Zwischendominante zur Subdominante (vierte Stufe)"},
    {0, "59 63 66 69", "V7/iii \u00B7 (D7) \u2192 Dp",
     "Zwischendominante zur Dominantparallele (dritte Stufe)"},
    {0, "59 63 66", "V/iii \u00B7 (D) \u2192 Dp",
     "Zwischendominante zur Dominantparallele (dritte Stufe)"},
    {0, "62 66 72", "V7/V \u00B7 (D7) \u2192 D",
     "Zwischendominante zur Dominante (fünfte Stufe)"},  // D7 without its fifth
    // Neither: no line.
    {0, "60 63 67", "", ""},        // c minor
    {0, "63 67 70", "", ""},        // Es major: no degree a fifth below
    {0, "58 62 65", "", ""},        // B major
    {0, "66 70 73", "", ""},        // Fis major: the dominant of vii
    {0, "66 70 73 76", "", ""},     // Fis7
    {0, "62 66 69 72 76", "", ""},  // D9: neither a triad nor a seventh
    {0, "62 65 69 73", "", ""},     // d(maj7)
    {0, "60 64 68", "", ""},        // C+
    {0, "59 62 65 68", "", ""},     // h°7
    {0, "62 65 68 72", "", ""},     // dø7
    {0, "60 64", "", ""},           // an interval
    {0, "60", "", ""},              // a note
    {0, "", "", ""},                // silence
    // G major: D7 is its dominant, A7 its secondary dominant, C its subdominant.
    {7, "62 66 69 72", "V7 \u00B7 D7", "fünfte Stufe, Dominantseptakkord"},
    {7, "57 61 64 67", "V7/V \u00B7 (D7) \u2192 D",
     "Zwischendominante zur Dominante (fünfte Stufe)"},
    {7, "60 64 67", "IV \u00B7 S", "vierte Stufe, Subdominante"},
    {7, "66 69 72", "vii\u00B0 \u00B7 D\u0338", "siebte Stufe, verkürzter Dominantseptakkord"},
    {7, "67 71 74 77", "V7/IV \u00B7 (D7) \u2192 S",
     "Zwischendominante zur Subdominante (vierte Stufe)"},
    // F major.
    {5, "60 64 67 70", "V7 \u00B7 D7", "fünfte Stufe, Dominantseptakkord"},
    {5, "55 59 62 65", "V7/V \u00B7 (D7) \u2192 D",
     "Zwischendominante zur Dominante (fünfte Stufe)"},
    {5, "62 66 69 72", "V7/ii \u00B7 (D7) \u2192 Sp",
     "Zwischendominante zur Subdominantparallele (zweite Stufe)"},
    {5, "58 62 65", "IV \u00B7 S", "vierte Stufe, Subdominante"},
    {5, "62 65 69", "vi \u00B7 Tp", "sechste Stufe, Tonikaparallele"},
    // Es major.
    {3, "63 67 70", "I \u00B7 T", "erste Stufe, Tonika"},
    {3, "58 62 65 68", "V7 \u00B7 D7", "fünfte Stufe, Dominantseptakkord"},
    {3, "60 63 67", "vi \u00B7 Tp", "sechste Stufe, Tonikaparallele"},
    {3, "56 60 63", "IV \u00B7 S", "vierte Stufe, Subdominante"},
    {3, "62 65 68", "vii\u00B0 \u00B7 D\u0338", "siebte Stufe, verkürzter Dominantseptakkord"},
    {3, "55 59 62 65", "V7/vi \u00B7 (D7) \u2192 Tp",
     "Zwischendominante zur Tonikaparallele (sechste Stufe)"},
    {3, "60 64 67 70", "V7/ii \u00B7 (D7) \u2192 Sp",
     "Zwischendominante zur Subdominantparallele (zweite Stufe)"},
    {3, "63 67 70 73", "V7/IV \u00B7 (D7) \u2192 S",
     "Zwischendominante zur Subdominante (vierte Stufe)"},
    {3, "60 64 67", "V/ii \u00B7 (D) \u2192 Sp",
     "Zwischendominante zur Subdominantparallele (zweite Stufe)"},
    // H major and Fis/Ges major.
    {11, "66 70 73 76", "V7 \u00B7 D7", "fünfte Stufe, Dominantseptakkord"},
    {11, "61 65 68 71", "V7/V \u00B7 (D7) \u2192 D",
     "Zwischendominante zur Dominante (fünfte Stufe)"},
    {11, "68 71 75", "vi \u00B7 Tp", "sechste Stufe, Tonikaparallele"},
    {11, "70 73 76", "vii\u00B0 \u00B7 D\u0338", "siebte Stufe, verkürzter Dominantseptakkord"},
    {6, "61 65 68 71", "V7 \u00B7 D7", "fünfte Stufe, Dominantseptakkord"},
    {6, "63 66 70", "vi \u00B7 Tp", "sechste Stufe, Tonikaparallele"},
    {6, "63 67 70 73", "V7/ii \u00B7 (D7) \u2192 Sp",
     "Zwischendominante zur Subdominantparallele (zweite Stufe)"},
};

}  // namespace

// Needs no window: chords are built from note numbers and passed straight to the harmony
// functions. Qt Test runs each slot ending in _data first and then calls the slot of the same name
// once per row. QFETCH finds a column by its name and exact type, so a renamed column must change
// in both slots.
class TestHarmony : public QObject {
  Q_OBJECT
 private slots:
  void function_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("notes");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("words");
    for (const Row &r : kFunctionRows)
      QTest::addRow("key %d [%s] %s", r.key, r.notes, r.line)
          << r.key << QString::fromLatin1(r.notes) << QString::fromUtf8(r.line)
          << QString::fromUtf8(r.words);
  }

  void function() {
    QFETCH(int, key);
    QFETCH(QString, notes);
    QFETCH(QString, line);
    QFETCH(QString, words);
    // qPrintable points into a temporary that lives until the end of this statement; that is long
    // enough, as Sounding has turned the text into numbers before it returns.
    const ChordFunction f = FunctionInKey(RecognizeChord(Sounding(qPrintable(notes))), key);
    QCOMPARE(FunctionLine(f), line);
    QCOMPARE(FunctionWords(f), words);
    // Ties the reading to its text in both directions: a chord without a function must have an
    // empty line, and a chord with one must not.
    QCOMPARE(f.How == Reading::None, line.isEmpty());
  }

  // A chord of the scale reads as its own degree even where it also is the dominant of
  // another degree: in every key, every triad and seventh chord on every degree.
  void chordsOfTheScaleReadAsTheirDegree() {
    static const char *const triadNumerals[7] = {"I", "ii", "iii", "IV", "V", "vi", "vii\u00B0"};
    // Semitones from the tonic to each degree of a major scale.
    static const int steps[7] = {0, 2, 4, 5, 7, 9, 11};
    for (int key = 0; key < 12; ++key) {
      for (int degree = 0; degree < 7; ++degree) {
        // Three notes make the triad on the degree, four its seventh chord.
        for (int notes : {3, 4}) {
          SoundingNotes s;
          for (int i = 0; i < notes; ++i) {
            // Taking every second scale step stacks thirds within the scale, which is what gives
            // each degree its own chord quality.
            const int d = degree + 2 * i;
            // The index runs up to 6 + 2 * 3 = 12, so the remainder picks the step and the
            // quotient lifts it an octave. On degree 4 in C, d is 4, 6, 8, 10 and the notes are
            // 55, 59, 62, 65: G7.
            s.Add(48 + key + steps[d % 7] + 12 * (d / 7));
          }
          const ChordFunction f = FunctionInKey(RecognizeChord(s), key);
          QCOMPARE(f.How, Reading::Degree);
          QCOMPARE(f.Degree, degree);
          if (notes == 3)
            QVERIFY(FunctionLine(f).startsWith(QString::fromUtf8(triadNumerals[degree]) +
                                               QStringLiteral(" \u00B7 ")));
        }
      }
    }
  }

  // A key fits when its scale holds every sounding note, so the sets of the single notes are
  // intersected. C lies in the scales of 0, 1, 3, 5, 7, 8, 10 and Des in those of 1, 2, 4, 6, 8,
  // 9, 11, which leaves 1 and 8 for both together.
  void fittingKeys_data() {
    QTest::addColumn<QString>("notes");
    QTest::addColumn<int>("keys");
    // No note contradicts any key, yet silence must give no key rather than all twelve.
    QTest::newRow("silence") << "" << 0;
    QTest::newRow("one note C: seven keys") << "60" << int(Keys({0, 1, 3, 5, 7, 8, 10}));
    QTest::newRow("C in three octaves") << "48 60 72" << int(Keys({0, 1, 3, 5, 7, 8, 10}));
    QTest::newRow("Fis: seven keys") << "66" << int(Keys({1, 2, 4, 6, 7, 9, 11}));
    QTest::newRow("C E G: three keys") << "60 64 67" << int(Keys({0, 5, 7}));
    // F and H together leave only C and Fis; the G then rules out Fis.
    QTest::newRow("G7: one key") << "55 59 62 65" << int(Keys({0}));
    QTest::newRow("C major scale: one key") << "60 62 64 65 67 69 71" << int(Keys({0}));
    QTest::newRow("As major scale") << "56 58 60 61 63 65 67" << int(Keys({8}));
    QTest::newRow("C and Des") << "60 61" << int(Keys({1, 8}));
    // E already narrows C's seven keys to these three, and all three scales contain G, so the full
    // triad gives the same set.
    QTest::newRow("C E: the same three keys") << "60 64" << int(Keys({0, 5, 7}));
    QTest::newRow("C+: none") << "60 64 68" << 0;
    QTest::newRow("h°7: none") << "59 62 65 68" << 0;
    QTest::newRow("chromatic: none") << "60 61 62" << 0;
  }

  // Only the mask of pitch classes is passed on, which is why octaves and doublings make no
  // difference to the result.
  void fittingKeys() {
    QFETCH(QString, notes);
    QFETCH(int, keys);
    QCOMPARE(int(FittingKeys(Sounding(qPrintable(notes)).Mask)), keys);
  }

  void scaleMasksAreTheScaleCells() {
    for (int key = 0; key < 12; ++key) {
      QCOMPARE(MajorScaleMask(key), ScaleOfKey(key).Mask);
      // A complete scale fits its own key alone: even the nearest keys differ in one note, as G
      // has Fis where C has F.
      QCOMPARE(int(FittingKeys(MajorScaleMask(key))), 1 << key);
    }
    // Bits 12 to 15 stand for no note, so a mask with only these set must give no key, just as
    // silence does.
    QCOMPARE(FittingKeys(0xF000), std::uint16_t(0));  // no pitch class
  }

  // The centre's two lines and what it says, in both notations and several keys.
  void centre_data() {
    QTest::addColumn<QString>("notation");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("notes");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("second");
    QTest::addColumn<QString>("spoken");
    struct Row {
      bool sharpsOnly;
      int key;
      const char *notes, *name, *second, *spoken;
    };
    // The two rows in key 3 differ only in notation: B7 keeps its name, but the spoken key changes
    // from Es-Dur to Dis-Dur. Where a chord has no function, as c7 in C, the second line is empty
    // and the spoken text leaves out the key. Intervals use the second line for their own name.
    const Row rows[] = {
        {false, 0, "62 66 69 72", "D7", "V7/V \u00B7 (D7) \u2192 D",
         "Dominantseptakkord auf D; in C-Dur: Zwischendominante zur Dominante (fünfte Stufe)"},
        {false, 0, "48 52 57", "a/C", "vi \u00B7 Tp",
         "a-Moll-Dreiklang, erste Umkehrung; in C-Dur: sechste Stufe, Tonikaparallele"},
        {false, 0, "71 74 77", "h\u00B0", "vii\u00B0 \u00B7 D\u0338",
         "verminderter Dreiklang auf H; in C-Dur: siebte Stufe, verkürzter Dominantseptakkord"},
        {false, 3, "58 62 65 68", "B7", "V7 \u00B7 D7",
         "Dominantseptakkord auf B; in Es-Dur: fünfte Stufe, Dominantseptakkord"},
        {true, 3, "58 62 65 68", "B7", "V7 \u00B7 D7",
         "Dominantseptakkord auf B; in Dis-Dur: fünfte Stufe, Dominantseptakkord"},
        {false, 0, "48 51 55 58", "c7", "", "c-Moll-Septakkord"},
        {false, 0, "60 64", "C \u2013 E", "große Terz", "C und E: große Terz"},
        {false, 0, "48 60", "C \u2013 C", "Oktave", "C und C: Oktave"},
        {true, 0, "58 61", "B \u2013 Cis", "kleine Terz", "B und Cis: kleine Terz"},
        {false, 0, "66", "Fis", "", "Ton Fis"},
        {false, 0, "", "", "", ""},
    };
    for (const Row &r : rows)
      QTest::addRow("%s key %d [%s]", r.sharpsOnly ? "#" : "#+b", r.key, r.notes)
          << (r.sharpsOnly ? SharpsOnlyCaption : SharpsAndFlatsCaption) << r.key
          << QString::fromLatin1(r.notes) << QString::fromUtf8(r.name)
          << QString::fromUtf8(r.second) << QString::fromUtf8(r.spoken);
  }

  void centre() {
    QFETCH(QString, notation);
    QFETCH(int, key);
    QFETCH(QString, notes);
    QFETCH(QString, name);
    QFETCH(QString, second);
    QFETCH(QString, spoken);
    const SoundingNotes s = Sounding(qPrintable(notes));
    // The key goes in twice: the naming uses it to spell the notes, the description to find the
    // chord's function.
    const CentreText t = DescribeSounding(NamingFor(notation, key), s, key);
    QCOMPARE(t.Name, name);
    QCOMPARE(t.Second, second);
    QCOMPARE(t.Spoken, spoken);
    // Checks only that the centre carries the same set as a direct call; the sets themselves are
    // checked against worked values in fittingKeys.
    QCOMPARE(t.FittingKeys, FittingKeys(s.Mask));
  }
};

// Runs without an application object, which is enough for these plain calculations; a test that
// needs widgets or an event loop would need QTEST_MAIN.
QTEST_APPLESS_MAIN(TestHarmony)
#include "test_harmony.moc"
