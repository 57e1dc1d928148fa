// The built-in synthesizer on the sound servers desktops run, private to the test: on PipeWire
// the synthesizer's own native stream must be chosen; on both, a note is heard, the stream
// pauses while nothing sounds and the next note after the pause comes out whole.
#include <QtTest>

#include "sound_servers_fixture.h"

using namespace zan;
using namespace soundtest;

class TestAudioServers : public QObject, protected SoundServersFixture {
  Q_OBJECT

 private slots:
  void initTestCase() { SetUpCase(); }
  void cleanupTestCase() { TearDownCase(); }
  void cleanup() { TearDown(); }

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
};

QTEST_GUILESS_MAIN(TestAudioServers)
#include "test_audio_servers.moc"
