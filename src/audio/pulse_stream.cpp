#include "audio/pulse_stream.h"

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include "audio/audio_realtime.h"
#include "audio/latency_steps.h"

#ifdef ZAN_HAVE_PULSE
#include <pulse/pulseaudio.h>
#include <pulse/rtclock.h>
#include <time.h>
#endif

namespace zan::audio {

#ifdef ZAN_HAVE_PULSE
namespace {

// The buffer grows by this step after an underrun, up to the limit, and shrinks back a step
// at a time once the write requests come punctually again (LatencySteps).
constexpr double kLatencyStepMs = 5.0;
constexpr double kLatencyLimitMs = 40.0;
// The server asks for more as soon as this much has played: the buffer then stays near its
// target length, and a note waits behind little more than the target. The server's default
// (a quarter of the target and more) lets a note wait a request interval longer.
constexpr double kMinRequestMs = 1.0;
// The buffer a corked stream asks for: long, so the sink need not wake for it.
constexpr double kIdleLatencyMs = 250.0;

double NowSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// The targets from `baseMs` up, and the wake-up delay each covers: all of it but the
// request interval.
std::vector<double> TargetsFrom(double baseMs) {
  std::vector<double> targets;
  const int count = 1 + static_cast<int>((kLatencyLimitMs - baseMs) / kLatencyStepMs);
  targets.reserve(static_cast<std::size_t>(std::max(count, 1)));
  for (int i = 0; i < count || targets.empty(); ++i) targets.push_back(baseMs + i * kLatencyStepMs);
  return targets;
}
std::vector<double> CoverOf(const std::vector<double> &targetsMs) {
  std::vector<double> cover;
  cover.reserve(targetsMs.size());
  for (double ms : targetsMs) cover.push_back(std::max(0.0, ms - kMinRequestMs) / 1000.0);
  return cover;
}

}  // namespace

// An own PulseAudio playback stream that the synthesizer fills from the server's write
// requests. PA_STREAM_ADJUST_LATENCY makes the target length the whole latency, so notes
// sound within about that time; FluidSynth's own pulseaudio driver buffers a full period
// more.
struct PulseStream::Impl {
  ~Impl() { stop(); }

  // Connects to the default server (never spawns one). Learns the server's sample rate.
  bool connect() {
    loop_ = pa_threaded_mainloop_new();
    if (!loop_) return false;
    pa_proplist *props = pa_proplist_new();
    pa_proplist_sets(props, PA_PROP_APPLICATION_NAME, kApplicationName);
    pa_proplist_sets(props, PA_PROP_APPLICATION_ICON_NAME, "zan-quintenzirkel");
    pa_proplist_sets(props, PA_PROP_MEDIA_ROLE, "music");
    context_ =
        pa_context_new_with_proplist(pa_threaded_mainloop_get_api(loop_), kApplicationName, props);
    pa_proplist_free(props);
    if (!context_) return false;
    pa_context_set_state_callback(context_, &Impl::ContextState, this);
    if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) return false;
    if (pa_threaded_mainloop_start(loop_) < 0) return false;
    running_ = true;

    pa_threaded_mainloop_lock(loop_);
    timedOut_ = false;
    pa_time_event *timer = armTimeout();
    pa_context_state_t state;
    while ((state = pa_context_get_state(context_)) != PA_CONTEXT_READY &&
           PA_CONTEXT_IS_GOOD(state) && !timedOut_)
      pa_threaded_mainloop_wait(loop_);
    bool ok = state == PA_CONTEXT_READY;
    // The default sink's own rate, so the server need not resample (its default sample
    // format can differ from the sink's).
    if (ok) ok = await(pa_context_get_server_info(context_, &Impl::ServerInfo, this));
    if (ok && !defaultSink_.empty())
      ok = await(
          pa_context_get_sink_info_by_name(context_, defaultSink_.c_str(), &Impl::SinkInfo, this));
    disarm(timer);
    hung_ = timedOut_;
    pa_threaded_mainloop_unlock(loop_);
    return ok;
  }

  std::uint32_t serverRate() const { return serverRate_; }

  bool startStream(RenderFunction render, std::uint32_t rate, double targetMs) {
    render_ = std::move(render);
    rate_ = rate;
    const pa_sample_spec format{PA_SAMPLE_FLOAT32NE, rate, 2};
    pa_threaded_mainloop_lock(loop_);
    stream_ = pa_stream_new(context_, "Midi Piano", &format, nullptr);
    bool ok = stream_ != nullptr;
    if (ok) {
      pa_stream_set_state_callback(stream_, &Impl::StreamState, this);
      pa_stream_set_write_callback(stream_, &Impl::Write, this);
      pa_stream_set_underflow_callback(stream_, &Impl::Underflow, this);
      pa_buffer_attr attr;
      attr.maxlength = static_cast<std::uint32_t>(-1);
      targets_ = TargetsFrom(targetMs);
      steps_ = LatencySteps(CoverOf(targets_));
      steps_.resume(NowSeconds());
      targetMs_ = targetMs;
      attr.tlength = bytesFor(targetMs);
      attr.prebuf = static_cast<std::uint32_t>(-1);
      attr.minreq = bytesFor(kMinRequestMs);
      attr.fragsize = static_cast<std::uint32_t>(-1);
      const auto flags =
          static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_INTERPOLATE_TIMING);
      ok = pa_stream_connect_playback(stream_, nullptr, &attr, flags, nullptr, nullptr) == 0;
    }
    if (ok) {
      timedOut_ = false;
      pa_time_event *timer = armTimeout();
      pa_stream_state_t state;
      while ((state = pa_stream_get_state(stream_)) != PA_STREAM_READY &&
             PA_STREAM_IS_GOOD(state) && !timedOut_)
        pa_threaded_mainloop_wait(loop_);
      ok = state == PA_STREAM_READY;
      // The sink's share of the latency is known once timing information has arrived.
      if (ok) await(pa_stream_update_timing_info(stream_, &Impl::Success, this));
      disarm(timer);
      hung_ = !ok && timedOut_;
    }
    pa_threaded_mainloop_unlock(loop_);
    return ok;
  }

  void stop() {
    if (loop_ && running_) pa_threaded_mainloop_lock(loop_);
    if (stream_) {
      pa_stream_set_write_callback(stream_, nullptr, nullptr);
      pa_stream_set_underflow_callback(stream_, nullptr, nullptr);
      pa_stream_set_state_callback(stream_, nullptr, nullptr);
      pa_stream_disconnect(stream_);
      pa_stream_unref(stream_);
      stream_ = nullptr;
    }
    if (context_) {
      pa_context_set_state_callback(context_, nullptr, nullptr);
      pa_context_disconnect(context_);
      pa_context_unref(context_);
      context_ = nullptr;
    }
    if (loop_ && running_) {
      pa_threaded_mainloop_unlock(loop_);
      pa_threaded_mainloop_stop(loop_);
      running_ = false;
    }
    if (loop_) {
      pa_threaded_mainloop_free(loop_);
      loop_ = nullptr;
    }
    render_ = nullptr;
  }

  // Any thread: a corked stream drops the silence it still holds and plays again, so the
  // note that woke it sounds after no more than the stream's target latency.
  void wake() {
    if (!stream_) return;
    pa_threaded_mainloop_lock(loop_);
    if (corked_.load() && !(idle_ && idle_())) {
      corked_ = false;
      lastWrite_ = 0;
      steps_.resume(NowSeconds());
      setTarget(stream_, targetMs_);
      if (pa_operation *op = pa_stream_flush(stream_, nullptr, nullptr)) pa_operation_unref(op);
      if (pa_operation *op = pa_stream_cork(stream_, 0, nullptr, nullptr)) pa_operation_unref(op);
    }
    pa_threaded_mainloop_unlock(loop_);
  }

  double latencyMs() {
    if (!stream_) return 0;
    pa_threaded_mainloop_lock(loop_);
    refreshTimingLocked();
    const double ms = configuredLatencyLocked();
    pa_threaded_mainloop_unlock(loop_);
    return ms;
  }
  int underruns() const { return underruns_.load(); }

  // The stream's present latency as the server reports it; -1 when unknown.
  double streamLatencyMs() {
    if (!stream_) return -1;
    pa_threaded_mainloop_lock(loop_);
    refreshTimingLocked();
    pa_usec_t usec = 0;
    int negative = 0;
    const bool ok = pa_stream_get_latency(stream_, &usec, &negative) == 0;
    pa_threaded_mainloop_unlock(loop_);
    return ok ? (negative ? -static_cast<double>(usec) : static_cast<double>(usec)) / 1000.0 : -1;
  }

  // Timing information is fetched when asked for (mainloop locked): updating it on a timer
  // would wake the program and the server every so often while the stream sleeps.
  void refreshTimingLocked() {
    if (lost_.load()) return;
    pa_time_event *timer = armTimeout();
    await(pa_stream_update_timing_info(stream_, &Impl::Success, this));
    disarm(timer);
  }

  static constexpr std::size_t kFrameBytes = 2 * sizeof(float);

  std::uint32_t bytesFor(double ms) const {
    return static_cast<std::uint32_t>(ms * rate_ / 1000.0) * kFrameBytes;
  }

  pa_time_event *armTimeout() {
    timedOut_ = false;
    return pa_context_rttime_new(
        context_, pa_rtclock_now() + static_cast<pa_usec_t>(connectTimeoutSeconds_ * 1e6),
        &Impl::Timeout, this);
  }
  void disarm(pa_time_event *timer) {
    if (timer) pa_threaded_mainloop_get_api(loop_)->time_free(timer);
  }

  // The whole configured latency: the stream's buffer plus the sink's buffer, between which
  // the server splits the requested target (mainloop locked).
  double configuredLatencyLocked() const {
    const pa_buffer_attr *attr = stream_ ? pa_stream_get_buffer_attr(stream_) : nullptr;
    if (!attr) return 0;
    const pa_timing_info *timing = pa_stream_get_timing_info(stream_);
    const double sinkMs = timing ? static_cast<double>(timing->configured_sink_usec) / 1000.0 : 0;
    return 1000.0 * static_cast<double>(attr->tlength) / kFrameBytes / rate_ + sinkMs;
  }

  static void ContextState(pa_context *context, void *self) {
    auto *out = static_cast<Impl *>(self);
    if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(context))) out->markLost();
    pa_threaded_mainloop_signal(out->loop_, 0);
  }
  static void StreamState(pa_stream *stream, void *self) {
    auto *out = static_cast<Impl *>(self);
    if (!PA_STREAM_IS_GOOD(pa_stream_get_state(stream))) out->markLost();
    pa_threaded_mainloop_signal(out->loop_, 0);
  }
  // The loop thread. Only a started stream's loss is told to the owner, once.
  void markLost() {
    if (!lost_.exchange(true) && stream_ && onLoss_) onLoss_();
  }
  static void Timeout(pa_mainloop_api *, pa_time_event *, const struct timeval *, void *self) {
    auto *out = static_cast<Impl *>(self);
    out->timedOut_ = true;
    pa_threaded_mainloop_signal(out->loop_, 0);
  }
  static void ServerInfo(pa_context *, const pa_server_info *info, void *self) {
    auto *out = static_cast<Impl *>(self);
    if (info && info->sample_spec.rate >= 8000) out->serverRate_ = info->sample_spec.rate;
    if (info && info->default_sink_name) out->defaultSink_ = info->default_sink_name;
    pa_threaded_mainloop_signal(out->loop_, 0);
  }
  static void SinkInfo(pa_context *, const pa_sink_info *info, int eol, void *self) {
    auto *out = static_cast<Impl *>(self);
    if (!eol && info && info->sample_spec.rate >= 8000) out->serverRate_ = info->sample_spec.rate;
    pa_threaded_mainloop_signal(out->loop_, 0);
  }
  static void Success(pa_stream *, int, void *self) {
    pa_threaded_mainloop_signal(static_cast<Impl *>(self)->loop_, 0);
  }

  // Waits (mainloop locked) for an operation to finish; false on timeout or no operation.
  bool await(pa_operation *op) {
    if (!op) return false;
    while (pa_operation_get_state(op) == PA_OPERATION_RUNNING && !timedOut_)
      pa_threaded_mainloop_wait(loop_);
    pa_operation_unref(op);
    return !timedOut_;
  }

  // Runs on the mainloop thread: renders exactly what the server asks for, and corks the
  // stream once the synthesizer has gone idle.
  static void Write(pa_stream *stream, std::size_t bytes, void *self) {
    auto *out = static_cast<Impl *>(self);
    if (!out->promoted_) out->promoted_ = (audio::PromoteToRealtime(), true);
    if (out->corked_.load()) {
      out->lastWrite_ = 0;
      return;
    }
    // The server asks again once it has played about what it asks for now: the time past
    // that is how late this thread was woken.
    const double now = NowSeconds();
    if (out->lastWrite_ > 0) {
      const double due = static_cast<double>(bytes) / kFrameBytes / out->rate_;
      if (out->steps_.cycle(now, std::max(0.0, now - out->lastWrite_ - due), false))
        out->takeStep(stream);
    }
    out->lastWrite_ = now;
    bool goIdle = false;
    while (bytes >= kFrameBytes) {
      void *data = nullptr;
      std::size_t chunk = bytes;
      if (pa_stream_begin_write(stream, &data, &chunk) < 0 || !data) return;
      const std::size_t frames = std::min(chunk, bytes) / kFrameBytes;
      if (frames == 0) {
        pa_stream_cancel_write(stream);
        return;
      }
      float *samples = static_cast<float *>(data);
      goIdle = out->render_(samples, samples + 1, static_cast<int>(frames), 2) || goIdle;
      for (std::size_t i = 0; i < 2 * frames; ++i) samples[i] = std::clamp(samples[i], -1.0f, 1.0f);
      pa_stream_write(stream, data, frames * kFrameBytes, nullptr, 0, PA_SEEK_RELATIVE);
      bytes -= frames * kFrameBytes;
    }
    // A note sent since the render asked for the pause has already cleared the idleness.
    if (goIdle && out->idle_ && out->idle_()) {
      out->corked_ = true;
      if (pa_operation *op = pa_stream_cork(stream, 1, nullptr, nullptr)) pa_operation_unref(op);
      // A corked stream's small latency would still keep the sink waking every few
      // milliseconds: while it sleeps it asks for a long one, and for its own again on wake.
      out->setTarget(stream, kIdleLatencyMs);
    }
  }

  // A scheduler that wakes the audio thread late empties a short buffer: the buffer grows
  // a step at once.
  static void Underflow(pa_stream *stream, void *self) {
    auto *out = static_cast<Impl *>(self);
    // The last buffer before a cork runs out too: that is no gap.
    if (out->corked_.load()) return;
    ++out->underruns_;
    if (out->steps_.cycle(NowSeconds(), 0, true)) out->takeStep(stream);
  }

  // The buffer of the step LatencySteps chose (mainloop locked).
  void takeStep(pa_stream *stream) {
    targetMs_ = targets_[static_cast<std::size_t>(steps_.step())];
    setTarget(stream, targetMs_);
  }

  // Asks the server for a buffer of `ms` (mainloop locked).
  void setTarget(pa_stream *stream, double ms) const {
    const pa_buffer_attr *now = pa_stream_get_buffer_attr(stream);
    if (!now) return;
    pa_buffer_attr attr = *now;
    attr.tlength = bytesFor(ms);
    attr.prebuf = static_cast<std::uint32_t>(-1);
    attr.minreq = bytesFor(kMinRequestMs);
    if (pa_operation *op = pa_stream_set_buffer_attr(stream, &attr, nullptr, nullptr))
      pa_operation_unref(op);
  }

  pa_threaded_mainloop *loop_ = nullptr;
  pa_context *context_ = nullptr;
  pa_stream *stream_ = nullptr;
  RenderFunction render_;
  IdleFunction idle_;
  std::atomic<bool> corked_{false};
  bool promoted_ = false;
  bool running_ = false;
  bool timedOut_ = false;
  bool hung_ = false;
  std::uint32_t serverRate_ = 48000;
  std::uint32_t rate_ = 48000;
  std::string defaultSink_;
  double targetMs_ = 0;
  // The targets to step through, the steps taken, and when the last write request came
  // (mainloop thread).
  std::vector<double> targets_;
  LatencySteps steps_{{0.0}};
  double lastWrite_ = 0;
  std::atomic<int> underruns_{0};
  std::atomic<bool> lost_{false};
  std::function<void()> onLoss_;
  double connectTimeoutSeconds_ = 1.5;
};

PulseStream::PulseStream(double targetLatencyMs, double connectTimeoutSeconds)
    : impl_(std::make_unique<Impl>()) {
  impl_->targetMs_ = targetLatencyMs;
  impl_->connectTimeoutSeconds_ = connectTimeoutSeconds;
  impl_->onLoss_ = [this] { reportLoss(); };
}
PulseStream::~PulseStream() = default;
bool PulseStream::Available() { return true; }
bool PulseStream::connect() { return impl_->connect(); }
std::uint32_t PulseStream::sampleRate() const { return impl_->serverRate(); }
void PulseStream::wake() { impl_->wake(); }
bool PulseStream::paused() const { return impl_->corked_.load(); }
bool PulseStream::start(RenderFunction render, std::uint32_t rate) {
  impl_->idle_ = [this] { return stillIdle(); };
  return impl_->startStream(std::move(render), rate, impl_->targetMs_);
}
bool PulseStream::lost() const { return impl_->lost_; }
bool PulseStream::serverHung() const { return impl_->hung_; }
void PulseStream::stop() { impl_->stop(); }
double PulseStream::configuredLatencyMs() const { return impl_->latencyMs(); }
int PulseStream::underruns() const { return impl_->underruns(); }
double PulseStream::streamLatencyMs() const { return impl_->streamLatencyMs(); }

#else

struct PulseStream::Impl {};
PulseStream::PulseStream(double, double) {}
PulseStream::~PulseStream() = default;
bool PulseStream::Available() { return false; }
bool PulseStream::connect() { return false; }
std::uint32_t PulseStream::sampleRate() const { return 48000; }
void PulseStream::wake() {}
bool PulseStream::paused() const { return false; }
bool PulseStream::start(RenderFunction, std::uint32_t) { return false; }
bool PulseStream::lost() const { return false; }
bool PulseStream::serverHung() const { return false; }
void PulseStream::stop() {}
double PulseStream::configuredLatencyMs() const { return 0; }
int PulseStream::underruns() const { return 0; }
double PulseStream::streamLatencyMs() const { return -1; }

#endif

}  // namespace zan::audio
