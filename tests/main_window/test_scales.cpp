// The scales of the piano's marks, spelled for the key, and what the chord blocks, the scale
// row and the cadence play; every expected value worked out by hand from the theory, not
// from the tables of the code.
#include <QTest>

#include "main_window/scales.h"

using namespace zan;

namespace {

// Each element only has to be convertible to QString. An empty name is not skipped: it leaves two
// spaces in a row, so a missing name still fails the comparison.
QString Join(const auto &items) {
  QStringList out;
  for (const auto &i : items) out << QString(i);
  return out.join(u' ');
}
// The numbers keep the order in which the plan stores them, so a chord with the right keys in
// another order counts as different.
QString Keys(const std::vector<int> &keys) {
  QStringList out;
  for (int k : keys) out << QString::number(k);
  return out.join(u' ');
}
// Steps as "36 40 43 | 41 45 48".
QString Steps(const PlayPlan &plan) {
  // The bar separates what sounds together from what follows: "36 40" is one step of two keys, "36
  // | 40" two steps of one key. A plan without steps gives an empty string.
  QStringList out;
  for (const auto &s : plan.Steps) out << Keys(s);
  return out.join(QStringLiteral(" | "));
}

}  // namespace

// Qt Test runs a slot once for each row of the slot of the same name with _data. Enums travel
// through the tables as int, a type QFETCH knows without registration, and are cast back just
// before the call.
class TestScales : public QObject {
  Q_OBJECT
 private slots:
  void spelled_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("spelling");
    QTest::addColumn<QString>("names");
    QTest::addColumn<int>("tonic");
    const int sharps = int(Spelling::Sharps), flats = int(Spelling::Flats),
              only = int(Spelling::SharpsOnly);
    // The key is the major key chosen, not always the tonic, so the tonic has a column of its own.
    // Names are the German ones: H is pitch class 11, B is 10.
    auto row = [](const char *name, ScaleKind kind, int key, int spelling, const char *names,
                  int tonic) {
      QTest::newRow(name) << int(kind) << key << spelling << QString::fromUtf8(names) << tonic;
    };
    row("C-Dur", ScaleKind::Major, 0, sharps, "C D E F G A H", 0);
    row("Fis-Dur: Eis", ScaleKind::Major, 6, sharps, "Fis Gis Ais H Cis Dis Eis", 6);
    row("Ges-Dur: Ces", ScaleKind::Major, 6, flats, "Ges As B Ces Des Es F", 6);
    row("F-Dur: B", ScaleKind::Major, 5, flats, "F G A B C D E", 5);
    row("H-Dur", ScaleKind::Major, 11, sharps, "H Cis Dis E Fis Gis Ais", 11);
    row("Des-Dur", ScaleKind::Major, 1, flats, "Des Es F Ges As B C", 1);
    row("C-Dur in #", ScaleKind::Major, 0, only, "C D E F G A H", 0);
    // With sharps only, a pitch class has one fixed name whatever its degree: 5 stays F and 10
    // stays B. Letters may therefore repeat, here Fis and F, with no A at all.
    row("Fis-Dur in #: no Eis", ScaleKind::Major, 6, only, "Fis Gis B H Cis Dis F", 6);
    // The minor forms start on the relative minor of the key, nine semitones up: key 0 gives tonic
    // 9 (A), key 11 gives (11 + 9) % 12 = 8 (Gis).
    row("a natural", ScaleKind::NaturalMinor, 0, sharps, "A H C D E F G", 9);
    row("a harmonic", ScaleKind::HarmonicMinor, 0, sharps, "A H C D E F Gis", 9);
    row("a melodic", ScaleKind::MelodicMinor, 0, sharps, "A H C D E Fis Gis", 9);
    row("e harmonic (G)", ScaleKind::HarmonicMinor, 7, sharps, "E Fis G A H C Dis", 4);
    // The raised seventh is (8 + 11) % 12 = 7, the G key. The letter G already belongs to Gis, so
    // the degree must be written as F raised twice.
    row("gis harmonic (H): Fisis", ScaleKind::HarmonicMinor, 11, sharps,
        "Gis Ais H Cis Dis E Fisis", 8);
    // Both raised degrees leave the plain names: the sixth is (3 + 9) % 12 = 0, written His, the
    // seventh (3 + 11) % 12 = 2, written Cisis.
    row("dis melodic (Fis): Cisis", ScaleKind::MelodicMinor, 6, sharps,
        "Dis Eis Fis Gis Ais His Cisis", 3);
    row("es natural (Ges)", ScaleKind::NaturalMinor, 6, flats, "Es F Ges As B Ces Des", 3);
    row("b harmonic (Des)", ScaleKind::HarmonicMinor, 1, flats, "B C Des Es F Ges A", 10);
    // A flat key does not force flats on raised degrees: the sixth, 2 + 9 = 11, is H, and the
    // seventh, (2 + 11) % 12 = 1, is Cis, not Des.
    row("d melodic (F)", ScaleKind::MelodicMinor, 5, flats, "D E F G A H Cis", 2);
    row("a harmonic in #", ScaleKind::HarmonicMinor, 0, only, "A H C D E F Gis", 9);
    // From here on the modes start on the key itself: key 0 gives tonic 0, with no step to a
    // relative key.
    row("C-Dorisch", ScaleKind::Dorian, 0, sharps, "C D Es F G A B", 0);
    row("E-Phrygisch", ScaleKind::Phrygian, 4, sharps, "E F G A H C D", 4);
    row("F-Lydisch", ScaleKind::Lydian, 5, flats, "F G A H C D E", 5);
    row("H-Lydisch: Eis", ScaleKind::Lydian, 11, sharps, "H Cis Dis Eis Fis Gis Ais", 11);
    row("G-Mixolydisch", ScaleKind::Mixolydian, 7, sharps, "G A H C D E F", 7);
    row("H-Lokrisch", ScaleKind::Locrian, 11, sharps, "H C D E F G A", 11);
    // The flattened second and fifth are pitch classes 4 and 9. E and A would repeat letters used
    // by Es and As, hence Fes and Heses.
    row("Es-Lokrisch: Fes, Heses", ScaleKind::Locrian, 3, flats, "Es Fes Ges As Heses Ces Des", 3);
    row("D-Dorisch in #", ScaleKind::Dorian, 2, only, "D E F G A H C", 2);
    row("C-Phrygisch in #: sharps", ScaleKind::Phrygian, 0, only, "C Cis Dis F G Gis B", 0);
  }
  void spelled() {
    QFETCH(int, kind);
    QFETCH(int, key);
    QFETCH(int, spelling);
    QFETCH(QString, names);
    QFETCH(int, tonic);
    const SpelledScale s = SpellScale(ScaleKind(kind), key, Spelling(spelling));
    QCOMPARE(Join(s.Names), names);
    QCOMPARE(s.Tonic, tonic);
    // The pitch classes, the mask and the names of the whole keyboard agree with the names.
    int bits = 0;
    // The mask is rebuilt from the pitch classes, one bit for each: C-Dur with 0 2 4 5 7 9 11
    // gives 2741. KeyNames is indexed by pitch class, Names by degree, so both must hold the same
    // text for a note of the scale.
    for (std::size_t i = 0; i < 7; ++i) {
      QCOMPARE(s.KeyNames[std::size_t(s.PitchClasses[i])], s.Names[i]);
      bits |= 1 << s.PitchClasses[i];
    }
    QCOMPARE(int(s.Mask), bits);
    // The mask has no order, so the start of the scale needs its own check.
    QCOMPARE(s.PitchClasses[0], tonic);
  }

  // The names of the notes outside the scale: as the key writes its black keys.
  void keyNames_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("spelling");
    QTest::addColumn<QString>("names");  // pitch classes 0..11
    // Position 10 is the one to watch: B is a natural name for that key in other tables, but here
    // it must read Ais.
    QTest::newRow("C-Dur: sharps, and Ais as the circle writes it in C")
        << int(ScaleKind::Major) << 0 << int(Spelling::Sharps)
        << "C Cis D Dis E F Fis G Gis A Ais H";
    QTest::newRow("F-Dur: flats") << int(ScaleKind::Major) << 5 << int(Spelling::Flats)
                                  << "C Des D Es E F Ges G As A B H";
    // The scale's own names replace those of the key: position 5 becomes Eis, while position 0,
    // outside the scale, stays C and not His.
    QTest::newRow("Fis-Dur: Eis on the F key")
        << int(ScaleKind::Major) << 6 << int(Spelling::Sharps)
        << "C Cis D Dis E Eis Fis G Gis A Ais H";
    QTest::newRow("Ges-Dur: Ces on the H key")
        << int(ScaleKind::Major) << 6 << int(Spelling::Flats) << "C Des D Es E F Ges G As A B Ces";
    // The scale holds 0 2 3 5 7 9 10, so 3 and 10 take its flats. The remaining black keys 1, 6
    // and 8 keep the sharps of the key, which mixes both kinds in one row.
    QTest::newRow("C-Dorisch: Es and B from the scale, Cis Fis Gis from the key")
        << int(ScaleKind::Dorian) << 0 << int(Spelling::Sharps) << "C Cis D Es E F Fis G Gis A B H";
    QTest::newRow("# always sharps, B as in the circle")
        << int(ScaleKind::Phrygian) << 3 << int(Spelling::SharpsOnly)
        << "C Cis D Dis E F Fis G Gis A B H";
  }
  void keyNames() {
    QFETCH(int, kind);
    QFETCH(int, key);
    QFETCH(int, spelling);
    QFETCH(QString, names);
    QCOMPARE(Join(SpellScale(ScaleKind(kind), key, Spelling(spelling)).KeyNames), names);
  }

  // Every scale of every key in every spelling: seven different letters, each name a real
  // one, the pitch classes those of the form's intervals.
  void everyScaleIsWellSpelled() {
    for (const ScaleForm &form : ScaleForms())
      for (int key = 0; key < 12; ++key)
        for (Spelling sp : {Spelling::Sharps, Spelling::Flats, Spelling::SharpsOnly}) {
          const SpelledScale s = SpellScale(form.Kind, key, sp);
          QSet<QChar> letters;
          for (std::size_t i = 0; i < 7; ++i) {
            // QVERIFY2 leaves the test on failure, so the first letter below is never read from an
            // empty name. LetterName gives an empty name for an accidental it cannot write.
            QVERIFY2(!s.Names[i].isEmpty(), qPrintable(ScaleKindText(form.Kind)));
            letters << s.Names[i][0];
            // Intervals are semitones above the tonic and wrap at the octave: tonic 11 with
            // interval 2 gives 13 % 12 = 1.
            QCOMPARE(s.PitchClasses[i], (s.Tonic + form.Intervals[i]) % 12);
          }
          // Sharps only is left out because its fixed names repeat letters, as F and Fis in
          // Fis-Dur.
          if (sp != Spelling::SharpsOnly) {
            // B is the letter H lowered.
            if (letters.contains(u'B')) letters.insert(u'H');
            // H must go in before B is taken out. F-Dur, F G A B C D E, still counts seven,
            // whereas a scale with both B and H would drop to six and fail.
            letters.remove(u'B');
            QCOMPARE(letters.size(), 7);
          }
        }
  }

  void letterNames_data() {
    // Letters count from 0 in the order C D E F G A H. The accidental is in semitones, positive
    // for sharps and negative for flats.
    QTest::addColumn<int>("letter");
    QTest::addColumn<int>("accidental");
    QTest::addColumn<QString>("name");
    QTest::newRow("Eis") << 2 << 1 << "Eis";
    QTest::newRow("His") << 6 << 1 << "His";
    QTest::newRow("Fisis") << 3 << 2 << "Fisis";
    QTest::newRow("Ces") << 0 << -1 << "Ces";
    // Es, As and B are the irregular single flats, where a plain "es" ending would give Ees, Aes
    // and Hes. Lowered twice, H is regular again: Heses.
    QTest::newRow("Es") << 2 << -1 << "Es";
    QTest::newRow("As") << 5 << -1 << "As";
    QTest::newRow("B") << 6 << -1 << "B";
    QTest::newRow("Heses") << 6 << -2 << "Heses";
    QTest::newRow("Asas") << 5 << -2 << "Asas";
    QTest::newRow("Eses") << 2 << -2 << "Eses";
    // Input out of range gives an empty name: an accidental beyond two, or a letter beyond 6.
    QTest::newRow("no triple") << 0 << 3 << "";
    QTest::newRow("no letter") << 7 << 0 << "";
  }
  void letterNames() {
    QFETCH(int, letter);
    QFETCH(int, accidental);
    QFETCH(QString, name);
    QCOMPARE(LetterName(letter, accidental), name);
  }

  // The spelling follows the circle's name table, also for Fis/Ges, which keeps the table of
  // the key selected before it.
  void spellingOfTheCircle_data() {
    QTest::addColumn<QString>("notation");
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<int>("spelling");
    QTest::newRow("C") << SharpsAndFlatsCaption << QList<int>{0} << int(Spelling::Sharps);
    QTest::newRow("F") << SharpsAndFlatsCaption << QList<int>{5} << int(Spelling::Flats);
    // Key 0 sets sharps, 5 switches to flats and 6 leaves them alone. The next row ends on 6 as
    // well, but comes from 11 and so keeps sharps.
    QTest::newRow("Ges after F") << SharpsAndFlatsCaption << QList<int>{0, 5, 6}
                                 << int(Spelling::Flats);
    QTest::newRow("Fis after H") << SharpsAndFlatsCaption << QList<int>{5, 11, 6}
                                 << int(Spelling::Sharps);
    QTest::newRow("# with a flat key")
        << SharpsOnlyCaption << QList<int>{5} << int(Spelling::SharpsOnly);
  }
  void spellingOfTheCircle() {
    QFETCH(QString, notation);
    QFETCH(QList<int>, keys);
    QFETCH(int, spelling);
    // One object goes through all selections, since key 6 depends on what the previous key left in
    // it. A fresh one for each key would lose that.
    NoteNaming n;
    for (int k : keys) SetNoteNames(n, notation, k);
    QCOMPARE(int(SpellingOf(notation, n)), spelling);
  }

  void chordModes_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("block");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("steps");
    QTest::addColumn<int>("pace");
    const int maj = int(PlayBlock::MajorChord), min = int(PlayBlock::MinorChord);
    QTest::newRow("C Dreiklang") << 0 << maj << int(ChordPlayMode::Triad) << "36 40 43" << 0;
    // The fourth note is the minor seventh, ten semitones above the root: 36 + 10 = 46.
    QTest::newRow("C Vierklang") << 0 << maj << int(ChordPlayMode::Seventh) << "36 40 43 46" << 0;
    QTest::newRow("C Gebrochen") << 0 << maj << int(ChordPlayMode::Broken) << "36 | 40 | 43 | 46"
                                 << 200;
    // The minor block plays the relative minor, kept within the octave from 36: key 0 gives 36 + 9
    // = 45, key 9 gives 36 + (9 + 9) % 12 = 42.
    QTest::newRow("a Dreiklang (C)") << 0 << min << int(ChordPlayMode::Triad) << "45 48 52" << 0;
    QTest::newRow("fis Gebrochen (A)")
        << 9 << min << int(ChordPlayMode::Broken) << "42 | 45 | 49 | 52" << 200;
    QTest::newRow("H Dreiklang") << 11 << maj << int(ChordPlayMode::Triad) << "47 51 54" << 0;
  }
  void chordModes() {
    QFETCH(int, key);
    QFETCH(int, block);
    QFETCH(int, mode);
    QFETCH(QString, steps);
    QFETCH(int, pace);
    const PlayPlan plan = ChordBlockPlan(key, PlayBlock(block), ChordPlayMode(mode));
    QCOMPARE(Steps(plan), steps);
    // Only the broken chord has a pace; a chord struck as one step has nothing to wait for and
    // gives 0.
    QCOMPARE(plan.PaceMs, pace);
    QVERIFY(plan.Hold);  // every chord sounds until the mouse is released
  }

  void scaleRowModes_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("keys");
    QTest::newRow("C Aufwärts") << 0 << int(ScaleRowMode::Up) << "36 38 40 41 43 45 47 48";
    QTest::newRow("C Abwärts") << 0 << int(ScaleRowMode::Down) << "48 47 45 43 41 40 38 36";
    // The top note is the turning point and sounds once, so the row has 8 + 7 = 15 steps, not 16.
    QTest::newRow("C Auf und ab") << 0 << int(ScaleRowMode::UpDown)
                                  << "36 38 40 41 43 45 47 48 47 45 43 41 40 38 36";
    QTest::newRow("Es Abwärts") << 3 << int(ScaleRowMode::Down) << "51 50 48 46 44 43 41 39";
    QTest::newRow("H Auf und ab") << 11 << int(ScaleRowMode::UpDown)
                                  << "47 49 51 52 54 56 58 59 58 56 54 52 51 49 47";
  }
  void scaleRowModes() {
    QFETCH(int, key);
    QFETCH(int, mode);
    QFETCH(QString, keys);
    const PlayPlan plan = ScaleRowPlan(key, ScaleRowMode(mode), 300);
    QStringList singles;
    for (const auto &step : plan.Steps) {
      // A step of another size ends the test here, before the first key is read from it.
      QCOMPARE(step.size(), std::size_t(1));
      singles << QString::number(step[0]);
    }
    QCOMPARE(singles.join(u' '), keys);
    QCOMPARE(plan.PaceMs, 300);
    QVERIFY(!plan.Hold);  // each note is released when the next starts
  }

  void cadence_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("steps");
    // The roots lie 0, 5, 7 and 0 semitones above the tonic: 36, 41, 43, 36. Only the third chord
    // has four notes, its seventh being 43 + 10 = 53. No chord is inverted to stay near the one
    // before.
    QTest::newRow("C: C-E-G, F-A-C, G-H-D-F, C-E-G")
        << 0 << "36 40 43 | 41 45 48 | 43 47 50 53 | 36 40 43";
    QTest::newRow("F: F-A-C, B-D-F, C-E-G-B")
        << 5 << "41 45 48 | 46 50 53 | 48 52 55 58 | 41 45 48";
    QTest::newRow("Fis") << 6 << "42 46 49 | 47 51 54 | 49 53 56 59 | 42 46 49";
    // The highest tonic of the middle octave: the dominant seventh ends on the last key (64).
    QTest::newRow("H") << 11 << "47 51 54 | 52 56 59 | 54 58 61 64 | 47 51 54";
  }
  void cadence() {
    QFETCH(int, key);
    QFETCH(QString, steps);
    const PlayPlan plan = CadencePlan(key);
    QCOMPARE(Steps(plan), steps);
    QCOMPARE(plan.PaceMs, 800);
    QVERIFY(!plan.Hold);
    // Index 2 is the third chord, the one with four notes in the plan, so its label must name the
    // seventh.
    QCOMPARE(QString::fromLatin1(Cadence()[2].Function), QStringLiteral("D7"));
  }

  void menuTexts() {
    QStringList scales, chords, rows;
    // The casts need enum values that run from 0 without gaps. Comparing whole lists fixes the
    // order and the counts too: a new kind, or two swapped ones, fails until the texts below
    // follow.
    for (int i = 0; i < ScaleKindCount; ++i) scales << ScaleKindText(ScaleKind(i));
    for (int i = 0; i < ChordPlayModeCount; ++i) chords << ChordPlayModeText(ChordPlayMode(i));
    for (int i = 0; i < ScaleRowModeCount; ++i) rows << ScaleRowModeText(ScaleRowMode(i));
    QCOMPARE(scales, QString::fromUtf8("Dur|Natürliches Moll|Harmonisches Moll|Melodisches Moll|"
                                       "Dorisch|Phrygisch|Lydisch|Mixolydisch|Lokrisch")
                         .split(u'|'));
    QCOMPARE(chords, QString::fromUtf8("Dreiklang|Vierklang|Gebrochen").split(u'|'));
    QCOMPARE(rows, QString::fromUtf8("Aufwärts|Abwärts|Auf und ab").split(u'|'));
  }
};

// No application object is created, so nothing tested here may depend on one or on a running event
// loop.
QTEST_APPLESS_MAIN(TestScales)
#include "test_scales.moc"
