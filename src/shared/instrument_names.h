#pragma once
// The 128 instruments of the General MIDI sound set. Entry i is program number i (counting from
// 0), so the order is part of the contract: the instrument selector's item index is the program
// number sent in program-change messages.
#include <array>

namespace zan {

inline constexpr int InstrumentCount = 128;
extern const std::array<const char *, InstrumentCount> InstrumentNames;

}  // namespace zan
