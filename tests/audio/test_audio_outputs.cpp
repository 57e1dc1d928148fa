// The ordered table of audio outputs: what each ZAN_AUDIO value tries, in which order.
#include <QTest>

#include "audio/audio_outputs.h"

using namespace zan::audio;

namespace {

// The outputs as one text, e.g. "pipewire-stream pulse-stream fluid:jack".
QString Describe(const std::vector<AudioOutput> &outputs) {
  QStringList parts;
  for (const AudioOutput &o : outputs) {
    switch (o.kind) {
      case OutputKind::PipeWireStream:
        parts << QStringLiteral("pipewire-stream");
        break;
      case OutputKind::PulseStream:
        parts << QStringLiteral("pulse-stream");
        break;
      case OutputKind::FluidDriver:
        parts << QStringLiteral("fluid:") +
                     QString::fromUtf8(o.driver.data(), static_cast<qsizetype>(o.driver.size()));
        break;
    }
  }
  return parts.join(QLatin1Char(' '));
}

}  // namespace

class TestAudioOutputs : public QObject {
  Q_OBJECT
 private slots:
  void choices_data() {
    QTest::addColumn<QString>("choice");
    QTest::addColumn<QString>("tried");
    QTest::newRow("automatic") << ""
                               << "pipewire-stream pulse-stream fluid:jack fluid:pulseaudio "
                                  "fluid:alsa";
    QTest::newRow("none") << "none"
                          << "";
    QTest::newRow("pipewire") << "pipewire"
                              << "pipewire-stream";
    QTest::newRow("pulseaudio") << "pulseaudio"
                                << "pulse-stream";
    QTest::newRow("older name") << "pulse"
                                << "pulse-stream";
    QTest::newRow("jack") << "jack"
                          << "fluid:jack";
    QTest::newRow("alsa") << "alsa"
                          << "fluid:alsa";
    QTest::newRow("fluidsynth's pulseaudio") << "fluidsynth:pulseaudio"
                                             << "fluid:pulseaudio";
    QTest::newRow("fluidsynth's jack") << "fluidsynth:jack"
                                       << "fluid:jack";
    QTest::newRow("another driver") << "sdl2"
                                    << "fluid:sdl2";
    QTest::newRow("prefixed other driver") << "fluidsynth:oss"
                                           << "fluid:oss";
  }
  void choices() {
    QFETCH(QString, choice);
    QFETCH(QString, tried);
    const std::string value = choice.toStdString();
    QCOMPARE(Describe(OutputsFor(value)), tried);
  }

  // Own streams come before every FluidSynth driver: the open connects the first own
  // stream before the synthesizer exists and then goes down the table.
  void ownStreamsFirst() {
    bool driverSeen = false;
    for (const AudioOutput &o : kAutomaticOutputs) {
      if (!o.ownStream()) driverSeen = true;
      QVERIFY(!(driverSeen && o.ownStream()));
    }
    QVERIFY(driverSeen);
  }

  void noStreamForDrivers() {
    QVERIFY(NewOwnStream(OutputKind::FluidDriver, 6, 0.1) == nullptr);
    // The PulseAudio stream is always built (libpulse is a build dependency).
    auto pulse = NewOwnStream(OutputKind::PulseStream, 6, 0.1);
    QVERIFY(pulse != nullptr);
    QCOMPARE(QString::fromStdString(pulse->name()), QStringLiteral("pulse-stream"));
  }
};

QTEST_GUILESS_MAIN(TestAudioOutputs)
#include "test_audio_outputs.moc"
