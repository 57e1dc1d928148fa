#pragma once
// Pictures drawn by the program itself rather than loaded from a file.
#include <QPixmap>
#include <QWidget>

namespace zan {

// The pointer shown while the mouse plays the keys: a black eighth note, 32 x 32.
QPixmap EighthNotePicture();

// The piano's playing marker: a small red circle filling the widget.
class MarkerShape : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent *) override;
};

}  // namespace zan
