#include "shared/paths.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

namespace zan {

QString JoinProgramPath(const QString &dir, const QString &fileName) {
  if (dir.endsWith(u'/') || dir.endsWith(u'\\')) return dir + fileName;
  return dir + u'/' + fileName;
}

QString ProgramPath(const QString &fileName) { return JoinProgramPath(ProgramDir, fileName); }

static bool DirIsWritable(const QString &dir) {
  // Access bits lie for root and for some mounts; trying to create a file does not.
  QTemporaryFile probe(JoinProgramPath(dir, QStringLiteral(".zan-write-probe-XXXXXX")));
  return probe.open();
}

// An installed program: its executable in a "bin" directory beside "share", as the package and
// `cmake --install` lay it out. That directory is a system or shared prefix, never the place for
// one user's files, even where the user may write it (root, a prefix in the home directory).
static bool IsInstalledLayout(const QString &dir) {
  const QDir d(dir);
  return d.dirName() == QLatin1String("bin") &&
         QFileInfo(d.filePath(QStringLiteral("../share"))).isDir();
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
