// The MIDI input seam with its test source: events cross from the sending thread to the
// receiver's thread through the event queue, in order; and the real systems fail quietly
// where they are absent.
#include <fcntl.h>
#include <unistd.h>

#include <QTemporaryFile>
#include <QtTest>
#include <thread>

#include "midi/midi_input.h"
#include "midi_test_source.h"

using namespace zan::midi;
using Kind = InputEvent::Kind;

Q_DECLARE_METATYPE(zan::midi::InputEvent)

class TestMidiInput : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<TestInputSource> sourcePtr_;
  TestInputSource &source() { return *sourcePtr_; }
  std::vector<InputEvent> received_;
  std::vector<QThread *> threads_;

  void listen(MidiInput &input) {
    connect(&input, &MidiInput::eventReceived, this, [this](const InputEvent &event) {
      received_.push_back(event);
      threads_.push_back(QThread::currentThread());
    });
  }

 private slots:
  void init() {
    sourcePtr_ = std::make_unique<TestInputSource>();
    received_.clear();
    threads_.clear();
    InstallTestInputSource(sourcePtr_.get());
  }
  void cleanup() { InstallTestInputSource(nullptr); }

  void eventsArriveOnTheReceiversThreadInOrder() {
    MidiInput input;
    listen(input);
    QVERIFY(input.open(InputSelection{}));
    QVERIFY(source().isOpen());
    QCOMPARE(input.connectedSources(), std::vector<std::string>{"Test source"});
    std::vector<InputEvent> expected;
    std::thread sender([&] {
      for (int i = 0; i < 100; ++i) {
        const auto note = static_cast<std::uint8_t>(36 + i % 60);
        source().send({0x90, note, 100});
        source().send({note, 0});  // running status, velocity 0
      }
      source().send({0xB0, 64, 127});
      source().send({0xC0});  // a program change split over two calls
      source().send({12});
      source().send({0xE0, 0x00, 0x60});
    });
    for (int i = 0; i < 100; ++i) {
      const auto note = static_cast<std::uint8_t>(36 + i % 60);
      expected.push_back({Kind::NoteOn, 0, note, 100});
      expected.push_back({Kind::NoteOff, 0, note, 0});
    }
    expected.push_back({Kind::ControlChange, 0, 64, 127});
    expected.push_back({Kind::ProgramChange, 0, 12, 0});
    expected.push_back({Kind::PitchBend, 0, 0, 0x3000});
    sender.join();
    // Nothing is handled on the sender's thread: it all waits in the queue.
    QVERIFY(received_.empty());
    QTRY_COMPARE(received_.size(), expected.size());
    QCOMPARE(received_, expected);
    for (QThread *thread : threads_) QCOMPARE(thread, QThread::currentThread());
  }

  void sourceLostReachesTheReceiver() {
    MidiInput input;
    listen(input);
    QVERIFY(input.open(InputSelection{}));
    std::thread([&] {
      source().send({0x90, 60, 100});
      source().lose();
    }).join();
    QTRY_COMPARE(received_.size(), std::size_t(2));
    QCOMPARE(received_[1].kind, Kind::SourceLost);
  }

  void closeDropsWhatIsStillQueued() {
    MidiInput input;
    listen(input);
    QVERIFY(input.open(InputSelection{}));
    source().send({0x90, 60, 100});
    input.close();
    QVERIFY(!source().isOpen());
    source().send({0x90, 61, 100});  // after closing: goes nowhere
    QTest::qWait(20);
    QVERIFY(received_.empty());
    QCOMPARE(source().closes(), 1);
    // Opening again starts with a fresh parser: a half message from before is gone.
    QVERIFY(input.open(InputSelection{}));
    source().send({0x90, 62});
    input.close();
    QVERIFY(input.open(InputSelection{}));
    source().send({100});
    source().send({0x90, 63, 100});
    QTRY_COMPARE(received_.size(), std::size_t(1));
    QCOMPARE(received_[0], (InputEvent{Kind::NoteOn, 0, 63, 100}));
  }

  void noneOpensNothing() {
    MidiInput input;
    QVERIFY(!input.open(ParseInputSelection("none")));
    QVERIFY(!input.isOpen());
    QCOMPARE(source().opens(), 0);
  }

  void environmentChoosesNone() {
    qputenv("ZAN_MIDI_IN", "None");
    MidiInput input;
    const bool opened = input.open();
    qunsetenv("ZAN_MIDI_IN");
    QVERIFY(!opened);
    QCOMPARE(source().opens(), 0);
  }

  void failingSourceLeavesInputClosed() {
    source().failOpen = true;
    MidiInput input;
    QVERIFY(!input.open(InputSelection{}));
    QVERIFY(!input.isOpen());
  }

  void destroyingAnOpenInputClosesTheSource() {
    {
      MidiInput input;
      QVERIFY(input.open(InputSelection{}));
      source().send({0x90, 60, 100});  // queued for an object about to go
    }
    QVERIFY(!source().isOpen());
    QCOMPARE(source().closes(), 1);
    QCoreApplication::processEvents();  // the dropped event must not reach a dead object
  }

  // No sequencer device here and no JACK server: opening fails without a throw or a word.
  void absentSystemsFailQuietly() {
    if (access("/dev/snd/seq", F_OK) == 0) QSKIP("this machine has an ALSA sequencer");
    InstallTestInputSource(nullptr);
    qputenv("JACK_DEFAULT_SERVER", "zan-input-nobody-runs-this");
    qputenv("JACK_NO_START_SERVER", "1");
    QTemporaryFile log;
    QVERIFY(log.open());
    fflush(stderr);
    const int saved = dup(2);
    dup2(log.handle(), 2);
    bool opened = true;
    std::vector<std::string> names = {"x"};
    {
      MidiInput input;
      opened = input.open(InputSelection{});
      names = InputSourceNames();
    }
    fflush(stderr);
    dup2(saved, 2);
    ::close(saved);
    QVERIFY(!opened);
    QVERIFY(names.empty());
    QCOMPARE(QString::fromUtf8(log.readAll()), QString());
  }
};

QTEST_GUILESS_MAIN(TestMidiInput)
#include "test_midi_input.moc"
