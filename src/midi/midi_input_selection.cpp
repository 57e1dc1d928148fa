/*
 * Turns the user's text into a selection, and a selection into an index into a list of source
 * names. ParseInputSelection only sorts the text into modes; whether it is a number or part of a
 * name is decided in ResolveInputPort, against the names passed in. The functions keep no state,
 * so an index holds only for the list it was found in.
 */
#include "midi/midi_input_selection.h"

#include <algorithm>
#include <cctype>

#include "midi/port_text.h"

namespace zan::midi {

InputSelection ParseInputSelection(const char *text) {
  const std::string port = Trimmed(text ? text : "");
  if (port.empty()) return {};
  if (Lowered(port) == "none") return {InputSelection::Mode::None, {}};
  return {InputSelection::Mode::Port, port};
}

std::optional<std::size_t> ResolveInputPort(const std::string &port,
                                            const std::vector<std::string> &names) {
  if (port.empty()) return std::nullopt;
  // At most four digits keeps std::stoul far from overflow; a longer run of digits is searched as
  // name text. With three names, "3" gives index 2, while "0" and "4" give nullopt and are not
  // tried as names.
  if (port.size() <= 4 &&
      std::all_of(port.begin(), port.end(), [](unsigned char c) { return std::isdigit(c) != 0; })) {
    const std::size_t number = std::stoul(port);
    if (number >= 1 && number <= names.size()) return number - 1;
    return std::nullopt;
  }
  const std::string wanted = Lowered(port);
  for (std::size_t i = 0; i < names.size(); ++i)
    if (Lowered(names[i]).find(wanted) != std::string::npos) return i;
  return std::nullopt;
}

std::optional<std::size_t> SelectedSource(const InputSelection &selection,
                                          const std::vector<std::string> &names) {
  switch (selection.mode) {
    case InputSelection::Mode::Port:
      return ResolveInputPort(selection.port, names);
    case InputSelection::Mode::Source: {
      // Whole name and exact case, unlike the search for a Port.
      const auto at = std::find(names.begin(), names.end(), selection.port);
      if (at == names.end()) return std::nullopt;
      return static_cast<std::size_t>(at - names.begin());
    }
    case InputSelection::Mode::Hardware:
    case InputSelection::Mode::None:
      break;
  }
  return std::nullopt;
}

std::string NumberedNames(const std::vector<std::string> &names, std::size_t first) {
  if (names.empty()) return "none";
  std::string list;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i) list += ", ";
    list += std::to_string(first + i) + " \"" + names[i] + "\"";
  }
  return list;
}

std::string NoSuchSourceLine(const std::string &port, const std::vector<std::string> &names) {
  return "zan: ZAN_MIDI_IN \"" + port +
         "\" names no MIDI source; the sources are: " + NumberedNames(names, 1);
}

}  // namespace zan::midi
