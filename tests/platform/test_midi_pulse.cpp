// The built-in synthesizer's real audio output: the test starts a private PulseAudio server
// with a null sink, plays through device 0 and records the sink's monitor.
#include <pulse/error.h>
#include <pulse/simple.h>
#include <unistd.h>

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include "audio_analysis.h"
#include "platform/midi_rtmidi.h"
#include "platform/midi_service.h"
#include "platform/midi_synth.h"
#include "send_message.h"
#include "shared/shared.h"

using namespace zan;

namespace {

// Has to equal the rate given to the null sink in initTestCase; the recording length and the pitch
// measurement are computed from it.
constexpr int kRate = 48000;

}  // namespace

class TestMidiPulse : public QObject {
  Q_OBJECT

 private:
  // Declared before server_ and so destroyed after it: the process is gone before its directory is
  // removed.
  QTemporaryDir dir_;
  QProcess server_;
  QByteArray serverAddress_;

  // pactl inherits this process's environment, so the answer concerns the private server only once
  // PULSE_SERVER is set.
  bool serverUp() {
    QProcess info;
    info.start("pactl", {"info"});
    return info.waitForFinished(2000) && info.exitCode() == 0;
  }

 private slots:
  void initTestCase() {
    const QString pulseaudio = QStandardPaths::findExecutable("pulseaudio");
    if (pulseaudio.isEmpty() || QStandardPaths::findExecutable("pactl").isEmpty())
      QSKIP("pulseaudio is not installed");
    if (midi::FindSoundFont().empty()) QSKIP("no General MIDI soundfont installed");
    QVERIFY(dir_.isValid());
    const QString run = dir_.filePath("run");
    QVERIFY(QDir().mkpath(run) && QDir().mkpath(dir_.filePath("home")));
    // Access for the owner alone, as the XDG specification demands of a runtime directory.
    QFile::setPermissions(run, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The server creates its socket as pulse/native below XDG_RUNTIME_DIR, so this path and the
    // variable set for the server must use the same directory.
    serverAddress_ = "unix:" + run.toLocal8Bit() + "/pulse/native";
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", dir_.filePath("home"));
    env.insert("XDG_RUNTIME_DIR", run);
    server_.setProcessEnvironment(env);
    server_.setStandardOutputFile(QProcess::nullDevice());
    server_.setStandardErrorFile(dir_.filePath("pulse.log"));
    // "-n" skips the default startup script, leaving just the two modules named here. Staying in
    // the foreground keeps the server a child that cleanupTestCase can terminate, and the sink
    // name t gives the recorder its "t.monitor".
    server_.start(pulseaudio, {"--daemonize=no", "--exit-idle-time=-1", "-n", "--disallow-exit",
                               "--use-pid-file=false",
                               "--load=module-null-sink sink_name=t norewinds=1 rate=48000",
                               "--load=module-native-protocol-unix auth-anonymous=1"});
    QVERIFY(server_.waitForStarted());
    qputenv("PULSE_SERVER", serverAddress_);
    qunsetenv("ZAN_SOUNDFONT");
    bool up = false;
    // A started process does not yet have its socket, so this asks up to 100 times with pauses of
    // 50 ms.
    for (int i = 0; i < 100 && !(up = serverUp()); ++i) QTest::qWait(50);
    QVERIFY2(up, "the private PulseAudio server did not come up");
  }

  void cleanupTestCase() {
    server_.terminate();
    server_.waitForFinished(5000);
  }

  // Runs after every row, also when a check returned early, so the next open does not meet a
  // synthesizer still playing.
  void cleanup() { midi::MidiOutClose(hMidiOut); }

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
    // Set before the open, so that the device is opened with this row's audio choice.
    qputenv("ZAN_AUDIO", audio.toUtf8());
    QCOMPARE(midi::midiOutOpen(&hMidiOut, 0, 0, 0, 0), std::uint16_t(0));
    auto *synth = dynamic_cast<midi::SynthDevice *>(midi::OpenDevice(hMidiOut));
    QVERIFY(synth);
    QCOMPARE(QString::fromStdString(synth->output()), output);
    QVERIFY(synth->configuredLatencyMs() > 0);

    const pa_sample_spec format{PA_SAMPLE_FLOAT32NE, kRate, 1};
    pa_buffer_attr attr{};
    attr.maxlength = static_cast<std::uint32_t>(-1);
    // Fragments of 20 ms: 48000 / 50 = 960 samples of 4 bytes, 3840 bytes.
    attr.fragsize = kRate / 50 * sizeof(float);
    int error = 0;
    pa_simple *recorder = pa_simple_new(serverAddress_.constData(), "zan-test", PA_STREAM_RECORD,
                                        "t.monitor", "monitor", &format, nullptr, &attr, &error);
    QVERIFY2(recorder, pa_strerror(error));
    // The recorder is already connected, so the start of the note is captured too.
    Send(0x90, 72, 100);
    // 28800 samples, 0.6 s; the read blocks until they are all there.
    std::vector<float> recorded(kRate * 6 / 10);
    const int read =
        pa_simple_read(recorder, recorded.data(), recorded.size() * sizeof(float), &error);
    // Velocity 0 ends the note. This and freeing the recorder come before the checks, since a
    // failing check leaves the function at once.
    Send(0x90, 72, 0);
    pa_simple_free(recorder);
    QCOMPARE(read, 0);

    QVERIFY2(test::Rms(recorded) > 1e-3, qPrintable(QString::number(test::Rms(recorded))));
    // Key 72 is the C at 523.25 Hz; half a semitone either way allows about 508 to 539 Hz.
    const double found = test::Fundamental(recorded, kRate);
    QVERIFY2(std::abs(test::Semitones(found, 523.25)) < 0.5, qPrintable(QString::number(found)));
  }

  void noSoundServerFailsTheOpen() {
    if (access("/dev/snd", F_OK) == 0) QSKIP("sound devices present: ALSA may open");
    const QByteArray saved = qgetenv("PULSE_SERVER");
    // Nothing listens at this path, and the JACK variables below keep a running JACK server from
    // being found or a new one from being started.
    qputenv("PULSE_SERVER", "unix:" + dir_.filePath("no-server").toLocal8Bit());
    qputenv("JACK_DEFAULT_SERVER", "zan-no-such-server");
    qputenv("JACK_NO_START_SERVER", "1");
    // The automatic choice and the explicit one must both fail, and neither may leave an output
    // name behind.
    for (const char *audio : {"", "pulse"}) {
      midi::SynthOptions options;
      options.audio = audio;
      midi::SynthDevice synth(options);
      QVERIFY2(!synth.open(), audio);
      QCOMPARE(synth.output(), std::string());
    }
    qputenv("PULSE_SERVER", saved);
  }
};

QTEST_GUILESS_MAIN(TestMidiPulse)
#include "test_midi_pulse.moc"
