#pragma once
// Real-time scheduling for audio threads, where the system grants it.

namespace zan::audio {

// Gives the calling thread a real-time (SCHED_FIFO) priority when the process may have one
// (RLIMIT_RTPRIO, or the privilege to raise it); a thread that is real-time already keeps
// its priority. Where the process may not, the desktop's RealtimeKit is asked for the thread,
// from a thread of its own: the caller does not wait, and the priority comes a moment later
// if the service grants it. Returns whether the thread runs real-time now; without it the
// thread simply carries on as before.
bool PromoteToRealtime();

}  // namespace zan::audio
