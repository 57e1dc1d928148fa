#include "shared/paths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <cstdlib>

namespace zan {

QString JoinProgramPath(const QString &dir, const QString &fileName) {
  if (dir.endsWith(u'/') || dir.endsWith(u'\\')) return dir + fileName;
  return dir + u'/' + fileName;
}

QString ProgramPath(const QString &fileName) { return JoinProgramPath(ProgramDir, fileName); }

static QByteArray OwnExecutable() {
  QByteArray target(4096, Qt::Uninitialized);
  const ssize_t n = readlink("/proc/self/exe", target.data(), static_cast<size_t>(target.size()));
  if (n <= 0 || n >= target.size()) return {};
  target.truncate(static_cast<qsizetype>(n));
  return target;
}

QString ProgramDirOf(const QByteArray &exePath) {
  const QByteArray exe = exePath.isEmpty() ? OwnExecutable() : exePath;
  const qsizetype slash = exe.lastIndexOf('/');
  if (exe.isEmpty() || slash < 0) return QCoreApplication::applicationDirPath();
  const QByteArray dir = slash == 0 ? QByteArray("/") : exe.left(slash);
  QString decoded = QFile::decodeName(dir);
  if (QFile::encodeName(decoded) == dir) return decoded;
  // Kept open on purpose until the program ends: the path below leads through it.
  const int fd = open(dir.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return decoded;
  return QStringLiteral("/proc/%1/fd/%2").arg(getpid()).arg(fd);
}

static bool DirIsWritable(const QString &dir) {
  // Access bits lie for root and for some mounts; trying to create a file does not.
  QTemporaryFile probe(JoinProgramPath(dir, QStringLiteral(".zan-write-probe-XXXXXX")));
  return probe.open();
}

// An installed program: its executable in a "bin" directory beside "share", as the package and
// `cmake --install` lay it out. That directory is a system or shared prefix, never the place for
// one user's files, even where the user may write it (root, a prefix in the home directory).
// Decided on the directory's real name, so a directory reached through /proc/<pid>/fd counts
// by the name it has.
static bool IsInstalledLayout(const QString &dir) {
  char *real = realpath(QFile::encodeName(dir).constData(), nullptr);
  if (!real) return false;
  const QByteArray path(real);
  free(real);
  struct stat st {};
  return path.endsWith("/bin") && stat((path + "/../share").constData(), &st) == 0 &&
         S_ISDIR(st.st_mode);
}

QString DataDir() {
  if (!ProgramDir.isEmpty() && !IsInstalledLayout(ProgramDir) && DirIsWritable(ProgramDir)) {
    return ProgramDir;
  }
  QString config = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
  QDir().mkpath(config);
  return config;
}

QString DataPath(const QString &fileName) { return JoinProgramPath(DataDir(), fileName); }

QString FindFileNoCase(const QString &dir, const QString &fileName) {
  QDir d(dir);
  if (fileName.isEmpty() || !d.exists()) return {};
  // The exact spelling first, so that of several names differing only in case the same file is
  // always the one read and written.
  QString exact = d.filePath(fileName);
  if (QFileInfo(exact).isFile()) return exact;
  // Compared by hand rather than with a name filter: a filter is a wildcard pattern, in which a
  // name holding '[', '*' or '?' would not match itself.
  const QStringList names = d.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
  for (const QString &name : names) {
    if (name.compare(fileName, Qt::CaseInsensitive) == 0) return d.filePath(name);
  }
  return {};
}

}  // namespace zan
