#pragma once
// The captions of the instrument list window's menus, window-free. These short English
// captions are the window's own; the long instrument names of the piano's selector are
// a separate table.
#include <array>

namespace zan {

inline constexpr int FamilyCount = 16;
inline constexpr int FamilySize = 8;

// Caption of the top-level menus: index 0 instruments, 1 help.
inline constexpr std::array<const char *, 2> MainCaptions = {"&Instrumente", "Hilfe"};

// Family k's submenu caption; item i of family k stands for program 8 * k + i.
extern const std::array<const char *, FamilyCount> FamilyCaptions;
extern const std::array<std::array<const char *, FamilySize>, FamilyCount> InstrumentCaptions;

// The help items; "-" marks a separator.
extern const std::array<const char *, 6> HelpCaptions;

constexpr int ProgramOf(int family, int position) { return FamilySize * family + position; }

}  // namespace zan
