#pragma once
// The settings tests' helpers: entries in file order, file bytes, read-only directories, and
// the common set-up (a program directory of its own, the configuration directory in test mode,
// both emptied before each test).
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <vector>

#include "shared/paths.h"
#include "shared/settings.h"

Q_DECLARE_METATYPE(zan::ChannelSettings)

namespace settingstest {

using namespace zan;

// Entry k in file order: channel k / 4, and within it volume, instrument, pan, octave.
inline std::int16_t &Entry(ChannelSettings &s, int k) {
  ChannelArray *arrays[] = {&s.Volume, &s.Instrument, &s.Pan, &s.Octave};
  return (*arrays[k % 4])[static_cast<std::size_t>(k / 4)];
}

// `base` with the first values.size() entries in file order replaced.
inline ChannelSettings WithEntries(ChannelSettings base, const std::vector<int> &values) {
  for (std::size_t k = 0; k < values.size(); ++k)
    Entry(base, static_cast<int>(k)) = static_cast<std::int16_t>(values[k]);
  return base;
}

inline ChannelSettings AllEntries(int value) {
  return WithEntries({}, std::vector<int>(64, value));
}

// 64 different values: entry k holds k * 3 - 20 (negative ones included).
inline std::vector<int> DistinctValues(int count = 64) {
  std::vector<int> v;
  for (int k = 0; k < count; ++k) v.push_back(k * 3 - 20);
  return v;
}

inline QByteArray JoinLines(const QList<QByteArray> &lines, const QByteArray &ending = "\r\n") {
  QByteArray out;
  for (const QByteArray &line : lines) out += line + ending;
  return out;
}

inline QList<QByteArray> NumberLines(const std::vector<int> &values) {
  QList<QByteArray> lines;
  for (int v : values) lines << QByteArray::number(v);
  return lines;
}

inline QByteArray ReadBytes(const QString &path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return "<unreadable>";
  return f.readAll();
}

inline bool WriteBytes(const QString &path, const QByteArray &bytes) {
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

inline bool CanCreateFileIn(const QString &dir) {
  QFile probe(dir + "/.probe");
  if (!probe.open(QIODevice::WriteOnly)) return false;
  probe.close();
  probe.remove();
  return true;
}

// Runs its action when it goes out of scope, also when a check returns early.
struct Cleanup {
  std::function<void()> action;
  ~Cleanup() {
    if (action) action();
  }
};

inline bool Chattr(const QString &flag, const QString &path) {
  QProcess p;
  p.start("chattr", {flag, path});
  if (!p.waitForFinished(10000)) return false;
  return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Makes `dir` read-only in a way that holds for root as well: mode 0555, and where that is not
// enough (root ignores modes) the immutable attribute. Returns false when neither holds here.
inline bool MakeDirReadOnly(const QString &dir, Cleanup &undo) {
  QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::ExeOwner |
                                 QFileDevice::ReadGroup | QFileDevice::ExeGroup |
                                 QFileDevice::ReadOther | QFileDevice::ExeOther);
  undo.action = [dir] {
    Chattr("-i", dir);
    QFile::setPermissions(dir,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  };
  if (!CanCreateFileIn(dir)) return true;
  return Chattr("+i", dir) && !CanCreateFileIn(dir);
}

inline QStringList EntriesOf(const QString &dir) {
  return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// Each test case derives from it and calls the two steps from its initTestCase and init.
class SettingsFixture {
 protected:
  QTemporaryDir dir_;
  QString configDir_;

  void SetUpCase() {
    QStandardPaths::setTestModeEnabled(true);
    configDir_ = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    QVERIFY(!configDir_.isEmpty());
  }

  void SetUp() {
    QVERIFY(dir_.isValid());
    for (const QString &name : EntriesOf(dir_.path())) {
      QFileInfo fi(dir_.filePath(name));
      if (fi.isDir()) {
        QDir(fi.filePath()).removeRecursively();
      } else {
        QFile::remove(fi.filePath());
      }
    }
    QDir(configDir_).removeRecursively();
    ProgramDir = dir_.path();
    SetDefaultChannelSettings();
  }
};

}  // namespace settingstest
