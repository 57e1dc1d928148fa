#pragma once
// JACK keeps a machine-wide registry of servers in /dev/shm with eight places, and a server
// that does not end cleanly keeps its place. A JACK test calls this first thing in main, so
// that it and the server it starts see a /dev/shm of their own (a private mount namespace)
// where the process may make one; otherwise the machine's is used.
#include <sched.h>
#include <sys/mount.h>

namespace zan::test {

inline bool PrivateSharedMemory() {
  if (unshare(CLONE_NEWNS) != 0) return false;
  if (mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
  return mount("tmpfs", "/dev/shm", "tmpfs", MS_NOSUID | MS_NODEV, "mode=1777") == 0;
}

}  // namespace zan::test
