#include "audio/audio_realtime.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

#include "audio/realtime_kit.h"

namespace zan::audio {
namespace {
// Below the sound server's own threads (which usually take 88 and up), above the desktop.
constexpr int kPriority = 20;
// What RealtimeKit is asked for when it refuses real-time: the nice level the sound
// servers' clients ask for.
constexpr int kNice = -11;
// The time slice an ordinary thread may ask for itself: a short one lets the scheduler run it
// at once on a wake-up, ahead of busy threads whose longer slices end later (kernels whose
// fair scheduler takes a thread's own slice; others ignore it).
constexpr std::uint64_t kSliceNs = 100'000;

// The kernel's sched_attr, for the SCHED_OTHER fields.
struct SchedAttr {
  std::uint32_t size;
  std::uint32_t policy;
  std::uint64_t flags;
  std::int32_t nice;
  std::uint32_t priority;
  std::uint64_t runtime;
  std::uint64_t deadline;
  std::uint64_t period;
};

void TakeShortSlice() {
  SchedAttr attr{};
  attr.size = sizeof attr;
  attr.policy = SCHED_OTHER;
  attr.nice = getpriority(PRIO_PROCESS, 0);  // this thread's, kept
  attr.runtime = kSliceNs;
  syscall(SYS_sched_setattr, 0, &attr, 0);
}
}  // namespace

bool PromoteToRealtime() {
  int policy = SCHED_OTHER;
  sched_param param{};
  if (pthread_getschedparam(pthread_self(), &policy, &param) == 0 &&
      (policy == SCHED_FIFO || policy == SCHED_RR))
    return true;
  rlimit limit{};
  int priority = kPriority;
  // An unprivileged process may take up to its limit; a privileged one is not held to it.
  if (getrlimit(RLIMIT_RTPRIO, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
      limit.rlim_cur > 0)
    priority = std::min<int>(priority, static_cast<int>(limit.rlim_cur));
  param.sched_priority =
      std::clamp(priority, sched_get_priority_min(SCHED_FIFO), sched_get_priority_max(SCHED_FIFO));
  // SCHED_RESET_ON_FORK: children the program starts do not inherit the priority.
  if (pthread_setschedparam(pthread_self(), SCHED_FIFO | SCHED_RESET_ON_FORK, &param) == 0)
    return true;
  TakeShortSlice();
  AskRealtimeKitLater(gettid(), kPriority, kNice);
  return false;
}

}  // namespace zan::audio
