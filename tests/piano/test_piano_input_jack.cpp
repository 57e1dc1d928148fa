// The real piano window between two JACK clients on a server of the test's own: a keyboard
// client plays into the window's input port, the window's MIDI output (ZAN_MIDI_OUT) goes
// to a MIDI reader, and the reader must receive exactly the translated messages on the
// piano's current channel, also the note offs when the keyboard goes away with keys down.
//
// The test runs with a /dev/shm of its own where it may, its server has one fixed name and
// is ended with SIGTERM, also when the test process dies (JACK's registry of servers keeps
// the place of a server that did not end cleanly until one of the same name starts).
#include <jack/jack.h>
#include <signal.h>

#include <QApplication>
#include <QComboBox>
#include <QProcess>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include "jack_midi_clients.h"
#include "midi/midi_input.h"
#include "midi/midi_rtmidi.h"
#include "piano/input_notes.h"
#include "piano/piano_window.h"
#include "private_shm.h"
#include "shared/forms.h"
#include "shared/midi_out.h"
#include "shared/paths.h"
#include "shared/shared.h"
#include "test_jack_server.h"

using namespace zan;
using Bytes = zantest::MidiEvents;
using zantest::MidiReader;

namespace {

constexpr const char *kServerName = "zan-midi-hookup-test";

QString Fmt(const Bytes &events) {
  QStringList out;
  for (const auto &e : events) {
    QStringList bytes;
    for (unsigned char b : e) bytes << QString::number(b, 16);
    out << bytes.join(' ');
  }
  return out.join(QStringLiteral(", "));
}

}  // namespace

class PianoInputJackTest : public QObject {
  Q_OBJECT

  QProcess server_;
  // A hardware keyboard, as the server's MIDI driver shows one.
  zantest::MidiSource keyboard_;
  MidiReader reader_;
  QTemporaryDir dir_;
  QWidget mainWindow_;

  void stopServer() {
    if (server_.state() == QProcess::NotRunning) return;
    server_.terminate();
    if (!server_.waitForFinished(5000)) server_.kill();
    server_.waitForFinished(1000);
  }
  // Waits until the reader has `count` events and nothing more came for a while.
  bool waitForEvents(std::size_t count) {
    for (int i = 0; i < 500 && reader_.events().size() < count; ++i) QTest::qWait(10);
    QTest::qWait(60);  // several periods: anything sent by mistake is here by now
    return reader_.events().size() >= count;
  }
  // The piano loaded on channel `channel`, its load's messages read and forgotten: all of them
  // are in once a marker sent after them is (one port delivers in order), however late a
  // loaded server runs.
  PianoWindow *OpenOn(int channel) {
    ShowPianoWindow();
    PianoWindow *p = LoadedPianoWindow();
    if (!p) return nullptr;
    p->channelSlider->setValue(channel);
    const std::vector<unsigned char> marker = {0xBF, 102, 127};  // an undefined controller
    SendMidiMessage({marker[0], marker[1], marker[2]});
    const auto marked = [&] {
      const Bytes events = reader_.events();
      return std::find(events.begin(), events.end(), marker) != events.end();
    };
    for (int i = 0; i < 1000 && !marked(); ++i) QTest::qWait(10);
    if (!marked()) return nullptr;
    reader_.clear();
    return p;
  }

 private slots:
  void initTestCase() {
    const QString jackd = QStandardPaths::findExecutable("jackd");
    if (jackd.isEmpty()) QSKIP("jackd is not installed");
    qputenv("JACK_DEFAULT_SERVER", kServerName);
    qputenv("JACK_NO_START_SERVER", "1");
    qputenv("ZAN_MIDI_OUT", "zanreader:in");
    qunsetenv("ZAN_MIDI_IN");
    QVERIFY(dir_.isValid());
    ProgramDir = dir_.path();
    MainWindowWidget = &mainWindow_;
    QVERIFY2(!midi::JackServerRunning(), "a JACK server named zan-midi-hookup-test already runs");
    QVERIFY2(zantest::StartTestJackServer(server_, jackd, kServerName),
             "the JACK server did not come up");
    QVERIFY(keyboard_.start("zankeys", true));
    QVERIFY(reader_.start("zanreader"));
  }
  void cleanupTestCase() {
    if (PianoWindowLoaded()) UnloadPianoWindow();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    keyboard_.stop();
    reader_.stop();
    stopServer();
    MainWindowWidget = nullptr;
  }
  void init() { reader_.clear(); }
  void cleanup() {
    if (PianoWindowLoaded()) UnloadPianoWindow();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  void playsIntoTheOutputOnTheCurrentChannel() {
    PianoWindow *p = OpenOn(2);
    QVERIFY(p);
    QVERIFY(p->midiInput->isOpen());
    QCOMPARE(p->midiInput->connectedSources(), std::vector<std::string>{"zankeys:out"});
    // The output went to JACK first; the input's port keeps its own name.
    QCOMPARE(p->midiInput->portNames(), std::vector<std::string>{"ZAN Midi Piano:in"});
    // Incoming channels 0, 5 and 9 are all played on the piano's channel 3 (index 2).
    keyboard_.send({{0x90, 60, 100},
                    {0x95, 64, 90},
                    {0xF8},  // clock: not played
                    {0xB9, 64, 127},
                    {0xC0, 5},
                    {0x80, 60, 0},
                    {0xE0, 0x00, 0x50},
                    {0xB1, 1, 30},
                    {0xB0, 64, 0},
                    {0x90, 64, 0}});
    const Bytes expected = {{0x92, 60, 100}, {0x92, 64, 90}, {0xB2, 64, 127},
                            {0xC2, 5},       {0x92, 60, 0},  {0xE2, 0, 0x50},
                            {0xB2, 1, 30},   {0xB2, 64, 0},  {0x92, 64, 0}};
    QVERIFY(waitForEvents(expected.size()));
    QCOMPARE(Fmt(reader_.events()), Fmt(expected));
    QCOMPARE(p->instrumentSelector->currentIndex(), 5);
    QVERIFY(piano::IncomingNotes().Empty());
  }

  // A second keyboard plugged in while the piano is open plays at once beside the first; the
  // note both hold sounds until the second lets go.
  void twoKeyboardsOnOneNote() {
    PianoWindow *p = OpenOn(0);
    QVERIFY(p);
    zantest::MidiSource second;
    QVERIFY(second.start("zankeys2", true));
    for (int i = 0; i < 1000 && p->midiInput->connectedSources().size() < 2; ++i) QTest::qWait(10);
    auto sources = p->midiInput->connectedSources();
    std::sort(sources.begin(), sources.end());
    QCOMPARE(sources, (std::vector<std::string>{"zankeys2:out", "zankeys:out"}));
    keyboard_.send({{0x90, 60, 100}});
    QVERIFY(waitForEvents(1));
    second.send({{0x90, 60, 80}});
    QVERIFY(waitForEvents(2));
    keyboard_.send({{0x80, 60, 0}});
    second.send({{0x90, 67, 70}});  // played after the first's release: the marker in time
    QVERIFY(waitForEvents(3));
    QVERIFY(p->keys[36]->pressed());
    second.send({{0x80, 60, 0}});
    QVERIFY(waitForEvents(4));
    QCOMPARE(Fmt(reader_.events()),
             Fmt(Bytes{{0x90, 60, 100}, {0x90, 60, 80}, {0x90, 67, 70}, {0x90, 60, 0}}));
    QVERIFY(!p->keys[36]->pressed());
    second.send({{0x80, 67, 0}});
    QVERIFY(waitForEvents(5));
    second.stop();
  }

  // Last: the keyboard's port goes away with keys and the pedal down.
  void unpluggedWithKeysDownSendsTheirOffs() {
    PianoWindow *p = OpenOn(6);
    QVERIFY(p);
    keyboard_.send({{0x90, 67, 100}, {0x90, 72, 110}, {0xB0, 64, 127}});
    QVERIFY(waitForEvents(3));
    QCOMPARE(piano::IncomingNotes().notes().size(), std::size_t(2));
    reader_.clear();
    keyboard_.unregisterPort();
    const Bytes expected = {{0x96, 67, 0}, {0x96, 72, 0}, {0xB6, 64, 0}};
    QVERIFY(waitForEvents(expected.size()));
    QCOMPARE(Fmt(reader_.events()), Fmt(expected));
    QVERIFY(piano::IncomingNotes().Empty());
  }
};

int main(int argc, char **argv) {
  zan::test::PrivateSharedMemory();
  QApplication app(argc, argv);
  PianoInputJackTest test;
  return QTest::qExec(&test, argc, argv);
}
#include "test_piano_input_jack.moc"
