// Pictures for high device pixel ratios: drawn from the SVG at the ratio, same logical size
// and look as the PNG, and painted by the buttons at their logical size.
#include <QApplication>
#include <QPainter>
#include <QTest>

#include "threed/picture.h"
#include "threed/threed.h"

using namespace zan;

namespace {

// Mean absolute difference of the colour channels and alpha, 0..255.
double MeanDifference(const QImage &a, const QImage &b) {
  const QImage x = a.convertToFormat(QImage::Format_ARGB32);
  const QImage y = b.convertToFormat(QImage::Format_ARGB32);
  if (x.size() != y.size()) return 255;
  double sum = 0;
  for (int row = 0; row < x.height(); ++row)
    for (int col = 0; col < x.width(); ++col) {
      const QRgb p = x.pixel(col, row), q = y.pixel(col, row);
      sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) +
             std::abs(qBlue(p) - qBlue(q)) + std::abs(qAlpha(p) - qAlpha(q));
    }
  return sum / (4.0 * x.width() * x.height());
}

}  // namespace

class TestPicture : public QObject {
  Q_OBJECT
 private slots:
  void sharpAtRatio_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<double>("dpr");
    for (const char *path : {":/main_window/door_open.png", ":/main_window/door_closed.png",
                             ":/main_window/piano.png", ":/about/evening_sky.png"})
      for (double dpr : {1.5, 2.0})
        QTest::newRow(qPrintable(QStringLiteral("%1 at %2").arg(path).arg(dpr)))
            << QString::fromLatin1(path) << dpr;
  }
  void sharpAtRatio() {
    QFETCH(QString, path);
    QFETCH(double, dpr);
    const QPixmap png(path);
    QVERIFY(!png.isNull());
    const QPixmap pm = LoadPicture(path, dpr);
    QCOMPARE(pm.devicePixelRatio(), dpr);
    QCOMPARE(pm.deviceIndependentSize().toSize(), png.size());
    QCOMPARE(pm.size(), QSize(qRound(png.width() * dpr), qRound(png.height() * dpr)));
    // The same picture: brought back to the PNG's size it matches the PNG closely.
    const QImage back =
        pm.toImage().scaled(png.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QVERIFY2(
        MeanDifference(back, png.toImage()) < 12,
        qPrintable(
            QStringLiteral("differs from the PNG by %1").arg(MeanDifference(back, png.toImage()))));
    // Drawn anew, not the PNG blown up: that would have no more detail than the PNG.
    const QImage blownUp =
        png.toImage().scaled(pm.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
    QVERIFY2(MeanDifference(pm.toImage(), blownUp) > 1.0,
             "the picture at the higher ratio is the PNG scaled up");
  }

  void ratioOneIsThePng() {
    const QPixmap png(QStringLiteral(":/main_window/door_open.png"));
    const QPixmap pm = LoadPicture(QStringLiteral(":/main_window/door_open.png"), 1.0);
    QCOMPARE(pm.devicePixelRatio(), 1.0);
    QCOMPARE(pm.toImage(), png.toImage());
  }

  void noSvgKeepsThePng() {
    // The ornaments exist as PNG only (drawn at twice their size already).
    const QPixmap pm = LoadPicture(QStringLiteral(":/about/ornament_left.png"), 2.0);
    QCOMPARE(pm.size(), QSize(82, 82));
    QVERIFY(LoadPicture(QStringLiteral(":/no/such.png"), 2.0).isNull());
  }

  void buttonPaintsAtLogicalSize_data() {
    QTest::addColumn<double>("dpr");
    QTest::newRow("1") << 1.0;
    QTest::newRow("2") << 2.0;
  }
  void buttonPaintsAtLogicalSize() {
    // A 32 x 32 picture on a 48 x 40 button fits: it is drawn at 32 logical pixels,
    // whatever its own ratio and the ratio of the surface.
    QFETCH(double, dpr);
    SSCommand button;
    button.resize(48, 40);
    button.setPicture(LoadPicture(QStringLiteral(":/main_window/piano.png"), dpr));
    QImage surface(QSize(48, 40) * dpr, QImage::Format_ARGB32);
    surface.setDevicePixelRatio(dpr);
    surface.fill(Qt::red);
    button.render(&surface);
    // The piano picture's keys are white on a black outline: its columns that hold black
    // (about 24 of its 32 columns are dark enough). Drawn at its size in device pixels at
    // ratio 2 it would be half as wide.
    int left = surface.width(), right = -1;
    for (int y = 0; y < surface.height(); ++y)
      for (int x = 0; x < surface.width(); ++x)
        if (qGray(surface.pixel(x, y)) < 40 && x > 3 * dpr && x < surface.width() - 3 * dpr &&
            y > 3 * dpr && y < surface.height() - 3 * dpr) {
          left = std::min(left, x);
          right = std::max(right, x);
        }
    QVERIFY(right > left);
    const double width = (right - left + 1) / dpr;
    QVERIFY2(width > 20 && width <= 32, qPrintable(QStringLiteral("drawn %1 px wide").arg(width)));
  }

  void pointerHotSpot() {
    QPixmap pm(64, 64);
    pm.setDevicePixelRatio(2.0);
    pm.fill(Qt::black);
    const QCursor c = PictureCursor(pm, QPoint(12, 25));
    QCOMPARE(c.pixmap().devicePixelRatio(), 2.0);
    const QPoint expected =
        QGuiApplication::platformName() == QLatin1String("xcb") ? QPoint(24, 50) : QPoint(12, 25);
    QCOMPARE(c.hotSpot(), expected);
  }
};

QTEST_MAIN(TestPicture)
#include "test_picture.moc"
