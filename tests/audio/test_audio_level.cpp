// How loud the built-in synthesizer plays, on rendered audio: a single note as loud as
// other players' notes, and the loudest cases under full scale.
#include <QtTest>
#include <cmath>

#include "midi/midi_synth.h"

using zan::midi::SynthDevice;

namespace {

double Db(double x) { return 20 * std::log10(std::max(x, 1e-12)); }

}  // namespace

class TestAudioLevel : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    if (zan::midi::FindSoundFont().empty()) QSKIP("no General MIDI soundfont installed");
  }

  void levelAndPeak_data() {
    QTest::addColumn<int>("program");
    QTest::addColumn<int>("channels");  // channels playing the chord at once
    QTest::addColumn<int>("keys");      // keys held on each channel
    QTest::addColumn<int>("velocity");
    QTest::addColumn<double>("minPeakDb");
    QTest::addColumn<double>("minRmsDb");
    // One note at the piano's default volume: within 6 dB of a typical player's
    // -3 dBFS peak and -15 dBFS RMS (measured here over its first second).
    QTest::newRow("single note, piano") << 0 << 1 << 1 << 100 << -9.0 << -23.0;
    QTest::newRow("ten keys, piano, full volume") << 0 << 1 << 10 << 127 << -6.0 << -20.0;
    QTest::newRow("ten keys, overdriven guitar, full volume")
        << 30 << 1 << 10 << 127 << -6.0 << -20.0;
    QTest::newRow("all sixteen channels, ten keys each") << 30 << 16 << 10 << 127 << -6.0 << -20.0;
  }
  void levelAndPeak() {
    QFETCH(int, program);
    QFETCH(int, channels);
    QFETCH(int, keys);
    QFETCH(int, velocity);
    QFETCH(double, minPeakDb);
    QFETCH(double, minRmsDb);
    zan::midi::SynthOptions options;
    options.audio = "none";
    SynthDevice synth(options);
    QVERIFY(synth.open());
    const int notes[10] = {48, 52, 55, 60, 64, 67, 72, 76, 79, 84};
    for (int c = 0; c < channels; ++c) {
      if (c != 9) synth.send(zan::MidiMessage{0xC0 | c, program, 0});
      for (int k = 0; k < keys; ++k)
        synth.send(zan::MidiMessage{0x90 | c, keys == 1 ? 60 : notes[k], velocity});
    }
    const int frames = synth.sampleRate() * 2;
    std::vector<float> left(frames), right(frames);
    synth.render(left.data(), right.data(), frames);
    double peak = 0, sum = 0;
    int atFullScale = 0;
    for (int i = 0; i < frames; ++i) {
      const double m = std::max(std::fabs(left[i]), std::fabs(right[i]));
      peak = std::max(peak, m);
      if (m >= 0.999) ++atFullScale;
      if (i < synth.sampleRate()) sum += 0.5 * (left[i] * left[i] + right[i] * right[i]);
    }
    const double rmsDb = Db(std::sqrt(sum / synth.sampleRate()));
    const QByteArray got = QByteArray::number(Db(peak), 'f', 1) + " dBFS peak, " +
                           QByteArray::number(rmsDb, 'f', 1) + " dBFS RMS";
    QVERIFY2(Db(peak) >= minPeakDb, got);
    QVERIFY2(rmsDb >= minRmsDb, got);
    // Never clipped: every sample stays under the limiter's ceiling.
    QVERIFY2(peak < 0.9, got);
    QCOMPARE(atFullScale, 0);
  }
};

QTEST_GUILESS_MAIN(TestAudioLevel)
#include "test_audio_level.moc"
