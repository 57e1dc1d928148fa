#include "piano/keyboard_focus.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include "keyboard/keycodes.h"
#include "keyboard/program_keys.h"
#include "keyboard/x11_key_feed.h"

namespace zan {

KeyboardFocus::KeyboardFocus(QWidget *window, const QWidget *selector, Actions actions)
    : QObject(window),
      window_(window),
      selector_(selector),
      actions_(std::move(actions)),
      shiftWatch_(new QTimer(this)) {
  keyboard::WatchProgramKeys();
  // Where the keyboard went, the Shift release may never be seen by this program.
  shiftWatch_->setInterval(50);
  connect(shiftWatch_, &QTimer::timeout, this, [this] {
    Check();
    CheckShiftUp();
  });
  connect(qApp, &QApplication::focusChanged, this, &KeyboardFocus::Check);
  connect(qApp, &QGuiApplication::focusWindowChanged, this, &KeyboardFocus::Check);
}

bool KeyboardFocus::KeyboardIsHere() const {
  if (actions_.unloading() || !window_->isVisible() || window_->isMinimized() ||
      !window_->isActiveWindow())
    return false;
  if (QApplication::activePopupWidget()) return false;  // the selector's list, a pop-up menu
  if (QWidget *modal = QApplication::activeModalWidget(); modal && modal != window_) return false;
  const QWidget *focus = QApplication::focusWidget();
  // The selector keeps its keys to itself.
  return focus && focus->window() == window_ && focus != selector_;
}

void KeyboardFocus::Check() {
  const bool now = KeyboardIsHere();
  if (now == has_) return;
  has_ = now;
  if (now)
    Back();
  else
    Lost();
}

void KeyboardFocus::Lost() {
  // A drag whose button release will never arrive here (a message box took over) ends as a
  // release on a key.
  if (actions_.endDrag()) actions_.releaseNotes();
  // Where nothing tells the tracker what happens as it happens, it is asked now.
  if (!keyboard::X11KeyFeedRunning()) keyboard::RereadProgramKeys();
  const keyboard::KeyTracker &keys = keyboard::ProgramKeys();
  if (!keys.AnyDown()) return;
  // The keys down are released here, as far as the piano is concerned; a Shift key still
  // down keeps sustaining until it comes up. Without a way to ask the platform, that is
  // learnt from this program's other windows while one of them has the keyboard.
  if (keys.ShiftDown() && (keyboard::KeysDownOnServer() || QGuiApplication::focusWindow())) {
    awaitingShiftUp_ = true;
    shiftWatch_->start();
    return;
  }
  actions_.releaseNotes();
}

void KeyboardFocus::Back() {
  if (!keyboard::X11KeyFeedRunning()) keyboard::RereadProgramKeys();
  CheckShiftUp();
  // From now on a Shift release arrives here.
  awaitingShiftUp_ = false;
  shiftWatch_->stop();
}

void KeyboardFocus::CheckShiftUp() {
  if (!awaitingShiftUp_) return;
  bool shiftUp = false;
  if (const auto server = keyboard::KeysDownOnServer()) {
    shiftUp = !keyboard::ProgramKeys().ShiftDownWith(*server);
  } else {
    shiftUp = !keyboard::ProgramKeys().ShiftDown() || (!QGuiApplication::focusWindow() && !has_);
  }
  if (!shiftUp) return;
  awaitingShiftUp_ = false;
  shiftWatch_->stop();
  actions_.releaseNotes();
}

}  // namespace zan
