#pragma once
// The piano window's rules for a keyboard that leaves it: when another window, a pop-up
// list or menu, a message box, or minimising takes the keyboard, what is down counts as
// released as far as the piano is concerned (the releases will go elsewhere), a mouse drag
// whose button release will never arrive ends, and a Shift key still down goes on
// sustaining until it comes up, wherever that is. Notes left sounding on purpose (a mouse
// release outside the keys) keep sounding.
#include <QObject>
#include <functional>

class QTimer;
class QWidget;

namespace zan {

class KeyboardFocus : public QObject {
 public:
  struct Actions {
    std::function<bool()> unloading;     // the window is being unloaded
    std::function<bool()> endDrag;       // ends a mouse drag; whether one was running
    std::function<void()> releaseNotes;  // releases what sounds
  };
  // window: the piano window; selector: its control that keeps the keys to itself.
  KeyboardFocus(QWidget *window, const QWidget *selector, Actions actions);

  // Looks again whether the window has the keyboard, after anything that may change it.
  void Check();
  bool HasKeyboard() const { return has_; }

 private:
  bool KeyboardIsHere() const;
  void Lost();
  void Back();
  void CheckShiftUp();

  QWidget *window_;
  const QWidget *selector_;
  Actions actions_;
  bool has_ = false;
  bool awaitingShiftUp_ = false;  // notes sustained by a Shift key held as the keyboard left
  QTimer *shiftWatch_;
};

}  // namespace zan
