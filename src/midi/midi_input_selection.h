#pragma once
// Which MIDI sources the input connects to by itself, from the user's selection
// (the ZAN_MIDI_IN environment variable).
#include <optional>
#include <string>
#include <vector>

namespace zan::midi {

struct InputSelection {
  enum class Mode {
    Hardware,  // unset or empty: every hardware source present on opening
    None,      // "none": no input port at all
    Port,      // a port number (1 is the first source) or part of a port name
    Source,    // the source of exactly this name (chosen in the piano's menu)
  };
  Mode mode = Mode::Hardware;
  std::string
      port;  // for Port: the text as given, without surrounding blanks; for Source: the name
};

InputSelection ParseInputSelection(const char *text);

// The source a Port selection names among `names` (in source-number order): the number's
// source, else the first name containing the text in any letter case. nullopt: none.
std::optional<std::size_t> ResolveInputPort(const std::string &port,
                                            const std::vector<std::string> &names);

// The source a selection of Port or Source connects to among `names`; nullopt: none (and
// always for Hardware and None).
std::optional<std::size_t> SelectedSource(const InputSelection &selection,
                                          const std::vector<std::string> &names);

// Names numbered for a message, from `first`: 1 "a:x", 2 "b:y"; "none" for no names.
std::string NumberedNames(const std::vector<std::string> &names, std::size_t first);

// The one line on standard error for a Port selection that names none of `names`.
std::string NoSuchSourceLine(const std::string &port, const std::vector<std::string> &names);

}  // namespace zan::midi
