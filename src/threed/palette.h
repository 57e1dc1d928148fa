#pragma once
// The windows are drawn in the fixed light colours of their design. The desktop's palette
// (a dark theme) must not reach their text, menus and dialogs, so the program sets this
// palette for the whole application at start.
#include <QColor>
#include <QPalette>

namespace zan {

// A colour of the form design, written there as 0x00BBGGRR.
inline QColor FromBgr(int bgr) { return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF); }

QPalette DesignPalette();

// Sets DesignPalette() on the application; call once the QApplication exists.
void UseDesignPalette();

}  // namespace zan
