/*
 * Builds one palette with a fixed colour for each role it sets, in all three colour groups, and
 * installs it application-wide. Active and inactive windows get identical colours, so losing the
 * focus changes nothing in the look; only the disabled group differs.
 */
#include "threed/palette.h"

#include <QApplication>

#include "threed/threed.h"

namespace zan {

QPalette DesignPalette() {
  const QColor black(0, 0, 0), white(0xFF, 0xFF, 0xFF), grey(0x80, 0x80, 0x80);
  // This constructor derives the remaining roles from the two colours; the loop then replaces the
  // derived values, so a role missing from the loop keeps a derived colour.
  QPalette pal(black, WindowGrey);  // window text, window (button, light and dark follow)
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    const bool off = group == QPalette::Disabled;
    pal.setColor(group, QPalette::Window, WindowGrey);
    pal.setColor(group, QPalette::WindowText, off ? grey : black);
    pal.setColor(group, QPalette::Base, white);
    pal.setColor(group, QPalette::AlternateBase, QColor(0xF0, 0xF0, 0xF0));
    pal.setColor(group, QPalette::Text, off ? grey : black);
    pal.setColor(group, QPalette::PlaceholderText, grey);
    pal.setColor(group, QPalette::Button, WindowGrey);
    pal.setColor(group, QPalette::ButtonText, off ? grey : black);
    pal.setColor(group, QPalette::BrightText, white);
    pal.setColor(group, QPalette::Light, white);
    pal.setColor(group, QPalette::Midlight, QColor(0xDF, 0xDF, 0xDF));
    pal.setColor(group, QPalette::Mid, QColor(0xA0, 0xA0, 0xA0));
    pal.setColor(group, QPalette::Dark, grey);
    pal.setColor(group, QPalette::Shadow, black);
    // A disabled selection turns grey instead of navy, while its text stays white in every group,
    // so it remains readable on both.
    pal.setColor(group, QPalette::Highlight, off ? grey : QColor(0x00, 0x00, 0x80));
    pal.setColor(group, QPalette::HighlightedText, white);
    pal.setColor(group, QPalette::ToolTipBase, QColor(0xFF, 0xFF, 0xE1));
    pal.setColor(group, QPalette::ToolTipText, black);
    pal.setColor(group, QPalette::Link, QColor(0x00, 0x00, 0xCC));
    pal.setColor(group, QPalette::LinkVisited, QColor(0x55, 0x1A, 0x8B));
  }
  return pal;
}

void UseDesignPalette() { QApplication::setPalette(DesignPalette()); }

}  // namespace zan
