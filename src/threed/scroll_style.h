#pragma once
// Scroll bars with the classic square thumb: the page step (10 on a range of 0..4) says how
// far a click beside the thumb moves, not how long the thumb is drawn.
#include <QProxyStyle>

class QStyleOptionSlider;

namespace zan {

class ClassicScrollBarStyle : public QProxyStyle {
 public:
  using QProxyStyle::QProxyStyle;
  void drawComplexControl(ComplexControl cc, const QStyleOptionComplex *opt, QPainter *p,
                          const QWidget *w) const override;
  QRect subControlRect(ComplexControl cc, const QStyleOptionComplex *opt, SubControl sc,
                       const QWidget *w) const override;
  SubControl hitTestComplexControl(ComplexControl cc, const QStyleOptionComplex *opt,
                                   const QPoint &pos, const QWidget *w) const override;
  int pixelMetric(PixelMetric m, const QStyleOption *opt, const QWidget *w) const override;

 private:
  static QStyleOptionSlider Fixed(const QStyleOptionComplex *opt);
};

}  // namespace zan
