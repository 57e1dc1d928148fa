// The MIDI input against a real JACK server of the test's own: source clients play into the
// input's port, the events arrive on the test's thread in order, and sources that go away
// (port closed, client ended, server stopped) are reported.
#include <jack/jack.h>
#include <rtmidi/RtMidi.h>
#include <signal.h>

#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

#include "captured_stderr.h"
#include "jack_midi_clients.h"
#include "midi/midi_input.h"
#include "midi/midi_rtmidi.h"
#include "private_shm.h"
#include "test_jack_server.h"

using namespace zan::midi;
using Kind = InputEvent::Kind;

Q_DECLARE_METATYPE(zan::midi::InputEvent)

using zantest::MidiSource;

namespace {

// One fixed name: a server that is not ended cleanly keeps a place in JACK's machine-wide
// registry until a server of the same name starts again.
constexpr const char *kServerName = "zan-midi-input-test";

// Ends the server with SIGTERM, so that it leaves the registry, however the test ends.
struct ServerGuard {
  QProcess process;
  ~ServerGuard() { stop(); }
  void stop() {
    if (process.state() == QProcess::NotRunning) return;
    process.terminate();
    if (!process.waitForFinished(5000)) process.kill();
    process.waitForFinished(2000);
  }
};

// The clients connected to a port, by full port name.
std::vector<std::string> Connections(jack_client_t *client, const std::string &port) {
  std::vector<std::string> names;
  jack_port_t *handle = jack_port_by_name(client, port.c_str());
  if (!handle) return names;
  if (const char **list = jack_port_get_all_connections(client, handle)) {
    for (const char **name = list; *name; ++name) names.emplace_back(*name);
    jack_free(list);
  }
  return names;
}

}  // namespace

class TestMidiInputJack : public QObject {
  Q_OBJECT

 private:
  ServerGuard server_;
  MidiSource keys_;  // a hardware keyboard, as the server's own MIDI driver shows one
  MidiSource app_;   // a program's output: virtual
  jack_client_t *observer_ = nullptr;
  std::unique_ptr<RtMidiOut> ourOutput_;
  std::vector<InputEvent> received_;
  std::vector<QThread *> threads_;
  QString jackd_;

  void listen(MidiInput &input) {
    connect(&input, &MidiInput::eventReceived, this, [this](const InputEvent &event) {
      received_.push_back(event);
      threads_.push_back(QThread::currentThread());
    });
  }

  bool waitForEvents(std::size_t count) {
    for (int i = 0; i < 1000 && received_.size() < count; ++i) QTest::qWait(10);
    return received_.size() >= count;
  }

  bool hasLost() const {
    return std::any_of(received_.begin(), received_.end(),
                       [](const InputEvent &e) { return e.kind == Kind::SourceLost; });
  }

  bool startServer() { return zantest::StartTestJackServer(server_.process, jackd_, kServerName); }

  // Waits (up to 10 s, a loaded machine's worst) until our port is fed by `source`.
  bool waitForConnection(const MidiInput &input, const std::string &source) {
    for (int i = 0; i < 1000; ++i) {
      const auto &now = input.connectedSources();
      if (observer_ && std::find(now.begin(), now.end(), source) != now.end()) {
        const auto jack = Connections(observer_, "ZAN Midi Piano:in");
        if (std::find(jack.begin(), jack.end(), source) != jack.end()) return true;
      }
      QTest::qWait(10);
    }
    return false;
  }

 private slots:
  void initTestCase() {
    jackd_ = QStandardPaths::findExecutable("jackd");
    if (jackd_.isEmpty()) QSKIP("jackd is not installed");
    qputenv("JACK_DEFAULT_SERVER", kServerName);
    qputenv("JACK_NO_START_SERVER", "1");
    QVERIFY2(!JackServerRunning(),
             "a JACK server named zan-midi-input-test already runs (another run of this test?)");
    QVERIFY2(startServer(), "the JACK server did not come up");
    QVERIFY(keys_.start("zankeys", true));
    QVERIFY(app_.start("zanapp", false));
    observer_ = jack_client_open("zanobserver", JackNoStartServer, nullptr);
    QVERIFY(observer_);
    // The program's own MIDI output on the same server: it must never feed the input.
    ourOutput_ = std::make_unique<RtMidiOut>(RtMidi::UNIX_JACK, OutputClientName);
    ourOutput_->openVirtualPort("out");
  }

  void cleanupTestCase() {
    ourOutput_.reset();
    if (observer_) jack_client_close(observer_);
    keys_.stop();
    app_.stop();
    server_.stop();
  }

  void init() {
    received_.clear();
    threads_.clear();
  }

  void listsOthersSourcesNotOurOwn() {
    const auto names = InputSourceNames();
    QVERIFY(std::find(names.begin(), names.end(), "zankeys:out") != names.end());
    QVERIFY(std::find(names.begin(), names.end(), "zanapp:out") != names.end());
    for (const auto &name : names) QVERIFY2(name.find("ZAN Midi Piano") != 0, name.c_str());
  }

  void connectsItselfToHardwareSourcesOnly() {
    MidiInput input;
    QVERIFY(input.open(InputSelection{}));
    QCOMPARE(input.portNames().size(), std::size_t(1));
    const std::string port = input.portNames()[0];
    // Exactly this name, though the program's output client was there first.
    QCOMPARE(QString::fromStdString(port), QString("ZAN Midi Piano:in"));
    QCOMPARE(input.connectedSources(), std::vector<std::string>{"zankeys:out"});
    QCOMPARE(Connections(observer_, port), std::vector<std::string>{"zankeys:out"});
  }

  void playedMessagesArriveInOrder() {
    MidiInput input;
    listen(input);
    QVERIFY(input.open(InputSelection{}));
    keys_.send({{0x90, 60, 100},
                {0x91, 64, 90},
                {0xF8},  // clock: ignored
                {0xB0, 64, 127},
                {0xC0, 5},
                {0x80, 60, 40},
                {0x91, 64, 0},
                {0xB0, 64, 0},
                {0xE0, 0x00, 0x50}});
    const std::vector<InputEvent> expected = {
        {Kind::NoteOn, 0, 60, 100},        {Kind::NoteOn, 1, 64, 90},
        {Kind::ControlChange, 0, 64, 127}, {Kind::ProgramChange, 0, 5, 0},
        {Kind::NoteOff, 0, 60, 40},        {Kind::NoteOff, 1, 64, 0},
        {Kind::ControlChange, 0, 64, 0},   {Kind::PitchBend, 0, 0, 0x2800}};
    QVERIFY(waitForEvents(expected.size()));
    QTest::qWait(30);  // anything extra would be here by now
    QCOMPARE(received_, expected);
    for (QThread *thread : threads_) QCOMPARE(thread, QThread::currentThread());
    // A virtual source is not connected: what it plays is not heard.
    app_.send({{0x90, 70, 100}});
    QTest::qWait(50);
    QCOMPARE(received_.size(), expected.size());
  }

  void selectionChoosesOneSource_data() {
    QTest::addColumn<QString>("selection");
    QTest::newRow("part of a name") << "ZANAPP";
    QTest::newRow("number") << "<number>";
  }
  void selectionChoosesOneSource() {
    QFETCH(QString, selection);
    if (selection == "<number>") {
      const auto names = InputSourceNames();
      const auto at = std::find(names.begin(), names.end(), "zanapp:out");
      QVERIFY(at != names.end());
      selection = QString::number(at - names.begin() + 1);
    }
    MidiInput input;
    listen(input);
    QVERIFY(input.open(ParseInputSelection(selection.toUtf8().constData())));
    QCOMPARE(input.connectedSources(), std::vector<std::string>{"zanapp:out"});
    app_.send({{0x92, 70, 100}});
    keys_.send({{0x90, 71, 100}});
    QVERIFY(waitForEvents(1));
    QTest::qWait(50);
    QCOMPARE(received_, (std::vector<InputEvent>{{Kind::NoteOn, 2, 70, 100}}));
  }

  // A selection that names no source says so in one line and lists the sources.
  void selectionOfNoSourceSaysSo() {
    MidiInput input;
    zan::test::CapturedStderr captured;
    QVERIFY(input.open(ParseInputSelection("no such keyboard")));
    const QString said = captured.take();
    QVERIFY(input.connectedSources().empty());
    QVERIFY2(said.startsWith("zan: ZAN_MIDI_IN \"no such keyboard\" names no MIDI source; the "
                             "sources are: ") &&
                 said.contains("\"zankeys:out\"") && said.contains("\"zanapp:out\"") &&
                 said.count('\n') == 1 && said.endsWith('\n'),
             qPrintable(said));
  }

  void neverConnectsOurOwnOutput() {
    MidiInput input;
    QVERIFY(input.open(ParseInputSelection("ZAN Midi Piano")));
    QVERIFY(input.connectedSources().empty());
    QVERIFY(Connections(observer_, input.portNames().at(0)).empty());
  }

  void noneOpensNoPort() {
    MidiInput input;
    QVERIFY(!input.open(ParseInputSelection("none")));
    const char **ports = jack_get_ports(observer_, "^ZAN Midi Piano.*:in$", nullptr, 0);
    const bool any = ports != nullptr;
    if (ports) jack_free(ports);
    QVERIFY(!any);
  }

  void closedSourcePortIsLost() {
    MidiInput input;
    listen(input);
    QVERIFY(input.open(InputSelection{}));
    keys_.send({{0x90, 60, 100}});
    QVERIFY(waitForEvents(1));
    keys_.unregisterPort();
    QVERIFY(waitForEvents(2));
    QCOMPARE(received_[1].kind, Kind::SourceLost);
    QVERIFY(keys_.registerPort());
  }

  void endedSourceClientIsLost() {
    MidiInput input;
    listen(input);
    QVERIFY(input.open(InputSelection{}));
    keys_.stop();
    QVERIFY(waitForEvents(1));
    QCOMPARE(received_[0].kind, Kind::SourceLost);
    QVERIFY(keys_.start("zankeys", true));
  }

  void closingTheInputIsNoLoss() {
    MidiInput input;
    listen(input);
    QVERIFY(input.open(InputSelection{}));
    input.close();
    QTest::qWait(50);
    QVERIFY(!hasLost());
  }

  // A keyboard plugged in while the input is open is connected by the rule of the opening:
  // hardware yes, a program's virtual port no.
  void pluggedInKeyboardIsConnected() {
    MidiInput input;
    listen(input);
    QVERIFY(input.open(InputSelection{}));
    MidiSource virtualLater, keyboardLater;
    QVERIFY(virtualLater.start("zanapp2", false));
    QVERIFY(keyboardLater.start("zankeys2", true));
    QVERIFY(waitForConnection(input, "zankeys2:out"));
    QVERIFY(waitForConnection(input, "zankeys:out"));
    const auto jack = Connections(observer_, "ZAN Midi Piano:in");
    QVERIFY(std::find(jack.begin(), jack.end(), "zanapp2:out") == jack.end());
    keyboardLater.send({{0x90, 61, 99}});
    QVERIFY(waitForEvents(1));
    QCOMPARE(received_[0], (InputEvent{Kind::NoteOn, 0, 61, 99}));
    // Unplugged and plugged in again: connected again.
    keyboardLater.unregisterPort();
    QVERIFY(keyboardLater.registerPort());
    QVERIFY(waitForConnection(input, "zankeys2:out"));
  }

  // A named source that is not there at the opening is connected when it appears.
  void namedSourceIsConnectedWhenItAppears() {
    MidiInput input;
    {
      zan::test::CapturedStderr quiet;
      QVERIFY(input.open(ParseInputSelection("zanlater")));
    }
    QVERIFY(input.connectedSources().empty());
    MidiSource later;
    QVERIFY(later.start("zanlater", false));
    QVERIFY(waitForConnection(input, "zanlater:out"));
    QCOMPARE(input.connectedSources(), std::vector<std::string>{"zanlater:out"});
  }

  // The JACK server ends and starts again under the open input: the port "ZAN Midi Piano:in"
  // comes back by itself and takes the keyboard again, which then plays.
  void portComesBackWithTheServer() {
    MidiInput input;
    listen(input);
    QVERIFY(input.open(InputSelection{}));
    QVERIFY(waitForConnection(input, "zankeys:out"));
    // Every client of this process on the old server ends with it, before the new one starts.
    ourOutput_.reset();
    jack_client_close(observer_);
    observer_ = nullptr;
    keys_.stop();
    app_.stop();
    server_.stop();
    for (int i = 0; i < 300 && !hasLost(); ++i) QTest::qWait(10);
    QVERIFY(hasLost());
    QVERIFY(startServer());
    observer_ = jack_client_open("zanobserver", JackNoStartServer, nullptr);
    QVERIFY(observer_);
    QVERIFY(keys_.start("zankeys", true));
    QVERIFY(app_.start("zanapp", false));
    QVERIFY2(waitForConnection(input, "zankeys:out"), "the port did not take its source again");
    QCOMPARE(input.portNames(), std::vector<std::string>{"ZAN Midi Piano:in"});
    received_.clear();
    keys_.send({{0x92, 62, 98}});
    QVERIFY(waitForEvents(1));
    QCOMPARE(received_[0], (InputEvent{Kind::NoteOn, 2, 62, 98}));
  }

  // Last: the server goes away under the open input.
  void stoppedServerIsLost() {
    MidiInput input;
    listen(input);
    QVERIFY(input.open(InputSelection{}));
    ourOutput_.reset();
    jack_client_close(observer_);
    observer_ = nullptr;
    keys_.stop();
    app_.stop();
    received_.clear();
    server_.stop();
    for (int i = 0; i < 300 && !hasLost(); ++i) QTest::qWait(10);
    QVERIFY(hasLost());
    input.close();  // no hang, no crash with the server gone
    QVERIFY(!input.isOpen());
  }
};

int main(int argc, char **argv) {
  zan::test::PrivateSharedMemory();
  QCoreApplication app(argc, argv);
  TestMidiInputJack test;
  return QTest::qExec(&test, argc, argv);
}
#include "test_midi_input_jack.moc"
