/*
 * Produces pixmaps whose device pixel ratio is set, so that callers can work in logical pixels
 * while the bitmap holds more. LoadPicture falls back to the PNG whenever the sharper SVG cannot
 * be used.
 */
#include "threed/picture.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QPainter>
#include <QSvgRenderer>

namespace zan {

QPixmap LoadPicture(const QString &path, qreal devicePixelRatio) {
  const qreal dpr = devicePixelRatio > 0 ? devicePixelRatio : qApp->devicePixelRatio();
  if (dpr <= 1.0) return QPixmap(path);
  // The PNG fixes the logical size even when the SVG is drawn, so the SVG's own dimensions never
  // change the layout.
  const QSize logical = QImageReader(path).size();
  const QFileInfo png(path);
  const QString svgPath =
      png.path() + QLatin1Char('/') + png.completeBaseName() + QStringLiteral(".svg");
  if (!logical.isValid() || !QFile::exists(svgPath)) return QPixmap(path);
  QSvgRenderer svg(svgPath);
  if (!svg.isValid()) return QPixmap(path);
  // For example, 33 x 25 logical pixels at ratio 1.5 give a bitmap of 50 x 38.
  QPixmap pm(QSize(qRound(logical.width() * dpr), qRound(logical.height() * dpr)));
  pm.fill(Qt::transparent);
  {
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    svg.render(&p, QRectF(QPointF(0, 0), QSizeF(pm.size())));
  }
  // Set only after painting: until then the painter's coordinates are device pixels, which the
  // target rectangle above relies on.
  pm.setDevicePixelRatio(dpr);
  return pm;
}

QPixmap PictureCanvas(QSize logicalSize) {
  const qreal dpr = qMax<qreal>(1.0, qApp->devicePixelRatio());
  QPixmap pm(QSize(qRound(logicalSize.width() * dpr), qRound(logicalSize.height() * dpr)));
  pm.setDevicePixelRatio(dpr);
  pm.fill(Qt::transparent);
  return pm;
}

QCursor PictureCursor(const QPixmap &picture, QPoint logicalHotSpot) {
  QPoint hot = logicalHotSpot;
  if (QGuiApplication::platformName() == QLatin1String("xcb"))
    hot = (QPointF(logicalHotSpot) * picture.devicePixelRatio()).toPoint();
  return QCursor(picture, hot.x(), hot.y());
}

}  // namespace zan
