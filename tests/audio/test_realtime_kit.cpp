// Asking RealtimeKit for an audio thread's priority, against a RealtimeKit of the tests' own on
// a private bus that checks each request as the real service does: the thread id and priority
// that arrive, the runtime limit set first, the nice level when real-time is refused, and
// nothing asked (and no wait) when no service runs. A child process without real-time rights
// shows the whole path: its audio thread asks, and ends up real-time.
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QtTest>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "audio/audio_realtime.h"
#include "audio/realtime_kit.h"

using zan::audio::AskRealtimeKit;
using zan::audio::RealtimeKitGrant;
Q_DECLARE_METATYPE(RealtimeKitGrant)

namespace {

// The fake service's limits (tests/common/fake_realtimekit.py).
constexpr int kMaxPriority = 15;
constexpr int kMinNice = -7;
constexpr int kRuntimeMax = 200000;

// A thread that waits until it is let go: its id is asked for, its scheduling read.
class Waiter {
 public:
  Waiter() : thread_([this] { run(); }) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return tid_ != 0; });
  }
  ~Waiter() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      done_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }
  pid_t tid() const { return tid_; }

 private:
  void run() {
    std::unique_lock<std::mutex> lock(mutex_);
    tid_ = gettid();
    changed_.notify_all();
    changed_.wait(lock, [this] { return done_; });
  }
  std::mutex mutex_;
  std::condition_variable changed_;
  pid_t tid_ = 0;
  bool done_ = false;
  std::thread thread_;
};

// A bus of the tests' own that lets anyone own and call anything.
constexpr const char *kBusConfig =
    "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
    " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
    "<busconfig>\n"
    "  <type>system</type>\n"
    "  <listen>unix:path=%1</listen>\n"
    "  <auth>EXTERNAL</auth>\n"
    "  <policy context=\"default\">\n"
    "    <allow user=\"*\"/>\n"
    "    <allow own=\"*\"/>\n"
    "    <allow send_destination=\"*\"/>\n"
    "    <allow receive_sender=\"*\"/>\n"
    "  </policy>\n"
    "</busconfig>\n";

QString Outcome() { return geteuid() == 0 ? "granted" : "applied-not"; }

}  // namespace

class TestRealtimeKit : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir dir_;
  QProcess bus_;
  QProcess service_;
  QString address_;

  QString log() const { return dir_.filePath("requests.log"); }
  QStringList requests() const {
    QFile file(log());
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
  }
  // The service in `mode`, or none for "absent".
  bool startService(const QString &mode) {
    QFile::remove(log());
    if (mode == "absent") return true;
    service_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    service_.start("/usr/bin/python3",
                   {QString(ZAN_TEST_COMMON_DIR) + "/fake_realtimekit.py", address_, log(), mode});
    return service_.waitForReadyRead(10000) && service_.readLine().startsWith("ready");
  }
  void stopService() {
    service_.kill();
    service_.waitForFinished();
  }

 private slots:
  void initTestCase() {
    QVERIFY(dir_.isValid());
    if (QStandardPaths::findExecutable("dbus-daemon").isEmpty()) QSKIP("no dbus-daemon");
    const QString socket = dir_.filePath("system_bus_socket");
    QFile config(dir_.filePath("bus.conf"));
    QVERIFY(config.open(QIODevice::WriteOnly));
    config.write(QString(kBusConfig).arg(socket).toUtf8());
    config.close();
    bus_.start("dbus-daemon", {"--config-file=" + config.fileName(), "--nofork", "--nopidfile",
                               "--print-address=1"});
    QVERIFY(bus_.waitForReadyRead(10000));
    address_ = QString::fromUtf8(bus_.readLine()).trimmed();
    QVERIFY(!address_.isEmpty());
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", address_.toUtf8());
  }
  void cleanupTestCase() {
    bus_.kill();
    bus_.waitForFinished();
  }
  void cleanup() { stopService(); }

  // What the service is asked, in order, and what the thread got.
  void ask_data() {
    QTest::addColumn<QString>("mode");
    QTest::addColumn<RealtimeKitGrant>("grant");
    QTest::addColumn<QStringList>("asked");  // "METHOD VALUE OUTCOME" per request
    QTest::newRow("granted: real-time at the service's highest priority")
        << "grant" << RealtimeKitGrant::realtime
        << QStringList{"MakeThreadRealtime 15 " + Outcome()};
    QTest::newRow("real-time refused: a nice level, held to the service's")
        << "no-realtime" << RealtimeKitGrant::highPriority
        << QStringList{"MakeThreadRealtime 15 refused:", "MakeThreadHighPriority -7 " + Outcome()};
    QTest::newRow("both refused: the thread stays as it is")
        << "refuse" << RealtimeKitGrant::none
        << QStringList{"MakeThreadRealtime 15 refused:", "MakeThreadHighPriority -7 refused:"};
    QTest::newRow("no service on the bus: nothing asked")
        << "absent" << RealtimeKitGrant::none << QStringList{};
  }
  void ask() {
    QFETCH(QString, mode);
    QFETCH(RealtimeKitGrant, grant);
    QFETCH(QStringList, asked);
    QVERIFY(startService(mode));
    Waiter thread;
    QCOMPARE(AskRealtimeKit(thread.tid(), 20, -11), grant);
    const QStringList got = requests();
    QCOMPARE(got.size(), asked.size());
    for (int i = 0; i < got.size(); ++i) {
      // METHOD PID TID VALUE RTTIME OUTCOME
      const QStringList f = got[i].split(' ');
      QCOMPARE(f.size(), 6);
      QCOMPARE(f[1].toLong(), static_cast<long>(getpid()));
      QCOMPARE(f[2].toLong(), static_cast<long>(thread.tid()));
      const QStringList want = asked[i].split(' ');
      QCOMPARE(f[0], want[0]);
      QCOMPARE(f[3], want[1]);
      QVERIFY2(f[5].startsWith(want[2]), qPrintable(got[i]));
      // The runtime limit was set before real-time was asked for.
      if (f[0] == "MakeThreadRealtime") QVERIFY(f[4].toInt() > 0 && f[4].toInt() <= kRuntimeMax);
    }
    sched_param param{};
    const int policy = sched_getscheduler(thread.tid());
    sched_getparam(thread.tid(), &param);
    if (grant == RealtimeKitGrant::realtime && Outcome() == "granted") {
      QCOMPARE(policy & ~SCHED_RESET_ON_FORK, SCHED_RR);
      QCOMPARE(param.sched_priority, kMaxPriority);
    } else {
      QCOMPARE(policy, SCHED_OTHER);
    }
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(thread.tid()));
    QCOMPARE(nice,
             grant == RealtimeKitGrant::highPriority && Outcome() == "granted" ? kMinNice : 0);
  }

  void noBus() {
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + dir_.filePath("none").toUtf8());
    Waiter thread;
    QCOMPARE(AskRealtimeKit(thread.tid(), 20, -11), RealtimeKitGrant::none);
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", address_.toUtf8());
  }

  // A process without real-time rights (RLIMIT_RTPRIO 0, no CAP_SYS_NICE), as a desktop
  // user's: its audio thread cannot promote itself, asks the service, and runs real-time a
  // moment later; with no service it carries on as it was.
  void promoteWithoutRights_data() {
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("state");  // what the child's thread reports at the end
    QTest::newRow("the service grants") << "grant" << QString("rr %1 0").arg(kMaxPriority);
    QTest::newRow("real-time refused") << "no-realtime" << QString("other 0 %1").arg(kMinNice);
    QTest::newRow("no service") << "absent"
                                << "other 0 0";
  }
  void promoteWithoutRights() {
    QFETCH(QString, mode);
    QFETCH(QString, state);
    if (geteuid() != 0) QSKIP("the fake service applies the priority only as root");
    QVERIFY(startService(mode));
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start("prlimit",
                {"--rtprio=0:0", "setpriv", "--bounding-set=-sys_nice", "--inh-caps=-sys_nice",
                 QCoreApplication::applicationFilePath(), "--promote-thread"});
    QVERIFY(child.waitForFinished(20000));
    const QStringList lines = QString::fromUtf8(child.readAllStandardOutput()).split('\n');
    QVERIFY2(lines.size() >= 2, qPrintable(lines.join('|')));
    // "direct 0": the thread could not promote itself.
    QCOMPARE(lines[0], QString("direct 0"));
    QCOMPARE(lines[1].section(' ', 1), state);
    const QStringList got = requests();
    if (mode == "absent") {
      QVERIFY(got.isEmpty());
    } else {
      QVERIFY(!got.isEmpty());
      QCOMPARE(got[0].section(' ', 2, 2), lines[1].section(' ', 0, 0));
    }
  }
};

// The child of promoteWithoutRights: an audio thread promotes itself, then reports
// "direct OK" and "TID POLICY PRIORITY NICE" once RealtimeKit's answer can have come.
int PromoteThread() {
  std::thread([] {
    const bool direct = zan::audio::PromoteToRealtime();
    std::printf("direct %d\n", direct ? 1 : 0);
    int policy = SCHED_OTHER, nice = 0;
    sched_param param{};
    // The answer comes on a thread of its own; waited for, at most five seconds.
    for (int i = 0; i < 500; ++i) {
      policy = sched_getscheduler(0) & ~SCHED_RESET_ON_FORK;
      nice = getpriority(PRIO_PROCESS, 0);
      if (policy != SCHED_OTHER || nice != 0) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    sched_getparam(0, &param);
    std::printf("%ld %s %d %d\n", static_cast<long>(gettid()),
                policy == SCHED_RR     ? "rr"
                : policy == SCHED_FIFO ? "fifo"
                                       : "other",
                param.sched_priority, nice);
    std::fflush(stdout);
  }).join();
  return 0;
}

int main(int argc, char **argv) {
  if (argc > 1 && std::strcmp(argv[1], "--promote-thread") == 0) return PromoteThread();
  QCoreApplication app(argc, argv);
  TestRealtimeKit test;
  return QTest::qExec(&test, argc, argv);
}

#include "test_realtime_kit.moc"
