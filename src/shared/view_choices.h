#pragma once
// What the user chose in the menus of the piano's keys and of the circle's chord blocks and
// scale row: which scale the keys mark, which names they show, how the blocks play. The
// choices hold for the whole run and are kept for the next start in a file of their own in the
// user's configuration directory ("ZANAuswahl.ini"; the settings file stays as it is).
//
// The piano's MIDI ports are kept here too, by name, so that ports numbered otherwise at the next
// start do not pick the wrong one.
//
// File layout: UTF-8 text, a header line "[ZAN Auswahl]", then one "Name=Value" line per
// choice, the value being the menu text of the choice ("Tonleiter=Dorisch") or 0/1 for the
// items that are switched on and off. A MIDI port is kept by its full name
// ("MidiAusgang=zanreader:in"); the MIDI systems' port names always hold a colon, so none
// is taken for "Alle Hardware-Quellen", "Keiner" or "Eingebauter Synthesizer". Lines are read
// independently: an unknown name, a value that is not one of the texts, a missing line or a damaged
// file leave that choice at its default. Lines end with LF; a CR before it is ignored.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QtGlobal>
#include <array>

namespace zan {

inline constexpr char ViewChoicesFileName[] = "ZANAuswahl.ini";
inline constexpr char ViewChoicesHeader[] = "[ZAN Auswahl]";
// A larger file is not one this program wrote: it is read as if it were missing.
inline constexpr qsizetype MaxViewChoicesFileSize = 4096;

// The scales the piano can mark: the major scale of the selected key, the three minor scales
// of its relative minor, and the church modes on its own tonic.
enum class ScaleKind {
  Major,
  NaturalMinor,
  HarmonicMinor,
  MelodicMinor,
  Dorian,
  Phrygian,
  Lydian,
  Mixolydian,
  Locrian
};
inline constexpr int ScaleKindCount = 9;

// How a chord block plays: its first three notes together, all four together, or the four one
// after another (each held until the mouse is released).
enum class ChordPlayMode { Triad, Seventh, Broken };
inline constexpr int ChordPlayModeCount = 3;

// How the scale row plays: tonic to tonic upwards, downwards, or up and down again.
enum class ScaleRowMode { Up, Down, UpDown };
inline constexpr int ScaleRowModeCount = 3;

// The menu texts in German, which are also the values in the file in every language.
QString ScaleKindText(ScaleKind kind);          // "Dur", "Natürliches Moll", ... "Lokrisch"
QString ChordPlayModeText(ChordPlayMode mode);  // "Dreiklang", "Vierklang", "Gebrochen"
QString ScaleRowModeText(ScaleRowMode mode);    // "Aufwärts", "Abwärts", "Auf und ab"
inline constexpr char CadenceMenuText[] = QT_TRANSLATE_NOOP("ViewChoices", "Kadenz spielen");
// The same texts as the menus show them, in the language in force.
QString ScaleKindMenuText(ScaleKind kind);
QString ChordPlayModeMenuText(ChordPlayMode mode);
QString ScaleRowModeMenuText(ScaleRowMode mode);
QString CadenceMenuLabel();

// The piano's MIDI port menus and their fixed entries.
inline const QString MidiInMenuText = QStringLiteral("MIDI-Eingang");
inline const QString AllHardwareSourcesText = QStringLiteral("Alle Hardware-Quellen");
inline const QString NoSourceText = QStringLiteral("Keiner");
inline const QString MidiOutMenuText = QStringLiteral("MIDI-Ausgang");
inline const QString BuiltInSynthText = QStringLiteral("Eingebauter Synthesizer");

// Which MIDI sources the piano's input connects to.
struct MidiInChoice {
  enum class Kind {
    Hardware,  // "Alle Hardware-Quellen": every hardware source, also those plugged in later
    None,      // "Keiner": no input port at all
    Source,    // the one source of this name
  };
  Kind kind = Kind::Hardware;
  QString source;  // for Source
  friend bool operator==(const MidiInChoice &, const MidiInChoice &) = default;
};

struct ViewChoices {
  ScaleKind Scale = ScaleKind::Major;
  bool ScaleMarks = true;      // "Tonleiter anzeigen"
  bool NoteNames = false;      // "Notennamen anzeigen"
  bool BlackKeyNames = false;  // "Auch schwarze Tasten"
  ChordPlayMode Chord = ChordPlayMode::Seventh;
  ScaleRowMode Row = ScaleRowMode::Up;
  MidiInChoice MidiIn;  // "MIDI-Eingang"
  QString MidiOut;      // "MIDI-Ausgang": a port's name; empty for "Eingebauter Synthesizer"
  friend bool operator==(const ViewChoices &, const ViewChoices &) = default;
};

// The text codec, without a file.
ViewChoices ParseViewChoices(QByteArrayView text);
QByteArray FormatViewChoices(const ViewChoices &choices);

// The choices of this run. Defaults until OpenViewChoices reads the file.
ViewChoices &CurrentViewChoices();

// The file's place: in the user's configuration directory.
QString ViewChoicesPath();
// Reads the file at `path` into the choices of the run (defaults for what it does not say, all
// defaults when it is missing, no regular file, too large or unreadable) and from then on
// writes the choices there whenever SaveViewChoices is called. Until it has been called,
// SaveViewChoices writes nothing (tests and tools that never opened the file leave it alone).
void OpenViewChoices(const QString &path);
// Writes the choices of the run to the opened file (replacing it whole); false when that failed
// or no file was opened. A failed write is not reported to the user: the choices still hold
// for the run.
bool SaveViewChoices();
// Removes what interrupted writes of the file left in its directory; at start.
void RemoveInterruptedViewChoiceWrites();

}  // namespace zan
