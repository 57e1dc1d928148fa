// Where the settings file lives, things at its name that are no settings file, and writes
// that fail without harming the previous file.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <functional>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "settings_test_support.h"
#include "shared/paths.h"
#include "shared/settings.h"

using namespace zan;
using namespace settingstest;

// Runs the code that finds, reads and saves the settings file against real files, links, devices
// and directories in a temporary program directory and a separate configuration directory. Tests
// set up what lies at the file's name, load or save, then compare the reported result, the bytes
// on disk or the values in memory. ProgramDir and the current channel settings belong to the whole
// process, so the order of steps within a test matters. The number passed to AllEntries differs
// between the old and the new contents, which tells whose values arrived. What the machine cannot
// provide, such as device nodes without root, skips the test.
class TestSettingsFiles : public QObject, protected SettingsFixture {
  Q_OBJECT

 private slots:
  void initTestCase() { SetUpCase(); }
  // Qt Test calls initTestCase once, but init before each test function and each data row. The
  // rows rely on finding the file's name free; otherwise mkfifo and mkdir would fail.
  void init() { SetUp(); }

  // --- Where the file is read and written. ---

  // kind: "portable" (a writable program directory), "read-only" (a program directory that
  // cannot be written), "installed" (a "bin" directory beside "share", writable).
  void locations_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("configFile");
    QTest::addColumn<bool>("programFile");
    QTest::addColumn<QString>("read");  // "program" or "config"
    QTest::addColumn<QString>("write");
    QTest::newRow("portable, no file") << "portable" << false << false << "program"
                                       << "program";
    QTest::newRow("portable, file beside") << "portable" << false << true << "program"
                                           << "program";
    // A file in the configuration directory takes precedence for reading and writing, even when
    // the program directory is writable. A save beside the program would stay hidden behind the
    // older configuration file at the next start.
    QTest::newRow("portable, file in config") << "portable" << true << false << "config"
                                              << "config";
    QTest::newRow("portable, both") << "portable" << true << true << "config"
                                    << "config";
    // With no file anywhere the read path still names the program directory, although a save goes
    // to the configuration directory. The two paths meet once that save has made a file there.
    QTest::newRow("read-only, no file") << "read-only" << false << false << "program"
                                        << "config";
    QTest::newRow("read-only, file beside") << "read-only" << false << true << "program"
                                            << "config";
    QTest::newRow("read-only, both") << "read-only" << true << true << "config"
                                     << "config";
    // These program directories are writable like the portable ones; only the share directory next
    // to bin sends the saves to the configuration directory.
    QTest::newRow("installed, no file") << "installed" << false << false << "program"
                                        << "config";
    QTest::newRow("installed, file beside") << "installed" << false << true << "program"
                                            << "config";
    QTest::newRow("installed, file in config") << "installed" << true << false << "config"
                                               << "config";
  }
  void locations() {
    QFETCH(QString, kind);
    QFETCH(bool, configFile);
    QFETCH(bool, programFile);
    QFETCH(QString, read);
    QFETCH(QString, write);
    const QString programDir = dir_.filePath(kind == "installed" ? "prefix/bin" : "prog");
    QVERIFY(QDir().mkpath(programDir));
    if (kind == "installed") QVERIFY(QDir().mkpath(dir_.filePath("prefix/share")));
    const QString programPath = programDir + "/ZANPiano.ini";
    const QString configPath = configDir_ + "/ZANPiano.ini";
    if (programFile) QVERIFY(WriteBytes(programPath, SerializeSettings(AllEntries(1))));
    if (configFile) {
      QVERIFY(QDir().mkpath(configDir_));
      QVERIFY(WriteBytes(configPath, SerializeSettings(AllEntries(2))));
    }
    Cleanup undo;
    if (kind == "read-only" && !MakeDirReadOnly(programDir, undo))
      QSKIP("cannot make a read-only directory here");
    ProgramDir = programDir;
    const QString readPath = read == "config" ? configPath : programPath;
    const QString writePath = write == "config" ? configPath : programPath;

    QCOMPARE(SettingsFilePath(), readPath);
    QCOMPARE(SettingsWritePath(), writePath);
    // The first-start test looks where the file is read.
    QCOMPARE(SettingsFileExists(), configFile || programFile);
    ReadWriteSettings(false);
    const ChannelSettings expectedRead = configFile    ? AllEntries(2)
                                         : programFile ? AllEntries(1)
                                                       : DefaultChannelSettings();
    QCOMPARE(CurrentChannelSettings(), expectedRead);

    // What is saved is what the next start reads; the other file is left alone.
    ApplyChannelSettings(AllEntries(9));
    ReadWriteSettings(true);
    QCOMPARE(ReadBytes(writePath), SerializeSettings(AllEntries(9)));
    // In "installed, file beside" the values 1 are read from prefix/bin, the values 9 go to the
    // configuration directory, and the file in prefix/bin must still hold the values 1.
    if (programFile && writePath != programPath)
      QCOMPARE(ReadBytes(programPath), SerializeSettings(AllEntries(1)));
    QVERIFY(SettingsFileExists());
    QCOMPARE(SettingsFilePath(), writePath);
    // Clears the values in memory; otherwise the 9s applied above would satisfy the last
    // comparison even if nothing was read.
    SetDefaultChannelSettings();
    ReadWriteSettings(false);
    QCOMPARE(CurrentChannelSettings(), AllEntries(9));
  }

  // --- Things at the file's name that are no settings file. ---

  void nastyFiles_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("readsValues");  // false: refused, the defaults stay
    QTest::newRow("FIFO") << "fifo" << false;
    QTest::newRow("link to a zero device") << "link-zero" << false;
    QTest::newRow("link to a random device") << "link-urandom" << false;
    QTest::newRow("a device node itself") << "device" << false;
    QTest::newRow("directory") << "directory" << false;
    QTest::newRow("link to a directory") << "link-directory" << false;
    QTest::newRow("dangling link") << "dangling" << false;
    // The file begins with valid settings, so a reader that stopped after the part it needs would
    // deliver values. The row demands that the size alone gets it refused.
    QTest::newRow("2 GB sparse file") << "sparse" << false;
    QTest::newRow("64 KiB and one byte") << "just-too-large" << false;
    QTest::newRow("exactly 64 KiB") << "largest" << true;
  }
  void nastyFiles() {
    QFETCH(QString, kind);
    QFETCH(bool, readsValues);
    const QString path = dir_.filePath("ZANPiano.ini");
    const QByteArray name = QFile::encodeName(path);
    // Device nodes of our own with the numbers of /dev/zero (1, 5) and /dev/urandom (1, 9):
    // a save that went through a link must never reach the machine's real devices.
    const auto privateDevice = [this](const char *fileName, unsigned minor) -> QString {
      const QString node = dir_.filePath(fileName);
      if (::mknod(QFile::encodeName(node).constData(), S_IFCHR | 0600, makedev(1, minor)) != 0)
        return {};
      return node;
    };
    const QByteArray good = SerializeSettings(AllEntries(3));
    QString linkTarget;
    if (kind == "fifo") {
      // Opening a FIFO for reading normally blocks until some process opens it for writing, and
      // none does here. The time limit below turns such a hang into a failure.
      QCOMPARE(::mkfifo(name.constData(), 0600), 0);
    } else if (kind == "link-zero" || kind == "link-urandom") {
      linkTarget =
          privateDevice(kind == "link-zero" ? "zero" : "urandom", kind == "link-zero" ? 5 : 9);
      if (linkTarget.isEmpty()) QSKIP("cannot make a device node here (needs root)");
      QVERIFY(QFile::link(linkTarget, path));
    } else if (kind == "device") {
      if (::mknod(name.constData(), S_IFCHR | 0600, makedev(1, 5)) != 0)
        QSKIP("cannot make a device node here (needs root)");
    } else if (kind == "directory") {
      QVERIFY(QDir(dir_.path()).mkdir("ZANPiano.ini"));
    } else if (kind == "link-directory") {
      QVERIFY(QDir(dir_.path()).mkdir("elsewhere"));
      QVERIFY(QFile::link(dir_.filePath("elsewhere"), path));
    } else if (kind == "dangling") {
      QVERIFY(QFile::link(dir_.filePath("gone"), path));
    } else if (kind == "sparse") {
      QFile f(path);
      QVERIFY(f.open(QIODevice::WriteOnly));
      QVERIFY(f.write(good) == good.size());
      // Growing the file leaves a hole on file systems that support it, so the row needs hardly
      // any disk space. The cast is needed because 2 << 30 does not fit into an int.
      QVERIFY(f.resize(qint64(2) << 30));
    } else {
      // A valid file padded with lines after the 65th, which the reader ignores.
      QByteArray bytes = good;
      const qint64 size = MaxSettingsFileSize + (kind == "just-too-large" ? 1 : 0);
      while (bytes.size() < size) bytes += " 0 \r\n";
      // Each padding line has 5 bytes, so the loop can overshoot the wanted size by up to 4. The
      // cut makes the size exact, possibly in the middle of a padding line.
      bytes.truncate(size);
      QVERIFY(WriteBytes(path, bytes));
    }

    // The start's steps, each within a second: the first-start test, then the piano's read.
    struct Outcome {
      bool exists = false;
      bool read = false;
      ChannelSettings settings = DefaultChannelSettings();
    };
    // Owned jointly with the detached thread: if the read hangs, the test function returns first,
    // and locals captured by reference would be gone when the thread went on.
    auto outcome = std::make_shared<Outcome>();
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> finished = done->get_future();
    std::thread([outcome, done, path] {
      outcome->exists = SettingsFileExists();
      outcome->read = ReadSettingsFile(path, outcome->settings);
      // Comes last because it also orders the thread's writes before the reads below, so outcome
      // needs no lock once the future is ready.
      done->set_value();
    }).detach();
    // A reader that hangs stays behind in its thread; the process ends with the test.
    QVERIFY2(finished.wait_for(std::chrono::seconds(1)) == std::future_status::ready,
             "reading the settings file did not finish within a second");
    QCOMPARE(outcome->read, readsValues);
    // Existing and being readable are separate answers: an oversized regular file counts as
    // existing although its contents are refused, while FIFOs, devices, directories and dangling
    // links count as no file.
    QCOMPARE(outcome->exists, readsValues || kind == "sparse" || kind == "just-too-large");
    QCOMPARE(outcome->settings, readsValues ? AllEntries(3) : DefaultChannelSettings());
    ReadWriteSettings(false);
    QCOMPARE(CurrentChannelSettings(), readsValues ? AllEntries(3) : DefaultChannelSettings());

    // The next save leaves a good file where the next start reads it.
    ApplyChannelSettings(AllEntries(7));
    const SettingsSaveResult saved = SaveSettingsFile(AllEntries(7));
    QVERIFY(saved.saved());
    QCOMPARE(saved.written, SettingsFilePath());
    QVERIFY(QFileInfo(saved.written).isFile() && !QFileInfo(saved.written).isSymLink());
    QCOMPARE(ReadBytes(saved.written), SerializeSettings(AllEntries(7)));
    SetDefaultChannelSettings();
    ReadWriteSettings(false);
    QCOMPARE(CurrentChannelSettings(), AllEntries(7));
    // A link's target is never written: the device node is still a device node.
    if (!linkTarget.isEmpty()) {
      struct stat st {};
      QCOMPARE(::lstat(QFile::encodeName(linkTarget).constData(), &st), 0);
      QVERIFY(S_ISCHR(st.st_mode));
    }
    if (kind == "directory") QVERIFY(QFileInfo(path).isDir());
    if (kind == "link-directory") QVERIFY(EntriesOf(dir_.filePath("elsewhere")).isEmpty());
  }

  // Reading follows the link, saving does not: the values 4 come from shared.ini, the save puts a
  // regular file with the values 5 in the link's place, and shared.ini keeps its 4s.
  void linkAtTheNameIsReplacedNotItsTarget() {
    const QString target = dir_.filePath("shared.ini");
    const QByteArray old = SerializeSettings(AllEntries(4));
    QVERIFY(WriteBytes(target, old));
    QVERIFY(QFile::link(target, dir_.filePath("ZANPiano.ini")));
    ReadWriteSettings(false);
    QCOMPARE(CurrentChannelSettings(), AllEntries(4));
    ApplyChannelSettings(AllEntries(5));
    ReadWriteSettings(true);
    QCOMPARE(ReadBytes(target), old);
    QVERIFY(!QFileInfo(dir_.filePath("ZANPiano.ini")).isSymLink());
    QCOMPARE(ReadBytes(dir_.filePath("ZANPiano.ini")), SerializeSettings(AllEntries(5)));
  }

  // --- A save that fails where the file belongs goes to the configuration directory. ---

  void failedSaveFallsBackToConfig_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("error");
    QTest::newRow("directory in the way") << "directory" << EISDIR;
    QTest::newRow("immutable file") << "immutable-file" << EPERM;
    QTest::newRow("full disk") << "full-disk" << ENOSPC;
  }
  void failedSaveFallsBackToConfig() {
    QFETCH(QString, kind);
    QFETCH(int, error);
    QString programDir = dir_.path();
    Cleanup undo;
    if (kind == "full-disk") {
      // A file system of one page that the old file fills.
      programDir = dir_.filePath("disk");
      QVERIFY(QDir().mkpath(programDir));
      QProcess mount;
      mount.start("mount", {"-t", "tmpfs", "-o", "size=4k", "tmpfs", programDir});
      if (!mount.waitForFinished(10000) || mount.exitCode() != 0)
        QSKIP("cannot mount a small file system here (needs root)");
      // The unmount must run on every way out, since the temporary directory cannot be removed
      // while a file system is mounted inside it.
      undo.action = [programDir] { QProcess::execute("umount", {programDir}); };
      ProgramDir = programDir;
    }
    const QString path = programDir + "/ZANPiano.ini";
    const QByteArray old = SerializeSettings(AllEntries(1));
    if (kind == "directory") {
      QVERIFY(QDir(programDir).mkpath("ZANPiano.ini/inside"));
    } else {
      QVERIFY(WriteBytes(path, old));
    }
    if (kind == "immutable-file") {
      // The undo is set before the attribute, because an immutable file cannot be deleted, even by
      // root, and would keep the temporary directory from being removed.
      undo.action = [path] { Chattr("-i", path); };
      if (!Chattr("+i", path)) QSKIP("the immutable attribute is not available here");
    }
    // The program directory can be written: the save is tried there first.
    QCOMPARE(SettingsWritePath(), path);
    const SettingsSaveResult result = SaveSettingsFile(AllEntries(6));
    QVERIFY(result.saved());
    QCOMPARE(result.written, configDir_ + "/ZANPiano.ini");
    // The failed first attempt stays on record although the save succeeded in the end, so a caller
    // has to ask saved() and not whether the list is empty.
    QCOMPARE(result.failures.size(), std::size_t{1});
    QCOMPARE(result.failures[0].path, path);
    QCOMPARE(result.failures[0].error, error);
    QCOMPARE(ReadBytes(configDir_ + "/ZANPiano.ini"), SerializeSettings(AllEntries(6)));
    if (kind == "directory") {
      QVERIFY(QFileInfo(path + "/inside").isDir());
    } else {
      QCOMPARE(ReadBytes(path), old);
    }
    QCOMPARE(EntriesOf(programDir), QStringList{"ZANPiano.ini"});
    // And the next start reads it there.
    SetDefaultChannelSettings();
    ReadWriteSettings(false);
    QCOMPARE(CurrentChannelSettings(), AllEntries(6));
  }

  // Both places fail: nothing is written anywhere, and the message names each file and why.
  void failedSaveEverywhereIsReported() {
    const QString path = dir_.filePath("ZANPiano.ini");
    QVERIFY(QDir(dir_.path()).mkpath("ZANPiano.ini/inside"));
    // A file where the configuration directory must be.
    const QString configParent = QFileInfo(configDir_).path();
    QVERIFY(QDir().mkpath(configParent));
    QVERIFY(WriteBytes(configDir_, "not a directory"));
    Cleanup undo{[this] { QFile::remove(configDir_); }};
    const SettingsSaveResult result = SaveSettingsFile(AllEntries(6));
    QVERIFY(!result.saved());
    QCOMPARE(result.failures.size(), std::size_t{2});
    QCOMPARE(result.failures[0].path, path);
    QCOMPARE(result.failures[0].error, EISDIR);
    QCOMPARE(result.failures[1].path, configDir_ + "/ZANPiano.ini");
    QCOMPARE(result.failures[1].error, ENOTDIR);
    QCOMPARE(ReadBytes(configDir_), QByteArray("not a directory"));
    // The whole text is compared, so each error number must arrive as its own German sentence, in
    // the order tried: EISDIR for the first file, ENOTDIR for the second.
    QCOMPARE(SettingsSaveFailureText(result),
             "Die Einstellungen des Pianos konnten nicht gespeichert werden !\n\n"
             "Datei: " +
                 path +
                 "\nGrund: An dieser Stelle steht ein Verzeichnis.\n\n"
                 "Datei: " +
                 configDir_ +
                 "/ZANPiano.ini\n"
                 "Grund: Ein Teil des Pfades ist kein Verzeichnis.\n\n"
                 "Die zuletzt gespeicherte Datei bleibt unverändert.");
  }

  // --- Leftovers of a save that was interrupted. ---

  void interruptedSavesAreRemovedAtStart() {
    QVERIFY(QDir().mkpath(configDir_));
    const QString outside = dir_.filePath("outside");
    QVERIFY(QDir().mkpath(outside));
    QVERIFY(WriteBytes(outside + "/kept", "kept"));
    for (const QString &d : {dir_.path(), configDir_}) {
      // A leftover is a known file name, a dot and six letters or digits. The known name is
      // matched without regard to case, and it need not be that of the settings file.
      for (const char *leftover :
           {"ZANPiano.ini.Ab12Cd", "ZANPIANO.INI.x0Y9zZ", "ZAN-Prod.htm.Qq7Rr8"})
        QVERIFY(WriteBytes(d + "/" + leftover, "[ZAN Piano Einst"));
      QVERIFY(WriteBytes(d + "/ZANPiano.ini", "mine"));
      // Not a temporary file's name, or not a regular file: kept.
      QVERIFY(WriteBytes(d + "/ZANPiano.ini.bak", "mine"));
      // Seven characters follow the last dot where a temporary name has six, so this could be a
      // user's own copy.
      QVERIFY(WriteBytes(d + "/ZANPiano.ini.Ab12Cd7", "mine"));
      QVERIFY(WriteBytes(d + "/other.ini.Ab12Cd", "mine"));
      // This directory and the link after it have a matching six-character ending and are spared
      // only for their type. The link must be judged by itself, not by the regular file it points
      // to.
      QVERIFY(QDir(d).mkdir("ZANPiano.ini.Dir123"));
      QVERIFY(QFile::link(outside + "/kept", d + "/ZANPiano.ini.Link12"));
    }
    RemoveInterruptedSaves();
    const QStringList expected = {"ZANPiano.ini",        "ZANPiano.ini.Ab12Cd7",
                                  "ZANPiano.ini.Dir123", "ZANPiano.ini.Link12",
                                  "ZANPiano.ini.bak",    "other.ini.Ab12Cd"};
    QStringList inProgram = EntriesOf(dir_.path());
    inProgram.removeAll("outside");
    QCOMPARE(inProgram, expected);
    QCOMPARE(EntriesOf(configDir_), expected);
    QCOMPARE(ReadBytes(outside + "/kept"), QByteArray("kept"));
  }

  // --- Writes that fail keep the previous file byte for byte. ---

  void failedWriteInReadOnlyDirectoryKeepsOldFile() {
    const QString path = dir_.filePath("ZANPiano.ini");
    const QByteArray old = JoinLines({"[alt]", " 1 ", " 2 "});
    QVERIFY(WriteBytes(path, old));
    Cleanup undo;
    if (!MakeDirReadOnly(dir_.path(), undo)) QSKIP("cannot make a read-only directory here");
    QVERIFY(!WriteSettingsFile(path, AllEntries(5)));
    QCOMPARE(ReadBytes(path), old);
    QCOMPARE(EntriesOf(dir_.path()), QStringList{"ZANPiano.ini"});
  }

  void failedWriteOnFullDiskKeepsOldFile() {
    // A file size limit makes every write past 100 bytes fail (EFBIG), as a full disk would,
    // for root too. The old file is larger than the limit and is not written to.
    const QString path = dir_.filePath("ZANPiano.ini");
    const QByteArray old = SerializeSettings(DefaultChannelSettings());
    QVERIFY(WriteBytes(path, old));
    ApplyChannelSettings(AllEntries(-1000));
    {
      rlimit saved{};
      QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
      // Crossing the limit raises SIGXFSZ, which ends the process by default. With the signal
      // ignored, the write returns an error that the code under test can handle.
      void (*savedHandler)(int) = std::signal(SIGXFSZ, SIG_IGN);
      // Lifts the limit at the end of the inner block, and on a failing check too; otherwise later
      // tests, and a test log written to a file, would run into the 100 bytes.
      Cleanup restore{[saved, savedHandler] {
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, savedHandler);
      }};
      rlimit small = saved;
      // Only the soft limit is lowered. An unprivileged process may raise it again up to the hard
      // limit, but could not undo a lowered hard limit.
      small.rlim_cur = 100;
      QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
      QVERIFY(!WriteSettingsFile(path, AllEntries(-1000)));
      ReadWriteSettings(true);
    }
    QCOMPARE(ReadBytes(path), old);
    QCOMPARE(EntriesOf(dir_.path()), QStringList{"ZANPiano.ini"});
    // A failed save must not roll back or clear the values in memory, so that a later save can
    // still store them.
    QCOMPARE(CurrentChannelSettings(), AllEntries(-1000));
  }

  // The directory accepts new files while the old one cannot be replaced, so a temporary file may
  // already exist when the write fails. The listings at the end show that none is left.
  void failedWriteOfUnreplaceableFileKeepsOldFile() {
    const QString path = dir_.filePath("ZANPiano.ini");
    const QByteArray old = JoinLines({"[alt]", " 1 "});
    QVERIFY(WriteBytes(path, old));
    Cleanup undo{[path] { Chattr("-i", path); }};
    if (!Chattr("+i", path)) QSKIP("the immutable attribute is not available here");
    QVERIFY(!WriteSettingsFile(path, AllEntries(5)));
    ApplyChannelSettings(AllEntries(6));
    ReadWriteSettings(true);  // the directory is writable: the program directory is used
    QCOMPARE(ReadBytes(path), old);
    QCOMPARE(EntriesOf(dir_.path()), QStringList{"ZANPiano.ini"});
    QCOMPARE(CurrentChannelSettings(), AllEntries(6));
  }

  void failedWriteOverDirectoryKeepsIt() {
    const QString path = dir_.filePath("ZANPiano.ini");
    QVERIFY(QDir(dir_.path()).mkpath("ZANPiano.ini/inside"));
    QVERIFY(!WriteSettingsFile(path, AllEntries(5)));
    ReadWriteSettings(true);
    QVERIFY(QFileInfo(path + "/inside").isDir());
    QCOMPARE(EntriesOf(dir_.path()), QStringList{"ZANPiano.ini"});
  }

  // A regular file stands where the path needs a directory, so nothing can be created below it.
  // The writer must report this and not clear the file away to make room.
  void failedWriteWhereDirectoryIsAFile() {
    const QString notADir = dir_.filePath("file");
    QVERIFY(WriteBytes(notADir, "keep"));
    QVERIFY(!WriteSettingsFile(notADir + "/ZANPiano.ini", AllEntries(5)));
    QCOMPARE(ReadBytes(notADir), QByteArray("keep"));
  }
};

QTEST_GUILESS_MAIN(TestSettingsFiles)
#include "test_settings_files.moc"
