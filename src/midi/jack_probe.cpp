#include "midi/jack_probe.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <vector>

#include "audio/bounded_call.h"

#ifdef ZAN_HAVE_JACK
#include <dlfcn.h>
#include <jack/jack.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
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

bool JackServerMayRun() {
#ifdef ZAN_HAVE_JACK
  Dl_info info{};
  const bool ownLibrary = dladdr(reinterpret_cast<void *>(&jack_client_open), &info) != 0 &&
                          info.dli_fname &&
                          std::string(info.dli_fname).find("pipewire") == std::string::npos;
  if (!ownLibrary) return true;
  const char *named = std::getenv("JACK_DEFAULT_SERVER");
  const std::string server = named && *named ? named : "default";
  // The server's socket: jack_SERVER_UID_0 (or a directory of JACK 1's, jack-UID).
  const std::string prefix = "jack_" + server + "_";
  std::error_code error;
  for (const auto &entry : std::filesystem::directory_iterator("/dev/shm", error)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(prefix, 0) == 0 && entry.is_socket(error)) return true;
  }
  struct stat jack1 {};
  return stat(("/dev/shm/jack-" + std::to_string(getuid())).c_str(), &jack1) == 0;
#else
  return false;
#endif
}

bool JackServerRunning() {
#ifdef ZAN_HAVE_JACK
  if (!JackServerMayRun()) return false;
  QuietJack();
  // A hung server would keep the open waiting: the answer is "no" after half a second.
  const auto answered = audio::CallBounded<bool>(
      [] {
        jack_status_t status{};
        jack_client_t *client = jack_client_open("zan-probe", JackNoStartServer, &status);
        if (!client) return false;
        jack_client_close(client);
        return true;
      },
      nullptr, std::chrono::milliseconds(500));
  return answered.value_or(false);
#else
  return true;
#endif
}

}  // namespace zan::midi

namespace zan::midi {

struct JackWatch::State {
  std::atomic<bool> gone{false};
  std::function<void()> onGone;
#ifdef ZAN_HAVE_JACK
  jack_client_t *client = nullptr;
  static void Shutdown(void *self) {
    auto *state = static_cast<State *>(self);
    state->gone = true;
    if (state->onGone) state->onGone();
  }
#endif
};

bool JackWatch::start(std::function<void()> gone) {
#ifdef ZAN_HAVE_JACK
  if (!JackServerMayRun()) return false;
  QuietJack();
  auto *state = new State;
  state->onGone = std::move(gone);
  const auto opened = audio::CallBounded<jack_client_t *>(
      [state] {
        jack_status_t status{};
        jack_client_t *client = jack_client_open("zan-watch", JackNoStartServer, &status);
        if (client) jack_on_shutdown(client, &State::Shutdown, state);
        if (client && jack_activate(client) != 0) {
          jack_client_close(client);
          client = nullptr;
        }
        return client;
      },
      [state](jack_client_t *late) {
        if (late) jack_client_close(late);
        delete state;
      },
      std::chrono::milliseconds(500));
  if (!opened) return false;  // the late thread frees the state
  if (!*opened) {
    delete state;
    return false;
  }
  state->client = *opened;
  state_ = state;
  return true;
#else
  (void)gone;
  return false;
#endif
}

bool JackWatch::serverGone() const { return state_ && state_->gone; }

JackWatch::~JackWatch() {
#ifdef ZAN_HAVE_JACK
  if (!state_) return;
  // A client of an ended server is not closed: libjack has let go of it already, and closing
  // it then crashes. It is kept for the rest of the run.
  if (state_->gone) {
    // Out of memory here ends the program anyway.
    // NOLINTNEXTLINE(bugprone-unhandled-exception-at-new)
    static auto *kept = new std::vector<State *>;
    kept->push_back(state_);
    return;
  }
  jack_client_close(state_->client);
  delete state_;
#endif
}

}  // namespace zan::midi
