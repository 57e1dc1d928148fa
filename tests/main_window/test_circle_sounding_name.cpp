// The name of what sounds in the centre of the circle, on the real windows: from the piano,
// the circle's playback and the MIDI input; the function in the key and the fitting keys.
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QRandomGenerator>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QtTest>

#include "main_window/circle_playback.h"
#include "main_window/harmony.h"
#include "main_window/main_window.h"
#include "main_window_fixture.h"
#include "midi/midi_input.h"
#include "midi_test_source.h"
#include "piano/held_notes.h"
#include "piano/input_notes.h"
#include "piano_test_support.h"
#include "program_state.h"
#include "shared/forms.h"
#include "shared/paths.h"
#include "shared/settings.h"

using namespace zan;
using namespace zan::piano;
using namespace pianotest;
using namespace circletest;

class TestCircleSoundingName : public QObject, protected MainWindowFixture {
  Q_OBJECT

 private slots:
  void initTestCase() { SetUpCase(); }
  void cleanupTestCase() { TearDownCase(); }
  void init() { SetUp(); }
  void cleanup() { TearDown(); }

  // --- The name of what sounds ---------------------------------------------------------

  void centreNamesWhatSounds_data() {
    QTest::addColumn<QString>("notation");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("keys");  // key indices, played in this order
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("function");
    QTest::addColumn<QString>("ring");  // objectName of the highlighted root, or empty
    QTest::addColumn<QString>("spoken");
    struct Row {
      const char *what, *notation;
      int key;
      const char *keys, *name, *function, *ring, *spoken;
    };
    const Row rows[] = {
        {"C major, #+b", "#+b", 0, "48 52 55", "C", "I \u00B7 T", "Label1_17",
         "C-Dur-Dreiklang; in C-Dur: erste Stufe, Tonika"},
        {"C major, #", "#", 0, "48 52 55", "C", "I \u00B7 T", "Label1_17",
         "C-Dur-Dreiklang; in C-Dur: erste Stufe, Tonika"},
        {"a minor", "#+b", 0, "45 48 52", "a", "vi \u00B7 Tp", "Label4_0",
         "a-Moll-Dreiklang; in C-Dur: sechste Stufe, Tonikaparallele"},
        {"a minor over C", "#+b", 0, "48 52 57", "a/C", "vi \u00B7 Tp", "Label4_0",
         "a-Moll-Dreiklang, erste Umkehrung; in C-Dur: sechste Stufe, Tonikaparallele"},
        {"B major in F, #+b", "#+b", 5, "46 50 53", "B", "IV \u00B7 S", "Label1_22",
         "B-Dur-Dreiklang; in F-Dur: vierte Stufe, Subdominante"},
        {"the same in C, #+b: the ring's B", "#+b", 0, "46 50 53", "B", "", "Label1_22",
         "B-Dur-Dreiklang"},
        {"the same in #", "#", 0, "46 50 53", "B", "", "Label1_22", "B-Dur-Dreiklang"},
        {"Es major in C, #+b: the ring's Es", "#+b", 0, "39 43 46", "Es", "", "Label1_21",
         "Es-Dur-Dreiklang"},
        {"Es major in #", "#", 0, "39 43 46", "Dis", "", "Label1_21", "Dis-Dur-Dreiklang"},
        {"b minor in C, #+b", "#+b", 0, "46 49 53", "b", "", "Label4_7", "b-Moll-Dreiklang"},
        {"Es7 in As, #+b", "#+b", 8, "39 43 46 49", "Es7", "V7 \u00B7 D7", "Label1_21",
         "Dominantseptakkord auf Es; in As-Dur: fünfte Stufe, Dominantseptakkord"},
        {"Des7 over Ces", "#+b", 0, "35 37 41 44", "Des7/Ces", "", "Label1_19",
         "Dominantseptakkord auf Des, dritte Umkehrung"},
        {"Cis7 in #", "#", 0, "37 41 44 47", "Cis7", "", "Label1_19", "Dominantseptakkord auf Cis"},
        {"Fis over Ais, #+b", "#+b", 0, "46 49 54", "Fis/Ais", "", "Label1_18",
         "Fis-Dur-Dreiklang, erste Umkehrung"},
        {"Fis over Ais, #", "#", 0, "46 49 54", "Fis/B", "", "Label1_18",
         "Fis-Dur-Dreiklang, erste Umkehrung"},
        {"fis minor seventh over Cis", "#+b", 2, "37 40 42 45", "fis7/Cis", "iii7 \u00B7 Dp",
         "Label4_3",
         "fis-Moll-Septakkord, zweite Umkehrung; in D-Dur: dritte Stufe, Dominantparallele"},
        {"the same notes over A: A6", "#+b", 2, "45 49 52 54", "A6", "V6 \u00B7 D", "Label1_14",
         "A-Dur-Dreiklang mit großer Sexte; in D-Dur: fünfte Stufe, Dominante"},
        {"D7 in C: secondary dominant", "#+b", 0, "38 42 45 48", "D7", "V7/V \u00B7 (D7) \u2192 D",
         "Label1_15",
         "Dominantseptakkord auf D; in C-Dur: Zwischendominante zur Dominante (fünfte Stufe)"},
        {"h diminished in C", "#+b", 0, "47 50 53", "h\u00B0", "vii\u00B0 \u00B7 D\u0338",
         "Label4_2",
         "verminderter Dreiklang auf H; in C-Dur: siebte Stufe, verkürzter Dominantseptakkord"},
        {"C6", "#+b", 0, "48 52 55 57", "C6", "I6 \u00B7 T", "Label1_17",
         "C-Dur-Dreiklang mit großer Sexte; in C-Dur: erste Stufe, Tonika"},
        {"power chord", "#+b", 0, "43 48 55", "C5/G", "I5 \u00B7 T", "Label1_17",
         "Powerchord auf C (Grundton und Quinte), G im Bass; in C-Dur: erste Stufe, Tonika"},
        {"single note", "#+b", 0, "54", "Fis", "", "", "Ton Fis"},
        {"doubled note", "#+b", 5, "30 42 54", "Ges", "", "", "Ton Ges"},
        {"interval", "#+b", 0, "48 52", "C \u2013 E", "große Terz", "", "C und E: große Terz"},
        {"octave", "#+b", 0, "48 60", "C \u2013 C", "Oktave", "", "C und C: Oktave"},
    };
    for (const Row &r : rows)
      QTest::newRow(r.what) << QString::fromLatin1(r.notation) << r.key
                            << QString::fromLatin1(r.keys) << QString::fromUtf8(r.name)
                            << QString::fromUtf8(r.function) << QString::fromLatin1(r.ring)
                            << QString::fromUtf8(r.spoken);
  }
  void centreNamesWhatSounds() {
    QFETCH(QString, notation);
    QFETCH(int, key);
    QFETCH(QString, keys);
    QFETCH(QString, name);
    QFETCH(QString, function);
    QFETCH(QString, ring);
    QFETCH(QString, spoken);
    PianoWindow *p = Piano();
    QVERIFY(p);
    SetNotation(notation);
    Select(key);
    QCOMPARE(Centre(), QString());
    for (const QString &k : keys.split(u' ')) p->PlayKey(k.toInt());
    QCOMPARE(Centre(), name);
    QCOMPARE(main_->soundingFunction->text(), function);
    QAccessibleInterface *label = QAccessible::queryAccessibleInterface(main_->soundingName);
    QCOMPARE(label->text(QAccessible::Name), name);
    QCOMPARE(label->text(QAccessible::Description), spoken);
    QCOMPARE(main_->highlightedRingName() ? main_->highlightedRingName()->objectName() : QString(),
             ring);
    // The highlighted caption is the name's root, as written.
    if (!ring.isEmpty()) {
      QVERIFY2(name.startsWith(main_->highlightedRingName()->text()), qPrintable(name));
      QCOMPARE(main_->highlightedRingName()->palette().color(QPalette::WindowText),
               QColor(0x00, 0x00, 0xA0));
    }
    p->ReleaseAllNotes();
    QCOMPARE(Centre(), QString());
    QCOMPARE(main_->soundingFunction->text(), QString());
    QCOMPARE(label->text(QAccessible::Description), QString());
    QVERIFY(!main_->highlightedRingName());
    for (QLabel *l : main_->majorNames)
      if (l) QVERIFY(!l->autoFillBackground());
  }

  // The function line follows the key chosen while the chord sounds; a chord of the scale
  // reads as its degree, in words too.
  void functionFollowsTheKey() {
    PianoWindow *p = Piano();
    QVERIFY(p);
    for (int k : {38, 42, 45, 48}) p->PlayKey(k);  // D7
    QCOMPARE(Centre(), QStringLiteral("D7"));
    struct Step {
      int key;
      const char *line, *words;
    };
    const Step steps[] = {
        {0, "V7/V \u00B7 (D7) \u2192 D", "Zwischendominante zur Dominante (fünfte Stufe)"},
        {7, "V7 \u00B7 D7", "fünfte Stufe, Dominantseptakkord"},
        {5, "V7/ii \u00B7 (D7) \u2192 Sp",
         "Zwischendominante zur Subdominantparallele (zweite Stufe)"},
        {10, "V7/vi \u00B7 (D7) \u2192 Tp",
         "Zwischendominante zur Tonikaparallele (sechste Stufe)"},
        {3, "V7/iii \u00B7 (D7) \u2192 Dp",
         "Zwischendominante zur Dominantparallele (dritte Stufe)"},
        {9, "", ""},
        {7, "V7 \u00B7 D7", "fünfte Stufe, Dominantseptakkord"},
    };
    QAccessibleInterface *line = QAccessible::queryAccessibleInterface(main_->soundingFunction);
    for (const Step &s : steps) {
      Select(s.key);
      QCOMPARE(Centre(), QStringLiteral("D7"));
      QCOMPARE(main_->soundingFunction->text(), QString::fromUtf8(s.line));
      QCOMPARE(line->text(QAccessible::Name), QString::fromUtf8(s.words));
      const QString spoken = QAccessible::queryAccessibleInterface(main_->soundingName)
                                 ->text(QAccessible::Description);
      QVERIFY2(spoken.startsWith(QStringLiteral("Dominantseptakkord auf D")), qPrintable(spoken));
      QVERIFY2(spoken.endsWith(QString::fromUtf8(s.words)), qPrintable(spoken));
    }
    // The shortened dominant is said in words, not as a struck-through letter.
    p->ReleaseAllNotes();
    for (int k : {47, 50, 53}) p->PlayKey(k);
    Select(0);
    QCOMPARE(Centre(), QStringLiteral("h\u00B0"));
    QCOMPARE(main_->soundingFunction->text(), QStringLiteral("vii\u00B0 \u00B7 D\u0338"));
    QCOMPARE(line->text(QAccessible::Name),
             QStringLiteral("siebte Stufe, verkürzter Dominantseptakkord"));
    p->ReleaseAllNotes();
    QCOMPARE(Centre(), QString());
    QCOMPARE(line->text(QAccessible::Name), QString());
  }

  // The keys whose scale holds the sounding notes are marked on the circle and in their
  // selectors' descriptions; none in silence or when no key fits.
  void fittingKeysAreMarked_data() {
    QTest::addColumn<QString>("keys");  // piano key indices
    QTest::addColumn<QList<int>>("fitting");
    QTest::newRow("one note: seven keys") << "48" << QList<int>{0, 1, 3, 5, 7, 8, 10};
    QTest::newRow("C E G: three keys") << "48 52 55" << QList<int>{0, 5, 7};
    QTest::newRow("the C major scale: one key") << "48 50 52 53 55 57 59" << QList<int>{0};
    QTest::newRow("D7: G only") << "38 42 45 48" << QList<int>{7};
    QTest::newRow("C augmented: none") << "48 52 56" << QList<int>{};
    QTest::newRow("chromatic: none") << "48 49 50" << QList<int>{};
  }
  void fittingKeysAreMarked() {
    QFETCH(QString, keys);
    QFETCH(QList<int>, fitting);
    PianoWindow *p = Piano();
    QVERIFY(p);
    const auto check = [this](const QList<int> &expected) {
      for (int k = 0; k < 12; ++k) {
        const bool fits = expected.contains(k);
        QCOMPARE(main_->keyFitMarks[std::size_t(k)]->isVisible(), fits);
        const QString description =
            QAccessible::queryAccessibleInterface(main_->keySelectors[std::size_t(k)])
                ->text(QAccessible::Description);
        QCOMPARE(description.contains(QStringLiteral("passt zu den gespielten Tönen")), fits);
      }
    };
    for (const QString &k : keys.split(u' ')) p->PlayKey(k.toInt());
    Centre();  // the marks follow from the event loop, as the name does
    check(fitting);
    // The marks do not depend on the key selected nor the notation.
    Select(6);
    SetNotation(SharpsOnlyCaption);
    Centre();
    check(fitting);
    p->ReleaseAllNotes();
    Centre();
    check({});
    QCOMPARE(main_->fittingKeys(), std::uint16_t(0));
  }

  void centreFollowsKeyboardAndPlayback() {
    PianoWindow *p = Piano();
    QVERIFY(p);
    // Keys of the computer keyboard: T, U, O are C, E, G; while held, and empty after.
    Press(T);
    QCOMPARE(Centre(), QStringLiteral("C"));
    Press({Qt::Key_U, 30, "u"});
    Press({Qt::Key_O, 32, "o"});
    QCOMPARE(Centre(), QStringLiteral("C"));
    Release(T);
    QCOMPARE(Centre(), QString());
    // A chord block: the dominant seventh shape on the tonic.
    PressOn(main_->chordTitles[0]);
    QCOMPARE(Centre(), QStringLiteral("C7"));
    ReleaseOn(main_->chordTitles[0]);
    QCOMPARE(Centre(), QString());
    // A notation change renames what sounds.
    Select(10);
    PressOn(main_->chordTitles[0]);
    QCOMPARE(Centre(), QStringLiteral("B7"));
    SetNotation(SharpsOnlyCaption);  // selects C, names from table S
    QCOMPARE(Centre(), QStringLiteral("B7"));
    SetNotation(SharpsAndFlatsCaption);
    QCOMPARE(Centre(), QStringLiteral("B7"));  // the ring's B
    ReleaseOn(main_->chordTitles[0]);
    QCOMPARE(Centre(), QString());
  }

  // Notes from a MIDI keyboard are named as the computer keyboard's are, and together with
  // them; each source's release ends only its own notes.
  void centreNamesTheMidiInput() {
    PianoWindow *p = Piano();
    QVERIFY(p);
    QVERIFY(input_.isOpen());
    const auto play = [this](std::vector<std::uint8_t> bytes) {
      input_.send(bytes);
      QCoreApplication::processEvents();  // the queued event reaches the window
    };
    play({0x90, 76, 90, 79, 90});  // E and G: their interval
    QCOMPARE(Centre(), QStringLiteral("E \u2013 G"));
    QCOMPARE(main_->soundingFunction->text(), QStringLiteral("kleine Terz"));
    Press(T);  // C from the computer keyboard (note 72) completes the triad
    QCOMPARE(Centre(), QStringLiteral("C"));
    play({0x90, 82, 90});
    QCOMPARE(Centre(), QStringLiteral("C7"));
    Release(T);  // E G B: the diminished triad on E
    QCOMPARE(Centre(), QStringLiteral("e°"));
    play({0x80, 76, 0, 0x80, 79, 0});
    QCOMPARE(Centre(), QStringLiteral("B"));  // a single note, as the lower note of an interval
    play({0x90, 82, 0});
    QCOMPARE(Centre(), QString());
  }

  void centreNameNeedsNoPianoToStay() {
    // Notes left sounding when the piano closes (its unload releases them) leave no name.
    PianoWindow *p = Piano();
    QVERIFY(p);
    p->PlayKey(48);
    QCOMPARE(Centre(), QStringLiteral("C"));
    UnloadPianoWindow();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(Centre(), QString());
  }

  // Over random sequences of played notes, releases, key selections and notation changes,
  // the centre, the ring highlight and the key marks always show the notes held now.
  void centreAndMarksFollowRandomSequences() {
    PianoWindow *p = Piano();
    QVERIFY(p);
    QRandomGenerator random(19);
    for (int step = 0; step < 400; ++step) {
      const int action = int(random.bounded(10));
      if (action < 6 && HeldCount < 6)
        p->PlayKey(int(random.bounded(65)));
      else if (action < 8)
        p->ReleaseAllNotes();
      else if (action < 9)
        Select(int(random.bounded(12)));
      else
        SetNotation(main_->notationButton->text() == SharpsOnlyCaption ? SharpsAndFlatsCaption
                                                                       : SharpsOnlyCaption);
      const QString name = Centre();
      std::uint16_t held = 0;
      for (int k = 0; k < HeldCount; ++k) held |= std::uint16_t(1u << (HeldNotes[k].note % 12));
      std::uint16_t fitting = 0;
      for (int key = 0; key < 12; ++key)
        if (held && (held & ~ScaleOfKey(key).Mask) == 0) fitting |= std::uint16_t(1u << key);
      const QString at = QStringLiteral("step %1, name %2").arg(step).arg(name);
      // What the window-free naming says for the held notes, the key and the names shown.
      SoundingNotes notes;
      for (int k = 0; k < HeldCount; ++k) notes.Add(HeldNotes[k].note);
      const CentreText expected = DescribeSounding(main_->naming(), notes, main_->selectedKey());
      QVERIFY2(name == expected.Name, qPrintable(at));
      QVERIFY2(main_->soundingFunction->text() == expected.Second, qPrintable(at));
      QVERIFY2(main_->soundingName->accessibleDescription() == expected.Spoken, qPrintable(at));
      if (held == 0) QVERIFY2(name.isEmpty(), qPrintable(at));
      QVERIFY2(main_->fittingKeys() == fitting, qPrintable(at));
      for (int key = 0; key < 12; ++key)
        QVERIFY2(main_->keyFitMarks[std::size_t(key)]->isVisible() == bool(fitting >> key & 1u),
                 qPrintable(at));
      if (QLabel *root = main_->highlightedRingName())
        QVERIFY2(name.startsWith(root->text()), qPrintable(at));
      if (held == 0) QVERIFY2(main_->soundingFunction->text().isEmpty(), qPrintable(at));
    }
    p->ReleaseAllNotes();
  }
};

QTEST_MAIN(TestCircleSoundingName)
#include "test_circle_sounding_name.moc"
