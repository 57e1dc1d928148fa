// The circle and the piano on the real windows, with the recording MIDI backend: the chord
// blocks and the scale row played from the circle onto the piano, and the scale marked on
// the piano's keys.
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

namespace {

// The keys of a major scale (by pitch class, tonic first), as hand-written sets.
const char *const kScales[12] = {"0 2 4 5 7 9 11",  "1 3 5 6 8 10 0", "2 4 6 7 9 11 1",
                                 "3 5 7 8 10 0 2",  "4 6 8 9 11 1 3", "5 7 9 10 0 2 4",
                                 "6 8 10 11 1 3 5", "7 9 11 0 2 4 6", "8 10 0 1 3 5 7",
                                 "9 11 1 2 4 6 8",  "10 0 2 3 5 7 9", "11 1 3 4 6 8 10"};

}  // namespace

class TestCirclePianoLink : public QObject, protected MainWindowFixture {
  Q_OBJECT

  static Msgs NotesOn(int channel, int volume, int octave, std::initializer_list<int> keys) {
    Msgs m;
    for (int k : keys) m.push_back(NoteOnMessage(channel, k + octave, volume));
    return m;
  }

 private slots:
  void initTestCase() { SetUpCase(); }
  void cleanupTestCase() { TearDownCase(); }
  void init() { SetUp(); }
  void cleanup() { TearDown(); }

  // --- Chords and the scale played from the circle ---------------------------------------

  void chordBlocksPlay_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("panel");  // 0..4 head and cells of the major block, 5..9 minor
    QTest::addColumn<bool>("pianoOpen");
    QTest::addColumn<int>("channel");
    QTest::addColumn<int>("volume");
    QTest::addColumn<int>("octave");  // slider position
    QTest::addColumn<QString>("keys");
    QTest::newRow("C major head, piano closed: it opens")
        << 0 << 0 << false << 0 << 100 << 2 << "36 40 43 46";
    QTest::newRow("C major third cell") << 0 << 2 << true << 0 << 100 << 2 << "36 40 43 46";
    QTest::newRow("G major seventh cell, channel 4, volume 77, octave 3")
        << 7 << 4 << true << 3 << 77 << 3 << "43 47 50 53";
    QTest::newRow("C minor head: a c e g") << 0 << 5 << true << 0 << 100 << 2 << "45 48 52 55";
    QTest::newRow("F minor root cell, channel 16, octave 0")
        << 5 << 6 << true << 15 << 100 << 0 << "38 41 45 48";
    QTest::newRow("H minor fifth cell, piano closed")
        << 11 << 8 << false << 0 << 100 << 2 << "44 47 51 54";
  }
  void chordBlocksPlay() {
    QFETCH(int, key);
    QFETCH(int, panel);
    QFETCH(bool, pianoOpen);
    QFETCH(int, channel);
    QFETCH(int, volume);
    QFETCH(int, octave);
    QFETCH(QString, keys);
    Select(key);
    if (pianoOpen) {
      PianoWindow *p = Piano();
      QVERIFY(p);
      p->channelSlider->setValue(channel);
      p->volumeSlider->setValue(volume);
      p->octaveSlider->setValue(octave);
    }
    QCOMPARE(PianoWindowLoaded(), pianoOpen);
    // The block's head or one of its note cells.
    const int block = panel / 5, row = panel % 5;
    SSPanel *target = row == 0 ? main_->chordTitles[std::size_t(block * 5)]
                               : main_->chordCells[std::size_t(block * 4 + row - 1)];
    rec_.clear();
    PressOn(target);
    PianoWindow *p = LoadedPianoWindow();
    QVERIFY(p);
    QVERIFY(PianoWindowShown);
    std::vector<int> k;
    for (const QString &s : keys.split(u' ')) k.push_back(s.toInt());
    Msgs on;
    for (int i : k) on.push_back(NoteOnMessage(channel, i + 12 * octave, volume));
    Msgs sent = Sent();
    if (!pianoOpen) {
      // The load's own messages come first, and no note among them.
      QVERIFY(sent.size() > on.size());
      for (std::size_t i = 0; i + on.size() < sent.size(); ++i)
        QVERIFY((sent[i].status & 0xF0) != 0x90);
      sent.erase(sent.begin(), sent.end() - std::ptrdiff_t(on.size()));
    }
    QCOMPARE(Fmt(sent), Fmt(on));
    for (int i : k) QVERIFY2(p->keys[std::size_t(i)]->pressed(), qPrintable(QString::number(i)));
    int pressed = 0;
    for (auto *face : p->keys) pressed += face->pressed();
    QCOMPARE(pressed, 4);
    QCOMPARE(HeldCount, std::int16_t(4));
    rec_.clear();
    ReleaseOn(target);
    Msgs off;
    for (int i : k)
      off.push_back(NoteOffMessage({std::int16_t(i + 12 * octave), std::int16_t(channel), 0}));
    QCOMPARE(Fmt(Sent()), Fmt(off));
    for (auto *face : p->keys) QVERIFY(!face->pressed());
    QCOMPARE(HeldCount, std::int16_t(0));
  }

  void rowTitlesBelongToTheirBlock() {
    QVERIFY(Piano());
    rec_.clear();
    PressOn(main_->chordTitles[7]);  // "Quint" of the minor block
    QCOMPARE(Fmt(Sent()), Fmt(NotesOn(0, 100, 24, {45, 48, 52, 55})));
    ReleaseOn(main_->chordTitles[7]);
    QCOMPARE(HeldCount, std::int16_t(0));
  }

  void repeatedChordPressPlaysAgain() {
    PianoWindow *p = Piano();
    QVERIFY(p);
    rec_.clear();
    for (int i = 0; i < 2; ++i) {
      PressOn(main_->chordCells[0]);
      ReleaseOn(main_->chordCells[0]);
    }
    const Msgs chord = NotesOn(0, 100, 24, {36, 40, 43, 46});
    Msgs off;
    for (int n : {60, 64, 67, 70}) off.push_back(NoteOffMessage({std::int16_t(n), 0, 0}));
    Msgs twice = chord;
    twice.insert(twice.end(), off.begin(), off.end());
    twice.insert(twice.end(), chord.begin(), chord.end());
    twice.insert(twice.end(), off.begin(), off.end());
    QCOMPARE(Fmt(Sent()), Fmt(twice));
    // The keys' notes (held with Shift, the chord's root sounding last) are the keys' own:
    // the chord press leaves them sounding, does not strike the root again, and its release
    // leaves the root to the keys, whose release ends it.
    Press(T, Qt::ShiftModifier);
    Release(T, Qt::ShiftModifier);
    p->PlayKey(36);
    QCOMPARE(HeldCount, std::int16_t(2));
    rec_.clear();
    PressOn(main_->chordTitles[0]);
    QCOMPARE(Fmt(Sent()), Fmt(NotesOn(0, 100, 24, {40, 43, 46})));
    QVERIFY(p->keys[36]->pressed() && p->keys[48]->pressed());
    rec_.clear();
    ReleaseOn(main_->chordTitles[0]);
    QCOMPARE(Fmt(Sent()), Fmt(Msgs{NoteOffMessage({64, 0, 0}), NoteOffMessage({67, 0, 0}),
                                   NoteOffMessage({70, 0, 0})}));
    QCOMPARE(HeldCount, std::int16_t(2));
    QVERIFY(p->keys[36]->pressed() && !p->keys[40]->pressed());
    rec_.clear();
    Press(ShiftKey);
    Release(ShiftKey);
    QCOMPARE(Fmt(Sent()), Fmt(Msgs{NoteOffMessage({72, 0, 0}), NoteOffMessage({60, 0, 0})}));
    QCOMPARE(HeldCount, std::int16_t(0));
    QVERIFY(!p->keys[36]->pressed());
  }

  // A chord block held with the mouse while a computer key is down: the key was pressed in
  // the piano, X repeats it as release and press pairs, the click moves the keyboard to the
  // main window, and the key's release arrives there. The chord sounds through all of that
  // and ends at the mouse release, with one note off for each of its notes.
  void chordBlockHeldWhileAKeyIsDown() {
    PianoWindow *p = Piano();
    QVERIFY(p);
    p->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(p));
    rec_.clear();
    Press(T);
    PressOn(main_->chordCells[0]);
    Release(T, {}, true);
    Press(T, {}, true);
    main_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(main_));
    QTest::qWait(120);  // the piano's watch of the keyboard has looked again
    Release(T);
    QCoreApplication::processEvents();
    const Msgs chord = NotesOn(0, 100, 24, {36, 40, 43, 46});
    const Msgs whileHeld = Sent();
    // The key's own note on and (as the keyboard left the piano) its note off; the chord's
    // four note ons, and none of its note offs before the mouse is released.
    QVERIFY2(whileHeld.size() >= 5 && whileHeld[0] == NoteOnMessage(0, 72, 100),
             qPrintable(Fmt(whileHeld)));
    Msgs chordOnly;
    for (const MidiMessage &m : whileHeld)
      if (m.data1 != 72) chordOnly.push_back(m);
    QCOMPARE(Fmt(chordOnly), Fmt(chord));
    for (int k : {36, 40, 43, 46}) QVERIFY(p->keys[std::size_t(k)]->pressed());
    QCOMPARE(Centre(), QStringLiteral("C7"));
    rec_.clear();
    ReleaseOn(main_->chordCells[0]);
    Msgs off;
    for (int n : {60, 64, 67, 70}) off.push_back(NoteOffMessage({std::int16_t(n), 0, 0}));
    Msgs afterRelease;
    for (const MidiMessage &m : Sent())
      if (m.data1 != 72) afterRelease.push_back(m);
    QCOMPARE(Fmt(afterRelease), Fmt(off));
    // Note 72 ended exactly once, before or at the release.
    int offs72 = 0;
    for (const Msgs &part : {whileHeld, Sent()})
      for (const MidiMessage &m : part) offs72 += m == NoteOffMessage({72, 0, 0});
    QCOMPARE(offs72, 1);
    QCOMPARE(HeldCount, std::int16_t(0));
    QCOMPARE(Centre(), QString());
  }

  // A note the MIDI keyboard holds inside a chord block: named until both let go.
  void centreNamesANoteUntilItsLastHolderLetsGo() {
    PianoWindow *p = Piano();
    QVERIFY(p);
    input_.send({0x90, 72, 90});
    QCoreApplication::processEvents();
    rec_.clear();
    PressOn(main_->chordCells[4]);  // C minor: a c e g (keys 45 48 52 55)
    QCOMPARE(Fmt(Sent()), Fmt(NotesOn(0, 100, 24, {45, 52, 55})));  // c is not struck again
    QCOMPARE(Centre(), QStringLiteral("a7"));
    rec_.clear();
    ReleaseOn(main_->chordCells[4]);
    QCOMPARE(Fmt(Sent()), Fmt(Msgs{NoteOffMessage({69, 0, 0}), NoteOffMessage({76, 0, 0}),
                                   NoteOffMessage({79, 0, 0})}));
    QVERIFY(p->keys[48]->pressed() && !p->keys[45]->pressed());
    QCOMPARE(Centre(), QStringLiteral("C"));  // a single note is named as the chord on it
    QCOMPARE(IncomingNotes().notes().size(), std::size_t(1));
    rec_.clear();
    input_.send({0x80, 72, 0});
    QCoreApplication::processEvents();
    QCOMPARE(Fmt(Sent()), Fmt(Msgs{NoteOffMessage({72, 0, 0})}));
    QCOMPARE(Centre(), QString());
  }

  void scaleRowPlaysUpwards_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("onCaption");
    QTest::addColumn<int>("channel");
    QTest::addColumn<int>("volume");
    QTest::addColumn<int>("octave");
    QTest::newRow("C on the caption") << 0 << true << 0 << 100 << 2;
    QTest::newRow("Es on a cell, channel 3, volume 64, octave 4") << 3 << false << 2 << 64 << 4;
  }
  void scaleRowPlaysUpwards() {
    QFETCH(int, key);
    QFETCH(bool, onCaption);
    QFETCH(int, channel);
    QFETCH(int, volume);
    QFETCH(int, octave);
    PianoWindow *p = Piano();
    QVERIFY(p);
    p->channelSlider->setValue(channel);
    p->volumeSlider->setValue(volume);
    p->octaveSlider->setValue(octave);
    Select(key);
    main_->scalePaceMs = 40;
    SSPanel *target = onCaption ? main_->scaleTitle : main_->scaleCells[4];
    rec_.clear();
    PressOn(target);
    const auto keys = ScaleRowKeys(key);
    // The first note sounds at once and shows its key.
    QCOMPARE(Fmt(Sent()), Fmt({NoteOnMessage(channel, keys[0] + 12 * octave, volume)}));
    QVERIFY(p->keys[std::size_t(keys[0])]->pressed());
    // Each note is released before the next one starts; the last one after its time.
    QCOMPARE(WaitForMessages(16), std::size_t(16));
    QTest::qWait(100);
    ReleaseOn(target);
    Msgs expected;
    for (int k : keys) {
      const int note = k + 12 * octave;
      expected.push_back(NoteOnMessage(channel, note, volume));
      expected.push_back(NoteOffMessage({std::int16_t(note), std::int16_t(channel), 0}));
    }
    QCOMPARE(Fmt(Sent()), Fmt(expected));
    QCOMPARE(HeldCount, std::int16_t(0));
    for (auto *face : p->keys) QVERIFY(!face->pressed());
  }

  void scaleStopsWhenReleasedEarly() {
    PianoWindow *p = Piano();
    QVERIFY(p);
    main_->scalePaceMs = 60;
    rec_.clear();
    PressOn(main_->scaleCells[0]);
    // Hold until the third note sounds, and check each key is shown while it sounds.
    QCOMPARE(WaitForMessages(5), std::size_t(5));  // on off on off on
    QVERIFY(p->keys[40]->pressed());
    QVERIFY(!p->keys[38]->pressed());
    ReleaseOn(main_->scaleCells[0]);
    QCOMPARE(Fmt(Sent()), Fmt({NoteOnMessage(0, 60, 100), NoteOffMessage({60, 0, 0}),
                               NoteOnMessage(0, 62, 100), NoteOffMessage({62, 0, 0}),
                               NoteOnMessage(0, 64, 100), NoteOffMessage({64, 0, 0})}));
    QTest::qWait(200);
    QCOMPARE(Sent().size(), std::size_t(6));  // nothing more
    QVERIFY(!p->SequenceRunning());
  }

  void releaseAfterTheScaleLeavesKeysAlone() {
    PianoWindow *p = Piano();
    QVERIFY(p);
    main_->scalePaceMs = 10;
    PressOn(main_->scaleTitle);
    QTRY_VERIFY(!p->SequenceRunning());
    // A note played on the keys meanwhile is released by its own key, not by the mouse.
    Press(T);
    rec_.clear();
    ReleaseOn(main_->scaleTitle);
    QVERIFY(Sent().empty());
    QCOMPARE(HeldCount, std::int16_t(1));
    Release(T);
    QCOMPARE(HeldCount, std::int16_t(0));
  }

  // --- Scale marks -----------------------------------------------------------------------

  void marksFollowTheCircle() {
    Select(9);  // chosen before the piano is open
    PianoWindow *p = Piano();
    QVERIFY(p);
    auto check = [p](int key) {
      QSet<int> inScale;
      for (const QString &s : QString::fromLatin1(kScales[key]).split(u' ')) inScale << s.toInt();
      for (int i = 0; i < KeyCount; ++i) {
        const ScaleMark want = i % 12 == key              ? ScaleMark::Tonic
                               : inScale.contains(i % 12) ? ScaleMark::Scale
                                                          : ScaleMark::None;
        if (p->keys[std::size_t(i)]->scaleMark() != want)
          return QStringLiteral("key %1 for scale %2").arg(i).arg(key);
        if (p->keys[std::size_t(i)]->markShown() != (want != ScaleMark::None))
          return QStringLiteral("key %1 shown for scale %2").arg(i).arg(key);
      }
      return QString();
    };
    QCOMPARE(check(9), QString());
    for (const QString &notation : {SharpsOnlyCaption, SharpsAndFlatsCaption}) {
      SetNotation(notation);
      QCOMPARE(check(0), QString());  // a notation change selects C
      for (int key : {5, 6, 11, 6, 1, 10}) {
        Select(key);
        QCOMPARE(check(key), QString());
      }
    }
    // The octave moves what the keys sound, not which keys are in the scale.
    p->octaveSlider->setValue(4);
    QCOMPARE(check(10), QString());
  }

  void keyMenuHidesMarksAndWritesNames() {
    PianoWindow *p = Piano();
    QVERIFY(p);
    QVERIFY(p->scaleMarksAction->isCheckable() && p->scaleMarksAction->isChecked());
    QVERIFY(p->noteNamesAction->isCheckable() && !p->noteNamesAction->isChecked());
    QCOMPARE(p->scaleMarksAction->text(), QStringLiteral("Tonleiter anzeigen"));
    QCOMPARE(p->noteNamesAction->text(), QStringLiteral("Notennamen anzeigen"));
    for (auto *face : p->keys) QVERIFY(face->noteLabel().isEmpty());
    // A right click on the keys opens the menu and plays nothing.
    rec_.clear();
    MousePress(p, Qt::RightButton, {}, KeyPoint(p, 40));
    MouseRelease(p, Qt::RightButton, {}, KeyPoint(p, 40));
    QTRY_VERIFY(p->keyMenu->isVisible());
    QVERIFY(Sent().empty());
    p->keyMenu->close();

    p->noteNamesAction->trigger();
    const std::pair<int, const char *> names[] = {{0, "C1"},  {2, "D"},  {4, "E"},  {5, "F"},
                                                  {7, "G"},   {9, "A"},  {11, "H"}, {36, "C4"},
                                                  {48, "C5"}, {64, "E"}, {1, ""},   {37, ""}};
    for (const auto &[i, name] : names)
      QCOMPARE(p->keys[std::size_t(i)]->noteLabel(), QString::fromLatin1(name));
    p->octaveSlider->setValue(3);  // the names follow the sounding notes
    QCOMPARE(p->keys[36]->noteLabel(), QStringLiteral("C5"));
    QCOMPARE(p->keys[0]->noteLabel(), QStringLiteral("C2"));

    p->scaleMarksAction->trigger();
    for (auto *face : p->keys) QVERIFY(!face->markShown());
    QCOMPARE(p->keys[36]->scaleMark(), ScaleMark::Tonic);  // still known, only hidden
    p->octaveSlider->setValue(2);
    // For the rest of the run, also after the piano is loaded again.
    UnloadPianoWindow();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    p = Piano();
    QVERIFY(p);
    QVERIFY(!p->scaleMarksAction->isChecked());
    QVERIFY(p->noteNamesAction->isChecked());
    for (auto *face : p->keys) QVERIFY(!face->markShown());
    QCOMPARE(p->keys[36]->noteLabel(), QStringLiteral("C4"));  // channel 0, octave 2
    p->scaleMarksAction->trigger();
    p->noteNamesAction->trigger();
    QVERIFY(p->keys[36]->markShown());
    QVERIFY(p->keys[36]->noteLabel().isEmpty());
  }
};

QTEST_MAIN(TestCirclePianoLink)
#include "test_circle_piano_link.moc"
