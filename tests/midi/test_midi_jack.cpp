// The RtMidi backend against a real JACK server: the test starts its own server on a dummy
// backend, connects a MIDI reader and checks the bytes that arrive.
//
// JACK keeps a machine-wide registry of servers in /dev/shm with eight places, and a server
// that does not end cleanly keeps its place. So the test runs with a /dev/shm of its own where
// it may (a private mount namespace), its server has one fixed name, which a later start
// reclaims, and the server is ended with SIGTERM, also when the test process dies.
#include <jack/jack.h>
#include <signal.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

#include "jack_midi_clients.h"
#include "midi/midi_rtmidi.h"
#include "midi/midi_service.h"
#include "private_shm.h"
#include "send_message.h"
#include "shared/shared.h"
#include "test_jack_server.h"

using namespace zan;
using zantest::MidiReader;

namespace {}  // namespace

class TestMidiJack : public QObject {
  Q_OBJECT

 private:
  static constexpr const char *kServerName = "zan-midi-test";
  QString jackd_;
  QProcess server_;
  MidiReader reader_;

  bool startServer() { return zantest::StartTestJackServer(server_, jackd_, kServerName); }
  // SIGTERM: the server leaves JACK's registry (a hard kill would not).
  void stopServer() {
    if (server_.state() == QProcess::NotRunning) return;
    server_.terminate();
    if (!server_.waitForFinished(5000)) server_.kill();
    server_.waitForFinished(1000);
  }

  // Opens the device whose name contains the reader's port, as ZAN_MIDI_OUT would.
  bool openReaderDevice() {
    const auto device = midi::ResolveDeviceSelection("zanreader:in");
    return device && OpenOutput(*device) == 0 && reader_.waitForConnections();
  }

  bool waitForEvents(std::size_t count) {
    for (int i = 0; i < 500 && reader_.events().size() < count; ++i) QTest::qWait(10);
    return reader_.events().size() >= count;
  }

 private slots:
  void initTestCase() {
    jackd_ = QStandardPaths::findExecutable("jackd");
    if (jackd_.isEmpty()) QSKIP("jackd is not installed");
    // The server of this test, found by every client of this process through the environment.
    qputenv("JACK_DEFAULT_SERVER", kServerName);
    qputenv("JACK_NO_START_SERVER", "1");
    QVERIFY(startServer());
    QVERIFY(reader_.start("zanreader"));
  }

  void cleanupTestCase() {
    reader_.stop();
    stopServer();
  }

  void init() { reader_.clear(); }
  void cleanup() { CloseMidiOut(); }

  void readerPortIsListed() {
    const auto names = midi::ListDeviceNames();
    QVERIFY(QString::fromStdString(names.at(0)).contains("Synthesizer"));
    QVERIFY(std::find(names.begin(), names.end(), "zanreader:in") != names.end());
  }

  void deliversTheExactBytes() {
    QVERIFY(openReaderDevice());
    Send(0xC3, 5, 0);      // program change: two bytes go out
    Send(0xB3, 10, 127);   // pan
    Send(0x93, 60, 100);   // note on
    Send(0x93, 132, 100);  // note past the top: not sent
    Send(0x93, 60, 0);     // note off as velocity 0
    QVERIFY(waitForEvents(4));
    QTest::qWait(50);  // anything sent by mistake would arrive by now
    const std::vector<std::vector<unsigned char>> expected = {
        {0xC3, 0x05}, {0xB3, 0x0A, 0x7F}, {0x93, 0x3C, 0x64}, {0x93, 0x3C, 0x00}};
    QCOMPARE(reader_.events(), expected);
  }

  void vanishedPortMakesSendsDoNothing() {
    QVERIFY(openReaderDevice());
    Send(0x90, 64, 90);
    QVERIFY(waitForEvents(1));
    reader_.stop();
    for (int note = 0; note < 200; ++note) Send(0x90, note % 128, 100);
    QVERIFY(SharedMidiOutput().isOpen());
    CloseMidiOut();
    // Its device is gone from the list, and opening it by name now fails.
    QVERIFY(!midi::ResolveDeviceSelection("zanreader:in"));
    QVERIFY(reader_.start("zanreader"));
  }

  // The server ends and starts again: the open output finds its port again by itself.
  void portComesBackWithTheServer() {
    QVERIFY(openReaderDevice());
    Send(0x90, 64, 90);
    QVERIFY(waitForEvents(1));
    reader_.stop();
    stopServer();
    Send(0x90, 64, 0);  // nowhere to go
    QVERIFY(startServer());
    QVERIFY(reader_.start("zanreader"));
    reader_.clear();
    QElapsedTimer timer;
    timer.start();
    while (reader_.events().empty() && timer.elapsed() < 5000) {
      Send(0x90, 65, 91);
      QTest::qWait(100);
    }
    QVERIFY2(!reader_.events().empty(), "nothing arrived after the server came back");
    QCOMPARE(reader_.events().front(), (std::vector<unsigned char>{0x90, 65, 91}));
  }

  // Last: the server itself goes away under an open port.
  void serverGoneMakesSendsDoNothing() {
    QVERIFY(openReaderDevice());
    reader_.stop();
    stopServer();
    for (int note = 0; note < 100; ++note) Send(0x90, note, 100);
    CloseMidiOut();
    QVERIFY(!midi::JackServerRunning());
    QVERIFY(!midi::ResolveDeviceSelection("zanreader"));
  }
};

int main(int argc, char **argv) {
  zan::test::PrivateSharedMemory();
  QCoreApplication app(argc, argv);
  TestMidiJack test;
  return QTest::qExec(&test, argc, argv);
}
#include "test_midi_jack.moc"
