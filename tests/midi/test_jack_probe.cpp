// Whether libjack is asked for a server at all: only where a server's socket is, under the
// server name the environment gives. Runs in a /dev/shm of its own, where the sockets and
// files of each case are made. (The JACK tests with a real server show the other half: a
// running server is found.)
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QtTest>

#include "../common/private_shm.h"
#include "midi/jack_probe.h"

namespace {

// A listening-free Unix socket bound at `path`, as a server leaves it while it runs.
bool MakeSocket(const QString &path) {
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  if (fd < 0) return false;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", qPrintable(path));
  const bool ok = bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
  close(fd);
  return ok;
}

}  // namespace

class TestJackProbe : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    if (!privateShm) QSKIP("no /dev/shm of the test's own (needs a mount namespace)");
  }
  void cleanup() {
    QDir shm("/dev/shm");
    for (const QString &name :
         shm.entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot))
      QFileInfo(shm.filePath(name)).isDir() ? QDir(shm.filePath(name)).removeRecursively()
                                            : shm.remove(name);
    qunsetenv("JACK_DEFAULT_SERVER");
  }

  void mayRun_data() {
    QTest::addColumn<QString>("server");    // JACK_DEFAULT_SERVER, empty for none
    QTest::addColumn<QStringList>("made");  // "socket NAME", "file NAME" or "dir NAME" in /dev/shm
    QTest::addColumn<bool>("mayRun");
    const QString uid = QString::number(getuid());
    QTest::newRow("nothing there") << "" << QStringList{} << false;
    QTest::newRow("only what an ended server left (its database, its registry)")
        << "" << QStringList{"dir jack_db-" + uid, "file jack-shm-registry"} << false;
    QTest::newRow("the default server's socket")
        << "" << QStringList{"socket jack_default_" + uid + "_0"} << true;
    QTest::newRow("a plain file of that name is no server")
        << "" << QStringList{"file jack_default_" + uid + "_0"} << false;
    QTest::newRow("another server's socket, the default asked for")
        << "" << QStringList{"socket jack_studio_" + uid + "_0"} << false;
    QTest::newRow("the named server's socket")
        << "studio" << QStringList{"socket jack_studio_" + uid + "_0"} << true;
    QTest::newRow("the default's socket, another server named")
        << "studio" << QStringList{"socket jack_default_" + uid + "_0"} << false;
    QTest::newRow("JACK 1's directory") << "" << QStringList{"dir jack-" + uid} << true;
  }
  void mayRun() {
    QFETCH(QString, server);
    QFETCH(QStringList, made);
    QFETCH(bool, mayRun);
    if (!server.isEmpty()) qputenv("JACK_DEFAULT_SERVER", server.toUtf8());
    for (const QString &item : made) {
      const QString kind = item.section(' ', 0, 0), path = "/dev/shm/" + item.section(' ', 1);
      if (kind == "socket") QVERIFY(MakeSocket(path));
      if (kind == "dir") QVERIFY(QDir().mkpath(path));
      if (kind == "file") {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
      }
    }
    QCOMPARE(zan::midi::JackServerMayRun(), mayRun);
    // Without a socket no server answers either (and libjack was not asked).
    if (!mayRun) QVERIFY(!zan::midi::JackServerRunning());
  }

 public:
  bool privateShm = false;
};

int main(int argc, char **argv) {
  const bool privateShm = zan::test::PrivateSharedMemory();
  QCoreApplication app(argc, argv);
  TestJackProbe test;
  test.privateShm = privateShm;
  return QTest::qExec(&test, argc, argv);
}

#include "test_jack_probe.moc"
