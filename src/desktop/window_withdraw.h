#pragma once
// Taking a closing window off the screen so that the keyboard goes back at once.
//
// A Wayland client cannot give its own window the keyboard (without the activation
// protocol, which not every compositor offers). When a window that has the keyboard goes,
// the compositor hands it to the window below, but a compositor that fades closing
// windows out (weston) does so only at the end of the fade, and keys typed meanwhile
// reach no window. A window whose surface shows nothing any more is not faded: its
// keyboard passes on as it goes.
class QWindow;

namespace zan::desktop {

// On Wayland, detaches the picture of a window about to be hidden; elsewhere nothing.
void WithdrawBeforeHide(QWindow *window);

}  // namespace zan::desktop
