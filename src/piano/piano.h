#pragma once
// The piano window "ZAN Midi Piano": the settings strip (instrument selector and four
// sliders in captioned frames), the key bed with 65 keys and the playing marker, and the
// four small buttons. It is the only window that produces MIDI data.
//
// The window is created and loaded by ShowPianoWindow (shared/forms.h) and discarded by its
// unload sequence. Controls carry the names of the form; they are public so that tests can
// drive the window as a user would.
#include <QWidget>
#include <array>

#include "piano/key_geometry.h"
#include "threed/threed.h"

class QComboBox;
class QGroupBox;
class QScrollBar;
class QProxyStyle;

namespace zan {

class Piano;

// The key bed: follows the mouse from a press on a key until the button is released,
// whichever widget the pointer is over meanwhile (the implicit pointer grab of the press).
class PianoKeyBed : public SSPanel {
 public:
  PianoKeyBed(Piano *piano, QWidget *parent);

 protected:
  void mousePressEvent(QMouseEvent *event) override;
  void mouseMoveEvent(QMouseEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;

 private:
  Piano *piano_;
};

class Piano : public QWidget {
  Q_OBJECT
 public:
  // Builds the controls in their initial state; Load runs the load sequence.
  explicit Piano(QWidget *parent = nullptr);
  ~Piano() override;

  void Load();
  // The unload sequence; the window is deleted afterwards (deferred).
  void Unload();

  // Playing notes.
  void PlayKey(int index);
  void ReleaseAllNotes();
  void PianoKeyDown(int keyCode, int shift);
  void PianoKeyUp(int keyCode, int shift);

  // Sound controls.
  void InstrumentSelected();
  void SliderChanged(int index);

  // The key under a point of the key bed (pixels), black keys first; -1 for none.
  int KeyAtPoint(const QPoint &bedPos) const;
  bool Dragging() const { return dragging_; }

  // Mouse on the key bed (called by PianoKeyBed).
  void KeyBedPressed(const QPoint &bedPos, Qt::MouseButton button);
  void KeyBedMoved(const QPoint &bedPos);
  void KeyBedReleased(const QPoint &bedPos, Qt::MouseButton button);

  // Controls, by their names in the form.
  std::array<SSCommand *, 4> Command1{};  // 0 "-", 1 "X", 2 "?", 3 "..."
  PianoKeyBed *Panel3D3 = nullptr;
  std::array<SSPanel *, piano::KeyCount> PianoKey{};
  QWidget *Shape1 = nullptr;
  std::array<QGroupBox *, 6> Frame1{};
  QComboBox *ComboPatch = nullptr;
  std::array<QScrollBar *, 4> HScroll{};  // 0 volume, 1 channel, 2 pan, 3 octave

  // True while ComboPatch has the keyboard focus.
  bool SelectorFocused = false;

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override;
  void closeEvent(QCloseEvent *event) override;

 private:
  void CommandClicked(int index);
  void SetFrameCaption(int index, const QString &caption);
  void SetKeyPressed(int index, bool pressed);
  void UpdateKeyNames();
  void RunControlKey(int keyCode);
  void EndDrag();

  QProxyStyle *sliderStyle_ = nullptr;
  bool dragging_ = false;
  bool unloading_ = false;
};

// The loaded piano window, nullptr while it is not loaded.
Piano *PianoWindow();

// The pointer shown while the mouse plays the keys: a black eighth note, 32 x 32.
QPixmap EighthNotePicture();

}  // namespace zan
