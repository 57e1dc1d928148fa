// The General MIDI instrument table: 128 names in program order, spelled as this program shows
// them.
#include <QSet>
#include <QTest>

#include "shared/instrument_names.h"

using namespace zan;

// Checks the instrument table first as a whole, for size, blanks at the ends and repeated names,
// and then at chosen program numbers. Programs count from 0, so the number is also the index into
// the table. Qt Test runs entries once for each row that entries_data adds, so one wrong name does
// not hide the others.
class TestInstrumentNames : public QObject {
  Q_OBJECT

 private slots:
  void count() {
    QCOMPARE(int(InstrumentNames.size()), 128);
    QSet<QString> seen;
    for (const char *name : InstrumentNames) {
      // QVERIFY leaves the function on failure, so the lines below do not work with a null name.
      QVERIFY(name != nullptr);
      const QString text = QString::fromLatin1(name);
      QVERIFY2(!text.isEmpty() && text.trimmed() == text, name);
      QVERIFY2(!seen.contains(text), name);
      seen.insert(text);
    }
  }

  void entries_data() {
    QTest::addColumn<int>("program");
    QTest::addColumn<QString>("name");
    // The first entry of each family of eight, and the spellings peculiar to this program.
    const char *familyStarts[] = {
        "Acoustic Grand Piano", "Celesta", "Hammond Organ",     "Acoustic Guitar (nylon)",
        "Acoustic Bass",        "Violin",  "String Ensemble 1", "Trumpet",
        "Soprano Sax",          "Piccolo", "Lead 1 (square)",   "Pad 1 (new age)",
        "FX 1 (rain)",          "Sitar",   "Tinkle Bell",       "Guitar Fret Noise"};
    // Family f starts at program 8 * f: f = 2 gives 16, Hammond Organ, and f = 15 gives 120,
    // Guitar Fret Noise. An entry lost or added early in the table shifts the later starts and
    // shows up here.
    for (int f = 0; f < 16; ++f) QTest::addRow("family %d", f) << 8 * f << familyStarts[f];
    QTest::newRow("Honkytonk") << 3 << "Honkytonk Piano";
    QTest::newRow("Rhodes") << 4 << "Rhodes Piano";
    QTest::newRow("Clavinet") << 7 << "Clavinet";
    QTest::newRow("Percuss. Organ") << 17 << "Percuss. Organ";
    QTest::newRow("Electric Guitar (muted)") << 28 << "Electric Guitar (muted)";
    QTest::newRow("Contra Bass") << 43 << "Contra Bass";
    QTest::newRow("Timpani") << 47 << "Timpani";
    QTest::newRow("Voice Oohs") << 53 << "Voice Oohs";
    QTest::newRow("Bottle Blow") << 76 << "Bottle Blow";
    QTest::newRow("Shaku") << 77 << "Shaku";
    QTest::newRow("saw tooth") << 81 << "Lead 2 (saw tooth)";
    QTest::newRow("bass + lead") << 87 << "Lead 8 (bass + lead)";
    QTest::newRow("poly synth") << 90 << "Pad 3 (poly synth)";
    QTest::newRow("sound track") << 97 << "FX 2 (sound track)";
    QTest::newRow("atmo - sphere") << 99 << "FX 4 (atmo - sphere)";
    QTest::newRow("sci-fi") << 103 << "FX 8 (sci-fi)";
    QTest::newRow("Shanai") << 111 << "Shanai";
    QTest::newRow("Wood block") << 115 << "Wood block";
    QTest::newRow("Reverse Cymbal") << 119 << "Reverse Cymbal";
    QTest::newRow("Gunshot") << 127 << "Gunshot";
  }
  void entries() {
    QFETCH(int, program);
    QFETCH(QString, name);
    // The index is not checked, so rows have to stay within 0 to 127.
    QCOMPARE(QString::fromLatin1(InstrumentNames[std::size_t(program)]), name);
  }
};

QTEST_GUILESS_MAIN(TestInstrumentNames)
#include "test_instrument_names.moc"
