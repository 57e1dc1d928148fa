// When the synthesizer's own stream may pause, and that a message sent at any moment
// around that decision is never left waiting in a paused stream.
#include <QtTest>
#include <atomic>
#include <mutex>
#include <thread>

#include "audio/audio_idle.h"

using zan::audio::IdleGate;

class TestAudioIdle : public QObject {
  Q_OBJECT

 private slots:
  void decision_data() {
    QTest::addColumn<QString>("blocks");  // q: quiet block, l: loud block, p: message waiting
    QTest::addColumn<bool>("idle");
    QTest::newRow("not yet long enough") << "qqq" << false;
    QTest::newRow("long enough") << "qqqq" << true;
    QTest::newRow("a sound starts the count again") << "qqqlqqq" << false;
    QTest::newRow("long enough after the sound") << "qqqlqqqq" << true;
    QTest::newRow("a message waits at the decision") << "qqqp" << false;
    QTest::newRow("the wait starts again after it") << "qqqpqqq" << false;
    QTest::newRow("long enough after the message") << "qqqpqqqq" << true;
  }
  void decision() {
    QFETCH(QString, blocks);
    QFETCH(bool, idle);
    IdleGate gate(4 * 64);
    bool paused = false;
    for (QChar c : blocks) paused = gate.afterBlock(64, c != 'l', [c] { return c != 'p'; });
    QCOMPARE(paused, idle);
    QCOMPARE(gate.idle(), idle);
  }

  void noLimitNeverIdles() {
    IdleGate gate;
    for (int i = 0; i < 1000; ++i) QVERIFY(!gate.afterBlock(1 << 20, true, [] { return true; }));
  }

  void sendWakesOnlyAnIdleStream() {
    IdleGate gate(64);
    bool woken = true;
    QVERIFY(gate.send([] { return true; }, woken));
    QVERIFY(!woken);
    QVERIFY(gate.afterBlock(64, true, [] { return true; }));
    // A message that cannot be queued wakes nothing.
    QVERIFY(!gate.send([] { return false; }, woken));
    QVERIFY(!woken);
    QVERIFY(gate.idle());
    QVERIFY(gate.send([] { return true; }, woken));
    QVERIFY(woken);
    QVERIFY(!gate.idle());
  }

  // An audio thread that renders, decides and sleeps until woken, against a sender that
  // queues messages as fast as it can, both as the streams use the gate: the pause and the
  // wake are taken under the stream's own lock, the pause only while the gate is still
  // idle, the wake only of a paused stream. At the end every message has been played.
  void raceLeavesNoMessageWaiting() {
    IdleGate gate(1);
    std::mutex stream;
    std::atomic<int> queued{0}, played{0};
    std::atomic<bool> paused{false}, done{false};
    std::thread audio([&] {
      while (!done.load()) {
        if (paused.load()) {
          std::this_thread::yield();
          continue;
        }
        played += queued.exchange(0);
        if (gate.afterBlock(1, true, [&] { return queued.load() == 0; })) {
          std::lock_guard<std::mutex> lock(stream);
          if (gate.idle()) paused = true;
        }
      }
      played += queued.exchange(0);
    });
    constexpr int kMessages = 200000;
    for (int i = 0; i < kMessages; ++i) {
      bool woken = false;
      gate.send([&] { return ++queued, true; }, woken);
      if (woken) {
        std::lock_guard<std::mutex> lock(stream);
        if (paused.load() && !gate.idle()) paused = false;
      }
    }
    // Whatever the sender left behind must be playing, not asleep in a paused stream.
    QTRY_VERIFY_WITH_TIMEOUT(queued.load() == 0 || !paused.load(), 2000);
    const bool stuck = paused.load() && queued.load() > 0;
    done = true;
    audio.join();
    QVERIFY(!stuck);
    QCOMPARE(played.load(), kMessages);
  }
};

QTEST_GUILESS_MAIN(TestAudioIdle)
#include "test_audio_idle.moc"
