/*
 * Takes the page step out of the thumb's size while the scroll bar itself keeps it for paging.
 * Drawing, geometry and hit testing hand the base style the same altered copy, so the thumb is
 * drawn where the mouse finds it.
 */
#include "threed/scroll_style.h"

#include <QStyleOptionSlider>
#include <QWidget>

namespace zan {

QStyleOptionSlider ClassicScrollBarStyle::Fixed(const QStyleOptionComplex *opt) {
  // The cast is valid only for a slider option, so callers check for CC_ScrollBar first.
  QStyleOptionSlider o = *static_cast<const QStyleOptionSlider *>(opt);
  // A proportional thumb with page step 10 on a range of 4 would fill 10 / (4 + 10) of the groove,
  // about 71 %; with zero the minimum length decides.
  o.pageStep = 0;
  return o;
}

void ClassicScrollBarStyle::drawComplexControl(ComplexControl cc, const QStyleOptionComplex *opt,
                                               QPainter *p, const QWidget *w) const {
  if (cc == CC_ScrollBar && opt) {
    const QStyleOptionSlider o = Fixed(opt);
    QProxyStyle::drawComplexControl(cc, &o, p, w);
    return;
  }
  QProxyStyle::drawComplexControl(cc, opt, p, w);
}

QRect ClassicScrollBarStyle::subControlRect(ComplexControl cc, const QStyleOptionComplex *opt,
                                            SubControl sc, const QWidget *w) const {
  if (cc == CC_ScrollBar && opt) {
    const QStyleOptionSlider o = Fixed(opt);
    return QProxyStyle::subControlRect(cc, &o, sc, w);
  }
  return QProxyStyle::subControlRect(cc, opt, sc, w);
}

QStyle::SubControl ClassicScrollBarStyle::hitTestComplexControl(ComplexControl cc,
                                                                const QStyleOptionComplex *opt,
                                                                const QPoint &pos,
                                                                const QWidget *w) const {
  if (cc == CC_ScrollBar && opt) {
    const QStyleOptionSlider o = Fixed(opt);
    return QProxyStyle::hitTestComplexControl(cc, &o, pos, w);
  }
  return QProxyStyle::hitTestComplexControl(cc, opt, pos, w);
}

int ClassicScrollBarStyle::pixelMetric(PixelMetric m, const QStyleOption *opt,
                                       const QWidget *w) const {
  // A horizontal bar's height is its thickness, so this minimum gives a square thumb.
  if (m == PM_ScrollBarSliderMin && w) return w->height();
  return QProxyStyle::pixelMetric(m, opt, w);
}

}  // namespace zan
