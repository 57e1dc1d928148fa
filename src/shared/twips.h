#pragma once
// Sizes are laid out in twips: 15 twips are one logical pixel (Qt scales logical
// pixels on high-DPI screens).
#include <QRect>

namespace zan {
inline constexpr int TwipsPerPixel = 15;
constexpr int Twips(int twips) { return (twips + (twips >= 0 ? 7 : -7)) / TwipsPerPixel; }
inline QRect TwipRect(int left, int top, int width, int height) {
  // Edges are rounded, not sizes, so that neighbours that touch in twips touch in pixels.
  const int l = Twips(left), t = Twips(top);
  return QRect(l, t, Twips(left + width) - l, Twips(top + height) - t);
}
}  // namespace zan
