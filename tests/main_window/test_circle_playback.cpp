// What the chord blocks and the scale row play, as key indices of the piano (36 is the C of
// its middle octave), and where the circle names a chord's root; values worked out by hand.
#include <QTest>

#include "main_window/circle_playback.h"

using namespace zan;

namespace {
QString Keys(const auto &keys) {
  QStringList out;
  for (int k : keys) out << QString::number(k);
  return out.join(u' ');
}
}  // namespace

class TestCirclePlayback : public QObject {
  Q_OBJECT
 private slots:
  void blocks_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("major");
    QTest::addColumn<QString>("minor");
    QTest::addColumn<QString>("scale");
    // C: C E G B over A C E G; the scale C..C.
    QTest::newRow("C") << 0 << "36 40 43 46"
                       << "45 48 52 55"
                       << "36 38 40 41 43 45 47 48";
    // F: the minor chord's root D lies below the major's root F.
    QTest::newRow("F") << 5 << "41 45 48 51"
                       << "38 41 45 48"
                       << "41 43 45 46 48 50 52 53";
    // Fis: the third of the minor chord (Fis) wraps into the next octave.
    QTest::newRow("Fis") << 6 << "42 46 49 52"
                         << "39 42 46 49"
                         << "42 44 46 47 49 51 53 54";
    // H: the highest root of the middle octave; everything stays on the keyboard.
    QTest::newRow("H") << 11 << "47 51 54 57"
                       << "44 47 51 54"
                       << "47 49 51 52 54 56 58 59";
  }
  void blocks() {
    QFETCH(int, key);
    QFETCH(QString, major);
    QFETCH(QString, minor);
    QFETCH(QString, scale);
    QCOMPARE(Keys(ChordBlockKeys(key, PlayBlock::MajorChord)), major);
    QCOMPARE(Keys(ChordBlockKeys(key, PlayBlock::MinorChord)), minor);
    QCOMPARE(Keys(ScaleRowKeys(key)), scale);
  }

  void everyKeyStaysInItsOctaves() {
    for (int key = 0; key < 12; ++key) {
      for (PlayBlock b : {PlayBlock::MajorChord, PlayBlock::MinorChord}) {
        const auto keys = ChordBlockKeys(key, b);
        QVERIFY(keys[0] >= 36 && keys[0] <= 47);
        for (int i = 1; i < 4; ++i) QVERIFY(keys[i] > keys[i - 1] && keys[i] < keys[0] + 12);
      }
      const auto scale = ScaleRowKeys(key);
      QCOMPARE(scale[0], 36 + key);
      QCOMPARE(scale[7], scale[0] + 12);
    }
  }

  void rootOnCircle_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("root");
    QTest::addColumn<bool>("minorRing");
    QTest::addColumn<int>("position");
    QTest::newRow("C major, outer top") << int(ChordKind::Major) << 0 << false << 0;
    QTest::newRow("G7, outer 1") << int(ChordKind::Dominant7) << 7 << false << 1;
    QTest::newRow("Csus4, outer top") << int(ChordKind::Sus4) << 0 << false << 0;
    QTest::newRow("Es+, outer 9") << int(ChordKind::Augmented) << 3 << false << 9;
    QTest::newRow("a minor, inner top") << int(ChordKind::Minor) << 9 << true << 0;
    QTest::newRow("e7, inner 1") << int(ChordKind::Minor7) << 4 << true << 1;
    QTest::newRow("h dim, inner 2") << int(ChordKind::Diminished) << 11 << true << 2;
    QTest::newRow("d half-dim, inner 11") << int(ChordKind::HalfDiminished7) << 2 << true << 11;
    QTest::newRow("single note, none") << int(ChordKind::Note) << 0 << false << -1;
    QTest::newRow("no chord, none") << int(ChordKind::None) << -1 << false << -1;
  }
  void rootOnCircle() {
    QFETCH(int, kind);
    QFETCH(int, root);
    QFETCH(bool, minorRing);
    QFETCH(int, position);
    const RingPlace p = RootOnCircle({ChordKind(kind), root, root});
    QCOMPARE(p.Position, position);
    if (position >= 0) QCOMPARE(p.MinorRing, minorRing);
  }
};

QTEST_APPLESS_MAIN(TestCirclePlayback)
#include "test_circle_playback.moc"
