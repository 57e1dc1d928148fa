// The circle and the piano together, on the real windows with the recording MIDI backend:
// the chord blocks and the scale row play on the piano, the keys mark the selected key's
// scale, and the centre of the circle names what sounds. Under X11 the keys' pictures are
// read back from the screen.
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
#include "midi/midi_input.h"
#include "midi_test_source.h"
#include "piano/held_notes.h"
#include "piano/input_notes.h"
#include "piano_test_support.h"
#include "program_state.h"
#include "shared/forms.h"
#include "shared/paths.h"
#include "shared/settings.h"
#include "shared/shared.h"

using namespace zan;
using namespace zan::piano;
using namespace pianotest;

using Msgs = std::vector<MidiMessage>;

namespace {

int ended = 0;
void RecordEnd(int) { ++ended; }

// The keys of a major scale (by pitch class, tonic first), as hand-written sets.
const char *const kScales[12] = {"0 2 4 5 7 9 11",  "1 3 5 6 8 10 0", "2 4 6 7 9 11 1",
                                 "3 5 7 8 10 0 2",  "4 6 8 9 11 1 3", "5 7 9 10 0 2 4",
                                 "6 8 10 11 1 3 5", "7 9 11 0 2 4 6", "8 10 0 1 3 5 7",
                                 "9 11 1 2 4 6 8",  "10 0 2 3 5 7 9", "11 1 3 4 6 8 10"};

bool Near(QColor a, QColor b, int tolerance = 24) {
  return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
         std::abs(a.blue() - b.blue()) <= tolerance;
}
QString Rgb(QColor c) { return c.name(); }

}  // namespace

class TestCirclePianoLink : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;
  midi::Recorder rec_;
  midi::TestInputSource input_;
  MainWindow *main_ = nullptr;

  Msgs Sent() const { return pianotest::Sent(rec_); }
  PianoWindow *Piano() {
    if (!PianoWindowLoaded()) {
      main_->onPianoClicked();
      PianoWindow *p = LoadedPianoWindow();
      if (!p || !QTest::qWaitForWindowExposed(p)) return nullptr;
    }
    return LoadedPianoWindow();
  }
  void Select(int key) { main_->keySelectors[std::size_t(key)]->click(); }
  void SetNotation(const QString &caption) {
    if (main_->notationButton->text() != caption) main_->notationButton->click();
  }
  // Presses and releases the left mouse button on a panel of the main window.
  static void PressOn(QWidget *w) { QTest::mousePress(w, Qt::LeftButton, {}, w->rect().center()); }
  static void ReleaseOn(QWidget *w) {
    QTest::mouseRelease(w, Qt::LeftButton, {}, w->rect().center());
  }
  QString Centre() {
    QCoreApplication::processEvents();  // the name follows from the event loop
    return main_->soundingName->text();
  }
  // Waits until at least n messages were sent (polling finely: the scale's pace is short).
  std::size_t WaitForMessages(std::size_t n) {
    QElapsedTimer t;
    t.start();
    while (rec_.messages().size() < n && t.elapsed() < 5000) QTest::qWait(2);
    return rec_.messages().size();
  }
  static Msgs NotesOn(int channel, int volume, int octave, std::initializer_list<int> keys) {
    Msgs m;
    for (int k : keys) m.push_back(NoteOnMessage(channel, k + octave, volume));
    return m;
  }

 private slots:
  void initTestCase() {
    QVERIFY(dir_.isValid());
    ProgramDir = dir_.path();
    EndProgramOverride = RecordEnd;
    midi::InstallRecorder(&rec_);
    midi::InstallTestInputSource(&input_);
    qunsetenv("ZAN_MIDI_IN");
  }
  void cleanupTestCase() {
    midi::InstallTestInputSource(nullptr);
    midi::InstallRecorder(nullptr);
  }
  void init() {
    QFile::remove(SettingsFilePath());
    ResetProgramState();
    rec_.clear();
    main_ = new MainWindow();
    main_->onKeySelected(0);  // the names of the start-up, which these tests do not run
    main_->show();
    QVERIFY(QTest::qWaitForWindowExposed(main_));
  }
  void cleanup() {
    if (PianoWindowLoaded()) UnloadPianoWindow();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    delete main_;
    main_ = nullptr;
  }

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

  // --- Pictures ------------------------------------------------------------------------

  void centreAndKeyMarksAreVisible_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("fits");      // the one key that fits
    QTest::addColumn<int>("unfit");     // a key that does not
    QTest::addColumn<QString>("root");  // the highlighted ring caption's objectName
    QTest::newRow("D7 in C") << 0 << "38 42 45 48"
                             << "D7" << 7 << 2 << "Label1_15";
    QTest::newRow("h dim in C") << 0 << "47 50 53"
                                << "h\u00B0" << 0 << 7 << "Label4_2";
    QTest::newRow("A7 over G in F") << 5 << "43 45 49 52"
                                    << "A7/G" << 2 << 5 << "Label1_14";
  }
  void centreAndKeyMarksAreVisible() {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
      QSKIP("read back from the X server's screen only");
    QFETCH(int, key);
    QFETCH(QString, keys);
    QFETCH(QString, name);
    QFETCH(int, fits);
    QFETCH(int, unfit);
    QFETCH(QString, root);
    PianoWindow *p = Piano();
    QVERIFY(p);
    Select(key);
    for (const QString &k : keys.split(u' ')) p->PlayKey(k.toInt());
    QCOMPARE(Centre(), name);
    // Beside the piano window, not under it; activating the main window would end the
    // piano's notes (its keyboard left it).
    main_->move(p->frameGeometry().bottomLeft() + QPoint(0, 40));
    QTest::qWait(200);  // let the X server show it
    QCOMPARE(Centre(), name);
    const QImage shot = main_->screen()->grabWindow(0).toImage();
    QVERIFY(!shot.isNull());
    auto pixel = [&](QWidget *w, QPoint at) {
      const QPoint g = w->mapToGlobal(at);
      return QColor(shot.pixel(g - main_->screen()->geometry().topLeft()));
    };
    // On the ring of a mark, left of the selector in its middle.
    auto ring = [&](int key) {
      QWidget *m = main_->keyFitMarks[std::size_t(key)];
      return pixel(m, QPoint(1, m->height() / 2));
    };
    // Somewhere on the text of a label: the darkest pixel in it.
    auto ink = [&](QWidget *w) {
      QColor darkest = Qt::white;
      for (int y = 0; y < w->height(); ++y)
        for (int x = 0; x < w->width(); ++x)
          if (QColor c = pixel(w, {x, y}); c.lightness() < darkest.lightness()) darkest = c;
      return darkest;
    };
    const QColor green(0x00, 0x90, 0x30);
    QLabel *highlighted = main_->findChild<QLabel *>(root);
    QVERIFY(highlighted);
    struct Case {
      const char *what;
      bool ok;
      QColor got;
    };
    const Case cases[] = {
        {"mark around the fitting key", Near(ring(fits), green, 60), ring(fits)},
        {"no mark around a key that does not fit", !Near(ring(unfit), green, 60), ring(unfit)},
        {"highlighted root", Near(pixel(highlighted, {2, 2}), QColor(0xFF, 0xF0, 0x8C)),
         pixel(highlighted, {2, 2})},
        {"name written", ink(main_->soundingName).lightness() < 100, ink(main_->soundingName)},
        {"function written", ink(main_->soundingFunction).lightness() < 100,
         ink(main_->soundingFunction)},
    };
    if (const QByteArray out = qgetenv("ZAN_SHOT_DIR"); !out.isEmpty())
      shot.copy(QRect(main_->mapToGlobal(QPoint(0, 0)) - main_->screen()->geometry().topLeft(),
                      main_->size()))
          .save(QString::fromLocal8Bit(out) + QStringLiteral("/circle_%1.png").arg(name.at(0)));
    for (const Case &c : cases)
      QVERIFY2(c.ok,
               qPrintable(QStringLiteral("%1: %2").arg(QString::fromLatin1(c.what), Rgb(c.got))));
    p->ReleaseAllNotes();
  }

  void pressedKeyAndMarkAreVisible() {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
      QSKIP("read back from the X server's screen only");
    PianoWindow *p = Piano();
    QVERIFY(p);
    Select(2);          // D major: Fis (42) and Cis (37) are black scale keys, D (38) the tonic
    p->PlayKey(40);     // E: white, in the scale
    p->PlayKey(42);     // Fis: black, in the scale
    p->PlayKey(39);     // Dis: black, not in the scale
    QTest::qWait(150);  // let the X server show it
    const QImage shot = p->screen()->grabWindow(0).toImage();
    QVERIFY(!shot.isNull());
    auto pixel = [&](int key, QPointF at) {
      const QPoint g = p->keys[std::size_t(key)]->mapToGlobal(at.toPoint());
      return QColor(shot.pixel(g - p->screen()->geometry().topLeft()));
    };
    auto face = [&](int key) {
      // Below the black keys on white keys, the middle on black keys; away from the marks.
      PianoKeyFace *k = p->keys[std::size_t(key)];
      return pixel(key, k->black() ? QPointF(k->width() / 2.0, k->height() / 3.0)
                                   : QPointF(k->width() / 2.0, k->height() - 15));
    };
    auto mark = [&](int key) { return pixel(key, p->keys[std::size_t(key)]->markRect().center()); };
    struct Case {
      const char *what;
      QColor got, want;
    };
    const Case cases[] = {
        {"pressed white key's face", face(40), PressedWhiteKeyTint},
        {"raised white key's face", face(41), Qt::white},
        {"pressed black key's face", face(42), PressedBlackKeyTint},
        {"pressed black key outside the scale", face(39), PressedBlackKeyTint},
        {"raised black key's face", face(44), Qt::black},
        {"mark on the pressed white key", mark(40), ScaleMarkColour},
        {"mark on the pressed black key", mark(42), ScaleMarkColour},
        {"mark on a raised white key", mark(43), ScaleMarkColour},
        {"mark on a raised black key", mark(37), ScaleMarkColour},
        {"tonic's mark", mark(38), TonicMarkColour},
        {"tonic's mark an octave up", mark(50), TonicMarkColour},
        {"no mark outside the scale (F)", mark(41), Qt::white},
        {"no mark on a raised black key outside the scale", mark(46), Qt::black},
        {"no mark on the pressed key outside the scale", mark(39), PressedBlackKeyTint},
    };
    for (const Case &c : cases)
      QVERIFY2(Near(c.got, c.want),
               qPrintable(QStringLiteral("%1: %2, not %3")
                              .arg(QString::fromLatin1(c.what), Rgb(c.got), Rgb(c.want))));
    if (const QByteArray out = qgetenv("ZAN_SHOT_DIR"); !out.isEmpty())
      shot.save(QString::fromLocal8Bit(out) + QStringLiteral("/pressed_keys.png"));
    p->ReleaseAllNotes();
  }
};

QTEST_MAIN(TestCirclePianoLink)
#include "test_circle_piano_link.moc"
