#pragma once
// The windows are drawn in the fixed light colours of their design. The desktop's palette
// (a dark theme) must not reach their text, menus and dialogs, so the program sets this
// palette for the whole application at start.
#include <QPalette>

namespace zan {

QPalette DesignPalette();

// Sets DesignPalette() on the application; call once the QApplication exists.
void UseDesignPalette();

}  // namespace zan
