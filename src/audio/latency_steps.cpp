#include "audio/latency_steps.h"

#include <algorithm>
#include <utility>

namespace zan::audio {
namespace {
// A size is left for the one below only when the delays of the calm stretch stayed under
// this share of what the smaller buffer covers.
constexpr double kMargin = 0.5;
// A late wake-up takes a size that covers this many times its delay: the delays under a
// load come in many lengths, and a step at a time would play a gap at every step.
constexpr double kHeadroom = 2.0;
// The longest calm a step down waits for, in stretches.
constexpr double kLongestCalm = 16.0;
}  // namespace

LatencySteps::LatencySteps(std::vector<double> cover, double settleSeconds, double calmSeconds)
    : cover_(std::move(cover)), settle_(settleSeconds), calm_(calmSeconds), required_(calmSeconds) {
  if (cover_.empty()) cover_.push_back(0);
}

void LatencySteps::resume(double t) {
  settleUntil_ = t + settle_;
  calmSince_ = t;
  worst_ = 0;
}

void LatencySteps::changeTo(int step, double t) {
  step_ = step;
  resume(t);
}

bool LatencySteps::cycle(double t, double delay, bool late) {
  if (t < settleUntil_) return false;
  if (late) {
    // The smaller size did not hold: the load comes in bursts longer apart than the calm.
    if (t - lastDown_ < required_) required_ = std::min(2 * required_, kLongestCalm * calm_);
    lastDown_ = -1e300;
    // The delay outlasted the buffer: at once the smallest larger size that would have
    // covered it twice over (the next one at least; the largest stays).
    if (step_ + 1 < steps()) {
      int next = step_ + 1;
      while (next + 1 < steps() && cover_[static_cast<std::size_t>(next)] < kHeadroom * delay)
        ++next;
      changeTo(next, t);
      return true;
    }
    resume(t);
    return false;
  }
  worst_ = std::max(worst_, delay);
  if (step_ > 0 && t - calmSince_ >= required_) {
    if (worst_ < kMargin * cover_[static_cast<std::size_t>(step_ - 1)]) {
      // The step down before this one held for the stretch.
      if (lastDown_ > -1e299) required_ = std::max(calm_, required_ / 2);
      lastDown_ = t;
      changeTo(step_ - 1, t);
      return true;
    }
    // Still too unsteady for the smaller buffer: judged again over the next stretch.
    calmSince_ = t;
    worst_ = 0;
  }
  return false;
}

}  // namespace zan::audio
