// The menus of the circle's chord blocks and scale row on the real windows, chosen through
// their actions as a user would, with the recording MIDI backend: the exact notes of each play
// mode and of the cadence, its stop by a click, Escape or a key, and the choices kept in their
// file for the next start.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QMenu>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include "main_window/circle_menus.h"
#include "main_window/main_window.h"
#include "main_window/scales.h"
#include "main_window_fixture.h"
#include "midi/midi_input.h"
#include "midi_test_source.h"
#include "piano/held_notes.h"
#include "piano_test_support.h"
#include "shared/forms.h"
#include "shared/paths.h"
#include "shared/settings.h"
#include "shared/shared.h"
#include "shared/view_choices.h"

using namespace zan;
using namespace zan::piano;
using namespace pianotest;
using namespace circletest;

namespace {

// Note-ons for key indices on a channel, then (optionally) their note-offs, oldest first.
Msgs On(int channel, int volume, int octave, std::initializer_list<int> keys) {
  // The octave is an offset in semitones, not a slider position: key 36 with octave 24 becomes
  // note 60.
  Msgs m;
  for (int k : keys) m.push_back(NoteOnMessage(channel, k + octave, volume));
  return m;
}
Msgs Off(int channel, int octave, std::initializer_list<int> keys) {
  Msgs m;
  // The offs follow the order in which the keys are listed, so an expected list has to name them
  // in the order the piano releases them.
  for (int k : keys)
    m.push_back(NoteOffMessage({std::int16_t(k + octave), std::int16_t(channel), 0}));
  return m;
}
// Joins the parts in the order given, since the tests compare the whole stream of messages and not
// just its contents.
Msgs Cat(std::initializer_list<Msgs> parts) {
  Msgs all;
  for (const Msgs &p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}
// A separator becomes "-", so one comparison checks the items, their order and where the dividing
// line sits.
QStringList Texts(const QMenu *menu) {
  QStringList out;
  for (const QAction *a : menu->actions())
    out << (a->isSeparator() ? QStringLiteral("-") : a->text());
  return out;
}
// The key indices of a text "36 40 43".
std::vector<int> KeyList(const QString &s) {
  // Empty parts are skipped, so an empty text gives an empty list rather than a key 0.
  std::vector<int> k;
  for (const QString &w : s.split(u' ', Qt::SkipEmptyParts)) k.push_back(w.toInt());
  return k;
}

}  // namespace

// QObject has to stay the first base, as moc requires. The fixture's steps are reached only
// through the four slots below, which Qt Test calls by their names.
class TestCircleMenus : public QObject, protected MainWindowFixture {
  Q_OBJECT

  CircleMenus *Menus() { return main_->circleMenus; }
  // Counts over the whole keyboard, so that a check of the expected keys together with this count
  // also catches a key that was left down.
  int PressedKeys(PianoWindow *p) {
    int n = 0;
    for (auto *face : p->keys) n += face->pressed();
    return n;
  }
  // The piano's channel, volume and octave slider position.
  PianoWindow *PianoOn(int channel, int volume, int octave) {
    // The octave here is the slider's position, and each step of it shifts the notes by 12:
    // position 3 adds 36 semitones. The result is null when the piano did not open, so callers
    // verify it before use.
    PianoWindow *p = Piano();
    if (!p) return nullptr;
    p->channelSlider->setValue(channel);
    p->volumeSlider->setValue(volume);
    p->octaveSlider->setValue(octave);
    return p;
  }
  // The octave is in semitones again, so a caller with a slider position passes 12 times that.
  // Each chord's offs come before the next chord's ons, because the chords must not overlap. The
  // chords are taken from CadencePlan itself; that they are the right ones is checked elsewhere,
  // by their names in the centre and by the literal keys in cadenceStops.
  Msgs CadenceMessages(int key, int channel, int volume, int octave) {
    Msgs m;
    const PlayPlan plan = CadencePlan(key);
    for (const auto &chord : plan.Steps) {
      for (int k : chord) m.push_back(NoteOnMessage(channel, k + octave, volume));
      for (int k : chord)
        m.push_back(NoteOffMessage({std::int16_t(k + octave), std::int16_t(channel), 0}));
    }
    return m;
  }

 private slots:
  void initTestCase() { SetUpCase(); }
  void cleanupTestCase() { TearDownCase(); }
  // The choices file is made anew for each test, because choosing a mode writes to it and would
  // otherwise carry over into the next test.
  void init() { SetUp(true); }
  void cleanup() { TearDown(); }

  // --- The menus -----------------------------------------------------------------------

  void rightClicksOpenTheMenus_data() {
    QTest::addColumn<QString>("panel");
    // True where the scale row's menu is expected, false for the menu of the chord blocks.
    QTest::addColumn<bool>("row");
    QTest::newRow("major head") << "Panel3D4_0" << false;
    QTest::newRow("minor row title") << "Panel3D4_7" << false;
    QTest::newRow("major cell") << "Panel3D5_2" << false;
    QTest::newRow("minor cell") << "Panel3D5_7" << false;
    QTest::newRow("scale caption") << "Panel3D8" << true;
    QTest::newRow("scale cell") << "Panel3D9_6" << true;
  }
  void rightClicksOpenTheMenus() {
    QFETCH(QString, panel);
    QFETCH(bool, row);
    // Opened before the recording is cleared, since loading the piano sends messages of its own
    // that would spoil the check for silence.
    QVERIFY(Piano());
    auto *target = main_->findChild<SSPanel *>(panel);
    QVERIFY(target);
    rec_.clear();
    // Through the window, as the platform delivers it (the context menu event follows).
    const QPoint at = target->mapTo(main_, target->rect().center());
    MousePress(main_, Qt::RightButton, {}, at);
    MouseRelease(main_, Qt::RightButton, {}, at);
    QMenu *menu = row ? Menus()->scaleRowMenu : Menus()->chordMenu;
    QMenu *other = row ? Menus()->chordMenu : Menus()->scaleRowMenu;
    // The menu opens from the event loop, hence the retry; the other menu is only checked once
    // this one is up.
    QTRY_VERIFY(menu->isVisible());
    QVERIFY(!other->isVisible());
    QVERIFY(Sent().empty());  // a right click plays nothing
    QCOMPARE(HeldCount, std::int16_t(0));
    const QStringList texts =
        row ? QString::fromUtf8("Aufwärts|Abwärts|Auf und ab|-|Kadenz spielen").split(u'|')
            : QString::fromUtf8("Dreiklang|Vierklang|Gebrochen|-|Kadenz spielen").split(u'|');
    QCOMPARE(Texts(menu), texts);
    // The default is checked, alone.
    const auto &actions = row ? Menus()->scaleRowModeActions : Menus()->chordModeActions;
    for (std::size_t i = 0; i < actions.size(); ++i) {
      QVERIFY(actions[i]->isCheckable());
      // The defaults differ: the scale row starts with its first item, "Aufwärts", the chord
      // blocks with their second, "Vierklang".
      QCOMPARE(actions[i]->isChecked(), i == (row ? 0u : 1u));
    }
    menu->close();
  }

  // --- Chord blocks --------------------------------------------------------------------

  void chordModes_data() {
    QTest::addColumn<int>("mode");  // index of the action
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("panel");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("centre");
    // The root's key index is its pitch class plus 36. D is 2, giving 38, and the major third and
    // fifth lie 4 and 7 above it, at 42 and 45.
    QTest::newRow("Dreiklang, D major") << 0 << 2 << "Panel3D5_0"
                                        << "38 42 45"
                                        << "D";
    QTest::newRow("Dreiklang, minor of Es: c") << 0 << 3 << "Panel3D4_5"
                                               << "36 39 43"
                                               << "c";
    QTest::newRow("Vierklang, G major") << 1 << 7 << "Panel3D4_2"
                                        << "43 47 50 53"
                                        << "G7";
    // The broken chord has the same four notes as the "Vierklang": F 41, then 4, 7 and 10
    // semitones above.
    QTest::newRow("Gebrochen, F major") << 2 << 5 << "Panel3D5_3"
                                        << "41 45 48 51"
                                        << "F7";
    // A minor block plays the relative minor of its major key: H leads to gis, pitch class 8, so
    // 44, then 3, 7 and 10 above it.
    QTest::newRow("Gebrochen, minor of H: gis") << 2 << 11 << "Panel3D5_4"
                                                << "44 47 51 54"
                                                << "gis7";
  }
  void chordModes() {
    QFETCH(int, mode);
    QFETCH(int, key);
    QFETCH(QString, panel);
    QFETCH(QString, keys);
    QFETCH(QString, centre);
    // None of these is the piano's starting value (channel 0, volume 100, position 2), so a
    // message built from a default would not match.
    PianoWindow *p = PianoOn(2, 90, 3);
    QVERIFY(p);
    Select(key);
    Menus()->chordModeActions[std::size_t(mode)]->trigger();
    QVERIFY(Menus()->chordModeActions[std::size_t(mode)]->isChecked());
    // The stored choice is compared with the action's index, so the enum and the list of actions
    // must keep the same order.
    QCOMPARE(int(CurrentViewChoices().Chord), mode);
    auto *target = main_->findChild<SSPanel *>(panel);
    QVERIFY(target);
    const std::vector<int> k = KeyList(keys);
    Msgs on;
    Msgs off;
    for (int i : k) {
      // Position 3 of the octave slider adds 36: key 38 is expected as note 74.
      on.push_back(NoteOnMessage(2, i + 36, 90));
      off.push_back(NoteOffMessage({std::int16_t(i + 36), 2, 0}));
    }
    rec_.clear();
    // Press and release are separate steps because the chord is held for as long as the button is
    // down.
    PressOn(target);
    if (mode == 2) {
      // The first at once, the others one by one, 0.2 s apart, none released meanwhile.
      QCOMPARE(Fmt(Sent()), Fmt({on[0]}));
      QCOMPARE(p->SequencePaceMs(), BrokenChordPaceMs);
      QCOMPARE(WaitForMessages(on.size()), on.size());
      QTRY_VERIFY(!p->SequenceRunning());
      QTest::qWait(300);  // nothing more comes, nothing is released
    }
    // For the two unbroken modes nothing was waited for: the whole chord has to be sent within the
    // press itself.
    QCOMPARE(Fmt(Sent()), Fmt(on));
    for (int i : k) QVERIFY(p->keys[std::size_t(i)]->pressed());
    QCOMPARE(PressedKeys(p), int(k.size()));
    QCOMPARE(Centre(), centre);
    rec_.clear();
    ReleaseOn(target);
    // The release is immediate too, with the offs in the order in which the notes began.
    QCOMPARE(Fmt(Sent()), Fmt(off));
    QCOMPARE(PressedKeys(p), 0);
    QCOMPARE(HeldCount, std::int16_t(0));
    QCOMPARE(Centre(), QString());
  }

  // Letting go in the middle of a broken chord must release just the notes begun so far and cancel
  // the others.
  void brokenChordReleasedEarly() {
    PianoWindow *p = Piano();
    QVERIFY(p);
    Menus()->chordModeActions[2]->trigger();
    rec_.clear();
    PressOn(main_->chordTitles[0]);
    QCOMPARE(WaitForMessages(2), std::size_t(2));
    ReleaseOn(main_->chordTitles[0]);
    QCOMPARE(Fmt(Sent()), Fmt(Cat({On(0, 100, 24, {36, 40}), Off(0, 24, {36, 40})})));
    // Longer than two steps of 0.2 s, so both remaining notes would have come by now if the
    // sequence were still alive.
    QTest::qWait(500);
    QCOMPARE(Sent().size(), std::size_t(4));  // the rest never starts
    QVERIFY(!p->SequenceRunning());
  }

  // --- The scale row -------------------------------------------------------------------

  void scaleRowModes_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("keys");
    // A is pitch class 9, so the run goes from 45 up to its octave at 57, eight notes in all.
    QTest::newRow("Aufwärts, A") << 0 << 9 << "45 47 49 50 52 54 56 57";
    QTest::newRow("Abwärts, B") << 1 << 10 << "58 57 55 53 51 50 48 46";
    // The top note, 52, is played once at the turn, which makes 15 notes and not 16.
    QTest::newRow("Auf und ab, E") << 2 << 4 << "40 42 44 45 47 49 51 52 51 49 47 45 44 42 40";
  }
  void scaleRowModes() {
    QFETCH(int, mode);
    QFETCH(int, key);
    QFETCH(QString, keys);
    PianoWindow *p = PianoOn(5, 70, 2);
    QVERIFY(p);
    Select(key);
    Menus()->scaleRowModeActions[std::size_t(mode)]->trigger();
    QCOMPARE(int(CurrentViewChoices().Row), mode);
    // Shortens the run for the test. It has to be set before the press, which starts the sequence
    // at this pace.
    main_->scalePaceMs = 25;
    const std::vector<int> k = KeyList(keys);
    Msgs expected;
    for (int i : k) {
      // Each note is released before the next begins, so eight notes make 16 messages.
      expected.push_back(NoteOnMessage(5, i + 24, 70));
      expected.push_back(NoteOffMessage({std::int16_t(i + 24), 5, 0}));
    }
    rec_.clear();
    // The fourth cell is pressed, yet the run is expected from the key's own note: the cell that
    // was hit does not choose the start.
    PressOn(main_->scaleCells[3]);
    QCOMPARE(p->SequencePaceMs(), 25);
    QCOMPARE(WaitForMessages(expected.size()), expected.size());
    QTRY_VERIFY(!p->SequenceRunning());
    // Comes after the run has ended and so must add no message to the comparison below.
    ReleaseOn(main_->scaleCells[3]);
    QCOMPARE(Fmt(Sent()), Fmt(expected));
    QCOMPARE(PressedKeys(p), 0);
  }

  // --- The cadence ---------------------------------------------------------------------

  void cadencePlays_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("fromRow");
    QTest::addColumn<bool>("pianoOpen");
    // Counted from 0, so the row named "channel 7" has 6 here.
    QTest::addColumn<int>("channel");
    QTest::addColumn<int>("volume");
    QTest::addColumn<int>("octave");
    QTest::addColumn<QStringList>("centres");  // the name of each chord as it sounds
    // With the piano closed, the channel, volume and octave are not set by the test; they are the
    // values the piano is expected to open with.
    QTest::newRow("C from a chord block, piano closed")
        << 0 << false << false << 0 << 100 << 2 << QStringList{"C", "F", "G7", "C"};
    QTest::newRow("As from the scale row, channel 7, volume 60, octave 1")
        << 8 << true << true << 6 << 60 << 1 << QStringList{"As", "Des", "Es7", "As"};
    QTest::newRow("H, channel 10, octave 4")
        << 11 << false << true << 9 << 127 << 4 << QStringList{"H", "E", "Fis7", "H"};
  }
  void cadencePlays() {
    QFETCH(int, key);
    QFETCH(bool, fromRow);
    QFETCH(bool, pianoOpen);
    QFETCH(int, channel);
    QFETCH(int, volume);
    QFETCH(int, octave);
    QFETCH(QStringList, centres);
    Select(key);
    PianoWindow *p = nullptr;
    if (pianoOpen) {
      p = PianoOn(channel, volume, octave);
      QVERIFY(p);
      // Done before the recording is cleared, so this change of instrument is not taken for one
      // sent by the cadence.
      p->instrumentSelector->setCurrentIndex(40);  // the channel's instrument
    }
    rec_.clear();
    (fromRow ? Menus()->rowCadenceAction : Menus()->chordCadenceAction)->trigger();
    // Fetched again, since with the piano closed there was no window until the action opened one.
    p = LoadedPianoWindow();
    QVERIFY(p);  // opened for it
    QVERIFY(Menus()->CadencePlaying());
    QCOMPARE(p->SequencePaceMs(), CadenceChordMs);
    // The load's own messages come first, and no note among them.
    std::size_t skip = 0;
    {
      // The upper half of the status byte is the kind of message and 0x90 a note-on, whatever the
      // channel in the lower half. `skip` ends as the number of messages before the first note: 0
      // if the piano was open already, more than 0 if it was loaded just now.
      const Msgs load = Sent();
      while (skip < load.size() && (load[skip].status & 0xF0) != 0x90) ++skip;
      QVERIFY(pianoOpen ? skip == 0 : skip > 0);
    }
    const Msgs expected = CadenceMessages(key, channel, volume, 12 * octave);
    // Each chord is shown on the keys and named in the centre while it sounds.
    const PlayPlan plan = CadencePlan(key);
    // `at` is the number of messages sent before the current chord's note-ons. With chords of 3, 3
    // and 4 notes, the waits are for skip + 3, then skip + 6 + 3, then skip + 12 + 4.
    std::size_t at = skip;
    for (int c = 0; c < 4; ++c) {
      const std::size_t n = plan.Steps[std::size_t(c)].size();
      if (c > 0) at += plan.Steps[std::size_t(c - 1)].size();  // the offs of the one before
      QVERIFY(WaitForMessages(at + n) >= at + n);
      QCOMPARE(Centre(), centres[c]);
      for (int k : plan.Steps[std::size_t(c)]) QVERIFY(p->keys[std::size_t(k)]->pressed());
      // The exact count also shows that the keys of the chord before have come up.
      QCOMPARE(PressedKeys(p), int(n));
      at += n;
    }
    QTRY_VERIFY_WITH_TIMEOUT(!Menus()->CadencePlaying(), 3000);
    const Msgs sent = Sent();
    // Nothing else: no program change, no other channel.
    QCOMPARE(Fmt(Msgs(sent.begin() + std::ptrdiff_t(skip), sent.end())), Fmt(expected));
    QCOMPARE(HeldCount, std::int16_t(0));
    QCOMPARE(PressedKeys(p), 0);
    QCOMPARE(Centre(), QString());
    // The cadence leaves the channel's instrument alone: 40 as chosen above, or 0 in a piano just
    // opened.
    QCOMPARE(ChannelInstrument[std::size_t(channel)], std::int16_t(pianoOpen ? 40 : 0));
  }

  void cadenceStops_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("second click on a chord block") << "click";
    QTest::newRow("second click on the piano's keys") << "keys";
    QTest::newRow("the menu item again") << "menu";
    QTest::newRow("Escape in the main window") << "escape";
    QTest::newRow("Escape in the piano") << "pianoEscape";
    QTest::newRow("a note key in the piano") << "noteKey";
  }
  // Every way of stopping has to do the same: end the cadence at once, release the sounding chord,
  // and have no other effect of its own.
  void cadenceStops() {
    QFETCH(QString, how);
    PianoWindow *p = Piano();
    QVERIFY(p);
    rec_.clear();
    Menus()->chordCadenceAction->trigger();
    QVERIFY(WaitForMessages(6) >= 6);  // into the second chord: F A C
    // Taken just before the stop, to tell afterwards which chord it met.
    const std::size_t before = Sent().size();
    if (how == QLatin1String("click")) {
      // This press is used up by the stop; the block's own chord must not appear in the messages.
      PressOn(main_->chordTitles[0]);
      ReleaseOn(main_->chordTitles[0]);
    } else if (how == QLatin1String("keys")) {
      MousePress(p, Qt::LeftButton, {}, KeyPoint(p, 40));
      MouseRelease(p, Qt::LeftButton, {}, KeyPoint(p, 40));
    } else if (how == QLatin1String("menu")) {
      // The cadence was started from the other menu, so this also shows that both items control
      // the same one.
      Menus()->rowCadenceAction->trigger();
    } else if (how == QLatin1String("escape")) {
      main_->exitButton->setFocus();
      QTest::keyClick(main_->exitButton, Qt::Key_Escape);
    } else if (how == QLatin1String("pianoEscape")) {
      p->activateWindow();
      p->helpButton->setFocus();
      Press(Escape);
      Release(Escape);
    } else {
      p->helpButton->setFocus();
      // Normally plays a note; here it may only stop the cadence, so no note-on for it is
      // expected.
      Press(T);
      Release(T);
    }
    // Checked without waiting: the stop has to be complete when the input has been handled.
    QVERIFY(!Menus()->CadencePlaying());
    const Msgs sent = Sent();
    // The chord that sounded is released, and nothing else is sent: the stop came in the
    // second chord (F A C), or, on a slow machine, in the third (G H D F).
    Msgs expected =
        Cat({On(0, 100, 24, {36, 40, 43}), Off(0, 24, {36, 40, 43}), On(0, 100, 24, {41, 45, 48})});
    // By the second chord 9 messages are out (3 on, 3 off, 3 on), by the third 16 (3 more off, 4
    // on). More than 9 therefore means that the third chord was sounding.
    if (before > expected.size())
      expected = Cat({expected, Off(0, 24, {41, 45, 48}), On(0, 100, 24, {43, 47, 50, 53}),
                      Off(0, 24, {43, 47, 50, 53})});
    else
      expected = Cat({expected, Off(0, 24, {41, 45, 48})});
    QCOMPARE(Fmt(sent), Fmt(expected));
    QCOMPARE(HeldCount, std::int16_t(0));
    QCOMPARE(PressedKeys(p), 0);
    // Longer than one chord lasts, so a following chord would show up in the count.
    QTest::qWait(CadenceChordMs + 200);
    QCOMPARE(Sent().size(), sent.size());  // nothing keeps sounding, nothing more comes
    QCOMPARE(ended, 0);                    // Escape stopped the cadence, not the program
    QVERIFY(main_->isVisible());
    QVERIFY(PianoWindowLoaded());
    // Afterwards the keys and blocks work as before.
    rec_.clear();
    // The default "Vierklang" is still in force, hence four notes, with 46 as the seventh.
    PressOn(main_->chordTitles[0]);
    QCOMPARE(Fmt(Sent()), Fmt(On(0, 100, 24, {36, 40, 43, 46})));
    ReleaseOn(main_->chordTitles[0]);
    QCOMPARE(HeldCount, std::int16_t(0));
  }

  void escapeAfterTheCadenceClosesAgain() {
    QVERIFY(Piano());
    Menus()->rowCadenceAction->trigger();
    // Here the cadence runs out by itself instead of being stopped, and Escape has to be given
    // back in that case too.
    QTRY_VERIFY_WITH_TIMEOUT(!Menus()->CadencePlaying(), 5000);
    main_->exitButton->setFocus();
    QTest::keyClick(main_->exitButton, Qt::Key_Escape);
    // The end of the program is only counted by the fixture's override, so the test goes on after
    // it.
    QCOMPARE(ended, 1);  // the key is the main window's own again
  }

  // --- Kept for the next start ---------------------------------------------------------

  void choicesAreKept() {
    const QString path = dir_.filePath(QStringLiteral("ZANAuswahl.ini"));
    // Neither choice is the default, so finding them later cannot be a coincidence.
    Menus()->chordModeActions[0]->trigger();
    Menus()->scaleRowModeActions[2]->trigger();
    QFile f(path);
    // Read while the window is still open: a choice has to reach the file when it is made, not
    // when the program ends.
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    // The line end is part of the text searched for, so a longer value that merely begins the same
    // way does not pass.
    QVERIFY2(text.contains("Akkord=Dreiklang\n"), text.constData());
    QVERIFY2(text.contains("Tonleiterzeile=Auf und ab\n"), text.constData());
    // The next start reads them: a new main window shows them checked and plays them.
    cleanup();
    // Resets the choices held in memory, so that what the new window shows can only come from the
    // file.
    CurrentViewChoices() = ViewChoices{};
    OpenViewChoices(path);
    // Built by hand because SetUp(true) would delete the file under test. The choices are opened
    // first, as the window takes its checked items from them. Storing it in main_ lets the regular
    // cleanup delete it.
    main_ = new MainWindow();
    main_->onKeySelected(0);
    main_->show();
    QVERIFY(QTest::qWaitForWindowExposed(main_));
    QVERIFY(Menus()->chordModeActions[0]->isChecked());
    QVERIFY(!Menus()->chordModeActions[1]->isChecked());
    QVERIFY(Menus()->scaleRowModeActions[2]->isChecked());
    QVERIFY(Piano());
    rec_.clear();
    // The kept "Dreiklang" shows in the sound as well: three notes, without the 46 of the default.
    PressOn(main_->chordCells[1]);
    QCOMPARE(Fmt(Sent()), Fmt(On(0, 100, 24, {36, 40, 43})));
    ReleaseOn(main_->chordCells[1]);
  }
};

// Creates the QApplication that the real windows need before any test runs.
QTEST_MAIN(TestCircleMenus)
#include "test_circle_menus.moc"
