// The circle and the piano together, on the real windows with the recording MIDI backend:
// the chord blocks and the scale row play on the piano, the keys mark the selected key's
// scale, and the centre of the circle names what sounds. Under X11 the keys' pictures are
// read back from the screen.
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QtTest>

#include "main_window/circle_playback.h"
#include "main_window/main_window.h"
#include "midi/midi_input.h"
#include "piano/held_notes.h"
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
    // The root sounding last on the keys (held with Shift) does not swallow the chord's
    // root: the chord press starts afresh.
    Press(T, Qt::ShiftModifier);
    Release(T, Qt::ShiftModifier);
    p->PlayKey(36);
    QCOMPARE(HeldCount, std::int16_t(2));
    rec_.clear();
    PressOn(main_->chordTitles[0]);
    Msgs expected = {NoteOffMessage({72, 0, 0}), NoteOffMessage({60, 0, 0})};
    expected.insert(expected.end(), chord.begin(), chord.end());
    QCOMPARE(Fmt(Sent()), Fmt(expected));
    ReleaseOn(main_->chordTitles[0]);
    QCOMPARE(HeldCount, std::int16_t(0));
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
    QTest::addColumn<QString>("ring");  // objectName of the highlighted root, or empty
    QTest::newRow("C major, #+b") << "#+b" << 0 << "48 52 55"
                                  << "C"
                                  << "Label1_17";
    QTest::newRow("C major, #") << "#" << 0 << "48 52 55"
                                << "C"
                                << "Label1_17";
    QTest::newRow("a minor") << "#+b" << 0 << "45 48 52"
                             << "a"
                             << "Label4_0";
    QTest::newRow("B major in F, #+b") << "#+b" << 5 << "46 50 53"
                                       << "B"
                                       << "Label1_22";
    QTest::newRow("the same in C, #+b: Ais") << "#+b" << 0 << "46 50 53"
                                             << "Ais"
                                             << "Label1_22";
    QTest::newRow("the same in #") << "#" << 0 << "46 50 53"
                                   << "B"
                                   << "Label1_22";
    QTest::newRow("Des7 in As, #+b") << "#+b" << 8 << "37 41 44 47"
                                     << "Des7"
                                     << "Label1_19";
    QTest::newRow("Cis7 in #") << "#" << 0 << "37 41 44 47"
                               << "Cis7"
                               << "Label1_19";
    QTest::newRow("fis minor seventh over A") << "#+b" << 2 << "45 49 52 54"
                                              << "fis7/A"
                                              << "Label4_3";
    QTest::newRow("single note") << "#+b" << 0 << "54"
                                 << "Fis"
                                 << "";
    QTest::newRow("doubled note") << "#+b" << 5 << "30 42 54"
                                  << "Ges"
                                  << "";
    QTest::newRow("interval: nothing") << "#+b" << 0 << "48 52"
                                       << ""
                                       << "";
  }
  void centreNamesWhatSounds() {
    QFETCH(QString, notation);
    QFETCH(int, key);
    QFETCH(QString, keys);
    QFETCH(QString, name);
    QFETCH(QString, ring);
    PianoWindow *p = Piano();
    QVERIFY(p);
    SetNotation(notation);
    Select(key);
    QCOMPARE(Centre(), QString());
    for (const QString &k : keys.split(u' ')) p->PlayKey(k.toInt());
    QCOMPARE(Centre(), name);
    QAccessibleInterface *label = QAccessible::queryAccessibleInterface(main_->soundingName);
    QCOMPARE(label->text(QAccessible::Name), name);
    QCOMPARE(main_->highlightedRingName() ? main_->highlightedRingName()->objectName() : QString(),
             ring);
    if (!ring.isEmpty())
      QCOMPARE(main_->highlightedRingName()->palette().color(QPalette::WindowText),
               QColor(0x00, 0x00, 0xA0));
    p->ReleaseAllNotes();
    QCOMPARE(Centre(), QString());
    QVERIFY(!main_->highlightedRingName());
    for (QLabel *l : main_->majorNames)
      if (l) QVERIFY(!l->autoFillBackground());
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
    QCOMPARE(Centre(), QStringLiteral("Ais7"));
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
    play({0x90, 76, 90, 79, 90});  // E and G: an interval names nothing
    QCOMPARE(Centre(), QString());
    Press(T);  // C from the computer keyboard (note 72) completes the triad
    QCOMPARE(Centre(), QStringLiteral("C"));
    play({0x90, 82, 90});
    QCOMPARE(Centre(), QStringLiteral("C7"));
    Release(T);  // E G B: the diminished triad on E
    QCOMPARE(Centre(), QStringLiteral("e°"));
    play({0x80, 76, 0, 0x80, 79, 0});
    QCOMPARE(Centre(), QStringLiteral("Ais"));  // as the chord on it is named in this notation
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

  // --- Pictures ------------------------------------------------------------------------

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
