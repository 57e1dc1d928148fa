// The built-in synthesizer on the sound servers desktops run: the test starts a private
// PipeWire server (with its session manager and PulseAudio layer) and a private PulseAudio
// server, each with a null sink "t", plays through device 0 and records the sink's monitor.
// On PipeWire the synthesizer's own native stream must be chosen; on both, a note is heard,
// the stream pauses while nothing sounds and the next note after the pause comes out whole.
#include <pulse/error.h>
#include <pulse/simple.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <atomic>
#include <cmath>
#include <random>
#include <thread>

#include "audio_analysis.h"
#include "hung_server.h"
#include "midi/midi_service.h"
#include "midi/midi_synth.h"
#include "send_message.h"
#include "shared/shared.h"

using namespace zan;
using zantest::HungServer;

namespace {

constexpr int kRate = 48000;
constexpr const char *kNullSink =
    "context.objects = [\n"
    "  { factory = adapter\n"
    "    args = { factory.name = support.null-audio-sink node.name = t\n"
    "             media.class = Audio/Sink audio.rate = 48000 audio.position = [ FL FR ] } }\n"
    "]\n";

// A sound server of the test's own, with its processes and environment.
struct Server {
  QString kind;  // "pipewire" or "pulseaudio"
  QString runtime;
  QProcessEnvironment env;
  std::vector<std::unique_ptr<QProcess>> processes;

  QByteArray pulseAddress() const { return "unix:" + runtime.toLocal8Bit() + "/pulse/native"; }

  // Points this process's clients (the synthesizer, the recorder) at the server. PipeWire's
  // clients look for its socket in PIPEWIRE_RUNTIME_DIR: for the PulseAudio server it
  // names a folder with no socket, as on a desktop without PipeWire.
  void use() const {
    qputenv("PULSE_SERVER", pulseAddress());
    qputenv("XDG_RUNTIME_DIR", runtime.toLocal8Bit());
    qputenv("PIPEWIRE_RUNTIME_DIR", runtime.toLocal8Bit());
    qunsetenv("PIPEWIRE_REMOTE");
  }

  QProcess *spawn(const QString &program, const QStringList &args, const QString &log) {
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(env);
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(log);
    process->start(program, args);
    processes.push_back(std::move(process));
    return processes.back()->waitForStarted() ? processes.back().get() : nullptr;
  }

  bool answers() const {
    QProcess info;
    info.setProcessEnvironment(env);
    info.start("pactl", {"list", "short", "sinks"});
    return info.waitForFinished(3000) && info.exitCode() == 0 &&
           info.readAllStandardOutput().contains("\tt\t");
  }

  // As a crash does: every process goes at once, without a word to its clients.
  void kill() {
    for (auto &process : processes) process->kill();
    for (auto &process : processes) process->waitForFinished(3000);
    processes.clear();
  }

  void stop() {
    // The session manager and the PulseAudio layer first, the server last.
    for (auto it = processes.rbegin(); it != processes.rend(); ++it) {
      (*it)->terminate();
      if (!(*it)->waitForFinished(3000)) (*it)->kill();
      (*it)->waitForFinished(1000);
    }
    processes.clear();
  }
};

// Records the null sink's monitor, stereo float.
class Recorder {
 public:
  explicit Recorder(const QByteArray &server) {
    const pa_sample_spec format{PA_SAMPLE_FLOAT32NE, kRate, 2};
    pa_buffer_attr attr{};
    attr.maxlength = static_cast<std::uint32_t>(-1);
    attr.fragsize = kRate / 100 * 2 * sizeof(float);
    int error = 0;
    stream_ = pa_simple_new(server.constData(), "zan-test", PA_STREAM_RECORD, "t.monitor",
                            "monitor", &format, nullptr, &attr, &error);
    if (!stream_) error_ = pa_strerror(error);
  }
  ~Recorder() {
    if (stream_) pa_simple_free(stream_);
  }
  bool ok() const { return stream_ != nullptr; }
  const char *error() const { return error_; }
  // The next `seconds` of sound, mixed to mono.
  std::vector<float> read(double seconds) {
    std::vector<float> stereo(static_cast<std::size_t>(seconds * kRate) * 2);
    int error = 0;
    if (pa_simple_read(stream_, stereo.data(), stereo.size() * sizeof(float), &error) < 0)
      return {};
    std::vector<float> mono(stereo.size() / 2);
    for (std::size_t i = 0; i < mono.size(); ++i)
      mono[i] = 0.5f * (stereo[2 * i] + stereo[2 * i + 1]);
    return mono;
  }

 private:
  pa_simple *stream_ = nullptr;
  const char *error_ = "";
};

// The first sample louder than about -60 dBFS, or -1.
long Onset(const std::vector<float> &x, float level = 1e-3f) {
  for (std::size_t i = 0; i < x.size(); ++i)
    if (std::fabs(x[i]) > level) return static_cast<long>(i);
  return -1;
}

// Normalized correlation of a and b over n samples from their given starts.
double Correlation(const std::vector<float> &a, long fromA, const std::vector<float> &b, long fromB,
                   long n) {
  double ab = 0, aa = 0, bb = 0;
  for (long i = 0; i < n; ++i) {
    const double x = a[fromA + i], y = b[fromB + i];
    ab += x * y;
    aa += x * x;
    bb += y * y;
  }
  return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0;
}

// The best correlation of recorded (from its onset) with reference (from its onset), over a
// few samples of shift either way: the onset threshold may fall on a neighbouring sample.
double MatchFromOnset(const std::vector<float> &recorded, const std::vector<float> &reference,
                      long n) {
  const long r = Onset(recorded), f = Onset(reference);
  if (r < 0 || f < 0) return 0;
  double best = 0;
  for (long shift = -8; shift <= 8; ++shift) {
    const long from = r + shift;
    if (from < 0 || from + n > static_cast<long>(recorded.size()) ||
        f + n > static_cast<long>(reference.size()))
      continue;
    best = std::max(best, Correlation(recorded, from, reference, f, n));
  }
  return best;
}

}  // namespace

class TestAudioServers : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir dir_;
  Server pipewire_, pulse_;
  std::vector<float> reference_;  // note 72 at velocity 100, rendered offline

  Server &server(const QString &kind) { return kind == "pipewire" ? pipewire_ : pulse_; }

  bool startPipeWire() {
    Server &s = pipewire_;
    s.kind = "pipewire";
    const QString base = dir_.filePath("pipewire");
    s.runtime = base + "/run";
    const QString config = base + "/config";
    QDir().mkpath(s.runtime);
    QDir().mkpath(config + "/pipewire/pipewire.conf.d");
    QDir().mkpath(base + "/home");
    QFile::setPermissions(s.runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile sink(config + "/pipewire/pipewire.conf.d/10-null-sink.conf");
    if (!sink.open(QIODevice::WriteOnly) || sink.write(kNullSink) < 0) return false;
    sink.close();
    // The rigs' WirePlumber configuration (it runs without systemd-logind too).
    const QString wpConf = QStringLiteral(ZAN_TEST_COMMON_DIR "/wireplumber/bluetooth.lua.d");
    QDir().mkpath(config + "/wireplumber/bluetooth.lua.d");
    const QStringList wpFiles = QDir(wpConf).entryList(QDir::Files);
    if (wpFiles.isEmpty()) return false;
    for (const QString &name : wpFiles)
      if (!QFile::copy(wpConf + "/" + name, config + "/wireplumber/bluetooth.lua.d/" + name))
        return false;
    s.env = QProcessEnvironment::systemEnvironment();
    s.env.insert("HOME", base + "/home");
    s.env.insert("XDG_RUNTIME_DIR", s.runtime);
    s.env.insert("PIPEWIRE_RUNTIME_DIR", s.runtime);
    s.env.insert("XDG_CONFIG_HOME", config);
    s.env.insert("PULSE_SERVER", s.pulseAddress());
    s.env.remove("PIPEWIRE_REMOTE");
    // The session manager and the PulseAudio layer talk over a session bus of their own.
    QProcess bus;
    bus.start("dbus-daemon",
              {"--session", "--fork", "--print-address=1", "--print-pid=1", "--nopidfile"});
    if (!bus.waitForFinished(5000)) return false;
    const QList<QByteArray> lines = bus.readAllStandardOutput().split('\n');
    if (lines.size() < 2) return false;
    s.env.insert("DBUS_SESSION_BUS_ADDRESS", QString::fromLocal8Bit(lines[0].trimmed()));
    busPid_ = lines[1].trimmed().toLongLong();
    return spawnPipeWire();
  }

  // The server, its session manager and its PulseAudio layer (again), on the same sockets.
  // sessionManagerDelayMs: how long the server runs alone before its session manager,
  // which links streams to the sink, comes up.
  bool spawnPipeWire(int sessionManagerDelayMs = 0) {
    Server &s = pipewire_;
    const QString base = dir_.filePath("pipewire");
    // A server killed leaves its socket behind: the new one is up once it answers on it.
    if (!s.spawn("pipewire", {}, base + "/pipewire.log")) return false;
    for (int i = 0; i < 100 && !pipeWireAnswers(); ++i) QTest::qWait(20);
    QTest::qWait(sessionManagerDelayMs);
    if (!s.spawn("wireplumber", {}, base + "/wireplumber.log")) return false;
    if (!s.spawn("pipewire-pulse", {}, base + "/pipewire-pulse.log")) return false;
    bool up = false;
    for (int i = 0; i < 150 && !(up = s.answers()); ++i) QTest::qWait(50);
    return up;
  }

  bool pipeWireAnswers() {
    QProcess info;
    info.setProcessEnvironment(pipewire_.env);
    info.start("pw-cli", {"info", "0"});
    return info.waitForFinished(2000) && info.exitCode() == 0 &&
           info.readAllStandardOutput().contains("id: 0");
  }

  bool startPulse() {
    Server &s = pulse_;
    s.kind = "pulseaudio";
    const QString base = dir_.filePath("pulse");
    s.runtime = base + "/run";
    QDir().mkpath(s.runtime);
    QDir().mkpath(base + "/home");
    QFile::setPermissions(s.runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    s.env = QProcessEnvironment::systemEnvironment();
    s.env.insert("HOME", base + "/home");
    s.env.insert("XDG_RUNTIME_DIR", s.runtime);
    s.env.insert("PULSE_SERVER", s.pulseAddress());
    return spawnPulse();
  }

  bool spawnPulse() {
    Server &s = pulse_;
    const QString base = dir_.filePath("pulse");
    if (!s.spawn(
            "pulseaudio",
            {"--daemonize=no", "--exit-idle-time=-1", "-n", "--disallow-exit",
             "--use-pid-file=false", "--load=module-null-sink sink_name=t norewinds=1 rate=48000",
             "--load=module-native-protocol-unix auth-anonymous=1"},
            base + "/pulse.log"))
      return false;
    bool up = false;
    for (int i = 0; i < 100 && !(up = s.answers()); ++i) QTest::qWait(50);
    return up;
  }

  // Device 0 through the MIDI service, as the windows open it.
  midi::SynthDevice *openSynth(const QString &audio) {
    qputenv("ZAN_AUDIO", audio.toUtf8());
    if (OpenOutput(0) != 0) return nullptr;
    return dynamic_cast<midi::SynthDevice *>(SharedMidiOutput().device());
  }

  // A synthesizer of the test's own with the automatic output and a given idle time.
  static std::unique_ptr<midi::SynthDevice> ownSynth(double idleSeconds) {
    midi::SynthOptions options;
    options.idleSeconds = idleSeconds;
    auto synth = std::make_unique<midi::SynthDevice>(options);
    return synth->open() ? std::move(synth) : nullptr;
  }
  static MidiMessage Note(int note, int velocity) { return {0x90, note, velocity}; }

  // The client.api of the PipeWire client that plays our stream ("" for a native client),
  // or "-" when the server knows no such stream.
  QString clientApiOfOurStream() {
    QProcess dump;
    dump.setProcessEnvironment(pipewire_.env);
    dump.start("pw-dump", {});
    if (!dump.waitForFinished(5000)) return "-";
    const QJsonArray objects = QJsonDocument::fromJson(dump.readAllStandardOutput()).array();
    QHash<int, QJsonObject> clients;
    QList<int> owners;
    for (const QJsonValue &v : objects) {
      const QJsonObject o = v.toObject();
      const QJsonObject props = o["info"].toObject()["props"].toObject();
      if (o["type"].toString() == "PipeWire:Interface:Client") clients[o["id"].toInt()] = props;
      if (o["type"].toString() == "PipeWire:Interface:Node" &&
          props["media.class"].toString() == "Stream/Output/Audio")
        owners.append(props["client.id"].toInt());
    }
    for (int id : owners)
      if (clients.contains(id) && clients[id]["application.name"].toString() == "ZAN Quintenzirkel")
        return clients[id]["client.api"].toString();
    return "-";
  }

  // Plays note 72 and records it at the server's null sink: "" when it is heard at its
  // pitch, else what was heard instead.
  static QString heardNote72(const Server &s, double seconds) {
    Recorder recorder(s.pulseAddress());
    if (!recorder.ok()) return QStringLiteral("no recorder: %1").arg(recorder.error());
    Send(0x90, 72, 100);
    const std::vector<float> recorded = recorder.read(seconds);
    Send(0x90, 72, 0);
    if (recorded.empty()) return QStringLiteral("nothing recorded");
    if (test::Rms(recorded) <= 1e-3) return QStringLiteral("silence");
    const double found = test::Fundamental(recorded, kRate);
    if (std::abs(test::Semitones(found, 523.25)) >= 0.5)
      return QStringLiteral("pitch %1 Hz").arg(found);
    return {};
  }

  // Every thread of this process by id: its name and how often it has been woken.
  static QHash<QString, QPair<QString, long>> threadWakeups() {
    QHash<QString, QPair<QString, long>> threads;
    const QDir tasks("/proc/self/task");
    for (const QString &tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
      QFile status(tasks.filePath(tid + "/status"));
      if (!status.open(QIODevice::ReadOnly)) continue;
      QString name;
      long wakeups = 0;
      for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("Name:")) name = QString::fromUtf8(line.mid(5).trimmed());
        if (line.contains("ctxt_switches:")) wakeups += line.split(':').last().trimmed().toLong();
      }
      threads[tid] = {name, wakeups};
    }
    return threads;
  }

  qint64 busPid_ = 0;

 private slots:
  void initTestCase() {
    for (const char *program : {"pipewire", "wireplumber", "pipewire-pulse", "pw-dump", "pw-cli",
                                "pulseaudio", "pactl", "dbus-daemon"})
      if (QStandardPaths::findExecutable(program).isEmpty())
        QSKIP(qPrintable(QString(program) + " is not installed"));
    if (midi::FindSoundFont().empty()) QSKIP("no General MIDI soundfont installed");
    QVERIFY(dir_.isValid());
    qunsetenv("ZAN_SOUNDFONT");
    qunsetenv("ZAN_MIDI_OUT");
    QVERIFY2(startPipeWire(), "the private PipeWire server did not come up");
    QVERIFY2(startPulse(), "the private PulseAudio server did not come up");

    // The note as the synthesizer renders it with no server.
    midi::SynthOptions options;
    options.audio = "none";
    midi::SynthDevice offline(options);
    QVERIFY(offline.open());
    QCOMPARE(offline.sampleRate(), kRate);
    offline.send(MidiMessage{0x90, 72, 100});
    std::vector<float> left(kRate / 2), right(kRate / 2);
    offline.render(left.data(), right.data(), kRate / 2);
    reference_.resize(left.size());
    for (std::size_t i = 0; i < left.size(); ++i) reference_[i] = 0.5f * (left[i] + right[i]);
  }

  void cleanupTestCase() {
    SharedMidiOutput().close();
    pipewire_.stop();
    pulse_.stop();
    if (busPid_ > 0) ::kill(static_cast<pid_t>(busPid_), SIGTERM);
  }

  void cleanup() { SharedMidiOutput().close(); }

  void noteHeard_data() {
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("audio");
    QTest::addColumn<QString>("output");
    QTest::newRow("PipeWire: own native stream") << "pipewire"
                                                 << ""
                                                 << "pipewire-stream";
    QTest::newRow("PipeWire, asked for by name") << "pipewire"
                                                 << "pipewire"
                                                 << "pipewire-stream";
    QTest::newRow("PipeWire's PulseAudio layer") << "pipewire"
                                                 << "pulseaudio"
                                                 << "pulse-stream";
    QTest::newRow("PulseAudio: own stream") << "pulseaudio"
                                            << ""
                                            << "pulse-stream";
  }
  void noteHeard() {
    QFETCH(QString, server);
    QFETCH(QString, audio);
    QFETCH(QString, output);
    Server &s = this->server(server);
    s.use();
    midi::SynthDevice *synth = openSynth(audio);
    QVERIFY(synth);
    QCOMPARE(QString::fromStdString(synth->output()), output);
    QVERIFY(synth->configuredLatencyMs() > 0);
    if (server == "pipewire") {
      // What the server itself knows of our client: native, or through the PulseAudio layer.
      const QString api = clientApiOfOurStream();
      QCOMPARE(api, output == "pipewire-stream" ? QString() : QString("pipewire-pulse"));
    }
    Recorder recorder(s.pulseAddress());
    QVERIFY2(recorder.ok(), recorder.error());
    recorder.read(0.05);
    Send(0x90, 72, 100);
    const std::vector<float> recorded = recorder.read(0.6);
    Send(0x90, 72, 0);
    QVERIFY(!recorded.empty());
    QVERIFY2(test::Rms(recorded) > 1e-3, qPrintable(QString::number(test::Rms(recorded))));
    const double found = test::Fundamental(recorded, kRate);
    QVERIFY2(std::abs(test::Semitones(found, 523.25)) < 0.5, qPrintable(QString::number(found)));
  }

  // After the idle time the stream pauses and the synthesizer renders nothing; the next note
  // wakes it and sounds from its very first sample.
  void pausesWhenIdleAndWakesWhole_data() {
    QTest::addColumn<QString>("server");
    QTest::newRow("PipeWire") << "pipewire";
    QTest::newRow("PulseAudio") << "pulseaudio";
  }
  void pausesWhenIdleAndWakesWhole() {
    QFETCH(QString, server);
    Server &s = this->server(server);
    s.use();
    const auto synth = ownSynth(0.5);
    QVERIFY(synth);
    QCOMPARE(QString::fromStdString(synth->output()),
             server == "pipewire" ? QString("pipewire-stream") : QString("pulse-stream"));
    synth->send(Note(60, 100));
    QTest::qWait(200);
    QVERIFY(!synth->outputPaused());
    synth->send(Note(60, 0));
    // A gap the stream itself reports (its thread woken late by the scheduler of a loaded
    // machine) is no lost start: the wake is tried again then, three times at most.
    for (int attempt = 1;; ++attempt) {
      // The note's release and the reverb's tail, then the idle time.
      QTRY_VERIFY_WITH_TIMEOUT(synth->outputPaused(), 6000);
      const long frames = synth->renderedFrames();
      QTest::qWait(500);
      QCOMPARE(synth->renderedFrames(), frames);

      Recorder recorder(s.pulseAddress());
      QVERIFY2(recorder.ok(), recorder.error());
      recorder.read(0.1);
      const int gapsBefore = synth->underruns();
      synth->send(Note(72, 100));
      const std::vector<float> recorded = recorder.read(0.5);
      QVERIFY(!synth->outputPaused());
      synth->send(Note(72, 0));
      QVERIFY(synth->renderedFrames() > frames);
      // The recording from its onset is the note from its onset: a lost start (the first
      // buffers dropped or played while the sink still slept) or a click breaks the match.
      const double match = MatchFromOnset(recorded, reference_, kRate / 10);
      if (match > 0.95) break;
      const bool gap = synth->underruns() > gapsBefore;
      if (gap && attempt < 3) {
        qInfo("attempt %d: match %.3f with a gap the stream reported; again", attempt, match);
        continue;
      }
      QFAIL(qPrintable(QStringLiteral("match %1; gaps the stream reported: %2, configured "
                                      "latency %3 ms")
                           .arg(match)
                           .arg(synth->underruns() - gapsBefore)
                           .arg(synth->configuredLatencyMs())));
    }
  }

  // A note sent at any moment around the audio thread's decision to go idle is played:
  // after every send the stream runs, from whichever thread the note comes.
  void noteAtTheIdleMomentIsNotLeftWaiting() {
    pipewire_.use();
    // A short idle time, so that many sends meet the decision.
    const auto synth = ownSynth(0.02);
    QVERIFY(synth);
    std::mt19937 random(15);
    int late = 0;
    for (int trial = 0; trial < 60; ++trial) {
      QTRY_VERIFY_WITH_TIMEOUT(synth->outputPaused(), 3000);
      // A control change makes no sound: the stream wakes, renders, and goes idle again
      // about the idle time later; the note is sent somewhere in that window.
      synth->send(MidiMessage{0xB0, 1, trial % 100});
      std::this_thread::sleep_for(std::chrono::microseconds(random() % 40000));
      std::atomic<bool> sent{false};
      std::thread sender([&] {
        synth->send(Note(84, 1));
        sent = true;
      });
      sender.join();
      QVERIFY(sent);
      const long frames = synth->renderedFrames();
      QTest::qWait(30);
      if (synth->renderedFrames() <= frames) ++late;
      // All sound off: the next trial need not wait for the note's release.
      synth->send(MidiMessage{0xB0, 120, 0});
    }
    QCOMPARE(late, 0);
  }

  // A paused output costs nothing: the thread that brings a lost stream back sleeps while
  // the server is there, and on PipeWire no thread of the program wakes at all while
  // nothing sounds. (The PulseAudio stream's own loop still wakes for its timing updates.)
  void pausedOutputSleeps_data() {
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("sleepers");  // the threads that must sleep: one, or "" for all
    QTest::newRow("PipeWire") << "pipewire" << QString();
    QTest::newRow("PulseAudio") << "pulseaudio"
                                << "zan-reconnect";
  }
  void pausedOutputSleeps() {
    QFETCH(QString, server);
    QFETCH(QString, sleepers);
    this->server(server).use();
    const auto synth = ownSynth(0.2);
    QVERIFY(synth);
    synth->send(Note(60, 100));
    synth->send(Note(60, 0));
    QTRY_VERIFY_WITH_TIMEOUT(synth->outputPaused(), 6000);
    QTest::qWait(200);
    const auto before = threadWakeups();
    std::this_thread::sleep_for(std::chrono::seconds(3));
    const auto after = threadWakeups();
    QStringList woken;
    bool reconnector = false;
    for (auto it = after.begin(); it != after.end(); ++it) {
      const long wakeups = it->second - before.value(it.key(), {it->first, 0}).second;
      reconnector = reconnector || it->first == "zan-reconnect";
      // The test's own main thread waits in sleep_for; it is counted with the rest.
      if ((sleepers.isEmpty() || it->first == sleepers) && wakeups > 2)
        woken << QStringLiteral("%1 (%2): %3").arg(it->first, it.key()).arg(wakeups);
    }
    QVERIFY(reconnector);
    QVERIFY2(woken.isEmpty(), qPrintable("woken in 3 s: " + woken.join(", ")));
    QVERIFY(synth->outputPaused());
  }

  // The server crashes and starts again under the open output: while a note plays, while
  // the stream is paused, and (PipeWire) with its session manager coming up a while after
  // the server, so that the new stream waits to be linked. The output comes back by itself,
  // of the same kind, without being reopened.
  void soundComesBackAfterTheServerRestarts_data() {
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("output");
    QTest::newRow("PipeWire") << "pipewire"
                              << "pipewire-stream";
    QTest::newRow("PulseAudio") << "pulseaudio"
                                << "pulse-stream";
  }
  void soundComesBackAfterTheServerRestarts() {
    QFETCH(QString, server);
    QFETCH(QString, output);
    Server &s = this->server(server);
    s.use();
    midi::SynthDevice *synth = openSynth("");
    QVERIFY(synth);
    QCOMPARE(QString::fromStdString(synth->output()), output);
    QString heard = heardNote72(s, 0.6);
    QVERIFY2(heard.isEmpty(), qPrintable("before: " + heard));
    struct Round {
      const char *name;
      bool paused;
      int sessionManagerDelayMs;
    };
    for (const Round &round : {Round{"playing", false, 0}, Round{"paused", true, 0},
                               Round{"session manager late", false, 1500}}) {
      if (round.sessionManagerDelayMs > 0 && server != "pipewire") continue;
      if (round.paused) QTRY_VERIFY_WITH_TIMEOUT(synth->outputPaused(), 8000);
      QElapsedTimer sinceKill;
      sinceKill.start();
      s.kill();
      QVERIFY2(server == "pipewire" ? spawnPipeWire(round.sessionManagerDelayMs) : spawnPulse(),
               "the server did not come back");
      const qint64 upAfter = sinceKill.elapsed();
      QElapsedTimer sinceUp;
      sinceUp.start();
      heard = QStringLiteral("not tried");
      qint64 heardAfter = -1;
      // A loaded machine may take a while to bring the new server's graph (and the test's own
      // recorder) up: the wait is for the sound, not a measure of how fast it comes.
      while (!heard.isEmpty() && sinceUp.elapsed() < 8000) {
        heardAfter = sinceUp.elapsed();
        heard = heardNote72(s, 0.3);
      }
      QVERIFY2(heard.isEmpty(),
               qPrintable(QStringLiteral("after the restart (%1): %2").arg(round.name, heard)));
      qInfo(
          "%s, %s: server up %lld ms after the kill, the note heard in the window from %lld ms "
          "after that",
          qPrintable(server), round.name, upAfter, heardAfter);
      QCOMPARE(synth, dynamic_cast<midi::SynthDevice *>(SharedMidiOutput().device()));
      QCOMPARE(QString::fromStdString(synth->output()), output);
      if (server == "pipewire") QCOMPARE(clientApiOfOurStream(), QString());
    }
  }

  // A PipeWire server whose socket takes the connection and never answers holds the open no
  // longer than its time limit: the synthesizer goes on to a PulseAudio server that answers,
  // or, when there is none or it hangs as well, opens silent and waits for the hung server.
  void hungPipeWireDoesNotHoldTheOpen_data() {
    QTest::addColumn<QString>("pulse");
    QTest::addColumn<QString>("output");
    QTest::addColumn<bool>("awaiting");
    QTest::newRow("PulseAudio answers") << "answers"
                                        << "pulse-stream" << false;
    QTest::newRow("no PulseAudio") << "none"
                                   << "pipewire-stream" << true;
    QTest::newRow("PulseAudio hung too") << "hung"
                                         << "pipewire-stream" << true;
  }
  void hungPipeWireDoesNotHoldTheOpen() {
    QFETCH(QString, pulse);
    QFETCH(QString, output);
    QFETCH(bool, awaiting);
    if (awaiting && access("/dev/snd", F_OK) == 0) QSKIP("sound devices present: ALSA may open");
    const QString run = dir_.filePath("hung-" + pulse);
    QVERIFY(QDir().mkpath(run + "/pulse"));
    HungServer hungPipeWire(run + "/pipewire-0");
    QVERIFY(hungPipeWire.ok());
    std::unique_ptr<HungServer> hungPulse;
    if (pulse == "hung") {
      hungPulse = std::make_unique<HungServer>(run + "/pulse/native");
      QVERIFY(hungPulse->ok());
    }
    qputenv("XDG_RUNTIME_DIR", run.toLocal8Bit());
    qputenv("PIPEWIRE_RUNTIME_DIR", run.toLocal8Bit());
    qputenv("PULSE_SERVER", pulse == "answers" ? pulse_.pulseAddress()
                                               : "unix:" + run.toLocal8Bit() + "/pulse/native");
    qputenv("JACK_DEFAULT_SERVER", "zan-no-such-server");
    qputenv("JACK_NO_START_SERVER", "1");
    midi::SynthOptions options;
    midi::SynthDevice synth(options);
    QElapsedTimer timer;
    timer.start();
    const bool opened = synth.open();
    const qint64 ms = timer.elapsed();
    qInfo("%s: open %s in %lld ms", qPrintable(pulse), opened ? "succeeded" : "failed", ms);
    qunsetenv("JACK_DEFAULT_SERVER");
    qunsetenv("JACK_NO_START_SERVER");
    QVERIFY(opened);
    QCOMPARE(QString::fromStdString(synth.output()), output);
    QCOMPARE(synth.awaitingServer(), awaiting);
    // The open's limit is 0.8 s by design; the margin is for a busy machine.
    QVERIFY2(ms < 1500, qPrintable(QStringLiteral("%1 ms").arg(ms)));
    if (!awaiting) {
      Recorder recorder(pulse_.pulseAddress());
      QVERIFY2(recorder.ok(), recorder.error());
      synth.send(Note(72, 100));
      const std::vector<float> recorded = recorder.read(0.6);
      QVERIFY2(test::Rms(recorded) > 1e-3, qPrintable(QString::number(test::Rms(recorded))));
    }
  }

  // A server stopped (SIGSTOP) while the piano opens: the open is as quick as against no
  // server, and the same open device sounds once the server goes on (SIGCONT), without
  // being opened again. A note played and let go while the server stood still does not
  // sound afterwards.
  void stoppedServerSoundsWhenItGoesOn_data() {
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("output");
    QTest::newRow("PipeWire") << "pipewire"
                              << "pipewire-stream";
    QTest::newRow("PulseAudio") << "pulseaudio"
                                << "pulse-stream";
  }
  void stoppedServerSoundsWhenItGoesOn() {
    QFETCH(QString, server);
    QFETCH(QString, output);
    if (access("/dev/snd", F_OK) == 0) QSKIP("sound devices present: ALSA may open");
    Server &s = this->server(server);
    s.use();
    qputenv("JACK_DEFAULT_SERVER", "zan-no-such-server");
    qputenv("JACK_NO_START_SERVER", "1");
    struct Stopped {
      Server &s;
      bool stopped = true;
      explicit Stopped(Server &server) : s(server) { signal(SIGSTOP); }
      ~Stopped() { goOn(); }
      void signal(int sig) {
        for (auto &process : s.processes) ::kill(static_cast<pid_t>(process->processId()), sig);
      }
      void goOn() {
        if (stopped) signal(SIGCONT);
        stopped = false;
      }
    } stopped(s);
    QElapsedTimer timer;
    timer.start();
    midi::SynthDevice *synth = openSynth("");
    const qint64 ms = timer.elapsed();
    qunsetenv("JACK_DEFAULT_SERVER");
    qunsetenv("JACK_NO_START_SERVER");
    QVERIFY2(synth, "the open failed against the stopped server");
    QVERIFY2(ms < 1500, qPrintable(QStringLiteral("open took %1 ms").arg(ms)));
    QVERIFY(synth->awaitingServer());
    QCOMPARE(QString::fromStdString(synth->output()), output);
    // Played and let go while the server stands still.
    Send(0x90, 60, 100);
    QTest::qWait(300);
    Send(0x90, 60, 0);
    QTest::qWait(1500);
    stopped.goOn();
    QElapsedTimer sinceOn;
    sinceOn.start();
    QTRY_VERIFY_WITH_TIMEOUT(!synth->awaitingServer(), 4000);
    // Nothing left over from the stillness: the note let go rang out while nothing played.
    {
      Recorder recorder(s.pulseAddress());
      QVERIFY2(recorder.ok(), recorder.error());
      const std::vector<float> rest = recorder.read(0.4);
      QVERIFY2(test::Rms(rest) < 1e-4, qPrintable(QString::number(test::Rms(rest))));
    }
    QString heard = QStringLiteral("not tried");
    while (!heard.isEmpty() && sinceOn.elapsed() < 4000) heard = heardNote72(s, 0.3);
    QVERIFY2(heard.isEmpty(), qPrintable("after the server went on: " + heard));
    qInfo("%s: open %lld ms while stopped; the note heard %lld ms after SIGCONT",
          qPrintable(server), ms, sinceOn.elapsed());
    QCOMPARE(synth, dynamic_cast<midi::SynthDevice *>(SharedMidiOutput().device()));
    QCOMPARE(QString::fromStdString(synth->output()), output);
  }
};

QTEST_GUILESS_MAIN(TestAudioServers)
#include "test_audio_servers.moc"
