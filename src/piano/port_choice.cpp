/*
 * Translates between the MIDI ports a user has chosen by name and the ports that are present. The
 * Resolve functions turn a choice into a device number or an input selection and flag a port that
 * is gone, for which the Missing functions word a message. In the other direction, the Shown
 * functions turn what is open back into a choice, and the menu functions list the ports with that
 * choice checked. The functions keep no state and work on the lists they are given, where output
 * device 0 is the built-in synthesizer.
 */
#include "piano/port_choice.h"

#include <algorithm>

namespace zan::piano {
namespace {

std::vector<std::string>::const_iterator Find(const std::vector<std::string> &names,
                                              std::vector<std::string>::const_iterator from,
                                              const QString &name) {
  const std::string wanted = name.toStdString();
  return std::find(from, names.end(), wanted);
}

}  // namespace

std::string WithoutSequencerAddress(const std::string &name) {
  // " client:port" at the end, both numbers.
  const auto space = name.find_last_of(' ');
  if (space == std::string::npos) return name;
  const std::string tail = name.substr(space + 1);
  // Only the first colon splits the tail, so "1:2:3" fails the digit test on "2:3", and "24:"
  // fails on its empty second half. Such names come back whole.
  const auto colon = tail.find(':');
  const auto digits = [](const std::string &t) {
    return !t.empty() &&
           std::all_of(t.begin(), t.end(), [](unsigned char c) { return c >= '0' && c <= '9'; });
  };
  if (colon == std::string::npos || !digits(tail.substr(0, colon)) ||
      !digits(tail.substr(colon + 1)))
    return name;
  return name.substr(0, space);
}

bool IsOwnPort(const std::string &name) { return name.rfind(OwnClientName, 0) == 0; }

OutputResolution ResolveOutputChoice(const QString &port,
                                     const std::vector<std::string> &deviceNames) {
  if (port.isEmpty()) return {};
  // Device 0 is the synthesizer, whatever its name: only the ports after it are matched.
  const auto first = deviceNames.empty() ? deviceNames.end() : deviceNames.begin() + 1;
  // The full name is tried first, so that of two devices differing only in their numbers the
  // chosen one wins.
  auto at = Find(deviceNames, first, port);
  if (at == deviceNames.end()) {
    // The sequencer's ports end in their numbers ("Keys:Keys MIDI 1 24:0"), which change as
    // devices come and go: without them the name still finds its port.
    const std::string wanted = WithoutSequencerAddress(port.toStdString());
    // Takes the first device whose shortened name fits: a stored "Keys:Keys MIDI 1 24:0" finds
    // "Keys:Keys MIDI 1 28:0".
    at = std::find_if(first, deviceNames.end(), [&](const std::string &name) {
      return WithoutSequencerAddress(name) == wanted;
    });
  }
  const auto index = at - deviceNames.begin();
  // Device numbers are 16-bit, so a position above 32767 counts as missing too and falls back to
  // device 0.
  if (at == deviceNames.end() || index > INT16_MAX) return {0, true};
  return {static_cast<std::int16_t>(index), false};
}

InputResolution ResolveInputChoice(const MidiInChoice &choice,
                                   const std::vector<std::string> &sourceNames) {
  using Mode = midi::InputSelection::Mode;
  switch (choice.kind) {
    case MidiInChoice::Kind::Hardware:
      return {};
    case MidiInChoice::Kind::None:
      return {{Mode::None, {}}, false};
    case MidiInChoice::Kind::Source:
      // Sources need the full name; unlike outputs, they get no second search without the numbers.
      if (choice.source.isEmpty() ||
          Find(sourceNames, sourceNames.begin(), choice.source) == sourceNames.end())
        return {{}, true};
      return {{Mode::Source, choice.source.toStdString()}, false};
  }
  return {};
}

std::string MissingOutputLine(const QString &port) {
  return "zan: the MIDI output \"" + port.toStdString() +
         "\" chosen in the piano's menu is not there; the built-in synthesizer plays";
}

std::string MissingInputLine(const QString &source) {
  return "zan: the MIDI source \"" + source.toStdString() +
         "\" chosen in the piano's menu is not there; all hardware sources are connected";
}

MidiInChoice InputChoiceShown(const midi::InputSelection &selection,
                              const std::vector<std::string> &connected) {
  using Mode = midi::InputSelection::Mode;
  switch (selection.mode) {
    case Mode::Hardware:
      return {};
    case Mode::None:
      return {MidiInChoice::Kind::None, {}};
    case Mode::Port:
    case Mode::Source:
      break;
  }
  // In both modes the first connected name is shown, and the requested one only while nothing is
  // connected.
  const std::string &name = connected.empty() ? selection.port : connected.front();
  return {MidiInChoice::Kind::Source, QString::fromStdString(name)};
}

QString OutputChoiceShown(std::int16_t device, const std::vector<std::string> &deviceNames) {
  // With three devices, 1 and 2 give their names; 0, negative numbers and 3 give the empty name
  // that stands for the synthesizer.
  if (device <= 0 || static_cast<std::size_t>(device) >= deviceNames.size()) return {};
  return QString::fromStdString(deviceNames[static_cast<std::size_t>(device)]);
}

std::vector<PortMenuEntry> InputMenuEntries(const std::vector<std::string> &sourceNames,
                                            const MidiInChoice &current) {
  using Kind = MidiInChoice::Kind;
  std::vector<PortMenuEntry> out;
  out.push_back({AllHardwareSourcesText, current.kind == Kind::Hardware, true, false, {}, {}});
  out.push_back({NoSourceText, current.kind == Kind::None, true, false, {Kind::None, {}}, {}});
  // Turns true once the choice in effect has its check mark, so of two sources with the same name
  // only the first is checked.
  bool shown = current.kind != Kind::Source;
  for (const std::string &name : sourceNames) {
    const QString text = QString::fromStdString(name);
    const bool checked = !shown && current.source == text;
    shown = shown || checked;
    out.push_back({text, checked, true, false, {Kind::Source, text}, {}});
  }
  // A chosen source that is not in the list gets a checked entry at the end, so the menu still
  // shows the choice.
  if (!shown) out.push_back({current.source, true, false, false, current, {}});
  if (out.size() > 2) out[2].separatorBefore = true;
  return out;
}

std::vector<PortMenuEntry> OutputMenuEntries(const std::vector<std::string> &deviceNames,
                                             const QString &current) {
  std::vector<PortMenuEntry> out;
  out.push_back({BuiltInSynthText, current.isEmpty(), true, false, {}, {}});
  bool shown = current.isEmpty();
  for (std::size_t i = 1; i < deviceNames.size(); ++i) {
    // Own ports are not offered; if one is nevertheless the current choice, it still gets the
    // extra entry after the loop.
    if (IsOwnPort(deviceNames[i])) continue;
    const QString text = QString::fromStdString(deviceNames[i]);
    const bool checked = !shown && current == text;
    shown = shown || checked;
    out.push_back({text, checked, true, false, {}, text});
  }
  if (!shown) out.push_back({current, true, false, false, {}, current});
  // Entry 0 is the synthesizer, so the separator goes before the first port, and is left out when
  // there is none.
  if (out.size() > 1) out[1].separatorBefore = true;
  return out;
}

}  // namespace zan::piano
