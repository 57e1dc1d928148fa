/*
 * Carries the channel settings between the four program-wide arrays and a small text file. Reading
 * finds the file, loads its bytes, parses them over a copy of the current values and then assigns
 * the copy to the arrays; saving turns such a copy into text and replaces the file. Both
 * directions look in the configuration directory first, so a save that had to fall back to it is
 * what the next read finds. Values outside the controls' ranges stay in the arrays and are limited
 * only when a window asks for them.
 */
#include "shared/settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "shared/file_replace.h"
#include "shared/language.h"
#include "shared/paths.h"

namespace zan {

ChannelSettings DefaultChannelSettings() {
  ChannelSettings s;
  s.Volume.fill(DefaultVolume);
  s.Instrument.fill(DefaultInstrument);
  s.Pan.fill(DefaultPan);
  s.Octave.fill(DefaultOctave);
  return s;
}

// The braces fill the members in declaration order. All four have the same type, so reordering
// them in ChannelSettings would swap values here without a compile error.
ChannelSettings CurrentChannelSettings() {
  return {ChannelVolume, ChannelInstrument, ChannelPan, ChannelOctave};
}

void ApplyChannelSettings(const ChannelSettings &settings) {
  ChannelVolume = settings.Volume;
  ChannelInstrument = settings.Instrument;
  ChannelPan = settings.Pan;
  ChannelOctave = settings.Octave;
}

void SetDefaultChannelSettings() { ApplyChannelSettings(DefaultChannelSettings()); }

static bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The sign is set aside and applied last, so rounding works on the magnitude alone: "-2.5" gives
// 2, then 3, then -3.
std::optional<std::int16_t> SettingsLineValue(QByteArrayView line) {
  const qsizetype n = line.size();
  qsizetype i = 0;
  while (i < n && (line[i] == ' ' || line[i] == '\t')) ++i;
  bool negative = false;
  if (i < n && (line[i] == '+' || line[i] == '-')) {
    negative = line[i] == '-';
    ++i;
  }
  // The magnitude stops growing once it is far outside the 16-bit range; the digits after that
  // only make it larger still.
  constexpr std::int64_t kBeyondRange = 1'000'000;
  std::int64_t magnitude = 0;
  bool anyDigit = false;
  for (; i < n && IsDigit(line[i]); ++i) {
    anyDigit = true;
    if (magnitude < kBeyondRange) magnitude = magnitude * 10 + (line[i] - '0');
  }
  // Also reached with no digit before the point, as in ".5". For "5." the test fails and the 5
  // stands.
  if (i + 1 < n && line[i] == '.' && IsDigit(line[i + 1])) {
    anyDigit = true;
    // Halfway and above rounds away from zero, so the first fraction digit decides alone.
    if (line[i + 1] >= '5') ++magnitude;
  }
  if (!anyDigit) return std::int16_t{0};
  const std::int64_t value = negative ? -magnitude : magnitude;
  // Tested after sign and rounding: "-32768" fits although its magnitude does not, while "32767.5"
  // has become 32768 and is an error.
  if (value < INT16_MIN || value > INT16_MAX) return std::nullopt;
  return static_cast<std::int16_t>(value);
}

namespace {

// Reads lines one at a time; a line ends with LF, CR LF or a lone CR.
class LineReader {
 public:
  explicit LineReader(QByteArrayView text) : text_(text) {}
  bool AtEnd() const { return pos_ >= text_.size(); }
  // Returns a view into the text without the line end, so the text must outlive it. "a\r\n\r\nb"
  // gives "a", "" and "b"; a line end at the very end adds no empty line.
  QByteArrayView ReadLine() {
    const qsizetype start = pos_;
    while (pos_ < text_.size() && text_[pos_] != '\n' && text_[pos_] != '\r') ++pos_;
    const QByteArrayView line = text_.sliced(start, pos_ - start);
    if (pos_ < text_.size()) {
      if (text_[pos_] == '\r' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '\n') ++pos_;
      ++pos_;
    }
    return line;
  }

 private:
  QByteArrayView text_;
  qsizetype pos_ = 0;
};

}  // namespace

void ParseSettings(QByteArrayView text, ChannelSettings &settings) {
  LineReader reader(text);
  // Reading the first line of an empty file fails: nothing changes.
  if (reader.AtEnd()) return;
  // The header stays in the buffer as the last line read. A text holding nothing else therefore
  // sets all entries to 0, the value of "[ZAN".
  QByteArrayView buffer = reader.ReadLine();
  // Must keep the same order as the list in SerializeSettings, since lines carry no names.
  ChannelArray *const fileOrder[] = {&settings.Volume, &settings.Instrument, &settings.Pan,
                                     &settings.Octave};
  for (int c = 0; c < ChannelCount; ++c) {
    for (ChannelArray *array : fileOrder) {
      if (!reader.AtEnd()) buffer = reader.ReadLine();
      const std::optional<std::int16_t> value = SettingsLineValue(buffer);
      if (!value) return;
      (*array)[c] = *value;
    }
  }
}

QByteArray SerializeSettings(const ChannelSettings &settings) {
  QByteArray out;
  // Only a hint: the default values take 411 bytes, and longer numbers let the array grow.
  out.reserve(512);
  out += SettingsHeader;
  out += "\r\n";
  for (int c = 0; c < ChannelCount; ++c) {
    for (const ChannelArray *array :
         {&settings.Volume, &settings.Instrument, &settings.Pan, &settings.Octave}) {
      const std::int16_t value = (*array)[c];
      if (value >= 0) out += ' ';
      out += QByteArray::number(value);
      out += " \r\n";
    }
  }
  return out;
}

bool WriteSettingsFile(const QString &path, const ChannelSettings &settings, int *error) {
  const int e = ReplaceFile(path, SerializeSettings(settings));
  if (error) *error = e;
  return e == 0;
}

bool ReadSettingsFile(const QString &path, ChannelSettings &settings) {
  const std::optional<QByteArray> text = ReadSmallFile(path, MaxSettingsFileSize);
  if (!text) return false;
  ParseSettings(*text, settings);
  return true;
}

namespace {

QString SettingsName() { return QString::fromLatin1(SettingsFileName); }

// The settings entry in `dir` (see SettingsFilePath); empty when there is none.
QString SettingsEntryIn(const QString &dir) {
  // An empty path would make QDir search the current directory.
  if (dir.isEmpty()) return {};
  const QDir d(dir);
  QString exact = d.filePath(SettingsName());
  const QFileInfo exactInfo(exact);
  // exists() follows links and is false for a dangling one, so isSymLink() is asked too; a link to
  // a directory is still passed over.
  if ((exactInfo.exists() || exactInfo.isSymLink()) && !exactInfo.isDir()) return exact;
  const QStringList names =
      d.entryList(QDir::Files | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
  for (const QString &name : names) {
    if (name.compare(SettingsName(), Qt::CaseInsensitive) == 0 &&
        !QFileInfo(d.filePath(name)).isDir())
      return d.filePath(name);
  }
  return {};
}

// The settings file's path in `dir`: its entry there, else the exact spelling.
QString SettingsPathIn(const QString &dir) {
  const QString found = SettingsEntryIn(dir);
  return found.isEmpty() ? JoinProgramPath(dir, SettingsName()) : found;
}

}  // namespace

QString SettingsConfigDir() {
  return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
}

QString SettingsFilePath() {
  QString inConfig = SettingsEntryIn(SettingsConfigDir());
  if (!inConfig.isEmpty()) return inConfig;
  // With an empty ProgramDir the joined path would begin at the file system root.
  return SettingsPathIn(ProgramDir.isEmpty() ? SettingsConfigDir() : ProgramDir);
}

QString SettingsWritePath() {
  QString inConfig = SettingsEntryIn(SettingsConfigDir());
  if (!inConfig.isEmpty()) return inConfig;
  // Unlike the read path, this can touch the disk: DataDir tries out a temporary file and may
  // create the configuration directory.
  return SettingsPathIn(DataDir());
}

bool SettingsFileExists() { return QFileInfo(SettingsFilePath()).isFile(); }

SettingsSaveResult SaveSettingsFile(const ChannelSettings &settings) {
  SettingsSaveResult result;
  const QString first = SettingsWritePath();
  int error = 0;
  if (WriteSettingsFile(first, settings, &error)) {
    result.written = first;
    return result;
  }
  // Kept even if the second attempt succeeds, so saved() tells the outcome, not an empty list.
  result.failures.push_back({first, error});
  const QString config = SettingsConfigDir();
  // A second attempt in the same directory would only repeat the first.
  if (config.isEmpty() || QFileInfo(first).absolutePath() == QDir(config).absolutePath())
    return result;
  QDir().mkpath(config);
  const QString second = SettingsPathIn(config);
  int again = 0;
  if (WriteSettingsFile(second, settings, &again)) {
    result.written = second;
  } else {
    result.failures.push_back({second, again});
  }
  return result;
}

QString SettingsSaveFailureText(const SettingsSaveResult &result) {
  QString text = QCoreApplication::translate(
      "Settings", "Die Einstellungen des Pianos konnten nicht gespeichert werden !");
  // Both values go into one arg() call, so a "%2" inside a path is not taken for a placeholder.
  for (const SettingsWriteFailure &f : result.failures)
    text += QCoreApplication::translate("Settings", "\n\nDatei: %1\nGrund: %2")
                .arg(QDir::toNativeSeparators(f.path), FileErrorText(f.error));
  text += QCoreApplication::translate("Settings",
                                      "\n\nDie zuletzt gespeicherte Datei bleibt unverändert.");
  return text;
}

void RemoveInterruptedSaves() {
  for (const QString &dir : {ProgramDir, SettingsConfigDir()}) {
    RemoveInterruptedWrites(dir, SettingsName());
    RemoveInterruptedWrites(dir, QString::fromLatin1(WebLinkPageName));
  }
  RemoveInterruptedWrites(SettingsConfigDir(), QString::fromLatin1(LanguageFileName));
}

void ReadWriteSettings(bool save) {
  if (save) {
    SaveSettingsFile(CurrentChannelSettings());
    return;
  }
  // Starting from the current values lets entries after a conversion error keep them.
  ChannelSettings settings = CurrentChannelSettings();
  if (ReadSettingsFile(SettingsFilePath(), settings)) ApplyChannelSettings(settings);
}

int ClampMidiValue(int value) { return std::clamp(value, 0, 127); }

int OctavePositionFor(int octaveOffset) {
  // Without this, an offset of -20 would give position -1.
  if (octaveOffset <= 0) return 0;
  return std::min((octaveOffset + 6) / 12, 4);
}

ControlValues ClampForControls(std::int16_t volume, std::int16_t instrument, std::int16_t pan,
                               std::int16_t octaveOffset) {
  return {ClampMidiValue(volume), ClampMidiValue(instrument), ClampMidiValue(pan),
          OctavePositionFor(octaveOffset)};
}

ControlValues ClampForControls(int channel) {
  // A channel outside the range reads the nearest one: -1 reads 0, 20 reads 15.
  const auto c = static_cast<std::size_t>(std::clamp(channel, 0, ChannelCount - 1));
  return ClampForControls(ChannelVolume[c], ChannelInstrument[c], ChannelPan[c], ChannelOctave[c]);
}

}  // namespace zan
