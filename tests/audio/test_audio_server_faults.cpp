// The built-in synthesizer when its sound server fails, on private PipeWire and PulseAudio
// servers: a server that crashes and starts again, one that hangs, one stopped and let go on.
#include <QtTest>

#include "sound_servers_fixture.h"

using namespace zan;
using namespace soundtest;

class TestAudioServerFaults : public QObject, protected SoundServersFixture {
  Q_OBJECT

 private slots:
  void initTestCase() { SetUpCase(); }
  void cleanupTestCase() { TearDownCase(); }
  void cleanup() { TearDown(); }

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

QTEST_GUILESS_MAIN(TestAudioServerFaults)
#include "test_audio_server_faults.moc"
