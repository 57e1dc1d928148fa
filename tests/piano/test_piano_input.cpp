// The real piano window played from the MIDI input: a test source plays into the window's
// input, the recording MIDI backend sees what the window sends, and the keys show it.
#include <QComboBox>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QtTest>

#include "midi/midi_input.h"
#include "midi/midi_message.h"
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

class PianoInputTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;
  midi::Recorder rec_;
  midi::TestInputSource source_;
  QWidget mainWindow_;

  PianoWindow *Open() {
    ShowPianoWindow();
    PianoWindow *p = LoadedPianoWindow();
    if (p && !QTest::qWaitForWindowExposed(p)) return nullptr;
    rec_.clear();
    return p;
  }
  void Close() {
    UnloadPianoWindow();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  // Bytes as the keyboard sends them; the window has handled them when this returns.
  void Play(const std::vector<std::uint8_t> &bytes) {
    source_.send(bytes);
    QCoreApplication::processEvents();
  }
  static bool KeyDown(PianoWindow *p, int key) {
    return p->keys[std::size_t(key)]->bevel() == BevelNone;
  }
  static std::vector<int> DownKeys(PianoWindow *p) {
    std::vector<int> down;
    for (int k = 0; k < KeyCount; ++k)
      if (KeyDown(p, k)) down.push_back(k);
    return down;
  }
  Msgs Sent() const { return pianotest::Sent(rec_); }

 private slots:
  void initTestCase() {
    QVERIFY(dir_.isValid());
    ProgramDir = dir_.path();
    midi::InstallRecorder(&rec_);
    midi::InstallTestInputSource(&source_);
    MainWindowWidget = &mainWindow_;
    qunsetenv("ZAN_MIDI_IN");
  }
  void cleanupTestCase() {
    midi::InstallTestInputSource(nullptr);
    midi::InstallRecorder(nullptr);
    MainWindowWidget = nullptr;
  }
  void init() {
    QFile::remove(SettingsFilePath());
    ResetProgramState();
    rec_.clear();
  }
  void cleanup() {
    if (PianoWindowLoaded()) Close();
    QVERIFY(IncomingNotes().Empty());
    qunsetenv("ZAN_MIDI_IN");
  }

  void inputOpensWithTheWindowAfterTheOutput() {
    const int opens = source_.opens(), closes = source_.closes();
    QVERIFY(!source_.isOpen());
    PianoWindow *p = Open();
    QVERIFY(p);
    QVERIFY(source_.isOpen());
    QCOMPARE(source_.opens(), opens + 1);
    Close();
    QVERIFY(!source_.isOpen());
    QCOMPARE(source_.closes(), closes + 1);
    qputenv("ZAN_MIDI_IN", "none");
    QVERIFY(Open());
    QVERIFY(!source_.isOpen());
  }

  void notesShowAsPressedKeysAndReleaseOneByOne() {
    PianoWindow *p = Open();
    QVERIFY(p);
    // Incoming channels 3 and 9 are ignored; octave position 2 puts note 60 on key 36.
    Play({0x93, 60, 100});
    QCOMPARE(DownKeys(p), std::vector<int>{36});
    // The description starts with the key's state; the scale marks follow it.
    QCOMPARE(p->keys[36]->accessibleDescription().section(QStringLiteral(", "), 0, 0),
             QString("gedrückt"));
    Play({0x99, 64, 80, 67, 127});  // running status: a chord's second and third note
    QCOMPARE(DownKeys(p), (std::vector<int>{36, 40, 43}));
    Play({0x89, 64, 0});
    QCOMPARE(DownKeys(p), (std::vector<int>{36, 43}));
    QCOMPARE(p->keys[40]->accessibleDescription().section(QStringLiteral(", "), 0, 0),
             QString("nicht gedrückt"));
    Play({0x93, 60, 0});  // note on with velocity 0
    QCOMPARE(DownKeys(p), std::vector<int>{43});
    Play({0x80, 67, 64});
    QVERIFY(DownKeys(p).empty());
    QCOMPARE(Fmt(Sent()), Fmt(Msgs{{0x90, 60, 100},
                                   {0x90, 64, 80},
                                   {0x90, 67, 127},
                                   {0x90, 64, 0},
                                   {0x90, 60, 0},
                                   {0x90, 67, 0}}));
  }

  void channelChangeWhileDownSendsTheOffOnTheOldChannel() {
    PianoWindow *p = Open();
    QVERIFY(p);
    Play({0x90, 62, 90});
    p->channelSlider->setValue(4);
    p->octaveSlider->setValue(4);
    rec_.clear();
    Play({0x90, 62, 0});
    Play({0x90, 65, 70});
    QCOMPARE(Fmt(Sent()), Fmt(Msgs{{0x90, 62, 0}, {0x94, 65, 70}}));
    // Octave position 4 on channel 4: note 65 lies on key 17; key 38 (note 62) rose.
    QCOMPARE(DownKeys(p), std::vector<int>{17});
    Play({0x80, 65, 0});
    QVERIFY(DownKeys(p).empty());
  }

  void pedalWheelsAndProgramChange() {
    PianoWindow *p = Open();
    QVERIFY(p);
    p->channelSlider->setValue(2);
    rec_.clear();
    Play({0xB7, 64, 127, 0xB7, 1, 40, 0xE7, 0x00, 0x30, 0xB7, 7, 10});
    QCOMPARE(Fmt(Sent()), Fmt(Msgs{{0xB2, 64, 127}, {0xB2, 1, 40}, {0xE2, 0, 0x30}}));
    rec_.clear();
    Play({0xC5, 19});
    QCOMPARE(p->instrumentSelector->currentIndex(), 19);
    QCOMPARE(ChannelInstrument[2], std::int16_t(19));
    QCOMPARE(Fmt(Sent()), Fmt(Msgs{ProgramChangeMessage(2, 19)}));
    Play({0xB0, 64, 0});
    QCOMPARE(Fmt(Sent()), Fmt(Msgs{ProgramChangeMessage(2, 19), {0xB2, 64, 0}}));
  }

  void sourceLostReleasesEverythingFromIt() {
    PianoWindow *p = Open();
    QVERIFY(p);
    Play({0x90, 48, 100, 52, 100, 0xB0, 64, 127});
    QCOMPARE(DownKeys(p), (std::vector<int>{24, 28}));
    rec_.clear();
    source_.lose();
    QCoreApplication::processEvents();
    QVERIFY(DownKeys(p).empty());
    QVERIFY(IncomingNotes().Empty());
    QCOMPARE(Fmt(Sent()), Fmt(Msgs{{0x90, 48, 0}, {0x90, 52, 0}, {0xB0, 64, 0}}));
    // Still listening afterwards: a source plugged in again plays.
    Play({0x90, 50, 30});
    QCOMPARE(DownKeys(p), std::vector<int>{26});
  }

  void closingTheWindowReleasesBeforeTheOutputCloses() {
    QVERIFY(Open());
    Play({0x90, 60, 100, 0xB0, 64, 100});
    rec_.clear();
    Close();
    std::vector<midi::RecordedEvent> events = rec_.events;
    QCOMPARE(events.size(), std::size_t(3));
    QCOMPARE(events[0].message, (MidiMessage{0x90, 60, 0}));
    QCOMPARE(events[1].message, (MidiMessage{0xB0, 64, 0}));
    QCOMPARE(events[2].kind, midi::RecordedEvent::Close);
  }

  // The computer keyboard's release ends its own notes only; incoming notes keep sounding.
  void computerKeyboardBesideTheInput() {
    PianoWindow *p = Open();
    QVERIFY(p);
    Play({0x90, 60, 100});  // key 36
    Press(T);               // key 48, note 72 with the channel's volume
    QCOMPARE(DownKeys(p), (std::vector<int>{36, 48}));
    Release(T);
    QCOMPARE(DownKeys(p), std::vector<int>{36});
    QCOMPARE(Fmt(Sent()), Fmt(Msgs{{0x90, 60, 100}, {0x90, 72, 100}, {0x90, 72, 0}}));
    // The same note from both: each source's release ends only its own, so the note off
    // goes out when the last of them lets go.
    rec_.clear();
    Press(T);
    Play({0x90, 72, 90});
    Play({0x90, 72, 0});
    QCOMPARE(DownKeys(p), (std::vector<int>{36, 48}));
    Release(T);
    QCOMPARE(DownKeys(p), std::vector<int>{36});
    Play({0x90, 72, 90});
    Press(T);
    Release(T);
    QCOMPARE(DownKeys(p), (std::vector<int>{36, 48}));
    Play({0x80, 72, 0});
    Play({0x80, 60, 0});
    QVERIFY(DownKeys(p).empty());
    QCOMPARE(Fmt(Sent()), Fmt(Msgs{{0x90, 72, 100},
                                   {0x90, 72, 90},
                                   {0x90, 72, 0},
                                   {0x90, 72, 90},
                                   {0x90, 72, 100},
                                   {0x90, 72, 0},
                                   {0x90, 60, 0}}));
  }
};

QTEST_MAIN(PianoInputTest)
#include "test_piano_input.moc"
