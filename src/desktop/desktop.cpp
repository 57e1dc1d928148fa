#include "desktop/desktop.h"

#include <QCursor>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLockFile>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>
#include <memory>

namespace zan::desktop {
namespace {

// The desktop's own services.
class DesktopServices final : public Services {
 public:
  bool StartProgram(const QString &path, const QStringList &arguments) override {
    const QFileInfo info(path);
    if (!info.isFile() || !info.isExecutable()) return false;
    return QProcess::startDetached(path, arguments, info.absolutePath());
  }
  bool OpenDocument(const QString &path) override {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
  }
  void SetCursorPos(int x, int y) override {
    // Wayland lets no client move the pointer: the pointer stays where the user left it.
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) return;
    QCursor::setPos(x, y);
  }
};

Services *installedServices = nullptr;
std::unique_ptr<QLockFile> instanceLock;

Services &Current() {
  static DesktopServices desktop;
  return installedServices ? *installedServices : desktop;
}

}  // namespace

void InstallServices(Services *services) { installedServices = services; }

bool StartProgram(const QString &path, const QStringList &arguments) {
  return Current().StartProgram(path, arguments);
}

bool OpenDocument(const QString &path) { return Current().OpenDocument(path); }

void SetCursorPos(int x, int y) { Current().SetCursorPos(x, y); }

QString InstanceLockPath() {
  QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (dir.isEmpty()) dir = QDir::tempPath();
  return dir + QStringLiteral("/zan-quintenzirkel.lock");
}

bool ClaimInstanceLock() {
  // One lock per user: the runtime directory is private to the user and cleared at
  // log-out; QLockFile recognises a lock whose process is gone and takes it over.
  instanceLock = std::make_unique<QLockFile>(InstanceLockPath());
  instanceLock->setStaleLockTime(0);
  if (instanceLock->tryLock(0)) return true;
  instanceLock.reset();
  return false;
}

void ReleaseInstanceLock() {
  // Unlocking removes the lock file.
  instanceLock.reset();
}

}  // namespace zan::desktop
