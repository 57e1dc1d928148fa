#pragma once
// RealtimeKit: the desktop's service (org.freedesktop.RealtimeKit1 on the system bus) that
// gives a thread of an unprivileged program a real-time priority, or at least a higher one,
// within the limits it sets. The sound servers' own clients ask it for their audio threads.
#include <sys/types.h>

namespace zan::audio {

enum class RealtimeKitGrant {
  realtime,      // the thread runs SCHED_RR at the priority asked for (or the service's limit)
  highPriority,  // real-time was refused; the thread runs at a lower nice level
  none,          // no bus, no service, or both requests refused
};

// Asks for thread `tid` of this process: MakeThreadRealtime at `priority` (held to the
// service's MaxRealtimePriority), else MakeThreadHighPriority at `nice` (held to its
// MinNiceLevel). RLIMIT_RTTIME is lowered to the service's RTTimeUSecMax first, as it requires
// of every process it promotes. Each call on the bus waits `timeoutMs` at most; a bus without
// the service answers at once.
RealtimeKitGrant AskRealtimeKit(pid_t tid, int priority, int nice, int timeoutMs = 1000);

// The same from a thread of its own: the audio thread that asks does not wait for the bus.
void AskRealtimeKitLater(pid_t tid, int priority, int nice);

}  // namespace zan::audio
