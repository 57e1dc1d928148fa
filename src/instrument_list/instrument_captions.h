#pragma once
// The captions of the instrument list window's menus, window-free. The short English
// captions of the families and instruments are the window's own in every language; the long
// instrument names of the piano's selector are a separate table.
#include <QtGlobal>
#include <array>

namespace zan {

inline constexpr int FamilyCount = 16;
inline constexpr int FamilySize = 8;

// The translation context of the menus' captions.
inline constexpr char MenuCaptionContext[] = "InstrumentMenus";

// Caption of the top-level menus: index 0 instruments, 1 help.
inline constexpr std::array<const char *, 2> MainCaptions = {
    QT_TRANSLATE_NOOP("InstrumentMenus", "&Instrumente"),
    QT_TRANSLATE_NOOP("InstrumentMenus", "Hilfe")};

// Family k's submenu caption; item i of family k stands for program 8 * k + i.
extern const std::array<const char *, FamilyCount> FamilyCaptions;
extern const std::array<std::array<const char *, FamilySize>, FamilyCount> InstrumentCaptions;

// The help items; "-" marks a separator. Shown translated (MenuCaptionContext).
extern const std::array<const char *, 6> HelpCaptions;

constexpr int ProgramOf(int family, int position) { return FamilySize * family + position; }

}  // namespace zan
