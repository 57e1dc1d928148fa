#pragma once
// The settings file "ZANPiano.ini": volume, instrument, pan and octave offset of the 16 MIDI
// channels. The text codec below needs no window and no file; ReadWriteSettings (shared.h) wraps
// it with the file.
//
// File layout, every line ended by CR LF: the header "[ZAN Piano Einstellungen]", then for each
// channel 0..15 four lines: volume, instrument, pan, octave offset. A number is written with a
// space in front of it when it is not negative (the minus sign takes that place otherwise) and a
// space after it: " 100 ", "-5 ".
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <optional>
#include <vector>

#include "shared/shared.h"

namespace zan {

inline constexpr char SettingsFileName[] = "ZANPiano.ini";
inline constexpr char SettingsHeader[] = "[ZAN Piano Einstellungen]";

// Defaults that the piano window assigns to every channel before the file is read over them.
inline constexpr std::int16_t DefaultVolume = 100;
inline constexpr std::int16_t DefaultInstrument = 0;
inline constexpr std::int16_t DefaultPan = 64;
inline constexpr std::int16_t DefaultOctave = 24;

// A copy of the four per-channel arrays.
struct ChannelSettings {
  ChannelArray Volume{};
  ChannelArray Instrument{};
  ChannelArray Pan{};
  ChannelArray Octave{};
  friend bool operator==(const ChannelSettings &, const ChannelSettings &) = default;
};

// All 16 channels at the defaults.
ChannelSettings DefaultChannelSettings();
// The program-wide arrays ChannelVolume, ChannelInstrument, ChannelPan, ChannelOctave.
ChannelSettings CurrentChannelSettings();
void ApplyChannelSettings(const ChannelSettings &settings);
// Assigns the defaults to all 64 entries of the program-wide arrays.
void SetDefaultChannelSettings();

// The numeric value of one line, read like a classic BASIC Val followed by a conversion to a
// 16-bit integer:
//  - blanks (spaces and tabs) at the start are skipped;
//  - then an optional sign '+' or '-' directly followed by digits with an optional fraction
//    ("12", "-7", "+3", "12.6", ".5", "5."); anything after the number is ignored, including an
//    exponent ("1e3" is 1), further digits after a blank ("1 2" is 1) or letters;
//  - text that does not start that way (letters, empty, a lone sign or point, "- 5") is 0;
//  - a fraction goes to the nearest integer, halfway values away from zero (2.5 -> 3,
//    -2.5 -> -3, 0.5 -> 1);
//  - a result outside -32768..32767 is a conversion error: std::nullopt.
std::optional<std::int16_t> SettingsLineValue(QByteArrayView line);

// Reads settings text over `settings`. The first line is accepted whatever it holds; an empty
// text changes nothing. For each of the 64 entries in file order the next line is read unless the
// end has been reached, and the value of the last line read is assigned, so once the text ends
// every remaining entry takes the value of its last line. A conversion error stops the reading:
// the entries before it hold the file's values, that entry and all later ones keep theirs.
// Lines end with LF, CR LF or a lone CR. The file's values are kept as they are; ClampForControls
// brings them into the ranges of the piano window's controls.
void ParseSettings(QByteArrayView text, ChannelSettings &settings);

// The exact bytes of the settings file for `settings`: 65 lines, each ended by CR LF.
QByteArray SerializeSettings(const ChannelSettings &settings);

// A settings file larger than this is damaged (the program writes about 400 bytes): it is not
// read, and the defaults stay.
inline constexpr qint64 MaxSettingsFileSize = qint64{64} * 1024;

// Writes the file through a temporary file in the same directory that replaces the entry at
// `path` only once it is complete and on the disk (ReplaceFile): a failed write (read-only
// directory, full disk, an immutable file, a directory at that name) leaves the previous file as
// it was, and a link at that name is replaced, never followed. Returns whether the file was
// written; `error`, when given, receives the error number of a failure.
bool WriteSettingsFile(const QString &path, const ChannelSettings &settings, int *error = nullptr);
// Reads `path` over `settings` as ParseSettings does. Returns false, changing nothing, when the
// file cannot be opened, is no regular file (a directory, FIFO, device; it is opened without
// waiting and tested on the open descriptor) or is larger than MaxSettingsFileSize.
bool ReadSettingsFile(const QString &path, ChannelSettings &settings);

// Where the settings file lives. In a directory, the settings file is the entry named
// "ZANPiano.ini" (the exact spelling first, else any spelling without regard to letter case);
// a directory of that name is passed over.
//
// Read from: the user's configuration directory when the file is there, else the program
// directory.
QString SettingsFilePath();
// Written to: the same file when it is in the configuration directory (so that what is written
// is what the next start reads); otherwise the program directory when it can be written and the
// program is not installed (DataDir), else the configuration directory.
QString SettingsWritePath();
// The user's configuration directory for this program (it need not exist yet).
QString SettingsConfigDir();
// Whether a settings file (a regular file) is where it is read from: the main window's
// first-start test.
bool SettingsFileExists();

// One failed attempt to write the settings file.
struct SettingsWriteFailure {
  QString path;
  int error = 0;  // errno
};
// The outcome of a save: where the file was written, or, when every place failed, empty
// `written` and each place tried with its error.
struct SettingsSaveResult {
  QString written;
  std::vector<SettingsWriteFailure> failures;
  bool saved() const { return !written.isEmpty(); }
};
// Writes `settings` to SettingsWritePath(); when that fails, to the configuration directory.
SettingsSaveResult SaveSettingsFile(const ChannelSettings &settings);
// The German message for a save that failed everywhere: names each file and the reason.
QString SettingsSaveFailureText(const SettingsSaveResult &result);

// Removes the temporary files that interrupted saves of the settings file and of the web link
// page left in the program and configuration directories. Called at start, once the instance
// lock is held.
void RemoveInterruptedSaves();

// The values the piano window's controls can show, from the stored values of one channel.
struct ControlValues {
  int Volume;          // 0..127
  int Instrument;      // 0..127, the selector index
  int Pan;             // 0..127
  int OctavePosition;  // 0..4, the octave slider; the offset is 12 x position
};
// 0..127: values below 0 become 0, above 127 become 127.
int ClampMidiValue(int value);
// The slider position 0..4 nearest to offset / 12, halfway values upward (6 -> 1, 30 -> 3);
// negative offsets give 0, offsets above 48 give 4.
int OctavePositionFor(int octaveOffset);
ControlValues ClampForControls(std::int16_t volume, std::int16_t instrument, std::int16_t pan,
                               std::int16_t octaveOffset);
// The same for the program-wide arrays' entries of `channel` (0..15).
ControlValues ClampForControls(int channel);

}  // namespace zan
