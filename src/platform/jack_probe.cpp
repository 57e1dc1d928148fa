/*
 * Silences libjack once per process and tests for a server by briefly opening a client.
 */
#include "platform/jack_probe.h"

#include <mutex>

#ifdef ZAN_HAVE_JACK
#include <jack/jack.h>
#endif

namespace zan::midi {
namespace {

#ifdef ZAN_HAVE_JACK
void SilentJackMessage(const char *) {}
#endif

}  // namespace

void QuietJack() {
#ifdef ZAN_HAVE_JACK
  static std::once_flag once;
  std::call_once(once, [] {
    jack_set_error_function(SilentJackMessage);
    jack_set_info_function(SilentJackMessage);
  });
#endif
}

bool JackServerRunning() {
#ifdef ZAN_HAVE_JACK
  QuietJack();
  jack_status_t status{};
  // JackNoStartServer keeps libjack from launching a server when none runs; the client exists only
  // for this test.
  jack_client_t *client = jack_client_open("zan-probe", JackNoStartServer, &status);
  if (!client) return false;
  jack_client_close(client);
  return true;
#else
  // Built without JACK nothing can be asked, so callers go on to their own attempt.
  return true;
#endif
}

}  // namespace zan::midi
