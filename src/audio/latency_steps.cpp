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
}  // namespace

LatencySteps::LatencySteps(std::vector<double> cover, double settleSeconds, double calmSeconds)
    : cover_(std::move(cover)), settle_(settleSeconds), calm_(calmSeconds) {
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
  if (step_ > 0 && t - calmSince_ >= calm_) {
    if (worst_ < kMargin * cover_[static_cast<std::size_t>(step_ - 1)]) {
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
