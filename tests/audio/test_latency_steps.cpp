// The buffer sizes an own stream takes: up at the first late wake-up, back down once the
// wake-ups have been punctual for a calm stretch, and not down while a load stays.
#include <QtTest>

#include "audio/latency_steps.h"

using zan::audio::LatencySteps;

namespace {

// The four quanta of the native stream at 48 kHz, as the delays each covers.
std::vector<double> Cover() { return {64 / 48000.0, 128 / 48000.0, 256 / 48000.0, 512 / 48000.0}; }

// Runs a script of wake-ups and returns the sizes taken, in order, as "1 2 1 0".
//   r@T        the stream starts or resumes at T seconds
//   L@T        a late wake-up (a gap) at T, 2 ms late
//   L@T:D      the same, D milliseconds late
//   A-B:D      a wake-up every 10 ms from A to B seconds, each D milliseconds late
QString Run(LatencySteps &steps, const QString &script) {
  QStringList taken;
  // Records a size just when cycle reports a change, so the starting size is not in the result and
  // an empty text means that no wake-up moved it.
  const auto note = [&](bool changed) {
    if (changed) taken << QString::number(steps.step());
  };
  for (const QString &token : script.split(' ', Qt::SkipEmptyParts)) {
    if (token.startsWith("r@")) {
      // A resume adds nothing to the result; a size it changed would show up in the later check of
      // the last step.
      steps.resume(token.mid(2).toDouble());
    } else if (token.startsWith("L@")) {
      const QStringList parts = token.mid(2).split(':');
      // The script gives milliseconds, cycle takes seconds: "L@1:50" passes 0.05. A written 0
      // still counts as late, because the flag is passed apart from the delay.
      const double delay = parts.size() > 1 ? parts[1].toDouble() / 1000 : 0.002;
      note(steps.cycle(parts[0].toDouble(), delay, true));
    } else {
      // Splitting at '-' rules out negative times, and the ":D" part is required here, unlike
      // after L@.
      const QStringList range = token.split(':');
      const QStringList ends = range[0].split('-');
      const double from = ends[0].toDouble(), to = ends[1].toDouble();
      const double delay = range[1].toDouble() / 1000;
      // Each time is computed from the index, so rounding errors do not add up, and the 1e-9 keeps
      // the end point in. "3.01-3.01:1.2" therefore gives exactly one wake-up.
      for (int i = 0; from + i * 0.01 <= to + 1e-9; ++i)
        note(steps.cycle(from + i * 0.01, delay, false));
    }
  }
  return taken.join(' ');
}

}  // namespace

// Each row is a script with its own absolute times, so its tokens must be written in time order;
// Run neither sorts nor checks them.
class TestLatencySteps : public QObject {
  Q_OBJECT

 private slots:
  void steps_data() {
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("taken");
    QTest::addColumn<int>("last");
    QTest::newRow("punctual: the smallest size") << "r@0 0.1-30:0.1"
                                                 << "" << 0;
    QTest::newRow("the first late wake-up: one size up at once") << "r@0 0.1-1:0.1 L@1.005:0"
                                                                 << "1" << 1;
    QTest::newRow("late just after a start: not judged") << "r@0 L@0.01:0 0.02-2:0.1"
                                                         << "" << 0;
    QTest::newRow("late just after a resume: not judged") << "r@0 0.1-1:0.1 r@3 L@3.02:0"
                                                          << "" << 0;
    QTest::newRow("late just after a step: not judged") << "r@0 L@1:0 L@1.02:0 1.03-2:0.1"
                                                        << "1" << 1;
    QTest::newRow("late after the settling: the next size") << "r@0 L@1:0 L@1.2:0"
                                                            << "1 2" << 2;
    // Twice 2 ms is 4 ms. The sizes cover about 1.33, 2.67, 5.33 and 10.67 ms, so index 2 is the
    // first that is enough.
    QTest::newRow("a long delay: the size that covers it twice, in one step") << "r@0 L@1:2"
                                                                              << "2" << 2;
    QTest::newRow("a delay no size covers: the largest") << "r@0 L@1:50"
                                                         << "3" << 3;
    QTest::newRow("a late cycle with no delay measured: the next size") << "r@0 L@1:0"
                                                                        << "1" << 1;
    QTest::newRow("no size past the largest") << "r@0 L@1:0 L@2:0 L@3:0 L@4:0 L@5:0"
                                              << "1 2 3" << 3;
    // Punctual until 4.5 s after the step is enough to go down; the next row stops 3.5 s after it
    // and must stay.
    QTest::newRow("the load goes: back down after a calm stretch") << "r@0 L@1:0 1.01-5.5:0.1"
                                                                   << "1 0" << 0;
    QTest::newRow("not down before the stretch is over") << "r@0 L@1:0 1.01-4.5:0.1"
                                                         << "1" << 1;
    // Twice 1.0 ms is more than the 1.33 ms of size 0, so the smaller size would not cover this
    // load.
    QTest::newRow("the load stays: no trying the smaller size again") << "r@0 L@1:0 1.01-21:1.0"
                                                                      << "1" << 1;
    QTest::newRow("one large delay in the stretch keeps the size")
        << "r@0 L@1:0 1.01-3:0.1 3.01-3.01:1.2 3.02-4.9:0.1"
        << "1" << 1;
    QTest::newRow("it goes down after the next calm stretch")
        << "r@0 L@1:0 1.01-3:0.1 3.01-3.01:1.2 3.02-9.1:0.1"
        << "1 0" << 0;
    QTest::newRow("down one size at a time") << "r@0 L@1:0 L@2:0 L@3:0 3.01-16:0.1"
                                             << "1 2 3 2 1 0" << 0;
    // Twice 1.0 ms fits the 2.67 ms of size 1 but not the 1.33 ms of size 0, so the way down ends
    // at 1.
    QTest::newRow("delays a larger size covers: down to it, not further")
        << "r@0 L@1:0 L@2:0 L@3:0 3.01-30:1.0"
        << "1 2 3 2 1" << 1;
    // The calm after the late wake-up at 5.5 lasts 7.9 s here and 8.1 s in the next row, which
    // puts the doubled stretch between the two.
    QTest::newRow("late again soon after a step down: twice the calm before the next")
        << "r@0 L@1:0 1.01-5.1:0.1 L@5.5:0 5.6-13.4:0.1"
        << "1 0 1" << 1;
    QTest::newRow("the doubled calm over: down again")
        << "r@0 L@1:0 1.01-5.1:0.1 L@5.5:0 5.6-13.6:0.1"
        << "1 0 1 0" << 0;
    QTest::newRow("bursts that keep coming: the calm grows each time")
        << "r@0 L@1:0 1.01-5.1:0.1 L@5.5:0 5.6-13.6:0.1 L@14:0 14.1-29.9:0.1"
        << "1 0 1 0 1" << 1;
    // Here 4.2 s of calm after the late wake-up at 10 is enough, so the stretch was not doubled.
    QTest::newRow("late long after a step down: the calm stays")
        << "r@0 L@1:0 1.01-5.1:0.1 L@10:0 10.1-14.2:0.1"
        << "1 0 1 0" << 0;
    // From 1 to 12 s is 11 s by the clock, but the wake-ups fill just about 3 s of it, less than a
    // calm stretch.
    QTest::newRow("a pause does not count as calm") << "r@0 L@1:0 1.01-2:0.1 r@10 10.01-12:0.1"
                                                    << "1" << 1;
  }
  void steps() {
    QFETCH(QString, script);
    QFETCH(QString, taken);
    QFETCH(int, last);
    LatencySteps steps(Cover());
    // The steps object is new for each row, so a calm lengthened by one script cannot carry over
    // into the next.
    QCOMPARE(Run(steps, script), taken);
    QCOMPARE(steps.step(), last);
  }
};

// No application object is needed: Run hands over the script's times as plain numbers and waits
// for nothing.
QTEST_APPLESS_MAIN(TestLatencySteps)
#include "test_latency_steps.moc"
