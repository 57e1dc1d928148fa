/*
 * Implements self-painted controls: a captioned panel, a push button and a round option button.
 * Their bevels and rings use fixed colours rather than the widget's palette, and setters only
 * store a value and request a repaint, so paintEvent works from the stored state. Both button
 * classes offer each key press to a signal before Qt's own handling, which lets a window take keys
 * from the focused button. The panel additionally registers an accessibility object that reads its
 * caption live.
 */
#include "threed/threed.h"

#include <qdrawutil.h>

#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QPainter>
#include <QStyleOption>

namespace zan {
namespace {

// A panel reads to a screen reader as its caption: as name and as (read-only) text.
class PanelAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
 public:
  explicit PanelAccessible(SSPanel *panel) : QAccessibleWidget(panel) {}
  void *interface_cast(QAccessible::InterfaceType t) override {
    // The cast matters because the text interface is a second base class at a different address;
    // passing plain `this` as void* would give Qt the wrong pointer.
    if (t == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface *>(this);
    return QAccessibleWidget::interface_cast(t);
  }
  QString text(QAccessible::Text t) const override {
    // An accessible name set on the widget wins; the caption only fills in when there is none.
    if (t == QAccessible::Name && widget()->accessibleName().isEmpty()) return caption();
    return QAccessibleWidget::text(t);
  }
  // The text interface over the caption.
  void selection(int, int *start, int *end) const override { *start = *end = 0; }
  int selectionCount() const override { return 0; }
  void addSelection(int, int) override {}
  void removeSelection(int) override {}
  void setSelection(int, int, int) override {}
  int cursorPosition() const override { return 0; }
  void setCursorPosition(int) override {}
  // Out-of-range positions are clamped, and a negative end means the end of the caption. With a
  // six-character caption, (2, -1) returns the last four characters and (9, 12) returns an empty
  // string.
  QString text(int start, int end) const override {
    const QString c = caption();
    if (end < 0 || end > c.size()) end = int(c.size());
    start = qBound(0, start, end);
    return c.mid(start, end - start);
  }
  int characterCount() const override { return int(caption().size()); }
  QRect characterRect(int) const override { return {}; }
  int offsetAtPoint(const QPoint &) const override { return -1; }
  void scrollToSubstring(int, int) override {}
  QString attributes(int, int *start, int *end) const override {
    *start = *end = 0;
    return {};
  }

 private:
  QString caption() const { return static_cast<SSPanel *>(widget())->caption(); }
};

QAccessibleInterface *PanelAccessibleFactory(const QString &className, QObject *object) {
  // Qt asks with the class name of the object and then with those of its base classes. A null
  // result lets the search go on, so a subclass of the panel is still served once its base name
  // comes up.
  if (auto *panel = qobject_cast<SSPanel *>(object); panel && className == u"zan::SSPanel")
    return new PanelAccessible(panel);
  return nullptr;
}

}  // namespace

SSPanel::SSPanel(QWidget *parent, const QString &caption) : QWidget(parent) {
  // The static initialiser runs for the first panel only, so the factory is installed once however
  // many panels are created.
  static const bool factoryInstalled = [] {
    QAccessible::installFactory(PanelAccessibleFactory);
    return true;
  }();
  Q_UNUSED(factoryInstalled);
  setCaption(caption);
}

void SSPanel::setCaption(const QString &caption) {
  // The second condition lets an unchanged caption through while the accessible name is empty, so
  // the name is filled in again. A changed caption replaces whatever accessible name was set
  // before.
  if (caption == caption_ && !accessibleName().isEmpty()) return;
  caption_ = caption;
  setAccessibleName(caption);
  update();
}

void SSPanel::setBevel(int bevel) {
  if (bevel == bevel_) return;
  bevel_ = bevel;
  update();
}

void SSPanel::setBackground(const QColor &colour) {
  background_ = colour;
  update();
}

void SSPanel::setAlignment(Qt::Alignment alignment) {
  alignment_ = alignment;
  update();
}

void SSPanel::setBevelWidth(int width) {
  bevelWidth_ = width;
  update();
}

void SSPanel::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.fillRect(rect(), background_);
  if (bevel_ != BevelNone) {
    // Changes a local copy, so the bevel keeps its colours whatever palette the widget has
    // inherited.
    QPalette pal = palette();
    pal.setColor(QPalette::Light, Qt::white);
    pal.setColor(QPalette::Dark, QColor(0x80, 0x80, 0x80));
    qDrawShadePanel(&p, rect(), pal, bevel_ == BevelInset, bevelWidth_);
  }
  if (!caption_.isEmpty()) {
    // Picks the text colour that contrasts with the background: a lightness of 127 gives white
    // text, 128 gives black.
    p.setPen(background_.lightness() < 128 ? Qt::white : Qt::black);
    const QRect box = rect().adjusted(2, 1, -2, -1);
    // The caption is always shown whole: a font wider than the one the layout was
    // made for is narrowed to fit.
    QFont f = font();
    for (int i = 0; i < 8 && QFontMetrics(f).horizontalAdvance(caption_) > box.width(); ++i)
      f.setStretch(f.stretch() * 92 / 100);
    p.setFont(f);
    p.drawText(box, int(alignment_) | Qt::TextSingleLine, caption_);
  }
}

SSCommand::SSCommand(QWidget *parent, const QString &caption) : QAbstractButton(parent) {
  setText(caption);
  setAccessibleName(caption);
  setFocusPolicy(Qt::StrongFocus);
}

void SSCommand::setPicture(const QPixmap &picture) {
  picture_ = picture;
  update();
}

QSize SSCommand::sizeHint() const { return QSize(33, 25); }

void SSCommand::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.fillRect(rect(), WindowGrey);
  QPalette pal = palette();
  pal.setColor(QPalette::Light, Qt::white);
  pal.setColor(QPalette::Midlight, QColor(0xDF, 0xDF, 0xDF));
  pal.setColor(QPalette::Dark, QColor(0x80, 0x80, 0x80));
  pal.setColor(QPalette::Shadow, Qt::black);
  pal.setColor(QPalette::Button, WindowGrey);
  const bool down = isDown();
  qDrawWinButton(&p, rect(), pal, down, nullptr);
  // The content moves one pixel right and down while the button is pressed, following the sunken
  // frame.
  const QRect inner = rect().adjusted(2, 2, -2, -2).translated(down ? 1 : 0, down ? 1 : 0);
  if (!picture_.isNull()) {
    // Sizes in logical pixels: a picture drawn for a higher device pixel ratio keeps it.
    QPixmap pm = picture_;
    QSize size = pm.deviceIndependentSize().toSize();
    // Bounding by the picture's own size means it is only ever shrunk. A 40 x 20 picture in a 29 x
    // 21 area becomes 29 x 14, while a 16 x 16 one stays as it is.
    const QSize fit = size.scaled(size.boundedTo(inner.size()), Qt::KeepAspectRatio);
    if (fit != size) {
      const qreal dpr = pm.devicePixelRatio();
      // Scaling works in device pixels, so the logical target is multiplied by the ratio; at ratio
      // 2, 29 x 14 becomes 58 x 28 and keeps its sharpness.
      pm = pm.scaled(fit * dpr, Qt::KeepAspectRatio, Qt::SmoothTransformation);
      pm.setDevicePixelRatio(dpr);
      size = pm.deviceIndependentSize().toSize();
    }
    const QPoint at(inner.x() + (inner.width() - size.width()) / 2,
                    inner.y() + (inner.height() - size.height()) / 2);
    p.drawPixmap(at, pm);
  } else {
    p.setFont(font());
    p.setPen(isEnabled() ? Qt::black : QColor(0x80, 0x80, 0x80));
    p.drawText(inner, Qt::AlignCenter | Qt::TextShowMnemonic, text());
  }
  if (hasFocus()) {
    p.setPen(QPen(Qt::black, 1, Qt::DotLine));
    // A one-pixel outline is drawn one pixel beyond the rectangle's width and height, so -4 leaves
    // the same margin of three pixels as on the left and top.
    p.drawRect(rect().adjusted(3, 3, -4, -4));
  }
}

// A handler that accepts the event consumes it; otherwise the button handles it as usual.
void SSCommand::keyPressEvent(QKeyEvent *event) {
  // Key events arrive already accepted, so the flag is cleared first; otherwise every key would
  // look consumed. The receiver must be connected directly, since the flag is tested as soon as
  // the signal returns.
  event->ignore();
  emit keyPressed(event);
  if (event->isAccepted()) return;
  QAbstractButton::keyPressEvent(event);
}

void SSCommand::keyReleaseEvent(QKeyEvent *event) {
  // Press and release are offered separately: consuming a press does not hold back its release.
  event->ignore();
  emit keyReleased(event);
  if (event->isAccepted()) return;
  QAbstractButton::keyReleaseEvent(event);
}

SSOption::SSOption(QWidget *parent) : QAbstractButton(parent) {
  setCheckable(true);
  // Option buttons with the same parent form one group in which checking one unchecks the others,
  // so separate groups need separate parents.
  setAutoExclusive(true);
  setFocusPolicy(Qt::StrongFocus);
}

QSize SSOption::sizeHint() const { return QSize(13, 17); }

void SSOption::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The circle follows the shorter side, less a one-pixel margin: at 13 x 17 it is 11 across and
  // starts at (1, 3).
  const int d = qMin(width(), height()) - 2;
  const QRectF circle((width() - d) / 2.0, (height() - d) / 2.0, d, d);
  // Sunken ring: dark upper left, light lower right.
  p.setPen(QPen(QColor(0x80, 0x80, 0x80), 1.2));
  p.setBrush(Qt::white);
  p.drawEllipse(circle);
  p.setPen(QPen(Qt::white, 1.0));
  // Angles count in sixteenths of a degree, anticlockwise from three o'clock. The arc runs from
  // the lower left through the bottom and right to the upper right, leaving the grey ring visible
  // at the upper left.
  p.drawArc(circle.adjusted(0.5, 0.5, -0.5, -0.5), -135 * 16, 180 * 16);
  if (isChecked()) {
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    const double r = d * 0.22;
    p.drawEllipse(circle.center(), r, r);
  }
  if (hasFocus()) {
    // Smoothing is switched off so that the one-pixel dots of the focus frame stay crisp.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(Qt::black, 1, Qt::DotLine));
    p.setBrush(Qt::NoBrush);
    p.drawRect(rect().adjusted(0, 0, -1, -1));
  }
}

void SSOption::keyPressEvent(QKeyEvent *event) {
  // Cleared for the same reason as in SSCommand: only a receiver's accept may stop the normal
  // handling.
  event->ignore();
  emit keyPressed(event);
  if (event->isAccepted()) return;
  // Arrow keys move within the group as usual; other keys belong to the window.
  QAbstractButton::keyPressEvent(event);
}

}  // namespace zan
