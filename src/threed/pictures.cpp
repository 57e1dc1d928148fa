/*
 * Paints small shapes with antialiased fills and no outline: a note built from black parts on a 32
 * x 32 canvas, and a red disc that follows its widget's size.
 */
#include "threed/pictures.h"

#include <QPainter>
#include <QPainterPath>

#include "threed/palette.h"
#include "threed/picture.h"

namespace zan {

QPixmap EighthNotePicture() {
  QPixmap pm = PictureCanvas(QSize(32, 32));
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::black);
  // Head, tilted like a printed note head.
  p.save();
  p.translate(12.5, 25.0);
  // A negative angle turns counterclockwise, lifting the head's right end towards the stem.
  p.rotate(-25);
  p.drawEllipse(QRectF(-6.0, -4.2, 12.0, 8.4));
  p.restore();
  // Stem on the right of the head.
  p.drawRect(QRectF(16.8, 4.0, 2.0, 20.5));
  // Flag.
  QPainterPath flag;
  flag.moveTo(18.8, 4.0);
  flag.cubicTo(20.0, 9.0, 27.5, 11.0, 25.0, 20.0);
  flag.cubicTo(26.0, 14.0, 22.0, 11.5, 18.8, 10.5);
  flag.closeSubpath();
  p.drawPath(flag);
  return pm;
}

void MarkerShape::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(FromBgr(0x000000FF));
  // Half a pixel of inset keeps the smoothed edge inside the widget.
  p.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

}  // namespace zan
