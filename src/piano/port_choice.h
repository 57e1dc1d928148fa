#pragma once
// The piano's MIDI port choices without the window: which device or sources a kept choice
// names among the ports there are now, the line said when a kept port is missing, and the
// entries of the two port menus with the choice in effect checked.
//
// Ports are matched by their full name, never by number: the numbers change as ports come
// and go. Device 0 of the output is the built-in synthesizer; its number never changes.
#include <QString>
#include <cstdint>
#include <string>
#include <vector>

#include "midi/midi_input_selection.h"
#include "shared/view_choices.h"

namespace zan::piano {

// The start of the names of the program's own MIDI clients ("ZAN Midi Piano" for the input,
// "ZAN Midi Piano Ausgang" for the output, "ZAN Midi Piano-01" for another instance's input).
inline constexpr char OwnClientName[] = "ZAN Midi Piano";
bool IsOwnPort(const std::string &name);

// An ALSA sequencer port's name without the numbers at its end ("Keys:Keys MIDI 1 24:0"
// gives "Keys:Keys MIDI 1"); other names as they are.
std::string WithoutSequencerAddress(const std::string &name);

// The output device a kept choice opens among the devices offered now (device-number order,
// device 0 first): the port of exactly that name, else the sequencer port that has that name
// but other numbers. missing: a port was chosen and is not there, so the synthesizer plays.
struct OutputResolution {
  std::int16_t device = 0;
  bool missing = false;
  friend bool operator==(const OutputResolution &, const OutputResolution &) = default;
};
OutputResolution ResolveOutputChoice(const QString &port,
                                     const std::vector<std::string> &deviceNames);

// The input selection a kept choice opens among the sources offered now. missing: a source
// was chosen and is not there, so every hardware source is taken (the default).
struct InputResolution {
  midi::InputSelection selection;
  bool missing = false;
};
InputResolution ResolveInputChoice(const MidiInChoice &choice,
                                   const std::vector<std::string> &sourceNames);

// The one line on standard error for a kept port that is missing at the start.
std::string MissingOutputLine(const QString &port);
std::string MissingInputLine(const QString &source);

// The choice an input selection of the environment (ZAN_MIDI_IN) amounts to, for showing it:
// a Port selection shows the source it connected to, or else its text.
MidiInChoice InputChoiceShown(const midi::InputSelection &selection,
                              const std::vector<std::string> &connected);
// The choice the opened output device amounts to: device 0 is the synthesizer (empty).
QString OutputChoiceShown(std::int16_t device, const std::vector<std::string> &deviceNames);

// One entry of a port menu: its text, whether it is the choice in effect, whether it can be
// chosen (a chosen port that is gone is shown, checked, but cannot be chosen again), a
// separator before it, and what choosing it chooses.
struct PortMenuEntry {
  QString text;
  bool checked = false;
  bool enabled = true;
  bool separatorBefore = false;
  MidiInChoice in;  // "MIDI-Eingang"
  QString out;      // "MIDI-Ausgang": the port's name; empty for the synthesizer
  friend bool operator==(const PortMenuEntry &, const PortMenuEntry &) = default;
};

// "Alle Hardware-Quellen", "Keiner", then every source by name.
std::vector<PortMenuEntry> InputMenuEntries(const std::vector<std::string> &sourceNames,
                                            const MidiInChoice &current);
// "Eingebauter Synthesizer" (device 0), then every further device (the system's output
// ports) by name, but for the program's own (its input: the output would play into itself).
std::vector<PortMenuEntry> OutputMenuEntries(const std::vector<std::string> &deviceNames,
                                             const QString &current);

}  // namespace zan::piano
