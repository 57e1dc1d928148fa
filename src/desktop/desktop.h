#pragma once
// The desktop services the program uses: starting a companion program, opening a
// document with the desktop's handler, placing the pointer, the one-instance lock.
// Tests may install a recorder that sees each request instead of the desktop.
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

// A recorder replaces the three requests above while installed.
struct Recorder {
  QStringList started;  // program paths
  QStringList opened;   // document paths
  QList<QPair<int, int>> cursor;
};
void InstallRecorder(Recorder *recorder);  // nullptr removes it

// Claims the per-user lock of the running instance. False when another live instance
// holds it; a lock left behind by a crashed instance is taken over.
bool ClaimInstanceLock();
// Releases the lock, if this instance holds it, and removes its file.
void ReleaseInstanceLock();
// The lock file (in the user's runtime directory).
QString InstanceLockPath();

}  // namespace zan::desktop
