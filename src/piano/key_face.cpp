/*
 * Paints one piano key from its stored state: pressed or not, scale mark, mark visibility and note
 * label. The setters store a change and call update(), so the drawing happens later, in
 * paintEvent, from back to front: face, bevel, label, dot. The spoken description is rebuilt when
 * the pressed state or the mark changes.
 */
#include "piano/key_face.h"

#include <qdrawutil.h>

#include <QPainter>

namespace zan {

PianoKeyFace::PianoKeyFace(bool black, QWidget *parent) : SSPanel(parent), black_(black) {
  setBackground(black ? Qt::black : Qt::white);
  setBevel(BevelRaised);
  setBevelWidth(2);  // neighbouring white keys overlap by one pixel
  UpdateDescription();
}

void PianoKeyFace::setPressed(bool pressed) {
  // The bevel is set before the equality test, so a repeated call still puts it right.
  setBevel(pressed ? BevelNone : BevelRaised);
  if (pressed == pressed_) return;
  pressed_ = pressed;
  UpdateDescription();
  update();
}

void PianoKeyFace::setScaleMark(ScaleMark mark, bool shown) {
  if (mark == mark_ && shown == markShown_) return;
  // The old visibility has to be read before the fields change, because hiding a dot needs a
  // repaint as much as showing one. A mark that changes while hidden alters just the description.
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
  update();
}

QRectF PianoKeyFace::markRect() const {
  const double d = mark_ == ScaleMark::Tonic ? 8.0 : 6.0;
  const double cx = width() / 2.0;
  const double cy = height() - (black_ ? 7.0 : 6.5);
  return {cx - d / 2, cy - d / 2, d, d};
}

// The box ends 11 pixels above the lower edge, where the larger dot begins at the highest (10.5 on
// a white key, 11 on a black one), so name and dot do not overlap.
QRect PianoKeyFace::labelRect() const { return {1, height() - 22, width() - 2, 11}; }

void PianoKeyFace::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.fillRect(rect(),
             pressed_ ? (black_ ? PressedBlackKeyTint : PressedWhiteKeyTint) : background());
  if (bevel() != BevelNone) {
    QPalette pal = palette();
    pal.setColor(QPalette::Light, Qt::white);
    pal.setColor(QPalette::Dark, QColor(0x80, 0x80, 0x80));
    qDrawShadePanel(&p, rect(), pal, false, 2);
  }
  if (!label_.isEmpty()) {
    QFont f = font();
    f.setPixelSize(9);
    p.setFont(f);
    p.setPen(black_ ? Qt::white : QColor(0x30, 0x30, 0x30));
    p.drawText(labelRect(), Qt::AlignHCenter | Qt::AlignBottom | Qt::TextSingleLine, label_);
  }
  if (markShown()) {
    p.setRenderHint(QPainter::Antialiasing);
    // An outline in the face's opposite shade keeps the dot clear on any face.
    p.setPen(QPen(black_ ? QColor(0xF0, 0xF0, 0xF0) : QColor(0x40, 0x40, 0x40), 1.0));
    p.setBrush(mark_ == ScaleMark::Tonic ? TonicMarkColour : ScaleMarkColour);
    p.drawEllipse(markRect());
  }
}

void PianoKeyFace::UpdateDescription() {
  QString d = pressed_ ? QStringLiteral("gedrückt") : QStringLiteral("nicht gedrückt");
  if (mark_ != ScaleMark::None) d += QStringLiteral(", Tonleiter");
  if (mark_ == ScaleMark::Tonic) d += QStringLiteral(", Grundton");
  setAccessibleDescription(d);
}

}  // namespace zan
