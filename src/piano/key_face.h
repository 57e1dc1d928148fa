#pragma once
// One key of the on-screen piano: a 3-D panel that shows, besides its bevel, whether it
// sounds (a tint over the flat face), whether it belongs to the scale of the key selected on
// the circle (a dot near its lower end, the tonic's dot larger and in its own colour), and,
// on white keys, the name of the note it sounds. Each change repaints this key only.
#include <QString>

#include "threed/threed.h"

namespace zan {

// Colours of the key faces, for the pictures and for tests that read them back.
inline const QColor PressedWhiteKeyTint(0x8C, 0xC8, 0xFF);
inline const QColor PressedBlackKeyTint(0x1E, 0x5A, 0xB4);
inline const QColor ScaleMarkColour(0x0A, 0x9A, 0x3C);
inline const QColor TonicMarkColour(0xFF, 0x82, 0x00);
// The names written on the keys: black on white keys, white on black keys; both read at a
// contrast of at least 4.5:1 also on the pressed tints.
inline const QColor WhiteKeyLabelColour(0x00, 0x00, 0x00);
inline const QColor BlackKeyLabelColour(0xFF, 0xFF, 0xFF);
// The outline of a pressed white key, so that two pressed neighbours stay two keys.
inline const QColor PressedWhiteKeyBorder(0x2A, 0x55, 0x80);

enum class ScaleMark { None, Scale, Tonic };

class PianoKeyFace : public SSPanel {
  Q_OBJECT
 public:
  PianoKeyFace(bool black, QWidget *parent);
  bool black() const { return black_; }

  void setPressed(bool pressed);
  bool pressed() const { return pressed_; }
  // The scale mark, and whether marks are shown at all.
  void setScaleMark(ScaleMark mark, bool shown);
  ScaleMark scaleMark() const { return mark_; }
  bool markShown() const { return markShown_ && mark_ != ScaleMark::None; }
  // The name written on the key; empty writes none.
  void setNoteLabel(const QString &label);
  QString noteLabel() const { return label_; }

  // Where the mark's dot is drawn, in key coordinates (for tests and pictures), and the box
  // the name is written in: across the lower end of a white key, and on a black key letter
  // under letter above the mark.
  QRectF markRect() const;
  QRect labelRect() const;

 protected:
  void paintEvent(QPaintEvent *event) override;
  void changeEvent(QEvent *event) override;

 private:
  // The accessible description, in the language in force: pressed, scale, tonic, label.
  void UpdateDescription();

  bool black_;
  bool pressed_ = false;
  ScaleMark mark_ = ScaleMark::None;
  bool markShown_ = true;
  QString label_;
};

}  // namespace zan
