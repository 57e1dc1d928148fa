/*
 * Draws one piano key and keeps its accessible description in step with its state. The setters
 * store a change, rebuild the description where it is affected and request a repaint; paintEvent
 * then draws everything from the stored state. It paints in layers: face, bevel or outline, label,
 * and last the scale dot. markRect and labelRect derive their places from the current size, so
 * they follow a resize without stored coordinates.
 */
#include "piano/key_face.h"

#include <qdrawutil.h>

#include <QEvent>
#include <QPainter>

namespace zan {

PianoKeyFace::PianoKeyFace(bool black, QWidget *parent) : SSPanel(parent), black_(black) {
  setBackground(black ? Qt::black : Qt::white);
  setBevel(BevelRaised);
  setBevelWidth(2);  // neighbouring white keys overlap by one pixel
  UpdateDescription();
}

// The bevel is set even when the state is unchanged; only the description and the repaint are
// skipped then.
void PianoKeyFace::setPressed(bool pressed) {
  setBevel(pressed ? BevelNone : BevelRaised);
  if (pressed == pressed_) return;
  pressed_ = pressed;
  UpdateDescription();
  update();
}

void PianoKeyFace::setScaleMark(ScaleMark mark, bool shown) {
  if (mark == mark_ && shown == markShown_) return;
  // Taken before the fields change, because a dot that disappears needs a repaint just as a new
  // one does. A change while marks are hidden repaints nothing, yet still updates the description,
  // which depends on the mark and not on whether it is shown.
  const bool visibleBefore = markShown();
  const ScaleMark before = mark_;
  mark_ = mark;
  markShown_ = shown;
  if (before != mark_) UpdateDescription();
  if (visibleBefore || markShown()) update();
}

void PianoKeyFace::setNoteLabel(const QString &label) {
  if (label == label_) return;
  label_ = label;
  UpdateDescription();
  update();
}

QRectF PianoKeyFace::markRect() const {
  // On a black key 40 pixels high the tonic's dot is centred at y 33 and spans 29 to 37.
  const double d = mark_ == ScaleMark::Tonic ? 8.0 : 6.0;
  const double cx = width() / 2.0;
  const double cy = height() - (black_ ? 7.0 : 6.5);
  return {cx - d / 2, cy - d / 2, d, d};
}

QRect PianoKeyFace::labelRect() const {
  // This box ends 13 pixels above the key's lower edge, and the white key's box 11 pixels above
  // it. The tonic's dot reaches up 11 and 10.5 pixels, so name and dot do not overlap.
  if (black_) return {1, 3, width() - 2, height() - 16};
  return {1, height() - 23, width() - 2, 12};
}

namespace {

// Writes `text` into `box`, narrowed (only ever narrowed) to fit.
void DrawFitted(QPainter &p, const QRectF &box, const QString &text, Qt::Alignment align) {
  const QFontMetricsF fm(p.font());
  const double w = fm.horizontalAdvance(text);
  p.save();
  // Text 20 wide in a box 10 wide is laid out at its full width and scaled by 0.5. The origin
  // moves to the box's left edge first, since scaling about 0 would otherwise shift the text
  // sideways.
  if (w > box.width()) {
    const double sx = box.width() / w;
    p.translate(box.left(), 0);
    p.scale(sx, 1.0);
    p.drawText(QRectF(0, box.top(), w, box.height()), align | Qt::TextSingleLine, text);
  } else {
    p.drawText(box, align | Qt::TextSingleLine, text);
  }
  p.restore();
}

}  // namespace

void PianoKeyFace::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.fillRect(rect(),
             pressed_ ? (black_ ? PressedBlackKeyTint : PressedWhiteKeyTint) : background());
  if (bevel() != BevelNone) {
    QPalette pal = palette();
    pal.setColor(QPalette::Light, Qt::white);
    pal.setColor(QPalette::Dark, QColor(0x80, 0x80, 0x80));
    qDrawShadePanel(&p, rect(), pal, false, 2);
  } else if (!black_) {
    // Neighbouring white keys overlap by a pixel: the higher key's outline is the border.
    p.setPen(PressedWhiteKeyBorder);
    p.setBrush(Qt::NoBrush);
    p.drawRect(rect().adjusted(0, 0, -1, -1));
  }
  if (!label_.isEmpty()) {
    QFont f = font();
    f.setPixelSize(9);
    f.setBold(true);
    p.setFont(f);
    p.setPen(black_ ? BlackKeyLabelColour : WhiteKeyLabelColour);
    const QRectF box = labelRect();
    if (!black_) {
      DrawFitted(p, box, label_, Qt::AlignHCenter | Qt::AlignBottom);
    } else {
      // Letter under letter, squeezed upwards only when the name is long.
      const QFontMetricsF fm(f);
      // Three letters with a line of 10 need 30; in a box 24 high the step becomes 8 and each
      // letter is scaled to 0.8 of its height. Starting at the bottom less all steps makes the
      // column end at the box's lower edge, whether squeezed or not.
      const double line = fm.ascent() - 1;
      const double need = line * label_.size();
      const double step = need > box.height() ? box.height() / label_.size() : line;
      double y = box.bottom() - step * label_.size();
      for (QChar ch : label_) {
        p.save();
        const double sy = step / line;
        p.translate(0, y);
        p.scale(1.0, sy);
        DrawFitted(p, QRectF(box.left(), 0, box.width(), line + 1), QString(ch),
                   Qt::AlignHCenter | Qt::AlignBottom);
        p.restore();
        y += step;
      }
    }
  }
  // Drawn last so that neither the face nor the label covers the dot. Antialiasing is switched on
  // only here, after the straight edges are done.
  if (markShown()) {
    p.setRenderHint(QPainter::Antialiasing);
    // An outline in the face's opposite shade keeps the dot clear on any face.
    p.setPen(QPen(black_ ? QColor(0xF0, 0xF0, 0xF0) : QColor(0x40, 0x40, 0x40), 1.0));
    p.setBrush(mark_ == ScaleMark::Tonic ? TonicMarkColour : ScaleMarkColour);
    p.drawEllipse(markRect());
  }
}

void PianoKeyFace::UpdateDescription() {
  QString d = pressed_ ? tr("gedrückt") : tr("nicht gedrückt");
  if (mark_ != ScaleMark::None) d += tr(", Tonleiter");
  if (mark_ == ScaleMark::Tonic) d += tr(", Grundton");
  if (!label_.isEmpty()) d += tr(", Beschriftung %1").arg(label_);
  setAccessibleDescription(d);
}

// The description holds text already translated by tr, so it must be built again when the language
// changes.
void PianoKeyFace::changeEvent(QEvent *event) {
  SSPanel::changeEvent(event);
  if (event->type() == QEvent::LanguageChange) UpdateDescription();
}

}  // namespace zan
