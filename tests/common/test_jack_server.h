#pragma once
// The JACK server of a test's own: jackd with the dummy backend (48 kHz, 256 frames) under
// the test's server name, started the same way by every JACK test.
#include <sys/prctl.h>

#include <QProcess>
#include <QTest>
#include <csignal>

#include "midi/jack_probe.h"

namespace zantest {

// Starts `jackd` as the server `name` in `server` and waits until clients reach it (the test
// names it in JACK_DEFAULT_SERVER). False when it does not come up.
inline bool StartTestJackServer(QProcess &server, const QString &jackd, const char *name) {
  server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  server.setStandardOutputFile(QProcess::nullDevice());
  // Should the test process die, the server still ends cleanly.
  server.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
  // A server without real-time rights falls behind on a loaded machine: a slow client has
  // 5 s before it is dropped.
  server.start(jackd, {"-n", name, "-t", "5000", "-d", "dummy", "-r", "48000", "-p", "256"});
  if (!server.waitForStarted()) return false;
  for (int i = 0; i < 200 && !zan::midi::JackServerRunning(); ++i) QTest::qWait(50);
  return zan::midi::JackServerRunning();
}

}  // namespace zantest
