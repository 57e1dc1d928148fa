#pragma once
// The desktop services the program uses: starting a companion program, opening a
// document with the desktop's handler, placing the pointer, the one-instance lock.
// Tests may install their own services that see each request instead of the desktop.
#include <QString>
#include <QStringList>
#include <functional>

namespace zan::desktop {

// Starts the program file with an argument list (never through a shell). False if it
// is missing or cannot be started.
bool StartProgram(const QString &path, const QStringList &arguments = {});

// Opens a document (the web link page) with the desktop's handler for its type.
bool OpenDocument(const QString &path);

// Moves the mouse pointer to a screen position in logical pixels, where the platform allows.
void SetCursorPos(int x, int y);

// The seam: the three requests above go to the installed services while there are any
// (tests install a recorder, tests/common/desktop_recorder.h), else to the desktop.
class Services {
 public:
  virtual ~Services() = default;
  virtual bool StartProgram(const QString &path, const QStringList &arguments) = 0;
  virtual bool OpenDocument(const QString &path) = 0;
  virtual void SetCursorPos(int x, int y) = 0;
};
void InstallServices(Services *services);  // nullptr: the desktop's own again

// Claims the per-user lock of the running instance. False when another live instance
// holds it; a lock left behind by a crashed instance is taken over.
bool ClaimInstanceLock();
// Releases the lock, if this instance holds it, and removes its file.
void ReleaseInstanceLock();
// The lock file (in the user's runtime directory).
QString InstanceLockPath();

}  // namespace zan::desktop
