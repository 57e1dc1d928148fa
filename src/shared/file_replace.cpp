/*
 * Replaces whole files and reads small ones through POSIX calls, with write failures returned as
 * errno values that FileErrorText can put into words. ReplaceFile takes a temporary name from
 * RandomSuffix, fills that file through WriteAll and renames it over the target. IsReplaceTempName
 * recognises the same name pattern, which lets RemoveInterruptedWrites find what an interrupted
 * run left behind. Generator and recogniser share the suffix length and its characters, so the two
 * must change together.
 */
#include "shared/file_replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <cstring>

namespace zan {
namespace {

constexpr int kTempSuffixLength = 6;

bool IsTempChar(QChar c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}

// The bound is 62 (26 + 26 + 10 characters), since sizeof also counts the closing NUL; six draws
// give about 57 billion possible suffixes.
QString RandomSuffix() {
  static constexpr char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  QString s;
  for (int i = 0; i < kTempSuffixLength; ++i)
    s += QLatin1Char(kChars[QRandomGenerator::global()->bounded(int(sizeof kChars - 1))]);
  return s;
}

// Writes all of `bytes`; returns 0 or the error number.
int WriteAll(int fd, QByteArrayView bytes) {
  const char *p = bytes.data();
  qsizetype left = bytes.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, static_cast<size_t>(left));
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    // A result of zero would leave `left` unchanged and the loop could run forever, so it counts
    // as an I/O error.
    if (n == 0) return EIO;
    p += n;
    left -= n;
  }
  return 0;
}

}  // namespace

int ReplaceFile(const QString &path, QByteArrayView bytes) {
  const QByteArray target = QFile::encodeName(path);
  QByteArray temp;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temp = QFile::encodeName(path + u'.' + RandomSuffix());
    // O_EXCL makes the call fail with EEXIST when the name is taken, even by a link, so an
    // existing file is never written; only that error leads to another suffix.
    fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) return errno;
  }
  if (fd < 0) return EEXIST;
  // A file that is replaced keeps its permissions.
  struct stat old {};
  // lstat does not follow a link, so only a regular file at the name passes on its mode; otherwise
  // the new file has 0666 less the umask.
  if (::lstat(target.constData(), &old) == 0 && S_ISREG(old.st_mode))
    ::fchmod(fd, old.st_mode & 07777);
  int error = WriteAll(fd, bytes);
  // On the disk before the rename: after a crash the name holds the old file or the new one.
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && error == 0 && errno != EINTR) error = errno;
  if (error == 0 && ::rename(temp.constData(), target.constData()) != 0) error = errno;
  if (error != 0) ::unlink(temp.constData());
  return error;
}

bool IsReplaceTempName(const QString &name, const QString &fileName) {
  // For "ZANPiano.ini.Ab12Cd" the sizes are 12 + 1 + 6 = 19. The exact length also guarantees that
  // the index of the dot below exists.
  if (name.size() != fileName.size() + 1 + kTempSuffixLength) return false;
  if (!name.startsWith(fileName, Qt::CaseInsensitive) || name[fileName.size()] != u'.')
    return false;
  for (qsizetype i = fileName.size() + 1; i < name.size(); ++i)
    if (!IsTempChar(name[i])) return false;
  return true;
}

void RemoveInterruptedWrites(const QString &dir, const QString &fileName) {
  // With an empty file name, a hidden file such as ".bashrc" would match, being a dot and six
  // letters; an empty directory would mean the current one.
  if (dir.isEmpty() || fileName.isEmpty()) return;
  const QDir d(dir);
  const QStringList names =
      d.entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  for (const QString &name : names) {
    if (!IsReplaceTempName(name, fileName)) continue;
    const QByteArray entry = QFile::encodeName(d.filePath(name));
    struct stat st {};
    // QDir::Files also lists links to files; lstat looks at the entry itself, so a link fails the
    // test.
    if (::lstat(entry.constData(), &st) == 0 && S_ISREG(st.st_mode)) ::unlink(entry.constData());
  }
}

std::optional<QByteArray> ReadSmallFile(const QString &path, qsizetype maxSize) {
  // Without waiting: opening a FIFO for reading would wait for a writer.
  const int fd =
      ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= maxSize;
  QByteArray text;
  if (ok) {
    // One byte more than allowed tells a file that grew since fstat.
    text.resize(maxSize + 1);
    qsizetype got = 0;
    // With maxSize 64 the buffer has 65 bytes: a 64-byte file ends with a read of 0 and passes,
    // while a 65th byte takes `got` over the limit.
    while (got < text.size()) {
      const ssize_t n = ::read(fd, text.data() + got, static_cast<size_t>(text.size() - got));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) ok = false;
      if (n <= 0) break;
      got += n;
    }
    if (got > maxSize) ok = false;
    text.truncate(got);
  }
  ::close(fd);
  if (!ok) return std::nullopt;
  return text;
}

QString FileErrorText(int error) {
  switch (error) {
    case ENOSPC:
      return QCoreApplication::translate("FileErrors", "Der Datenträger ist voll.");
    case EDQUOT:
      return QCoreApplication::translate("FileErrors",
                                         "Der Speicherplatz des Benutzers ist erschöpft.");
    case EFBIG:
      return QCoreApplication::translate("FileErrors", "Die Datei wäre zu groß.");
    case EACCES:
      return QCoreApplication::translate("FileErrors", "Der Zugriff wurde verweigert.");
    case EPERM:
      return QCoreApplication::translate("FileErrors",
                                         "Die Datei oder das Verzeichnis ist gesperrt.");
    case EROFS:
      return QCoreApplication::translate("FileErrors", "Der Datenträger ist schreibgeschützt.");
    case EISDIR:
      return QCoreApplication::translate("FileErrors", "An dieser Stelle steht ein Verzeichnis.");
    case ENOTDIR:
      return QCoreApplication::translate("FileErrors", "Ein Teil des Pfades ist kein Verzeichnis.");
    case ENOENT:
      // Worded for writing: ReplaceFile creates its file itself, so what is missing there is a
      // directory on the path.
      return QCoreApplication::translate("FileErrors", "Das Verzeichnis fehlt.");
    case EIO:
      return QCoreApplication::translate("FileErrors", "Ein Ein-/Ausgabefehler ist aufgetreten.");
    default:
      return QCoreApplication::translate("FileErrors", "Fehler %1 (%2).")
          .arg(error)
          .arg(QString::fromLocal8Bit(std::strerror(error)));
  }
}

}  // namespace zan
