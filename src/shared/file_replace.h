#pragma once
// Writing a file so that it is either entirely new or entirely old, and never written through
// whatever stands at its name: the settings file and the web link page.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <optional>

namespace zan {

// Writes `bytes` to a new temporary file beside `path` (its name is `path` plus a dot and six
// letters or digits), flushes it to the disk and renames it to `path`. The rename replaces the
// entry at that name, whatever it is: a symbolic link is replaced, never its target; a device
// node or a FIFO is replaced without being opened; a directory stays and the write fails. On any
// failure the temporary file is removed and the old file stays as it was. Returns 0 when the
// file was written, else the error number (errno) of the step that failed.
int ReplaceFile(const QString &path, QByteArrayView bytes);

// Whether `name` is the name of a temporary file that ReplaceFile creates for `fileName`
// ("ZANPiano.ini.Ab12Cd"; the base name compared without regard to letter case).
bool IsReplaceTempName(const QString &name, const QString &fileName);

// Removes the temporary files of writes of `fileName` in `dir` that were interrupted (the
// process ended between creating and renaming them). Only regular files are removed; links and
// directories of such a name stay. Meant for the start, while no write can be running.
void RemoveInterruptedWrites(const QString &dir, const QString &fileName);

// The whole content of the regular file at `path`, or nothing when it cannot be opened, is no
// regular file (a directory, FIFO, device: it is opened without waiting and tested on the open
// descriptor, so nothing can be swapped in between) or holds more than maxSize bytes.
std::optional<QByteArray> ReadSmallFile(const QString &path, qsizetype maxSize);

// A short German sentence for a file error number, for a message to the user.
QString FileErrorText(int error);

}  // namespace zan
