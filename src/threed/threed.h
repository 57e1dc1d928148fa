#pragma once
// The 3-D control kit: captioned panels, push buttons and option buttons with the
// classic raised grey bevel. Every control exposes its caption as accessible name.
#include <QAbstractButton>
#include <QColor>
#include <QPixmap>
#include <QWidget>

#include "threed/picture.h"

class QKeyEvent;

namespace zan {

inline const QColor WindowGrey(0xC0, 0xC0, 0xC0);

// Bevel styles of a panel.
enum Bevel : int { BevelNone = 0, BevelInset = 1, BevelRaised = 2 };

class SSPanel : public QWidget {
  Q_OBJECT
 public:
  explicit SSPanel(QWidget *parent = nullptr, const QString &caption = {});
  void setCaption(const QString &caption);
  QString caption() const { return caption_; }
  void setBevel(int bevel);
  int bevel() const { return bevel_; }
  void setBackground(const QColor &colour);
  QColor background() const { return background_; }
  void setAlignment(Qt::Alignment alignment);
  // Width of the bevel line in pixels.
  void setBevelWidth(int width);

 protected:
  void paintEvent(QPaintEvent *event) override;

 private:
  QString caption_;
  int bevel_ = BevelRaised;
  int bevelWidth_ = 1;
  QColor background_ = WindowGrey;
  Qt::Alignment alignment_ = Qt::AlignCenter;
};

// A 3-D push button with a caption or a picture. keyPressed/keyReleased report every
// key event that reaches it, before the button's own handling; a handler that accepts
// the event (event->accept()) consumes it, else the button handles it as usual.
class SSCommand : public QAbstractButton {
  Q_OBJECT
 public:
  explicit SSCommand(QWidget *parent = nullptr, const QString &caption = {});
  void setPicture(const QPixmap &picture);
  QPixmap picture() const { return picture_; }
  QSize sizeHint() const override;

 signals:
  void keyPressed(QKeyEvent *event);
  void keyReleased(QKeyEvent *event);

 protected:
  void paintEvent(QPaintEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;
  void keyReleaseEvent(QKeyEvent *event) override;

 private:
  QPixmap picture_;
};

// A 3-D option button without caption; the buttons of one parent form one group.
class SSOption : public QAbstractButton {
  Q_OBJECT
 public:
  explicit SSOption(QWidget *parent = nullptr);
  QSize sizeHint() const override;

 signals:
  void keyPressed(QKeyEvent *event);

 protected:
  void paintEvent(QPaintEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;
};

}  // namespace zan
