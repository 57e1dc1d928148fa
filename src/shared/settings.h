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

// Writes the file through a temporary file in the same directory that replaces `path` only once
// it is complete: a failed write (read-only directory, full disk, a file that cannot be
// replaced) leaves the previous file as it was. Returns whether the file was written.
bool WriteSettingsFile(const QString &path, const ChannelSettings &settings);
// Reads `path` over `settings` as ParseSettings does. Returns false, changing nothing, when the
// file cannot be opened.
bool ReadSettingsFile(const QString &path, ChannelSettings &settings);

// Where the settings file is read and written: in DataDir(), the file whose name matches
// "ZANPiano.ini" without regard to letter case if there is one (the exact spelling first), else
// DataDir()/ZANPiano.ini.
QString SettingsFilePath();
// Whether the settings file exists where it is written (the main window's first-start test).
bool SettingsFileExists();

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
