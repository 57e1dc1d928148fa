// Playing the real piano window (offscreen, or under X11 when run so) with the mouse and the
// computer keyboard: the notes the recording backend sees, and what is left sounding after
// random sequences.
#include <QAccessible>
#include <QComboBox>
#include <QGroupBox>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <map>
#include <random>
#include <set>

#include "keyboard/key_tracker.h"
#include "keyboard/program_keys.h"
#include "keyboard/x11_autorepeat.h"
#include "piano/held_notes.h"
#include "piano_test_support.h"
#include "piano_window_fixture.h"
#include "program_state.h"
#include "shared/forms.h"
#include "shared/paths.h"
#include "shared/settings.h"
#include "shared/shared.h"

using namespace zan;
using namespace zan::piano;
using namespace pianotest;

// Feeds simulated mouse and key events to the piano window and compares the MIDI messages captured
// in rec_ with the expected ones. A typical test opens the window, clears rec_ to drop the
// messages sent on loading, acts, and then checks both the messages and the visible state: pressed
// keys, marker and cursor. Notes that have started wait in the global held-note list until a
// release ends them, so many tests also read HeldCount. The random test at the end keeps its own
// model of what the user holds down, lets everything go and then pairs each note on with its note
// off.
class PianoPlayTest : public QObject, protected PianoWindowFixture {
  Q_OBJECT

 private slots:
  void initTestCase() { SetUpCase(); }
  void cleanupTestCase() { TearDownCase(); }
  // Qt Test runs this pair around each test function and, for data-driven tests, around each data
  // row, so a row starts from the state SetUp() gives.
  void init() { SetUp(); }
  void cleanup() { TearDown(); }

  // --- Mouse ---------------------------------------------------------------------------

  void mousePressReleaseOnKey() {
    PianoWindow *p = Open();
    QVERIFY(p);
    // Loading the window sends program and pan messages, which would otherwise stand before the
    // note in the comparison below.
    rec_.clear();
    MousePress(p, Qt::LeftButton, {}, KeyPoint(p, 40));
    // The note is the key index plus the octave offset: key 40 + 24 = 64. Velocity 100 is the
    // channel's volume.
    QCOMPARE(Fmt(Sent()), Fmt({NoteOnMessage(0, 64, 100)}));
    QCOMPARE(p->keys[40]->bevel(), int(BevelNone));
    QVERIFY(p->playMarker->isVisible());
    // Geometry is computed in twips while widget positions are in pixels, so the expected value
    // goes through Twips().
    QCOMPARE(p->playMarker->x(), Twips(MarkerLeft(40)));
    QCOMPARE(p->playMarker->y(), Twips(MarkerTop));
    // The application-wide cursor is set for as long as the button holds a key, and the release
    // has to take it off again.
    QVERIFY(QApplication::overrideCursor());
    QCOMPARE(QApplication::overrideCursor()->shape(), Qt::BitmapCursor);
    MouseMove(p, KeyPoint(p, 40) + QPoint(2, 1));  // moving inside the key: absorbed
    MouseRelease(p, Qt::LeftButton, {}, KeyPoint(p, 40) + QPoint(2, 1));
    // One note on in spite of the move shows that moving within a key does not start its note
    // again.
    QCOMPARE(Fmt(Sent()), Fmt({NoteOnMessage(0, 64, 100), NoteOffMessage({64, 0, 40})}));
    QCOMPARE(PressedKeys(p), 0);
    QVERIFY(!p->playMarker->isVisible());
    QVERIFY(!QApplication::overrideCursor());
  }

  // Dragging onto another key starts its note without ending the earlier ones. Coming back to key
  // 40 plays it again, because the last note was then 65.
  void mouseDragBuildsCluster() {
    PianoWindow *p = Open();
    QVERIFY(p);
    rec_.clear();
    MousePress(p, Qt::LeftButton, {}, KeyPoint(p, 40));
    MouseMove(p, KeyPoint(p, 41));
    MouseMove(p, KeyPoint(p, 40));
    // Three notes are held but two keys are down, as key 40 was already pressed when the pointer
    // came back.
    QCOMPARE(PressedKeys(p), 2);
    QCOMPARE(p->playMarker->x(), Twips(MarkerLeft(40)));
    MouseRelease(p, Qt::LeftButton, {}, KeyPoint(p, 40));
    // The release walks the held list from the start, so note 64 gets two note offs, one for each
    // time it was started.
    QCOMPARE(Fmt(Sent()), Fmt({NoteOnMessage(0, 64, 100), NoteOnMessage(0, 65, 100),
                               NoteOnMessage(0, 64, 100), NoteOffMessage({64, 0, 40}),
                               NoteOffMessage({65, 0, 41}), NoteOffMessage({64, 0, 40})}));
    QCOMPARE(PressedKeys(p), 0);
  }

  void mouseBlackKeyWinsOverWhite() {
    PianoWindow *p = Open();
    QVERIFY(p);
    rec_.clear();
    // The upper part of the boundary between C (0) and D (2) belongs to C sharp.
    const QPoint onBoth = p->keyBed->mapTo(p, QPoint(Twips(340), Twips(200)));
    MousePress(p, Qt::LeftButton, {}, onBoth);
    MouseRelease(p, Qt::LeftButton, {}, onBoth);
    QCOMPARE(Fmt(Sent()), Fmt({NoteOnMessage(0, 25, 100), NoteOffMessage({25, 0, 1})}));
  }

  // Letting go outside the keys ends the drag but not the notes: the cursor goes back while the
  // note and the marker stay.
  void mouseReleaseOutsideKeepsNotes() {
    PianoWindow *p = Open();
    QVERIFY(p);
    rec_.clear();
    MousePress(p, Qt::LeftButton, {}, KeyPoint(p, 40));
    MouseMove(p, QPoint(300, 20));  // over the settings strip
    MouseRelease(p, Qt::LeftButton, {}, QPoint(300, 20));
    QCOMPARE(Fmt(Sent()), Fmt({NoteOnMessage(0, 64, 100)}));
    QVERIFY(p->playMarker->isVisible());
    QVERIFY(!QApplication::overrideCursor());
    // A press on the key bed beside the keys starts nothing.
    MousePress(p, Qt::LeftButton, {}, p->keyBed->mapTo(p, QPoint(2, 2)));
    MouseRelease(p, Qt::LeftButton, {}, p->keyBed->mapTo(p, QPoint(2, 2)));
    QCOMPARE(Sent().size(), std::size_t(1));
    // Any key of the computer keyboard released without Shift releases them.
    Tap(D);
    // D plays no note itself, yet its release ends whatever is held. This is the way to silence
    // notes left by the mouse.
    QCOMPARE(Fmt(Sent()), Fmt({NoteOnMessage(0, 64, 100), NoteOffMessage({64, 0, 40})}));
    QCOMPARE(PressedKeys(p), 0);
  }

  // While the instrument list has the focus, letters belong to it. A click on a piano key has to
  // move the focus to the volume slider, or the computer keyboard would stay silent afterwards.
  void mouseKeyClickMovesFocusFromSelector() {
    PianoWindow *p = Open();
    QVERIFY(p);
    p->instrumentSelector->setFocus();
    QVERIFY(p->SelectorFocused);
    MousePress(p, Qt::LeftButton, {}, KeyPoint(p, 40));
    MouseRelease(p, Qt::LeftButton, {}, KeyPoint(p, 40));
    QCOMPARE(QApplication::focusWidget(), p->volumeSlider);
    QVERIFY(!p->SelectorFocused);
    // Cleared only now, so that the messages of the mouse click above do not mix with those of the
    // key.
    rec_.clear();
    Tap(T);  // the keyboard plays again
    QCOMPARE(Fmt(Sent()), Fmt({NoteOnMessage(0, 72, 100), NoteOffMessage({72, 0, 48})}));
  }

  void selectorKeepsItsKeys() {
    PianoWindow *p = Open();
    QVERIFY(p);
    p->instrumentSelector->setFocus();
    rec_.clear();
    // The event goes straight to the selector, with 28 as the native scan code of the T key, as it
    // would arrive there while the list has the focus.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_T, {}, 28, 0, 0, "t");
    QApplication::sendEvent(p->instrumentSelector, &press);
    QVERIFY(HeldCount == 0);
    // The letter may select another instrument and so cause other messages; just a note on is
    // ruled out.
    for (const auto &m : Sent()) QVERIFY((m.status & 0xF0) != 0x90);
  }

  // --- Computer keyboard ---------------------------------------------------------------

  void keyboardCases_data() {
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("pressedAfter");
    // Script: +K / -K press / release; keys: T Z S(hift) C(trl) A(lt) + <; r = auto-repeat pair.
    QTest::newRow("T") << "+T -T"
                       << "90 72 100, 90 72 0" << 0;
    // Without Shift, one key release ends all held notes, so letting go of Z silences T as well,
    // in the order they were played.
    QTest::newRow("T then Z, release Z") << "+T +Z -Z"
                                         << "90 72 100, 90 74 100, 90 72 0, 90 74 0" << 0;
    // Shift is still down at the end of the script, so both notes go on sounding and both keys
    // stay pressed.
    QTest::newRow("Shift sustains") << "+S +T -T +Z -Z"
                                    << "90 72 100, 90 74 100" << 2;
    QTest::newRow("Shift released") << "+S +T -T +Z -Z -S"
                                    << "90 72 100, 90 74 100, 90 72 0, 90 74 0" << 0;
    // Index 36 plus the Ctrl offset 48 is key 84, beyond the 65 keys shown. Note 84 + 24 = 108
    // sounds, but no key goes down.
    QTest::newRow("Ctrl with +") << "+C ++"
                                 << "90 108 100" << 0;
    // Alt gives offset 0, so index 0 is key 0 and note 0 + 24 = 24.
    QTest::newRow("Alt with <") << "+A +<"
                                << "90 24 100" << 1;
    QTest::newRow("auto-repeat") << "+T r r r r -T"
                                 << "90 72 100, 90 72 0" << 0;
    // Releasing Ctrl counts as a key release like that of a letter and ends the note.
    QTest::newRow("Ctrl released releases") << "+C ++ -C"
                                            << "90 108 100, 90 108 0" << 0;
  }
  void keyboardCases() {
    QFETCH(QString, script);
    QFETCH(QString, expected);
    QFETCH(int, pressedAfter);
    PianoWindow *p = Open();
    QVERIFY(p);
    rec_.clear();
    bool shift = false, ctrl = false, alt = false;
    // The key of the latest step, which "r" repeats. A script must therefore not begin with "r",
    // since there is no key yet.
    const Key *last = nullptr;
    for (const QString &step : script.split(' ')) {
      if (step == "r") {  // X11 repeats a held key as release-and-press pairs
        Release(*last, Mods(shift, ctrl, alt), true);
        Press(*last, Mods(shift, ctrl, alt), true);
        continue;
      }
      // A step is two characters, sign and key, so "++" presses the plus key. A character not
      // listed below falls through to the "<" key.
      const bool down = step[0] == '+';
      const QChar c = step[1];
      const Key *k = c == 'T'   ? &T
                     : c == 'Z' ? &Z
                     : c == 'S' ? &ShiftKey
                     : c == 'C' ? &CtrlKey
                     : c == 'A' ? &AltKey
                     : c == '+' ? &Plus
                                : &Less;
      // The event of a modifier key carries the state before it.
      if (down)
        Press(*k, Mods(shift, ctrl, alt));
      else
        Release(*k, Mods(shift, ctrl, alt));
      // Updated after the event has been sent, so that pressing Shift itself still reports no
      // Shift.
      if (k == &ShiftKey) shift = down;
      if (k == &CtrlKey) ctrl = down;
      if (k == &AltKey) alt = down;
      last = k;
    }
    const Msgs sent = Sent();
    QStringList got;
    for (const auto &m : sent)
      got << QStringLiteral("%1 %2 %3").arg(m.status, 0, 16).arg(m.data1).arg(m.data2);
    QCOMPARE(got.join(", "), expected);
    QCOMPARE(PressedKeys(p), pressedAfter);
    if (QTest::currentDataTag() == QLatin1String("Alt with <")) {
      QCOMPARE(p->keys[0]->bevel(), int(BevelNone));
    }
    if (QTest::currentDataTag() == QLatin1String("Ctrl with +")) {
      QVERIFY(!p->playMarker->isVisible());  // key 84 has no key on screen
      // The note is held although no key shows it, so a later release can still end it.
      QCOMPARE(HeldCount, std::int16_t(1));
    }
  }

  void scanCodeDecidesOnX11() {
    // On a US layout the key right of T reports Y; its position plays D like the German Z.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
      QSKIP("native scan codes are read on X11 and Wayland only");
    PianoWindow *p = Open();
    QVERIFY(p);
    rec_.clear();
    // Same physical keys, other letters: scan code 29 is the T key's right neighbour, index 26,
    // which gives key 50 and note 74. Scan code 52 is index 2, key 26 and note 50. Going by the
    // letters would swap the two.
    const Key usY{Qt::Key_Y, 29, "y"};
    const Key usZ{Qt::Key_Z, 52, "z"};
    Tap(usY);
    Tap(usZ);
    QCOMPARE(Fmt(Sent()), Fmt({NoteOnMessage(0, 74, 100), NoteOffMessage({74, 0, 50}),
                               NoteOnMessage(0, 50, 100), NoteOffMessage({50, 0, 26})}));
  }

  void x11SendsRepeatedPressesOnly() {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
      QSKIP("detectable auto-repeat is an X11 setting");
    // With detectable auto-repeat the X server sends no release between the repeated presses of a
    // held key, so a release really means that the key came up.
    QVERIFY(keyboard::RequestDetectableAutoRepeat());
  }

  void silentKeys() {
    PianoWindow *p = Open();
    QVERIFY(p);
    rec_.clear();
    for (const Key &k :
         {D, Key{Qt::Key_J, 44, "j"}, Key{Qt::Key_5, 14, "5"}, Key{Qt::Key_8, 17, "8"}})
      Press(k);
    // The keys are pressed and not released, so this looks at the press alone; no message of any
    // kind may go out.
    QVERIFY(rec_.messages().empty());
    QCOMPARE(PressedKeys(p), 0);
  }

  // --- Faults of the classic design, mended --------------------------------------------

  void noteOffGoesToItsOwnChannel() {
    // The channel changes while T is held. The note off must use the channel stored with the held
    // note, status 0x90; sent to the new channel as 0x91 it would leave the note sounding.
    PianoWindow *p = Open();
    QVERIFY(p);
    rec_.clear();
    Press(T);     // note on, channel 1 (internal 0)
    Press(Pad7);  // channel 2
    Release(Pad7);
    QCOMPARE(Fmt(Sent()), Fmt({NoteOnMessage(0, 72, 100), NoteOffMessage({72, 0, 48})}));
    QCOMPARE(CurrentChannel, std::int16_t(1));
  }

  void releaseRaisesKeysAfterOctaveChange() {
    PianoWindow *p = Open();
    QVERIFY(p);
    rec_.clear();
    const auto shift = Mods(true, false, false);
    // Shift keeps the first note held through the release of Pad9, which would otherwise end it
    // before the octave matters.
    Press(ShiftKey);
    Press(T, shift);  // key 48, note 72
    Release(T, shift);
    Press(Pad9, shift);  // octave 3
    Release(Pad9, shift);
    // The octave offset is now 36, so key 50 gives 50 + 36 = 86 instead of 74.
    Press(Z, shift);  // key 50, note 86
    Release(Z, shift);
    QCOMPARE(PressedKeys(p), 2);
    Release(ShiftKey, shift);
    QCOMPARE(Fmt(Sent()), Fmt({NoteOnMessage(0, 72, 100), NoteOnMessage(0, 86, 100),
                               NoteOffMessage({72, 0, 48}), NoteOffMessage({86, 0, 50})}));
    // Both keys pressed are up again (not the keys 36 and 50 the new octave would give).
    QCOMPARE(PressedKeys(p), 0);
    QCOMPARE(p->keys[48]->bevel(), int(BevelRaised));
  }

  // Shift stops the releases from emptying the list, so each tap leaves one more entry. T and Z
  // alternate because the last note played would count as a repeat and not start.
  void fullListStartsNoNote() {
    PianoWindow *p = Open();
    QVERIFY(p);
    rec_.clear();
    const auto shift = Mods(true, false, false);
    Press(ShiftKey);
    for (int i = 0; i < HeldNotesSize; ++i) Tap(i % 2 ? Z : T, shift);
    QCOMPARE(int(HeldCount), HeldNotesSize);
    QCOMPARE(Sent().size(), std::size_t(HeldNotesSize));
    Press(Less, shift);  // no room left: not started, its key stays up
    QCOMPARE(Sent().size(), std::size_t(HeldNotesSize));
    // Index 0 with the normal offset 24 is key 24. A refused note must not press its key, as no
    // held entry would raise it again.
    QCOMPARE(p->keys[24]->bevel(), int(BevelRaised));
    Release(ShiftKey, shift);
    const Msgs sent = Sent();
    QCOMPARE(sent.size(), std::size_t(2 * HeldNotesSize));
    // The second half of the messages are the note offs, oldest first: 72 at even places and 74 at
    // odd ones. The key index is left at 0 because it is not part of the message.
    for (int i = 0; i < HeldNotesSize; ++i)
      QCOMPARE(sent[std::size_t(HeldNotesSize + i)],
               NoteOffMessage({std::int16_t(i % 2 ? 74 : 72), 0, 0}));
    QCOMPARE(PressedKeys(p), 0);
  }

  void notesAbove127AreNotSent() {
    PianoWindow *p = Open();
    QVERIFY(p);
    // Each tap raises the octave offset by 12, from 24 through 36 to 48.
    Tap(Pad9);
    Tap(Pad9);  // octave offset 48
    rec_.clear();
    const auto ctrl = Mods(false, true, false);
    Press(CtrlKey);
    Press(Plus, ctrl);  // 36 + 48 + 48 = 132
    Press(P, ctrl);     // 33 + 96 = 129
    Press(I, ctrl);     // 29 + 96 = 125
    // The two notes above 127 are not recorded either; a held entry for them would later send a
    // note off with data that does not fit a MIDI data byte.
    QCOMPARE(HeldCount, std::int16_t(1));
    Release(CtrlKey, ctrl);
    // The key index is 29 + 48 = 77, again beyond the keys on screen.
    QCOMPARE(Fmt(Sent()), Fmt({NoteOnMessage(0, 125, 100), NoteOffMessage({125, 0, 77})}));
  }

  void unloadReleasesHeldNotesFirst() {
    PianoWindow *p = Open();
    QVERIFY(p);
    rec_.clear();
    const auto shift = Mods(true, false, false);
    // With Shift down the release of T does not end the note, so closing the window is what has
    // to.
    Press(ShiftKey);
    Press(T, shift);
    Release(T, shift);
    QTest::mouseClick(p->closeButton, Qt::LeftButton);  // "X"
    QVERIFY(!PianoWindowLoaded());
    // The note off reaches the output before it closes.
    QCOMPARE(rec_.events.size(), std::size_t(3));
    QVERIFY(rec_.events[0].message == (MidiMessage{0x90, 72, 100}));
    QVERIFY(rec_.events[1].message == (MidiMessage{0x90, 72, 0}));
    // The note off must go to the output that played the note, not to one opened in between.
    QCOMPARE(rec_.events[1].handle, rec_.events[0].handle);
    QCOMPARE(rec_.events[2].kind, midi::RecordedEvent::Close);
    // An entry left in the list would belong to a closed output when the window is opened next.
    QCOMPARE(HeldCount, std::int16_t(0));
  }

  // The settings have to be written before Open(), which reads them.
  void loadTellsEveryChannelItsSound() {
    // Two channels with the same instrument: the second one's program must go out too.
    ChannelSettings s = DefaultChannelSettings();
    s.Instrument[0] = 40;
    s.Instrument[1] = 40;
    s.Pan[1] = 10;
    s.Pan[9] = 100;
    WriteSettings(s);
    PianoWindow *p = Open();
    QVERIFY(p);
    Tap(Pad7);  // channel 2: same instrument, only pan differs
    // Later messages overwrite earlier ones, so the maps end up with the last program and pan each
    // channel was told.
    std::map<int, int> program, pan;
    for (const auto &m : Sent()) {
      if ((m.status & 0xF0) == 0xC0) program[m.status & 0x0F] = m.data1;
      if ((m.status & 0xF0) == 0xB0 && m.data1 == 10) pan[m.status & 0x0F] = m.data2;
    }
    for (int c = 0; c < 16; ++c) {
      QCOMPARE(program[c], int(s.Instrument[std::size_t(c)]));
      QCOMPARE(pan[c], int(s.Pan[std::size_t(c)]));
    }
    QCOMPARE(p->instrumentSelector->currentIndex(), 40);
  }

  // Each stored value lies outside what its control can show. Instrument 200 becomes 127, volume
  // -5 becomes 0, pan 500 becomes 127, and octave 30 becomes 36, which is slider position 36 / 12
  // = 3.
  void outOfRangeSettingsAreClamped() {
    ChannelSettings s = DefaultChannelSettings();
    s.Instrument[0] = 200;
    s.Volume[0] = -5;
    s.Pan[0] = 500;
    s.Octave[0] = 30;  // halfway between positions 2 and 3
    WriteSettings(s);
    PianoWindow *p = Open();
    QVERIFY(p);
    QCOMPARE(p->instrumentSelector->currentIndex(), 127);
    QCOMPARE(p->volumeSlider->value(), 0);
    QCOMPARE(p->panSlider->value(), 127);
    QCOMPARE(p->octaveSlider->value(), 3);
    QCOMPARE(ChannelOctave[0], std::int16_t(36));
    for (const auto &m : Sent()) QVERIFY(m.data1 <= 127 && m.data2 <= 127);
    // The last message on loading is the program change of channel 0, already with the limited
    // number.
    QCOMPARE(Sent().back(), ProgramChangeMessage(0, 127));
  }

  // --- Random sequences ----------------------------------------------------------------

  void randomSequencesLeaveNothingSounding() {
    // The seeds are fixed, so a failing sequence can be run again exactly, as long as the number
    // and order of the random draws stay the same.
    for (unsigned seed = 1; seed <= 12; ++seed) {
      Hands hands(seed);
      PianoWindow *p = Open();
      QVERIFY(p);
      rec_.clear();
      for (int step = 0; step < 600; ++step) {
        // A step may close the window, so the pointer is fetched again each time instead of being
        // kept.
        p = LoadedPianoWindow();
        if (!p) {
          p = Open();
          QVERIFY(p);
        }
        RandomStep(hands, p);
        // A failed check in a helper just returns from that helper, so the test has to look at the
        // failure flag and stop itself.
        if (QTest::currentTestFailed()) return;
      }
      p = LoadedPianoWindow();
      if (!p) p = Open();
      QVERIFY(p);
      // Everything is let go; the mouse over a key.
      if (hands.mouse) MouseRelease(p, Qt::LeftButton, {}, KeyPoint(p, 40));
      while (!hands.held.empty() || hands.shift || hands.ctrl) hands.letGoOne();
      // Alt is released separately because letGoOne() does not handle it; the loop above would
      // never end if it waited for Alt.
      if (hands.alt) Release(AltKey, hands.mods());
      // Notes left on purpose by a mouse release outside the keys end with a key release.
      Tap(D);

      CheckEveryNoteEnded(seed);
      if (QTest::currentTestFailed()) return;
      QCOMPARE(PressedKeys(p), 0);
      QVERIFY(!p->playMarker->isVisible());
      QCOMPARE(HeldCount, std::int16_t(0));
      // The next seed opens a new window and starts with fresh Hands, so nothing of this run may
      // stay open.
      Close();
    }
  }

 private:
  // What the user holds down in a random sequence: note keys by their place in NoteKeys(),
  // the modifiers and the mouse button.
  struct Hands {
    explicit Hands(unsigned seed) : rng(seed) {}
    std::mt19937 rng;
    // A set, because pressing a key that is already down is auto-repeat and must not count as a
    // second key to let go.
    std::set<std::size_t> held;
    bool shift = false, ctrl = false, alt = false, mouse = false;

    // Gives 0 to n - 1. n must not be 0, which is why letGoOne() checks for an empty set first.
    int pick(int n) { return int(rng() % unsigned(n)); }
    Qt::KeyboardModifiers mods() const { return Mods(shift, ctrl, alt); }
    // Lets go of a random held key (wherever the keyboard is).
    void letGoOne() {
      // Note keys go first, then Shift, then Ctrl, so a modifier is let go here once no note key
      // is held. With nothing held the call does nothing.
      if (!held.empty()) {
        auto it = std::next(held.begin(), pick(int(held.size())));
        Release(NoteKeys()[*it].first, mods());
        held.erase(it);
      } else if (shift) {
        // The event is sent before the flag is cleared, so it still carries Shift, as a real
        // release of Shift does.
        Release(ShiftKey, mods());
        shift = false;
      } else if (ctrl) {
        Release(CtrlKey, mods());
        ctrl = false;
      }
    }
    // A modifier pressed when up, released when down.
    void toggle(const Key &key, bool &down) {
      if (!down)
        Press(key, mods());
      else
        Release(key, mods());
      // Flipped last, because mods() above has to give the state before the key event.
      down = !down;
    }
  };

  // The mouse on the keys: pressed, moved, or released on a key or beside them.
  static void RandomMouse(Hands &h, PianoWindow *p) {
    // Drawn before the branches, so one random number is used up even when the release goes beside
    // the keys.
    const int key = h.pick(KeyCount);
    if (!h.mouse) {
      MousePress(p, Qt::LeftButton, {}, KeyPoint(p, key));
      h.mouse = true;
    } else if (h.pick(3)) {
      MouseMove(p, KeyPoint(p, key));
    } else {
      const QPoint at = h.pick(2) ? KeyPoint(p, key) : QPoint(200, 10);
      MouseRelease(p, Qt::LeftButton, {}, at);
      h.mouse = false;
    }
  }

  // The keyboard goes elsewhere; some keys (or the mouse button, which a drag then never
  // sees) are let go there.
  void RandomAway(Hands &h, PianoWindow *p) {
    const char *aways[] = {"other window", "selector list", "pop-up menu", "message box"};
    const QString how = aways[h.pick(4)];
    const int letGo = h.pick(3);
    // The callback runs while the keyboard is elsewhere, so these releases do not arrive at the
    // piano as they normally would.
    Away(p, how, [&] {
      // A message box or another window ends the drag without a mouse release reaching the piano.
      // The model just notes the button as up; a release sent later would belong to no press.
      if (how == "message box" || how == "other window") h.mouse = false;
      for (int i = 0; i < letGo; ++i) h.letGoOne();
    });
    // A list or menu leaves the button to be released after the return, here over a random key.
    if (h.mouse && how != "message box" && how != "other window") {
      MouseRelease(p, Qt::LeftButton, {}, KeyPoint(p, h.pick(KeyCount)));
      h.mouse = false;
    }
  }

  // One thing a user does, chosen at random.
  void RandomStep(Hands &h, PianoWindow *p) {
    // The bounds are running percentages: 30 in 100 steps press a note key, 12 let one go, 16 use
    // the mouse, 11 send the keyboard away and the last 2 close the window.
    const int op = h.pick(100);
    if (op < 30) {
      const std::size_t k = std::size_t(h.pick(int(NoteKeys().size())));
      Press(NoteKeys()[k].first, h.mods());  // a held key presses again: auto-repeat
      // Stored by position in NoteKeys(), so letGoOne() can find the key again for its release.
      h.held.insert(k);
    } else if (op < 42) {
      h.letGoOne();
    } else if (op < 48) {
      h.toggle(ShiftKey, h.shift);
    } else if (op < 53) {
      h.toggle(CtrlKey, h.ctrl);
    } else if (op < 57) {
      h.toggle(AltKey, h.alt);
    } else if (op < 68) {
      const Key pads[] = {Pad7, Pad1, Pad9, Pad3};
      Tap(pads[h.pick(4)], h.mods());
    } else if (op < 71) {
      // F2 to F12, as pick(11) gives 0 to 10. F1 is left out because it opens a modal message box
      // that would wait for an answer.
      Tap(FKey(2 + h.pick(11)), h.mods());
    } else if (op < 87) {
      RandomMouse(h, p);
    } else if (op < 98) {
      RandomAway(h, p);
    } else {
      // Released beside the keys, so held notes are left for the key releases below or for
      // closing. The model has to be empty before Close(), or its keys would count as held in the
      // next window.
      if (h.mouse) MouseRelease(p, Qt::LeftButton, {}, QPoint(200, 10));
      h.mouse = false;
      while (!h.held.empty() || h.shift || h.ctrl) h.letGoOne();
      if (h.alt) Release(AltKey, h.mods());
      h.alt = false;
      Close();
    }
  }

  // Every note on has had exactly one note off, on its own channel and output.
  void CheckEveryNoteEnded(unsigned seed) {
    // The value lists the output handles of the notes still open, oldest first. One note can be
    // open several times, for instance when a drag returns to its key.
    std::map<std::pair<int, int>, std::vector<std::int16_t>> sounding;  // (channel, note)
    int ons = 0;
    for (const auto &e : rec_.events) {
      if (e.kind != midi::RecordedEvent::Message) continue;
      QVERIFY(e.message.status >= 0 && e.message.status <= 0xFF);
      const int status = e.message.status, note = e.message.data1;
      const int velocity = e.message.data2;
      QVERIFY(note <= 127 && velocity <= 127);
      // Only status 0x9n counts: a velocity above 0 starts a note and velocity 0 ends it. Program
      // and pan messages have been range-checked above and are skipped here.
      if ((status & 0xF0) != 0x90) continue;
      auto &open = sounding[{status & 0x0F, note}];
      if (velocity > 0) {
        open.push_back(e.handle);
        ++ons;
      } else {
        QVERIFY2(!open.empty(), qPrintable(QString("seed %1: stray note off %2 on channel %3")
                                               .arg(seed)
                                               .arg(note)
                                               .arg(status & 0x0F)));
        // Note offs are matched with the oldest open note on. If the window was closed and opened
        // again in between, a differing handle shows a note off sent to the wrong output.
        QCOMPARE(open.front(), e.handle);
        open.erase(open.begin());
      }
    }
    // Guards against an empty success: a run that hardly plays anything would pass the other
    // checks without proving much.
    QVERIFY2(ons > 20, qPrintable(QString::number(ons)));
    for (const auto &[key, open] : sounding)
      QVERIFY2(open.empty(), qPrintable(QString("seed %1: note %2 on channel %3 left sounding")
                                            .arg(seed)
                                            .arg(key.second)
                                            .arg(key.first)));
  }
};

// Creates the QApplication that the real widgets need, before any of the tests run.
QTEST_MAIN(PianoPlayTest)
#include "test_piano_play.moc"
