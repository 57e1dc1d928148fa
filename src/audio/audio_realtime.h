#pragma once
// Real-time scheduling for audio threads, where the system grants it.

namespace zan::audio {

// Gives the calling thread a real-time (SCHED_FIFO) priority when the process may have one
// (RLIMIT_RTPRIO, or the privilege to raise it); a thread that is real-time already keeps
// its priority. Returns whether the thread now runs real-time; without it the thread
// simply carries on as before.
bool PromoteToRealtime();

}  // namespace zan::audio
