#pragma once
// When the synthesizer's stream may pause: after a stretch in which no voice sounds and
// the output is silent, and only while nothing waits to be played. The decision to go idle
// and a sender's check whether the stream sleeps are taken under one lock, so a note sent
// just as the audio thread goes idle either keeps it awake or wakes it again.
#include <atomic>
#include <mutex>

namespace zan::audio {

class IdleGate {
 public:
  // frames: how many silent frames in a row make the stream idle.
  explicit IdleGate(long frames = 0) : limit_(frames) {}
  void setLimit(long frames) { limit_ = frames; }

  // Audio thread, after each rendered block. quiet: no voice sounds and the block is
  // silent. nothingQueued() is asked under the lock. True when the stream should pause.
  template <typename Pending>
  bool afterBlock(int frames, bool quiet, Pending nothingQueued) {
    if (!quiet || limit_ <= 0) {
      silent_ = 0;
      return false;
    }
    silent_ += frames;
    if (silent_ < limit_) return false;
    std::lock_guard<std::mutex> lock(mutex_);
    if (!nothingQueued()) {
      silent_ = 0;
      return false;
    }
    idle_ = true;
    return true;
  }

  // Sender: runs push() under the lock. woken is set when the stream was idle and must
  // be started again. Returns what push() returned.
  template <typename Push>
  bool send(Push push, bool &woken) {
    std::lock_guard<std::mutex> lock(mutex_);
    const bool pushed = push();
    woken = idle_.load() && pushed;
    if (pushed) idle_ = false;
    return pushed;
  }

  bool idle() const { return idle_.load(); }

 private:
  std::mutex mutex_;
  std::atomic<bool> idle_{false};
  long limit_;
  // Audio thread only.
  long silent_ = 0;
};

}  // namespace zan::audio
