// German note names in English: every spelling the naming logic writes, in both cases, with
// what may follow a name.
#include <QTest>

#include "shared/note_spelling.h"

using namespace zan;

class TestNoteSpelling : public QObject {
  Q_OBJECT

 private slots:
  void english_data() {
    QTest::addColumn<QString>("german");
    QTest::addColumn<QString>("english");
    // The twelve names of the circle's tables, and their minor keys.
    const char *pairs[][2] = {
        {"C", "C"},
        {"Cis", "C♯"},
        {"Des", "D♭"},
        {"D", "D"},
        {"Dis", "D♯"},
        {"Es", "E♭"},
        {"E", "E"},
        {"F", "F"},
        {"Fis", "F♯"},
        {"Ges", "G♭"},
        {"G", "G"},
        {"Gis", "G♯"},
        {"As", "A♭"},
        {"A", "A"},
        {"Ais", "A♯"},
        {"B", "B♭"},
        {"H", "B"},
        {"a", "a"},
        {"h", "b"},
        {"fis", "f♯"},
        {"cis", "c♯"},
        {"gis", "g♯"},
        {"dis", "d♯"},
        {"es", "e♭"},
        {"b", "b♭"},
        // spellings from the root by interval
        {"Ces", "C♭"},
        {"Fes", "F♭"},
        {"Eis", "E♯"},
        {"His", "B♯"},
        {"Heses", "B♭♭"},
        {"Eses", "E♭♭"},
        {"Ases", "A♭♭"},
        {"Deses", "D♭♭"},
        {"Fisis", "F♯♯"},
        {"Hes", "B♭"},
        {"Bes", "B♭♭"},
        {"Asas", "A♭♭"},
        {"asas", "a♭♭"},
        {"ases", "a♭♭"},
        {"his", "b♯"},
        // what follows a name is kept: octaves, chord symbols, a bass after the slash
        {"C4", "C4"},
        {"H3", "B3"},
        {"Fis5", "F♯5"},
        {"B-1", "B♭-1"},
        {"Es7", "E♭7"},
        {"Hmaj7", "Bmaj7"},
        {"Asus4", "Asus4"},
        {"Esus2", "Esus2"},
        {"Assus4", "A♭sus4"},
        {"Aadd9", "Aadd9"},
        {"hdim", "bdim"},
        {"hø7", "bø7"},
        {"h°", "b°"},
        {"Cis+", "C♯+"},
        {"Des7/Ces", "D♭7/Ces"},
        {"Hm7", "Bm7"},
        // not a note name: unchanged
        {"", ""},
        {"Ende", "Ende"},
        {"Hilfe", "Hilfe"},
        {"X", "X"},
        {"#", "#"},
        {" C", " C"},
        {"Dur", "Dur"}};
    for (const auto &p : pairs)
      QTest::newRow(p[0][0] ? p[0] : "empty") << QString::fromUtf8(p[0]) << QString::fromUtf8(p[1]);
  }
  void english() {
    QFETCH(QString, german);
    QFETCH(QString, english);
    QCOMPARE(EnglishNoteName(german), english);
    QCOMPARE(NoteNameIn(Language::English, german), english);
    QCOMPARE(NoteNameIn(Language::German, german), german);
  }

  void lengths_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("length");
    QTest::newRow("C") << "C" << 1;
    QTest::newRow("Cis7") << "Cis7" << 3;
    QTest::newRow("Asus4") << "Asus4" << 1;
    QTest::newRow("As7") << "As7" << 2;
    QTest::newRow("Ases") << "Ases" << 4;
    QTest::newRow("Heses/F") << "Heses/F" << 5;
    QTest::newRow("word") << "Hallo" << 0;
    QTest::newRow("not a letter") << "1" << 0;
  }
  void lengths() {
    QFETCH(QString, name);
    QFETCH(int, length);
    QCOMPARE(GermanNoteNameLength(name), length);
  }
};

QTEST_GUILESS_MAIN(TestNoteSpelling)
#include "test_note_spelling.moc"
