#pragma once
// Calls into a sound system that may hang (a server whose socket accepts but never answers)
// run on a thread of their own, and the caller waits only so long.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace zan::audio {

// Runs `work` on its own thread and waits up to `limit` for its result. On time-out the
// thread is left to finish by itself and hands its late result to `discard` there; the
// caller gets nullopt.
template <typename T>
std::optional<T> CallBounded(std::function<T()> work, std::function<void(T)> discard,
                             std::chrono::milliseconds limit) {
  struct State {
    std::mutex mutex;
    std::condition_variable done;
    std::optional<T> result;
    bool abandoned = false;
  };
  auto state = std::make_shared<State>();
  std::thread([state, work = std::move(work), discard = std::move(discard)] {
    T value = work();
    std::unique_lock<std::mutex> lock(state->mutex);
    if (state->abandoned) {
      lock.unlock();
      if (discard) discard(std::move(value));
      return;
    }
    state->result = std::move(value);
    state->done.notify_all();
  }).detach();
  std::unique_lock<std::mutex> lock(state->mutex);
  if (!state->done.wait_for(lock, limit, [&] { return state->result.has_value(); })) {
    state->abandoned = true;
    return std::nullopt;
  }
  return std::move(state->result);
}

}  // namespace zan::audio
