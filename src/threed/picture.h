#pragma once
// Pictures of the windows, sharp at every display scale.
#include <QCursor>
#include <QPixmap>
#include <QPoint>
#include <QString>

namespace zan {

// Loads the picture `path` (a PNG resource). Its size in logical pixels is the PNG's size.
// At a device pixel ratio above 1 the SVG of the same name beside it, if there is one, is
// drawn at that ratio instead, so the picture stays sharp; at ratio 1 it is the PNG itself.
// `devicePixelRatio` <= 0 means the application's (the highest of its screens).
QPixmap LoadPicture(const QString &path, qreal devicePixelRatio = 0);

// An empty picture of `logicalSize` to paint on, with the application's device pixel ratio.
QPixmap PictureCanvas(QSize logicalSize);

// A pointer showing `picture` (of any device pixel ratio) with its hot spot at
// `logicalHotSpot`. The X11 platform takes a bitmap pointer's hot spot in the picture's own
// pixels, so there it is scaled by the ratio.
QCursor PictureCursor(const QPixmap &picture, QPoint logicalHotSpot);

}  // namespace zan
