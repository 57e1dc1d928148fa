#pragma once
// Text of port choices as users write them: compared in any letter case, blanks around them
// ignored. Shared by the output's and the input's port selection.
#include <algorithm>
#include <cctype>
#include <string>

namespace zan::midi {

inline std::string Lowered(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// Without the spaces and tabs around it.
inline std::string Trimmed(const std::string &text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

}  // namespace zan::midi
