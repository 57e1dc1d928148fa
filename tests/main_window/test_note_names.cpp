// Note naming and the chord and scale display, against values worked out by hand.
#include <QTest>

#include "main_window/note_names.h"

using namespace zan;

namespace {

// The tables put two spaces between groups of names for legibility. SkipEmptyParts drops the gaps,
// so the grouping never affects a comparison.
QStringList Words(const char *s) { return QString::fromUtf8(s).split(u' ', Qt::SkipEmptyParts); }

// Puts the chord cells before the scale cells, the order in which the expected strings are
// written. A wrong cell then shows up as one index in one list.
QStringList Cells(const KeyDisplay &d) {
  QStringList out;
  for (const auto &c : d.Chord) out << c;
  for (const auto &c : d.Scale) out << c;
  return out;
}

// The five captions that depend on the notation: MajorNames(18..21) and MinorNames(6).
QStringList Changing(const NoteNaming &n) {
  // The order has to match the "circle" strings, since display() joins this list with spaces and
  // compares the text.
  return {n.MajorNames[18], n.MajorNames[19], n.MajorNames[20], n.MajorNames[21], n.MinorNames[6]};
}

}  // namespace

// Each test makes its own NoteNaming. SetNoteNames changes it in place and the spelling of key 6
// depends on the call before, so sharing one would make the results depend on test order.
class TestNoteNames : public QObject {
  Q_OBJECT
 private slots:
  // Reads the labels through the position mapping rather than in table order, so a wrong name and
  // a wrong label index both fail here. With C selected, position 6 reads Fis and dis, not Ges and
  // es.
  void circleAtStart() {
    NoteNaming n;
    SetNoteNames(n, SharpsAndFlatsCaption, 0);
    QStringList outer, inner;
    for (int p = 0; p < 12; ++p) {
      outer << n.MajorNames[static_cast<std::size_t>(MajorLabelAtPosition(p))];
      inner << n.MinorNames[static_cast<std::size_t>(MinorLabelAtPosition(p))];
    }
    QCOMPARE(outer, Words("C G D A E H Fis Des As Es B F"));
    QCOMPARE(inner, Words("a e h fis cis gis dis b f c g d"));
  }

  void positions() {
    // Neighbouring positions are a fifth apart; the mapping is its own inverse.
    QList<int> keys;
    for (int p = 0; p < 12; ++p) {
      keys << KeyAtPosition(p);
      QCOMPARE(PositionOfKey(KeyAtPosition(p)), p);
    }
    // The round trip above would hold for any reordering with a matching inverse, so the order
    // itself is pinned too. Each step adds 7 semitones modulo 12: position 3 is 21 - 12 = 9, which
    // is A.
    QCOMPARE(keys, (QList<int>{0, 7, 2, 9, 4, 11, 6, 1, 8, 3, 10, 5}));
  }

  void display_data() {
    QTest::addColumn<QString>("notation");
    QTest::addColumn<int>("before");  // key selected before, -1 for none since start
    // A negative key means that it is selected twice: -6 selects 6, then 6 again. Key 0 cannot be
    // written this way.
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("cells");  // 4 chord, 4 minor chord, 7 scale
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("circle");  // MajorNames(18..21), MinorNames(6)

    const QString fb = SharpsAndFlatsCaption, s = SharpsOnlyCaption;
    // A flat key changes the first caption to Ges and the minor one to es, while Des, As and Es
    // stay. In "#" all of them are sharps, whatever the key.
    const char *sharpCircle = "Fis Des As Es dis", *flatCircle = "Ges Des As Es es",
               *plainCircle = "Fis Cis Gis Dis dis";
    struct Row {
      int key;
      const char *cells, *caption;
      // Picks the expected circle for the mixed rows. The "#" rows do not read it.
      bool flat;
    };
    // Notes count semitones from C, with B as 10 and H as 11. The chord is key + 0, 4, 7, 10, the
    // minor chord starts at key + 9 with 0, 3, 7, 10, and the scale is key + 0, 2, 4, 5, 7, 9, 11.
    // Key 1 gives 1, 5, 8, 11: Des F As H. Its minor chord starts at 10, which is B.
    const Row mixed[] = {
        {0, "C E G Ais  A C E G  C D E F G A H", "C", false},
        {1, "Des F As H  B Des F As  Des Es F Ges As B C", "Des", true},
        {2, "D Fis A C  H D Fis A  D E Fis G A H Cis", "D", false},
        {3, "Es G B Des  C Es G B  Es F G As B C D", "Es", true},
        {4, "E Gis H D  Cis E Gis H  E Fis Gis A H Cis Dis", "E", false},
        {5, "F A C Es  D F A C  F G A B C D E", "F", true},
        {6, "Fis Ais Cis E  Dis Fis Ais Cis  Fis Gis Ais H Cis Dis F", "Fis", false},
        {7, "G H D F  E G H D  G A H C D E Fis", "G", false},
        {8, "As C Es Ges  F As C Es  As B C Des Es F G", "As", true},
        {9, "A Cis E G  Fis A Cis E  A H Cis D E Fis Gis", "A", false},
        {10, "B D F As  G B D F  B C D Es F G A", "B", true},
        {11, "H Dis Fis A  Gis H Dis Fis  H Cis Dis E Fis Gis Ais", "H", false},
    };
    for (const Row &r : mixed)
      QTest::addRow("#+b key %d", r.key)
          << fb << -1 << r.key << QString::fromUtf8(r.cells) << QString::fromUtf8(r.caption)
          << QString::fromUtf8(r.flat ? flatCircle : sharpCircle);
    // Same notes as above under other names: flats become sharps, and 10 reads B even in sharp
    // keys. Key 6 is therefore Fis B Cis E here but Fis Ais Cis E in the mixed notation.
    const Row plain[] = {
        {0, "C E G B  A C E G  C D E F G A H", "C", false},
        {1, "Cis F Gis H  B Cis F Gis  Cis Dis F Fis Gis B C", "Cis", false},
        {2, "D Fis A C  H D Fis A  D E Fis G A H Cis", "D", false},
        {3, "Dis G B Cis  C Dis G B  Dis F G Gis B C D", "Dis", false},
        {4, "E Gis H D  Cis E Gis H  E Fis Gis A H Cis Dis", "E", false},
        {5, "F A C Dis  D F A C  F G A B C D E", "F", false},
        {6, "Fis B Cis E  Dis Fis B Cis  Fis Gis B H Cis Dis F", "Fis", false},
        {7, "G H D F  E G H D  G A H C D E Fis", "G", false},
        {8, "Gis C Dis Fis  F Gis C Dis  Gis B C Cis Dis F G", "Gis", false},
        {9, "A Cis E G  Fis A Cis E  A H Cis D E Fis Gis", "A", false},
        {10, "B D F Gis  G B D F  B C D Dis F G A", "B", false},
        {11, "H Dis Fis A  Gis H Dis Fis  H Cis Dis E Fis Gis B", "H", false},
    };
    for (const Row &r : plain)
      QTest::addRow("# key %d", r.key)
          << s << -1 << r.key << QString::fromUtf8(r.cells) << QString::fromUtf8(r.caption)
          << QString::fromUtf8(plainCircle);
    // Fis/Ges major takes the spelling of the key selected before it.
    QTest::newRow("#+b key 6 after F")
        << fb << 5 << 6 << "Ges B Des E  Es Ges B Des  Ges As B H Des Es F"
        << "Ges" << QString::fromUtf8(flatCircle);
    QTest::newRow("#+b key 6 after Des")
        << fb << 1 << 6 << "Ges B Des E  Es Ges B Des  Ges As B H Des Es F"
        << "Ges" << QString::fromUtf8(flatCircle);
    QTest::newRow("#+b key 6 after H")
        << fb << 11 << 6 << "Fis Ais Cis E  Dis Fis Ais Cis  Fis Gis Ais H Cis Dis F"
        << "Fis" << QString::fromUtf8(sharpCircle);
    // The second selection has key 6 itself before it, so the Ges spelling has to carry over from
    // the first instead of falling back to Fis.
    QTest::newRow("#+b key 6 after key 6 after F")
        << fb << 5 << -6 << "Ges B Des E  Es Ges B Des  Ges As B H Des Es F"
        << "Ges" << QString::fromUtf8(flatCircle);
    // The flat key before it has no influence in "#".
    QTest::newRow("# key 6 after F")
        << s << 5 << 6 << "Fis B Cis E  Dis Fis B Cis  Fis Gis B H Cis Dis F"
        << "Fis" << QString::fromUtf8(plainCircle);
  }

  void display() {
    QFETCH(QString, notation);
    QFETCH(int, before);
    QFETCH(int, key);
    QFETCH(QString, cells);
    QFETCH(QString, caption);
    QFETCH(QString, circle);
    // The window starts with C in notation "#+b"; a change of notation passes through C.
    NoteNaming n;
    SetNoteNames(n, SharpsAndFlatsCaption, 0);
    // Runs before the earlier key is selected, so that "before" is already spelled in the notation
    // under test.
    if (notation != SharpsAndFlatsCaption) SetNoteNames(n, notation, 0);
    if (before >= 0) SetNoteNames(n, notation, before);
    if (key < 0) {  // the same key twice
      key = -key;
      SetNoteNames(n, notation, key);
    }
    SetNoteNames(n, notation, key);
    // Has to follow the last SetNoteNames, because the display is worked out from the names now in
    // n.
    const KeyDisplay d = ComputeKeyDisplay(n, key);
    QCOMPARE(Cells(d), cells.split(u' ', Qt::SkipEmptyParts));
    QCOMPARE(d.ScaleCaption, caption + QStringLiteral(" - Dur :"));
    QCOMPARE(Changing(n).join(u' '), circle);
  }

  void notationToggle() {
    QCOMPARE(ToggledNotation(SharpsAndFlatsCaption), SharpsOnlyCaption);
    QCOMPARE(ToggledNotation(SharpsOnlyCaption), SharpsAndFlatsCaption);
    // Any caption other than "#" counts as "#+b".
    QCOMPARE(ToggledNotation(QStringLiteral("x")), SharpsOnlyCaption);
    NoteNaming n;
    // F is a flat key, so the mixed notation gives Des where "#" would give Cis. NoteName counts
    // from 1: semitone 1 is at index 2 and semitone 10 at index 11.
    SetNoteNames(n, QStringLiteral("x"), 5);
    QCOMPARE(n.NoteName[11], QStringLiteral("B"));
    QCOMPARE(n.NoteName[2], QStringLiteral("Des"));
  }

  void tables() {
    // "#" differs from the sharp table only at B.
    for (int i = 0; i < 12; ++i) {
      // These tables count from 0, so B is at 10 here. Both names are fixed as literals at this
      // index; elsewhere the tables are only compared with each other, and the names themselves
      // are checked by the display rows.
      if (i == 10) {
        QCOMPARE(QString::fromLatin1(TableS[10]), QStringLiteral("B"));
        QCOMPARE(QString::fromLatin1(TableA[10]), QStringLiteral("Ais"));
      } else {
        QCOMPARE(QString::fromLatin1(TableS[static_cast<std::size_t>(i)]),
                 QString::fromLatin1(TableA[static_cast<std::size_t>(i)]));
      }
    }
  }
};

// Only strings and tables are tested, so no application object is created. The moc output is
// included below because the Q_OBJECT class is defined in this source file.
QTEST_APPLESS_MAIN(TestNoteNames)
#include "test_note_names.moc"
