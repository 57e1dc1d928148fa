#include "audio/audio_realtime.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>

#include "audio/realtime_kit.h"

namespace zan::audio {
namespace {
// Below the sound server's own threads (which usually take 88 and up), above the desktop.
constexpr int kPriority = 20;
// What RealtimeKit is asked for when it refuses real-time: the nice level the sound
// servers' clients ask for.
constexpr int kNice = -11;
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
  AskRealtimeKitLater(gettid(), kPriority, kNice);
  return false;
}

}  // namespace zan::audio
