#pragma once
// On X11 a held key repeats as release-and-press pairs, which Qt marks as auto-repeat only
// when the press has already arrived as it handles the release; under load the pair is
// split and the release looks real, so a held chord would stop. The X server can instead
// send only the repeated presses to this program ("detectable auto-repeat").

namespace zan::keyboard {

// Asks the X server for detectable auto-repeat on the program's connection. Returns whether
// the server grants it; false on other platforms and where X11 support is not built in.
bool RequestDetectableAutoRepeat();

}  // namespace zan::keyboard
