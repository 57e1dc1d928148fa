#pragma once
// The sound servers desktops run, private to the test: a PipeWire server (with its session
// manager and PulseAudio layer) and a PulseAudio server, each with a null sink "t" whose
// monitor is recorded; the synthesizer's note 72 rendered offline as the reference.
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

namespace soundtest {

using namespace zan;
using zantest::HungServer;

inline constexpr int kRate = 48000;
inline constexpr const char *kNullSink =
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
inline long Onset(const std::vector<float> &x, float level = 1e-3f) {
  for (std::size_t i = 0; i < x.size(); ++i)
    if (std::fabs(x[i]) > level) return static_cast<long>(i);
  return -1;
}

// Normalized correlation of a and b over n samples from their given starts.
inline double Correlation(const std::vector<float> &a, long fromA, const std::vector<float> &b,
                          long fromB, long n) {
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
inline double MatchFromOnset(const std::vector<float> &recorded,
                             const std::vector<float> &reference, long n) {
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

// Each test case derives from it and calls the three steps from its initTestCase,
// cleanupTestCase and cleanup.
class SoundServersFixture {
 protected:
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

  void SetUpCase() {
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
  void TearDownCase() {
    SharedMidiOutput().close();
    pipewire_.stop();
    pulse_.stop();
    if (busPid_ > 0) ::kill(static_cast<pid_t>(busPid_), SIGTERM);
  }
  void TearDown() { SharedMidiOutput().close(); }
};

}  // namespace soundtest
