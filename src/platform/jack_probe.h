#pragma once
// Asking for a JACK server without starting one, and keeping libjack quiet.

namespace zan::midi {

// True when a JACK server answers; never starts one.
bool JackServerRunning();

// Drops libjack's console messages (every failed connection attempt prints one); the
// program keeps no log.
void QuietJack();

}  // namespace zan::midi
