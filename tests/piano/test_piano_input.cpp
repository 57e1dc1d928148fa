// The real piano window played from the MIDI input: a test source plays into the window's
// input, the recording MIDI backend sees what the window sends, and the keys show it.
#include <QComboBox>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QtTest>
#include <map>
#include <set>

#include "midi/midi_input.h"
#include "midi/midi_message.h"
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

  // The notes sounding on channel 0 after the messages sent, as a synthesizer hears them.
  static std::set<int> Sounding(const Msgs &messages) {
    std::set<int> on;
    for (const MidiMessage &m : messages) {
      if (m.status != 0x90) continue;
      if (m.data2 > 0)
        on.insert(m.data1);
      else
        on.erase(m.data1);
    }
    return on;
  }
  // The first note that `now` strikes while it already sounds after `before`, or -1.
  static int StruckAgain(Msgs before, const Msgs &now) {
    for (const MidiMessage &m : now) {
      if (m.status == 0x90 && m.data2 > 0 && Sounding(before).count(m.data1)) return m.data1;
      before.push_back(m);
    }
    return -1;
  }
  // The notes the centre of the circle names: the held list and the incoming notes.
  static std::set<int> Named() {
    std::set<int> named;
    for (int k = 0; k < HeldCount; ++k) named.insert(HeldNotes[std::size_t(k)].note);
    for (const InputNote &n : IncomingNotes().notes()) named.insert(n.note);
    return named;
  }
  // One step of a script: "midi+ 72", "midi- 72" (a MIDI keyboard's key), "key+ T",
  // "key- T" (a computer key, T Z U I are notes 72 74 76 77), "chord 48 50" (a chord block's
  // keys), "stop" (the block released), "scale 48 50" (the scale row, its first note sounding).
  void Do(PianoWindow *p, const QString &step) {
    const QStringList w = step.split(u' ');
    static const std::map<QString, Key> keys = {
        {"T", T}, {"Z", Z}, {"U", {Qt::Key_U, 30, "u"}}, {"I", I}};
    std::vector<int> indices;
    for (int i = 1; i < w.size(); ++i) indices.push_back(w[i].toInt());
    if (w[0] == "midi+")
      Play({0x90, std::uint8_t(w[1].toInt()), 100});
    else if (w[0] == "midi-")
      Play({0x80, std::uint8_t(w[1].toInt()), 0});
    else if (w[0] == "key+")
      Press(keys.at(w[1]));
    else if (w[0] == "key-")
      Release(keys.at(w[1]));
    else if (w[0] == "chord")
      p->PlayChord(indices);
    else if (w[0] == "scale")
      p->PlaySequence(indices, 1000000);  // stepped by hand
    else if (w[0] == "stop")
      p->StopPlaying();
    else
      QFAIL(qPrintable("unknown step " + step));
  }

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

  // Two sources on one note: each step with the messages it sends. A note sounds until the
  // last of its holders lets go, and the circle's playback strikes nothing another holds.
  void twoSourcesOnOneNote_data() {
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("sent");  // per step; "" for nothing
    QTest::newRow("two MIDI keyboards")
        << QStringList{"midi+ 72", "midi+ 72", "midi- 72", "midi- 72"}
        << QStringList{"90 72 100", "90 72 100", "", "90 72 0"};
    QTest::newRow("MIDI key held through a chord block")
        << QStringList{"midi+ 72", "chord 48 52 55", "stop", "midi- 72"}
        << QStringList{"90 72 100", "90 76 100, 90 79 100", "90 76 0, 90 79 0", "90 72 0"};
    QTest::newRow("MIDI key let go while the chord block holds the note")
        << QStringList{"midi+ 72", "chord 48 52", "midi- 72", "stop"}
        << QStringList{"90 72 100", "90 76 100", "", "90 72 0, 90 76 0"};
    QTest::newRow("computer key held through a chord block")
        << QStringList{"key+ T", "chord 48 52", "stop", "key- T"}
        << QStringList{"90 72 100", "90 76 100", "90 76 0", "90 72 0"};
    QTest::newRow("computer key released inside a chord block")
        << QStringList{"chord 48 52", "key+ T", "key- T", "stop"}
        << QStringList{"90 72 100, 90 76 100", "90 72 100", "", "90 72 0, 90 76 0"};
    QTest::newRow("computer key and MIDI key, computer key first")
        << QStringList{"key+ T", "midi+ 72", "key- T", "midi- 72"}
        << QStringList{"90 72 100", "90 72 100", "", "90 72 0"};
    QTest::newRow("scale row passing a MIDI key's note")
        << QStringList{"midi+ 74", "scale 50 52", "stop", "midi- 74"}
        << QStringList{"90 74 100", "", "", "90 74 0"};
    QTest::newRow("chord block, MIDI keyboard and computer key on one note")
        << QStringList{"chord 48", "midi+ 72", "key+ T", "stop", "midi- 72", "key- T"}
        << QStringList{"90 72 100", "90 72 100", "90 72 100", "", "", "90 72 0"};
    QTest::newRow("a new chord keeps what the keys hold")
        << QStringList{"key+ Z", "chord 48 50", "chord 50 53", "key- Z", "stop"}
        << QStringList{"90 74 100", "90 72 100", "90 72 0, 90 77 100", "", "90 74 0, 90 77 0"};
  }
  void twoSourcesOnOneNote() {
    QFETCH(QStringList, steps);
    QFETCH(QStringList, sent);
    PianoWindow *p = Open();
    QVERIFY(p);
    for (int i = 0; i < steps.size(); ++i) {
      rec_.clear();
      Do(p, steps[i]);
      QVERIFY2(
          Fmt(Sent()) == sent[i],
          qPrintable(
              QStringLiteral("step %1 \"%2\": sent \"%3\"").arg(i).arg(steps[i], Fmt(Sent()))));
      // The circle names what sounds, and the keys show it.
      std::set<int> down;
      for (int k : DownKeys(p)) down.insert(k + 24);
      QCOMPARE(Named(), down);
    }
    QVERIFY(Named().empty());
    QCOMPARE(HeldCount, std::int16_t(0));
  }

  // Random interleavings of two MIDI keyboards, the computer keys, a chord block and the
  // scale row pressing and releasing the same few notes: after every step exactly the notes
  // some source holds sound, the circle names them and the keys show them; the playback
  // never strikes a note that sounds; once all let go, nothing sounds.
  void sourcesOnTheSameNotesAsAProperty() {
    PianoWindow *p = Open();
    QVERIFY(p);
    const int notes[] = {72, 74, 76, 77};
    const char *keyNames[] = {"T", "Z", "U", "I"};
    for (quint32 seed = 1; seed <= 120; ++seed) {
      QRandomGenerator random(seed);
      std::multiset<int> midiA, midiB;  // each keyboard's held keys, at most once each
      std::set<int> keysDown;           // computer keys down (by note)
      std::set<int> keysSounding;       // notes the keys started since their last release
      std::set<int> playback;
      std::vector<QString> log;
      rec_.clear();
      Msgs all;
      const auto expected = [&] {
        std::set<int> e(keysSounding.begin(), keysSounding.end());
        e.insert(midiA.begin(), midiA.end());
        e.insert(midiB.begin(), midiB.end());
        e.insert(playback.begin(), playback.end());
        return e;
      };
      QString failure;
      // Records the step and checks the state after it; false (with `failure`) when wrong.
      const auto check = [&](const QString &step, bool playbackStep) -> bool {
        log.push_back(step);
        const Msgs now = Sent();
        rec_.clear();
        // The playback's note ons go only to notes silent at that moment.
        if (const int again = playbackStep ? StruckAgain(all, now) : -1; again >= 0) {
          failure = QStringLiteral("seed %1: playback struck %2 again; steps: %3")
                        .arg(seed)
                        .arg(again)
                        .arg(QStringList(log.begin(), log.end()).join(", "));
          return false;
        }
        all.insert(all.end(), now.begin(), now.end());
        std::set<int> down;
        for (int k : DownKeys(p)) down.insert(k + 24);
        const std::set<int> want = expected();
        if (Sounding(all) == want && Named() == want && down == want) return true;
        failure = QStringLiteral("seed %1: after %2 sounding, named or shown differ; steps: %3")
                      .arg(seed)
                      .arg(step, QStringList(log.begin(), log.end()).join(", "));
        return false;
      };
      for (int i = 0; i < 40; ++i) {
        const int n = notes[random.bounded(4)];
        const int pick = int(random.bounded(6u));
        if (pick <= 1) {
          std::multiset<int> &kb = pick == 0 ? midiA : midiB;
          const bool held = kb.count(n) > 0;
          Do(p, QString::fromLatin1(held ? "midi- %1" : "midi+ %1").arg(n));
          if (held)
            kb.erase(n);
          else
            kb.insert(n);
          QVERIFY2(
              check(QStringLiteral("%1 midi%2 %3").arg(pick ? "B" : "A", held ? "-" : "+").arg(n),
                    false),
              qPrintable(failure));
        } else if (pick == 2) {
          const QString name = keyNames[std::find(notes, notes + 4, n) - notes];
          const bool down = keysDown.count(n) > 0;
          Do(p, (down ? "key- " : "key+ ") + name);
          if (down) {
            keysDown.erase(n);
            keysSounding.clear();  // any key's release ends all the keys' notes
          } else {
            keysDown.insert(n);
            keysSounding.insert(n);
          }
          QVERIFY2(check((down ? "key- " : "key+ ") + name, false), qPrintable(failure));
        } else if (pick == 3 || pick == 4) {
          std::vector<int> chord;
          playback.clear();
          for (int m : notes)
            if (random.bounded(2u)) {
              chord.push_back(m - 24);
              playback.insert(m);
            }
          if (pick == 4) {  // the scale row, its first note sounding
            chord = {n - 24};
            playback = {n};
          }
          QString step = QString::fromLatin1(pick == 3 ? "chord" : "scale");
          for (int k : chord) step += QStringLiteral(" %1").arg(k);
          Do(p, step);
          QVERIFY2(check(step, true), qPrintable(failure));
        } else {
          Do(p, "stop");
          playback.clear();
          QVERIFY2(check("stop", false), qPrintable(failure));
        }
      }
      // Everyone lets go.
      for (int n : std::set<int>(midiA.begin(), midiA.end()))
        Do(p, QStringLiteral("midi- %1").arg(n));
      for (int n : std::set<int>(midiB.begin(), midiB.end()))
        Do(p, QStringLiteral("midi- %1").arg(n));
      midiA.clear();
      midiB.clear();
      QVERIFY2(check("MIDI keyboards let go", false), qPrintable(failure));
      for (int n : std::set<int>(keysDown))
        Do(p, QStringLiteral("key- ") + keyNames[std::find(notes, notes + 4, n) - notes]);
      keysDown.clear();
      keysSounding.clear();
      QVERIFY2(check("computer keys let go", false), qPrintable(failure));
      Do(p, "stop");
      playback.clear();
      QVERIFY2(check("block let go", false), qPrintable(failure));
      QVERIFY(Sounding(all).empty());
      QCOMPARE(HeldCount, std::int16_t(0));
      QVERIFY(IncomingNotes().Empty());
    }
  }
};

QTEST_MAIN(PianoInputTest)
#include "test_piano_input.moc"
