#pragma once
// Asking for a JACK server without starting one, and keeping libjack quiet.

namespace zan::midi {

// True when a JACK server answers within half a second; never starts one.
bool JackServerRunning();

// False when no JACK server can be running, told without libjack: JACK's own library finds its
// server through a socket in /dev/shm, and without one it is not asked (asking opens its
// metadata database, a megabyte and more of memory for nothing). True when the socket is there,
// and always with a libjack of another sound server (PipeWire's), which finds its server its own
// way.
bool JackServerMayRun();

// Drops libjack's console messages (every failed connection attempt prints one); the
// program keeps no log.
void QuietJack();

}  // namespace zan::midi

#include <functional>

namespace zan::midi {

// Notices when the JACK server goes away: a client of its own, told of the server's end.
// Destroy it, and every other client of that server, before the server can start again:
// libjack's clients of an ended server crash when closed after a new server took its place.
class JackWatch {
 public:
  JackWatch() = default;
  ~JackWatch();
  JackWatch(const JackWatch &) = delete;
  JackWatch &operator=(const JackWatch &) = delete;
  // Connects to the running server (bounded in time); false when none answers. `gone` is
  // called on libjack's thread when the server ends; it must only signal.
  bool start(std::function<void()> gone);
  // True once the server the watch connected to has ended.
  bool serverGone() const;

  struct State;

 private:
  State *state_ = nullptr;  // shared with libjack's thread; freed after the client closed
};

}  // namespace zan::midi
