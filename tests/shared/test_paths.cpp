// Paths beside the program: joining, the directory for written files, and finding a file
// whatever the letter case of its name.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "shared/paths.h"

using namespace zan;

namespace {

// Tries the path functions on real temporary directories: joining names, choosing the directory
// for written files and finding files regardless of letter case. ProgramPath, DataDir and DataPath
// work from the global ProgramDir, so a test sets it before calling them. If that directory cannot
// take files, DataDir is expected to fall back to Qt's AppConfigLocation, which test mode moves
// away from the user's own settings. The helpers here create the files and directory states that
// the tests need.
bool Touch(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::WriteOnly);
}

// Creates a real file instead of reading the permission bits, because those do not stop a process
// running as root.
bool CanCreateFileIn(const QString &dir) {
  QFile probe(dir + "/.probe");
  if (!probe.open(QIODevice::WriteOnly)) return false;
  probe.remove();
  return true;
}

// True only if chattr started, ended normally within 10 seconds and returned 0. Where the tool
// does not exist, waitForFinished gives false.
bool Chattr(const QString &flag, const QString &path) {
  QProcess p;
  p.start("chattr", {flag, path});
  return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

}  // namespace

class TestPaths : public QObject {
  Q_OBJECT

 private slots:
  // Has to come before any path is asked for: the fallback test deletes the whole config
  // directory, which without test mode would be the user's real one.
  void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

  void join_data() {
    QTest::addColumn<QString>("dir");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain directory") << "/opt/zan"
                                     << "/opt/zan/ZANPiano.ini";
    QTest::newRow("ends with slash") << "/opt/zan/"
                                     << "/opt/zan/ZANPiano.ini";
    QTest::newRow("root") << "/"
                          << "/ZANPiano.ini";
    // A trailing backslash counts as a separator too, so no slash is put after it.
    QTest::newRow("drive root") << "C:\\"
                                << "C:\\ZANPiano.ini";
  }
  void join() {
    QFETCH(QString, dir);
    QFETCH(QString, expected);
    QCOMPARE(JoinProgramPath(dir, "ZANPiano.ini"), expected);
    ProgramDir = dir;
    QCOMPARE(ProgramPath("ZANPiano.ini"), expected);
  }

  void writableProgramDirHoldsData() {
    QTemporaryDir dir;
    ProgramDir = dir.path();
    QCOMPARE(DataDir(), dir.path());
    QCOMPARE(DataPath("ZAN-Prod.htm"), dir.path() + "/ZAN-Prod.htm");
    // The writability probe leaves nothing behind.
    QVERIFY(QDir(dir.path())
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
                .isEmpty());
  }

  void unusableProgramDirFallsBackToConfig_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("empty") << "empty";
    QTest::newRow("missing") << "missing";
    QTest::newRow("a regular file") << "file";
    QTest::newRow("read-only") << "readonly";
  }
  void unusableProgramDirFallsBackToConfig() {
    QFETCH(QString, kind);
    QTemporaryDir dir;
    const QString config = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    // Removed first, so that the isDir check at the end proves DataDir created the directory
    // itself.
    QDir(config).removeRecursively();
    // The missing kind has no branch below: this path lies in a new temporary directory and is
    // simply not created.
    QString programDir = dir.filePath("bin");
    bool madeImmutable = false;
    if (kind == "empty") {
      programDir.clear();
    } else if (kind == "file") {
      QVERIFY(Touch(programDir));
    } else if (kind == "readonly") {
      QVERIFY(QDir(dir.path()).mkdir("bin"));
      QFile::setPermissions(programDir, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
      // Root can write despite the permission bits, so the immutable attribute is tried as a
      // second means.
      if (CanCreateFileIn(programDir)) madeImmutable = Chattr("+i", programDir);
      // If files can still be created, the case cannot be set up on this system. The attribute and
      // permissions are put back before the skip, since QSKIP leaves the function.
      if (CanCreateFileIn(programDir)) {
        if (madeImmutable) Chattr("-i", programDir);
        QFile::setPermissions(
            programDir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QSKIP("cannot make a read-only directory here");
      }
    }
    ProgramDir = programDir;
    const QString data = DataDir();
    // Undone before the comparisons, because a failing QCOMPARE returns at once and QTemporaryDir
    // could not delete an immutable directory.
    if (madeImmutable) Chattr("-i", programDir);
    QFile::setPermissions(programDir,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QCOMPARE(data, config);
    QVERIFY(QFileInfo(config).isDir());
  }

  void findNoCase_data() {
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("wanted");
    QTest::addColumn<QString>("expected");  // empty = not found
    QTest::newRow("same spelling") << QStringList{"ZANPiano.ini"} << "ZANPiano.ini"
                                   << "ZANPiano.ini";
    QTest::newRow("asked in capitals") << QStringList{"ZANPiano.ini"} << "ZANPIANO.INI"
                                       << "ZANPiano.ini";
    QTest::newRow("stored in small letters") << QStringList{"zanpiano.ini"} << "ZANPiano.ini"
                                             << "zanpiano.ini";
    // All three names match without regard to case, so the result must not depend on the order in
    // which the directory lists them.
    QTest::newRow("exact spelling preferred")
        << QStringList{"ZANPIANO.INI", "ZANPiano.ini", "zanpiano.ini"} << "ZANPiano.ini"
        << "ZANPiano.ini";
    QTest::newRow("other file only") << QStringList{"ZANPiano.bak"} << "ZANPiano.ini"
                                     << "";
    QTest::newRow("longer name is no match") << QStringList{"ZANPiano.ini.old"} << "ZANPiano.ini"
                                             << "";
    // The slash at the end tells the test below to make a directory. A directory does not count as
    // a find, even if its name fits.
    QTest::newRow("directory of that name") << QStringList{"zanpiano.ini/"} << "ZANPiano.ini"
                                            << "";
    // The brackets have to be taken literally. Read as a pattern, [ZAN] would stand for a single
    // letter and miss this file.
    QTest::newRow("wildcard characters in the name") << QStringList{"[Zan].ini"} << "[ZAN].INI"
                                                     << "[Zan].ini";
    QTest::newRow("wildcard does not match others") << QStringList{"abc"} << "a*"
                                                    << "";
    QTest::newRow("hidden file") << QStringList{".Zan"} << ".zan"
                                 << ".Zan";
    QTest::newRow("non-ASCII letters") << QStringList{"Über.txt"} << "über.TXT"
                                       << "Über.txt";
  }
  void findNoCase() {
    QFETCH(QStringList, files);
    QFETCH(QString, wanted);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    for (const QString &name : files) {
      if (name.endsWith('/')) {
        // Drops the slash that marks a directory, leaving the name to create.
        QVERIFY(QDir(dir.path()).mkdir(name.chopped(1)));
      } else {
        QVERIFY(Touch(dir.filePath(name)));
      }
    }
    // The path returned carries the spelling stored on disk, not the one asked for. A file that is
    // not found gives an empty string.
    QCOMPARE(FindFileNoCase(dir.path(), wanted),
             expected.isEmpty() ? QString() : dir.filePath(expected));
  }

  void findInMissingDirectory() {
    QCOMPARE(FindFileNoCase("/nonexistent-zan-dir", "ZANPiano.ini"), QString());
    QTemporaryDir dir;
    // An empty name has to count as not found, even though the directory itself exists.
    QCOMPARE(FindFileNoCase(dir.path(), ""), QString());
  }
};

QTEST_GUILESS_MAIN(TestPaths)
#include "test_paths.moc"
