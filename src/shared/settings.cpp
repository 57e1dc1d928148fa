#include "shared/settings.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>
#include <cstdint>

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
  if (i + 1 < n && line[i] == '.' && IsDigit(line[i + 1])) {
    anyDigit = true;
    // Halfway and above rounds away from zero, so the first fraction digit decides alone.
    if (line[i + 1] >= '5') ++magnitude;
  }
  if (!anyDigit) return std::int16_t{0};
  const std::int64_t value = negative ? -magnitude : magnitude;
  if (value < INT16_MIN || value > INT16_MAX) return std::nullopt;
  return static_cast<std::int16_t>(value);
}

namespace {

// Reads lines one at a time; a line ends with LF, CR LF or a lone CR.
class LineReader {
 public:
  explicit LineReader(QByteArrayView text) : text_(text) {}
  bool AtEnd() const { return pos_ >= text_.size(); }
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
  QByteArrayView buffer = reader.ReadLine();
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

bool WriteSettingsFile(const QString &path, const ChannelSettings &settings) {
  QSaveFile file(path);
  // Unbuffered, so that a short write (file size limit, full disk) shows in write()'s result:
  // the file engine reports it as partial success without an error, and a buffered QSaveFile
  // would then commit the truncated file.
  if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return false;
  const QByteArray bytes = SerializeSettings(settings);
  qsizetype written = 0;
  while (written < bytes.size()) {
    const qint64 n = file.write(bytes.constData() + written, bytes.size() - written);
    if (n <= 0) {
      file.cancelWriting();
      break;
    }
    written += n;
  }
  // commit() replaces the old file only when nothing failed; otherwise it removes the
  // temporary file and the old one stays as it was.
  return file.commit();
}

bool ReadSettingsFile(const QString &path, ChannelSettings &settings) {
  if (QFileInfo(path).isDir()) return false;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return false;
  ParseSettings(file.readAll(), settings);
  return true;
}

QString SettingsFilePath() {
  const QString dir = DataDir();
  const QString name = QString::fromLatin1(SettingsFileName);
  const QString found = FindFileNoCase(dir, name);
  return found.isEmpty() ? JoinProgramPath(dir, name) : found;
}

bool SettingsFileExists() {
  return !FindFileNoCase(DataDir(), QString::fromLatin1(SettingsFileName)).isEmpty();
}

void ReadWriteSettings(bool save) {
  const QString path = SettingsFilePath();
  if (save) {
    WriteSettingsFile(path, CurrentChannelSettings());
    return;
  }
  ChannelSettings settings = CurrentChannelSettings();
  if (ReadSettingsFile(path, settings)) ApplyChannelSettings(settings);
}

int ClampMidiValue(int value) { return std::clamp(value, 0, 127); }

int OctavePositionFor(int octaveOffset) {
  if (octaveOffset <= 0) return 0;
  return std::min((octaveOffset + 6) / 12, 4);
}

ControlValues ClampForControls(std::int16_t volume, std::int16_t instrument, std::int16_t pan,
                               std::int16_t octaveOffset) {
  return {ClampMidiValue(volume), ClampMidiValue(instrument), ClampMidiValue(pan),
          OctavePositionFor(octaveOffset)};
}

ControlValues ClampForControls(int channel) {
  const auto c = static_cast<std::size_t>(std::clamp(channel, 0, ChannelCount - 1));
  return ClampForControls(ChannelVolume[c], ChannelInstrument[c], ChannelPan[c], ChannelOctave[c]);
}

}  // namespace zan
