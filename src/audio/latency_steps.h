#pragma once
// How much an own stream buffers: one of a few sizes, from the smallest up. Without a
// real-time priority the audio thread may be woken late under load, and a late wake-up that
// outlasts the buffer is a gap the sink plays. The first such wake-up takes the buffer up
// at once, to a size that covers twice its delay (one size at least). The size goes back down once
// the thread's wake-ups have been punctual for a while: each wake-up's delay (past when it was due)
// is kept, and a size is left for the one below only when, for the whole of a calm stretch, no
// delay came near what that smaller buffer would have covered. Under a load that stays the delays
// stay large and the buffer stays up (no gap after gap from trying the smaller size again); when
// the load has gone the stream is quick again. A load that comes in bursts, calm for longer than
// a stretch and then late again, would be met with a gap after every step down: a late wake-up
// within a stretch of a step down doubles the calm the next step down waits for (up to sixteen
// stretches), and each step down that held halves it again. Wake-ups in the first moments after a
// start, a resume after a pause or a change of size are not judged: the server takes a few cycles
// to run at the new size.
#include <vector>

namespace zan::audio {

class LatencySteps {
 public:
  // cover[i]: the wake-up delay, in seconds, that size i still covers without a gap
  // (increasing with i). settleSeconds: how long after a start or change nothing is judged.
  // calmSeconds: how long the delays must stay small before the size goes down.
  explicit LatencySteps(std::vector<double> cover, double settleSeconds = 0.05,
                        double calmSeconds = 4.0);

  // The size in use: 0 is the smallest.
  int step() const { return step_; }
  int steps() const { return static_cast<int>(cover_.size()); }

  // The stream starts, or plays again after a pause, at time `t` (seconds on a monotonic
  // clock): the cycles that follow are not judged for a moment, and a calm stretch begins.
  void resume(double t);

  // One wake-up of the audio thread at `t`: `delay` is how late it came (seconds, 0 when
  // on time), `late` whether the sink played a gap before it. Returns true when the size
  // changed (step() tells the new one).
  bool cycle(double t, double delay, bool late);

 private:
  void changeTo(int step, double t);

  std::vector<double> cover_;
  double settle_;
  double calm_;
  int step_ = 0;
  double settleUntil_ = 0;
  double calmSince_ = 0;
  // The calm a step down waits for now, and when the last step down was taken.
  double required_ = 0;
  double lastDown_ = -1e300;
  // The largest delay since calmSince_.
  double worst_ = 0;
};

}  // namespace zan::audio
