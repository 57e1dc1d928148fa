// The built-in synthesizer, heard without a sound server: device 0 is opened through the MIDI
// service with no audio output, messages go through SendMidiMessage, and the test renders the
// audio and looks at it.
#include <QTemporaryDir>
#include <QtTest>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "audio_analysis.h"
#include "captured_stderr.h"
#include "midi/midi_service.h"
#include "midi/midi_synth.h"
#include "send_message.h"
#include "shared/shared.h"

using namespace zan;
using zan::midi::SynthDevice;

namespace {

struct Stereo {
  std::vector<float> left, right;
};

// A line of /proc/self/status in KiB ("RssAnon", "VmLck"); -1 when it is not there.
long StatusKiB(const std::string &key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(key + ":", 0) == 0) return std::stol(line.substr(key.size() + 1));
  return -1;
}

long ThreadCount() {
  long n = 0;
  for ([[maybe_unused]] const auto &entry : std::filesystem::directory_iterator("/proc/self/task"))
    ++n;
  return n;
}

}  // namespace

class TestMidiSynth : public QObject {
  Q_OBJECT

 private:
  SynthDevice *synth_ = nullptr;
  QByteArray soundFont_;

  // Opens device 0 on the program's output and reaches the synthesizer behind it.
  bool openSynth() {
    if (OpenOutput(0) != 0) return false;
    synth_ = dynamic_cast<SynthDevice *>(SharedMidiOutput().device());
    return synth_ != nullptr;
  }

  Stereo render(double seconds) {
    const int frames = static_cast<int>(seconds * synth_->sampleRate());
    Stereo out{std::vector<float>(frames), std::vector<float>(frames)};
    synth_->render(out.left.data(), out.right.data(), frames);
    return out;
  }

  static std::vector<float> Mono(const Stereo &s) {
    std::vector<float> m(s.left.size());
    for (std::size_t i = 0; i < m.size(); ++i) m[i] = 0.5f * (s.left[i] + s.right[i]);
    return m;
  }

  // The tone of note 60 played with a program on a freshly opened synthesizer.
  std::vector<double> toneOfProgram(int program) {
    if (!openSynth()) return {};
    Send(0xC0, program, 0);
    Send(0x90, 60, 100);
    const auto profile = test::HarmonicProfile(Mono(render(0.5)), synth_->sampleRate(), 261.63);
    CloseMidiOut();
    return profile;
  }

 private slots:
  void initTestCase() {
    qputenv("ZAN_AUDIO", "none");
    qunsetenv("ZAN_MIDI_OUT");
    // ZAN_SOUNDFONT, when set, runs these tests on another soundfont.
    soundFont_ = qgetenv("ZAN_SOUNDFONT");
    if (soundFont_.isEmpty()) soundFont_ = QByteArray::fromStdString(midi::FindSoundFont());
    if (soundFont_.isEmpty()) QSKIP("no General MIDI soundfont installed");
  }

  void cleanup() {
    CloseMidiOut();
    synth_ = nullptr;
  }

  void deviceZeroIsTheSynthesizer() {
    QVERIFY(openSynth());
    QCOMPARE(synth_->output(), std::string("none"));
    QCOMPARE(synth_->soundFontPath(), soundFont_.toStdString());
  }

  void fundamental_data() {
    QTest::addColumn<int>("channel");
    QTest::addColumn<int>("note");
    QTest::addColumn<double>("hz");
    QTest::newRow("note 72, channel 0") << 0 << 72 << 523.25;
    QTest::newRow("note 60, channel 0") << 0 << 60 << 261.63;
    QTest::newRow("note 84, channel 5") << 5 << 84 << 1046.5;
    QTest::newRow("note 45, channel 15") << 15 << 45 << 110.0;
  }
  void fundamental() {
    QFETCH(int, channel);
    QFETCH(int, note);
    QFETCH(double, hz);
    QVERIFY(openSynth());
    Send(0x90 + channel, note, 100);
    const double found = test::Fundamental(Mono(render(0.5)), synth_->sampleRate());
    // A piano's partials are inharmonic: the pitch is checked to the nearest semitone.
    QVERIFY2(std::abs(test::Semitones(found, hz)) < 0.5,
             qPrintable(QStringLiteral("fundamental %1 Hz, expected %2 Hz").arg(found).arg(hz)));
  }

  void noteOffBringsSilence_data() {
    QTest::addColumn<int>("program");
    QTest::newRow("piano") << 0;
    QTest::newRow("organ (sustains while held)") << 19;
  }
  void noteOffBringsSilence() {
    QFETCH(int, program);
    QVERIFY(openSynth());
    Send(0xC0, program, 0);
    Send(0x90, 72, 100);
    const double sounding = test::Rms(Mono(render(0.5)));
    QVERIFY2(sounding > 1e-3, qPrintable(QString::number(sounding)));
    // Held on: still sounding two seconds later.
    const double held =
        test::Rms(Mono(render(2.0)), static_cast<std::size_t>(synth_->sampleRate() * 1.8));
    Send(0x90, 72, 0);
    const Stereo after = render(3.0);
    const double tail =
        test::Rms(Mono(after), static_cast<std::size_t>(synth_->sampleRate() * 2.8));
    QVERIFY2(held > 50 * tail, qPrintable(QStringLiteral("held %1, tail %2").arg(held).arg(tail)));
    QVERIFY2(tail < 1e-4, qPrintable(QString::number(tail)));
  }

  void programChangeChangesTimbre_data() {
    QTest::addColumn<int>("program");
    QTest::addColumn<bool>("differs");
    QTest::newRow("piano again") << 0 << false;
    QTest::newRow("organ") << 19 << true;
    QTest::newRow("violin") << 40 << true;
    QTest::newRow("flute") << 73 << true;
  }
  void programChangeChangesTimbre() {
    QFETCH(int, program);
    QFETCH(bool, differs);
    const auto piano = toneOfProgram(0);
    const auto other = toneOfProgram(program);
    QVERIFY(!piano.empty() && !other.empty());
    const double distance = test::ProfileDistance(piano, other);
    if (differs)
      QVERIFY2(distance > 0.1, qPrintable(QString::number(distance)));
    else
      QVERIFY2(distance < 0.02, qPrintable(QString::number(distance)));
  }

  // The share of the energy in the left channel of note 60 with a pan value.
  double leftShare(int pan) {
    if (!openSynth()) return -1;
    Send(0xB0, 10, pan);
    Send(0x90, 60, 100);
    const Stereo s = render(0.5);
    CloseMidiOut();
    const double l = test::Rms(s.left), r = test::Rms(s.right);
    return l * l / (l * l + r * r);
  }

  // The GM piano is a stereo sample pair, so pan shifts rather than isolates it.
  void panMovesEnergy() {
    const double left = leftShare(0), centre = leftShare(64), right = leftShare(127);
    const QString shares = QStringLiteral("%1 %2 %3").arg(left).arg(centre).arg(right);
    QVERIFY2(left > 0.55 && right < 0.45, qPrintable(shares));
    QVERIFY2(left - right > 0.3, qPrintable(shares));
    QVERIFY2(left > centre && centre > right, qPrintable(shares));
  }

  void messagesOutOfRangeAreNotPlayed() {
    QVERIFY(openSynth());
    // Note 72 + 48 + 12 = 132 is what Ctrl and the top octave offset can produce.
    Send(0x90, 132, 100);
    QVERIFY(test::Rms(Mono(render(0.3))) < 1e-6);
    // A data byte the device sees directly is refused there too.
    QVERIFY(!synth_->send({0x90, 0x84, 100}));
    QVERIFY(!synth_->send({0x3C, 100, 0}));  // no status byte
    QVERIFY(test::Rms(Mono(render(0.3))) < 1e-6);
  }

  void unusableSoundFontFailsTheOpen_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");  // on standard error, after the file's name
    QTest::newRow("missing file") << "missing"
                                  << "no such file";
    QTest::newRow("directory") << "directory"
                               << "no such file";
    QTest::newRow("not a soundfont") << "garbage"
                                     << "not a SoundFont file (.sf2, .sf3)";
  }
  void unusableSoundFontFailsTheOpen() {
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    QString path = dir.filePath("missing.sf2");
    if (kind == "directory") path = dir.path();
    if (kind == "garbage") {
      path = dir.filePath("garbage.sf2");
      QFile f(path);
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write(QByteArray(4096, 'x'));
    }
    const QByteArray savedFont = qgetenv("ZAN_SOUNDFONT");
    qputenv("ZAN_SOUNDFONT", path.toLocal8Bit());
    test::CapturedStderr captured;
    const auto result = OpenOutput(0);
    const QString said = captured.take();
    qputenv("ZAN_SOUNDFONT", savedFont);
    QVERIFY(result != 0);
    // One line naming the variable, the file and the reason.
    QCOMPARE(said, QStringLiteral("zan: ZAN_SOUNDFONT \"%1\": %2\n").arg(path, reason));
    QVERIFY(!SharedMidiOutput().isOpen());
    QCOMPARE(SharedMidiOutput().handle(), std::int16_t(0));
    // The service is still usable afterwards.
    QVERIFY(openSynth());
  }

  // A ZAN_AUDIO that names no output, or one whose server is not there: one line on
  // standard error names the value and the reason.
  void failedAudioChoiceSaysWhy_data() {
    QTest::addColumn<QString>("choice");
    QTest::addColumn<QString>("line");
    QTest::newRow("no such output") << "nosuchsound"
                                    << "ZAN_AUDIO \"nosuchsound\": no such audio output (";
    QTest::newRow("no JACK server")
        << "jack"
        << "ZAN_AUDIO \"jack\": the output did not open (is its sound server running?)\n";
  }
  void failedAudioChoiceSaysWhy() {
    QFETCH(QString, choice);
    QFETCH(QString, line);
    if (qEnvironmentVariableIsSet("JACK_DEFAULT_SERVER") && choice == "jack")
      QSKIP("a JACK server may be running here");
    qputenv("JACK_NO_START_SERVER", "1");
    midi::SynthOptions options;
    options.audio = choice.toStdString();
    SynthDevice device(options);
    test::CapturedStderr captured;
    const bool opened = device.open();
    const QString said = captured.take();
    QVERIFY(!opened);
    QVERIFY2(said.startsWith("zan: " + line) && said.count('\n') == 1, qPrintable(said));
  }

  // The synthesizer's memory (the font's samples and preset tables, its voices) goes back
  // to the system when it closes. The second session shows it: after the first one the
  // allocator by itself keeps the freed memory and the next session reuses it.
  void closingGivesTheMemoryBack() {
#if defined(__SANITIZE_ADDRESS__)
    QSKIP("AddressSanitizer's allocator keeps freed memory in quarantine");
#endif
    // The first session also loads the libraries' data and FluidSynth's one-time tables.
    QVERIFY(openSynth());
    CloseMidiOut();
    const long before = StatusKiB("RssAnon");
    QVERIFY(openSynth());
    for (int program : {0, 48}) {
      Send(0xC0, program, 0);
      for (int note : {60, 64, 67}) Send(0x90, note, 100);
      render(0.2);
    }
    const long opened = StatusKiB("RssAnon");
    CloseMidiOut();
    const long closed = StatusKiB("RssAnon");
    const QString figures = QString("RssAnon before %1 KiB, open %2 KiB, closed %3 KiB")
                                .arg(before)
                                .arg(opened)
                                .arg(closed);
    QVERIFY2(before > 0, qPrintable(figures));
    QVERIFY2(opened - closed > 2048, qPrintable("closing gave little back: " + figures));
    QVERIFY2(closed - before < 1024, qPrintable("closing kept memory: " + figures));
    QCOMPARE(StatusKiB("VmLck"), 0L);
  }

  // Loading the font starts no threads that stay: FluidSynth's OpenMP loop would leave one
  // per core with the thread that loaded it. The load runs on a thread of its own, as the
  // first load there.
  void loadingLeavesNoThreads() {
    long before = 0, opened = 0;
    std::string output;
    std::thread([&] {
      before = ThreadCount();
      SynthDevice device(midi::SynthOptions::FromEnvironment());
      if (device.open()) output = device.output();
      opened = ThreadCount();
    }).join();
    QCOMPARE(output, std::string("none"));
    QCOMPARE(opened, before);
  }

  void eachOpenIsAFreshSynthesizer() {
    QVERIFY(openSynth());
    const std::int16_t first = SharedMidiOutput().handle();
    Send(0x90, 72, 100);
    CloseMidiOut();
    // Sent between close and the next open: no effect anywhere.
    Send(0x90, 60, 100);
    QVERIFY(openSynth());
    QVERIFY(SharedMidiOutput().handle() != first);
    QVERIFY(test::Rms(Mono(render(0.3))) < 1e-6);
  }
};

QTEST_GUILESS_MAIN(TestMidiSynth)
#include "test_midi_synth.moc"
