// The built-in synthesizer's real audio output: the test starts a private PulseAudio server
// with a null sink, plays through device 0 and records the sink's monitor.
#include <pulse/error.h>
#include <pulse/simple.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include "audio_analysis.h"
#include "hung_server.h"
#include "midi/midi_rtmidi.h"
#include "midi/midi_service.h"
#include "midi/midi_synth.h"
#include "send_message.h"
#include "shared/shared.h"

using namespace zan;
using zantest::HungServer;

namespace {

// Plays note 72 through the synthesizer device and judges what reaches the null sink by loudness
// and pitch; other tests open the device against an absent or silent server. initTestCase prepares
// temporary directories, points PULSE_SERVER at a socket there and starts the server that the
// tests share. They also share the environment variables and the one output behind
// SharedMidiOutput, which cleanup closes after each test. Qt runs the slots in the order of
// declaration, so the test that kills the server comes last. The rate equals the sink's own.
constexpr int kRate = 48000;

// Records `seconds` of the null sink's monitor; empty when the server does not answer.
std::vector<float> RecordSink(const QByteArray &server, double seconds) {
  const pa_sample_spec format{PA_SAMPLE_FLOAT32NE, kRate, 1};
  pa_buffer_attr attr{};
  attr.maxlength = static_cast<std::uint32_t>(-1);
  // 48000 / 50 = 960 mono samples of 4 bytes, so the server delivers every 20 ms. With a fragment
  // size of the server's choosing, a short read could wait much longer than the time it records.
  attr.fragsize = kRate / 50 * sizeof(float);
  int error = 0;
  pa_simple *recorder = pa_simple_new(server.constData(), "zan-test", PA_STREAM_RECORD, "t.monitor",
                                      "monitor", &format, nullptr, &attr, &error);
  if (!recorder) return {};
  std::vector<float> recorded(static_cast<std::size_t>(kRate * seconds));
  // Blocks until the whole buffer is filled, about as long as the recorded time, so a caller must
  // have the note sounding before it calls.
  const int read =
      pa_simple_read(recorder, recorded.data(), recorded.size() * sizeof(float), &error);
  pa_simple_free(recorder);
  return read == 0 ? recorded : std::vector<float>{};
}

}  // namespace

class TestMidiPulse : public QObject {
  Q_OBJECT

 private:
  // Declared before server_ and so destroyed after it: the directory with the socket and the log
  // outlives the process.
  QTemporaryDir dir_;
  QProcess server_;
  QString pulseaudio_;
  QByteArray serverAddress_;

  bool serverUp() {
    QProcess info;
    // pactl finds the server through this process's PULSE_SERVER, which therefore has to be set
    // before startServer runs. No answer within 2 s counts as down.
    info.start("pactl", {"info"});
    return info.waitForFinished(2000) && info.exitCode() == 0;
  }

  // Starts the private server (again) on the same socket; ends with the test process.
  bool startServer() {
    const QString run = dir_.filePath("run");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", dir_.filePath("home"));
    // The server puts its socket at pulse/native below this directory, which is the path in
    // serverAddress_.
    env.insert("XDG_RUNTIME_DIR", run);
    server_.setProcessEnvironment(env);
    server_.setStandardOutputFile(QProcess::nullDevice());
    server_.setStandardErrorFile(dir_.filePath("pulse.log"), QIODevice::Append);
    // Runs in the child before the server program starts: the kernel then sends it SIGTERM when
    // its parent dies, even if cleanupTestCase never ran.
    server_.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
    // With -n the default startup script is skipped, so the sink and the socket come from the two
    // --load options. The sink name t gives the source t.monitor that the recordings open, and the
    // idle time of -1 keeps the server up while no client is connected.
    server_.start(pulseaudio_, {"--daemonize=no", "--exit-idle-time=-1", "-n", "--disallow-exit",
                                "--use-pid-file=false",
                                "--load=module-null-sink sink_name=t norewinds=1 rate=48000",
                                "--load=module-native-protocol-unix auth-anonymous=1"});
    if (!server_.waitForStarted()) return false;
    bool up = false;
    // A started process may not have its socket ready yet, so pactl is asked up to 100 times, 50
    // ms apart.
    for (int i = 0; i < 100 && !(up = serverUp()); ++i) QTest::qWait(50);
    return up;
  }

  // The synthesizer's note 72 is heard at the sink, at its pitch.
  static QString heardNote72(const std::vector<float> &recorded) {
    if (recorded.empty()) return QStringLiteral("nothing recorded");
    // Loudness is checked first, since a pitch found in silence would mean nothing.
    if (test::Rms(recorded) <= 1e-3) return QStringLiteral("silence");
    const double found = test::Fundamental(recorded, kRate);
    // Note 72 is 440 * 2^(3/12) = 523.25 Hz; half a semitone either way allows about 508 to 539
    // Hz.
    if (std::abs(test::Semitones(found, 523.25)) >= 0.5)
      return QStringLiteral("pitch %1 Hz").arg(found);
    return {};
  }

 private slots:
  void initTestCase() {
    pulseaudio_ = QStandardPaths::findExecutable("pulseaudio");
    if (pulseaudio_.isEmpty() || QStandardPaths::findExecutable("pactl").isEmpty())
      QSKIP("pulseaudio is not installed");
    if (midi::FindSoundFont().empty()) QSKIP("no General MIDI soundfont installed");
    QVERIFY(dir_.isValid());
    const QString run = dir_.filePath("run");
    QVERIFY(QDir().mkpath(run) && QDir().mkpath(dir_.filePath("home")));
    QFile::setPermissions(run, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    serverAddress_ = "unix:" + run.toLocal8Bit() + "/pulse/native";
    qputenv("PULSE_SERVER", serverAddress_);
    qunsetenv("ZAN_SOUNDFONT");
    QVERIFY2(startServer(), "the private PulseAudio server did not come up");
  }

  void cleanupTestCase() {
    server_.terminate();
    server_.waitForFinished(5000);
  }

  void cleanup() { CloseMidiOut(); }

  void noteSoundsAtTheSink_data() {
    QTest::addColumn<QString>("audio");
    QTest::addColumn<QString>("output");
    QTest::newRow("automatic: own stream") << ""
                                           << "pulse-stream";
    QTest::newRow("FluidSynth's pulseaudio driver") << "fluidsynth:pulseaudio"
                                                    << "fluidsynth:pulseaudio";
  }
  void noteSoundsAtTheSink() {
    QFETCH(QString, audio);
    QFETCH(QString, output);
    qputenv("ZAN_AUDIO", audio.toUtf8());
    QCOMPARE(OpenOutput(0), 0);
    auto *synth = dynamic_cast<midi::SynthDevice *>(SharedMidiOutput().device());
    QVERIFY(synth);
    QCOMPARE(QString::fromStdString(synth->output()), output);
    QVERIFY(synth->configuredLatencyMs() > 0);

    const pa_sample_spec format{PA_SAMPLE_FLOAT32NE, kRate, 1};
    pa_buffer_attr attr{};
    attr.maxlength = static_cast<std::uint32_t>(-1);
    attr.fragsize = kRate / 50 * sizeof(float);
    int error = 0;
    // The recorder connects before the note on and the note off follows the blocking read, so the
    // note's start is caught and the key stays down throughout.
    pa_simple *recorder = pa_simple_new(serverAddress_.constData(), "zan-test", PA_STREAM_RECORD,
                                        "t.monitor", "monitor", &format, nullptr, &attr, &error);
    QVERIFY2(recorder, pa_strerror(error));
    Send(0x90, 72, 100);
    std::vector<float> recorded(kRate * 6 / 10);
    const int read =
        pa_simple_read(recorder, recorded.data(), recorded.size() * sizeof(float), &error);
    Send(0x90, 72, 0);
    pa_simple_free(recorder);
    // Checked after the recorder is freed, because a failing QCOMPARE returns from the test at
    // once.
    QCOMPARE(read, 0);

    QVERIFY2(test::Rms(recorded) > 1e-3, qPrintable(QString::number(test::Rms(recorded))));
    const double found = test::Fundamental(recorded, kRate);
    QVERIFY2(std::abs(test::Semitones(found, 523.25)) < 0.5, qPrintable(QString::number(found)));
  }

  void noSoundServerFailsTheOpen() {
    if (access("/dev/snd", F_OK) == 0) QSKIP("sound devices present: ALSA may open");
    const QByteArray saved = qgetenv("PULSE_SERVER");
    qputenv("PULSE_SERVER", "unix:" + dir_.filePath("no-server").toLocal8Bit());
    qputenv("JACK_DEFAULT_SERVER", "zan-no-such-server");
    qputenv("JACK_NO_START_SERVER", "1");
    for (const char *audio : {"", "pulse"}) {
      midi::SynthOptions options;
      options.audio = audio;
      midi::SynthDevice synth(options);
      QVERIFY2(!synth.open(), audio);
      QCOMPARE(synth.output(), std::string());
    }
    qputenv("PULSE_SERVER", saved);
  }

  // A server that accepts and never answers holds no open: for every output that would try
  // it the open returns as quickly as with no server, and the device waits for the server to
  // answer instead of failing.
  void hungServerHoldsNoOpen() {
    if (access("/dev/snd", F_OK) == 0) QSKIP("sound devices present: ALSA may open");
    const QString socketPath = dir_.filePath("hung");
    HungServer hung(socketPath);
    QVERIFY(hung.ok());
    const QByteArray saved = qgetenv("PULSE_SERVER");
    // A failing QVERIFY leaves the function early; the destructor restores the server address on
    // that path too, and the restart test needs it.
    struct Restore {
      QByteArray pulse;
      ~Restore() {
        qputenv("PULSE_SERVER", pulse);
        qunsetenv("JACK_DEFAULT_SERVER");
      }
    } restore{saved};
    qputenv("PULSE_SERVER", "unix:" + socketPath.toLocal8Bit());
    qputenv("JACK_DEFAULT_SERVER", "zan-no-such-server");
    qputenv("JACK_NO_START_SERVER", "1");
    for (const char *audio : {"", "pulse", "pulseaudio"}) {
      midi::SynthOptions options;
      options.audio = audio;
      midi::SynthDevice synth(options);
      QElapsedTimer timer;
      timer.start();
      QVERIFY2(synth.open(), audio);
      QVERIFY2(timer.elapsed() < 1500,
               qPrintable(QStringLiteral("%1: %2 ms").arg(audio).arg(timer.elapsed())));
      QVERIFY2(synth.awaitingServer(), audio);
      // Each of the three settings ends on the program's own stream, also "pulseaudio".
      QCOMPARE(QString::fromStdString(synth.output()), QStringLiteral("pulse-stream"));
    }
  }

  // Last: the server ends and starts again under the open output.
  void soundComesBackAfterTheServerRestarts() {
    // The last row of noteSoundsAtTheSink leaves FluidSynth's driver selected here; this test
    // needs the automatic choice.
    qunsetenv("ZAN_AUDIO");
    QCOMPARE(OpenOutput(0), 0);
    auto *synth = dynamic_cast<midi::SynthDevice *>(SharedMidiOutput().device());
    QVERIFY(synth);
    QCOMPARE(synth->output(), std::string("pulse-stream"));
    Send(0x90, 72, 100);
    QString heard = heardNote72(RecordSink(serverAddress_, 0.6));
    QVERIFY2(heard.isEmpty(), qPrintable("before: " + heard));
    Send(0x90, 72, 0);

    // As a crash does: the server goes without a word to its clients.
    server_.kill();
    QVERIFY(server_.waitForFinished(5000));
    QVERIFY2(startServer(), "the private PulseAudio server did not come back");
    QElapsedTimer timer;
    timer.start();
    // Not empty, so the loop runs at least once.
    heard = QStringLiteral("not tried");
    while (!heard.isEmpty() && timer.elapsed() < 5000) {
      // The note is struck anew on each pass, as one sent before the output has reconnected may
      // not be heard. The time limit is checked between passes.
      Send(0x90, 72, 100);
      heard = heardNote72(RecordSink(serverAddress_, 0.6));
      Send(0x90, 72, 0);
    }
    QVERIFY2(heard.isEmpty(), qPrintable("after the restart: " + heard));
    // The same device object must have recovered by itself, not been replaced by a new one.
    QCOMPARE(synth, dynamic_cast<midi::SynthDevice *>(SharedMidiOutput().device()));
  }
};

QTEST_GUILESS_MAIN(TestMidiPulse)
#include "test_midi_pulse.moc"
