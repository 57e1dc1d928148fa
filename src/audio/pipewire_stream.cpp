#include "audio/pipewire_stream.h"

#ifdef ZAN_HAVE_PIPEWIRE
#include <pipewire/pipewire.h>
#include <spa/param/audio/format-utils.h>
#include <spa/utils/result.h>
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

#include "audio/audio_realtime.h"
#include "audio/latency_steps.h"

namespace zan::audio {
namespace {

constexpr std::uint32_t kDefaultRate = 48000;
constexpr int kChannels = 2;
constexpr std::uint32_t kStride = kChannels * sizeof(float);
// The quantum asked for, and the larger ones taken after a late wake-up (and left again
// when the wake-ups are punctual again: LatencySteps).
// Without a real-time priority, on a busy machine, the thread may wait tens of
// milliseconds for a core: the largest quanta are for that.
constexpr std::uint32_t kQuanta[] = {64, 128, 256, 512, 1024, 2048};

// What each quantum covers: a wake-up later than one cycle misses the graph's cycle.
std::vector<double> QuantumCover(std::uint32_t rate) {
  std::vector<double> cover;
  for (std::uint32_t quantum : kQuanta) cover.push_back(static_cast<double>(quantum) / rate);
  return cover;
}

std::int64_t NowNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

// Whether the server's socket is there, told without libpipewire: without one, no context is
// made (it loads the client's modules and plugins, a megabyte of pages, for nothing). The
// socket is PIPEWIRE_REMOTE (a path, or a name in the runtime directory), pipewire-0 by
// default, in PIPEWIRE_RUNTIME_DIR, else XDG_RUNTIME_DIR.
bool ServerSocketThere() {
  const char *remote = std::getenv("PIPEWIRE_REMOTE");
  std::string name = remote && *remote ? remote : "pipewire-0";
  if (name.front() != '/') {
    const char *dir = std::getenv("PIPEWIRE_RUNTIME_DIR");
    if (!dir || !*dir) dir = std::getenv("XDG_RUNTIME_DIR");
    // Without a runtime directory libpipewire looks in places of its own: it is asked.
    if (!dir || !*dir) return true;
    name = std::string(dir) + "/" + name;
  }
  struct stat socket {};
  return stat(name.c_str(), &socket) == 0 && S_ISSOCK(socket.st_mode);
}

void InitOnce() {
  static std::once_flag once;
  std::call_once(once, [] { pw_init(nullptr, nullptr); });
}

class PipeWireStream final : public AudioSink {
 public:
  explicit PipeWireStream(double connectSeconds)
      : connectTimeoutNs_(static_cast<std::int64_t>(connectSeconds * 1e9)) {}
  ~PipeWireStream() override { stop(); }

  bool connect() override {
    if (!ServerSocketThere()) return false;
    InitOnce();
    loop_ = pw_thread_loop_new("zan-pipewire", nullptr);
    if (!loop_) return false;
    // The distribution's real-time client configuration: its data thread asks for a
    // real-time priority where the system grants one.
    context_ = pw_context_new(pw_thread_loop_get_loop(loop_),
                              pw_properties_new(PW_KEY_CONFIG_NAME, "client-rt.conf",
                                                PW_KEY_APP_NAME, kApplicationName, nullptr),
                              0);
    if (!context_) return false;
    if (pw_thread_loop_start(loop_) < 0) return false;
    running_ = true;
    pw_thread_loop_lock(loop_);
    // Fails at once when no server listens on the socket.
    core_ = pw_context_connect(context_, nullptr, 0);
    if (core_) {
      coreEvents_ = {};
      coreEvents_.version = PW_VERSION_CORE_EVENTS;
      coreEvents_.error = &PipeWireStream::CoreError;
      pw_core_add_listener(core_, &coreListener_, &coreEvents_, this);
    }
    pw_thread_loop_unlock(loop_);
    return core_ != nullptr;
  }

  // The graph runs at the rate of its driver, 48 kHz unless configured otherwise; a stream
  // at another rate is resampled by the server.
  std::uint32_t sampleRate() const override { return kDefaultRate; }

  bool start(RenderFunction render, std::uint32_t rate) override {
    if (!core_) return false;
    render_ = std::move(render);
    rate_ = rate;
    steps_ = LatencySteps(QuantumCover(rate_));
    steps_.resume(static_cast<double>(NowNs()) / 1e9);
    pw_thread_loop_lock(loop_);
    pw_properties *props = pw_properties_new(
        PW_KEY_MEDIA_TYPE, "Audio", PW_KEY_MEDIA_CATEGORY, "Playback", PW_KEY_MEDIA_ROLE, "Music",
        PW_KEY_APP_NAME, kApplicationName, PW_KEY_APP_ICON_NAME, "zan-quintenzirkel",
        PW_KEY_NODE_NAME, "zan-quintenzirkel", PW_KEY_NODE_DESCRIPTION, kApplicationName,
        PW_KEY_MEDIA_NAME, "Midi Piano", nullptr);
    pw_properties_setf(props, PW_KEY_NODE_LATENCY, "%u/%u", kQuanta[0], rate_);
    stream_ = pw_stream_new(core_, kApplicationName, props);
    bool ok = stream_ != nullptr;
    if (ok) {
      events_ = {};
      events_.version = PW_VERSION_STREAM_EVENTS;
      events_.state_changed = &PipeWireStream::StateChanged;
      events_.process = &PipeWireStream::Process;
      pw_stream_add_listener(stream_, &listener_, &events_, this);

      std::uint8_t buffer[1024];
      spa_pod_builder builder{};
      spa_pod_builder_init(&builder, buffer, sizeof buffer);
      spa_audio_info_raw info{};
      info.format = SPA_AUDIO_FORMAT_F32;
      info.rate = rate_;
      info.channels = kChannels;
      info.position[0] = SPA_AUDIO_CHANNEL_FL;
      info.position[1] = SPA_AUDIO_CHANNEL_FR;
      const spa_pod *params[1] = {
          spa_format_audio_raw_build(&builder, SPA_PARAM_EnumFormat, &info)};
      const auto flags = static_cast<pw_stream_flags>(
          PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS | PW_STREAM_FLAG_RT_PROCESS);
      ok = pw_stream_connect(stream_, PW_DIRECTION_OUTPUT, PW_ID_ANY, flags, params, 1) == 0;
    }
    // Connected once the server has taken the stream (paused until a session manager links
    // it to the sink, streaming after); an error or the timeout fails the start.
    const std::int64_t deadline = NowNs() + connectTimeoutNs_;
    while (ok && state_ != PW_STREAM_STATE_STREAMING && state_ != PW_STREAM_STATE_ERROR &&
           NowNs() < deadline) {
      timespec until{};
      pw_thread_loop_get_time(loop_, &until, 20'000'000);
      pw_thread_loop_timed_wait_full(loop_, &until);
    }
    ok = ok && (state_ == PW_STREAM_STATE_STREAMING || state_ == PW_STREAM_STATE_PAUSED);
    // The socket took the connection, and the server neither refused the stream nor took
    // it in time: it hangs (a stopped server).
    hung_ = !ok && state_ != PW_STREAM_STATE_ERROR && stream_ != nullptr;
    started_ = ok;
    pw_thread_loop_unlock(loop_);
    return ok;
  }

  void stop() override {
    if (loop_ && running_) pw_thread_loop_lock(loop_);
    if (stream_) {
      spa_hook_remove(&listener_);
      pw_stream_destroy(stream_);
      stream_ = nullptr;
    }
    if (core_) {
      spa_hook_remove(&coreListener_);
      pw_core_disconnect(core_);
      core_ = nullptr;
    }
    if (loop_ && running_) {
      pw_thread_loop_unlock(loop_);
      pw_thread_loop_stop(loop_);
      running_ = false;
    }
    if (context_) {
      pw_context_destroy(context_);
      context_ = nullptr;
    }
    if (loop_) {
      pw_thread_loop_destroy(loop_);
      loop_ = nullptr;
    }
    render_ = nullptr;
  }

  void wake() override {
    if (!stream_) return;
    pw_thread_loop_lock(loop_);
    if (paused_.load() && !stillIdle()) {
      pw_stream_set_active(stream_, true);
      paused_ = false;
      resumed_ = true;
    }
    pw_thread_loop_unlock(loop_);
  }

  bool paused() const override { return paused_.load(); }
  bool lost() const override { return lost_.load(); }
  bool serverHung() const override { return hung_; }

  double configuredLatencyMs() const override {
    return 1000.0 * kQuanta[quantumStep_.load()] / rate_;
  }
  int underruns() const override { return late_.load(); }
  std::string name() const override { return "pipewire-stream"; }

 private:
  static void StateChanged(void *self, pw_stream_state, pw_stream_state state, const char *) {
    auto *out = static_cast<PipeWireStream *>(self);
    out->state_ = state;
    if (out->started_ && (state == PW_STREAM_STATE_ERROR || state == PW_STREAM_STATE_UNCONNECTED))
      out->markLost();
    pw_thread_loop_signal(out->loop_, false);
  }

  // An error on the core itself is the connection to the server breaking (the server
  // ended or crashed).
  static void CoreError(void *self, std::uint32_t id, int, int, const char *) {
    auto *out = static_cast<PipeWireStream *>(self);
    if (id == PW_ID_CORE) {
      out->state_ = PW_STREAM_STATE_ERROR;
      if (out->started_) out->markLost();
    }
    pw_thread_loop_signal(out->loop_, false);
  }

  // The loop thread: the owner is told once.
  void markLost() {
    if (!lost_.exchange(true)) reportLoss();
  }

  // The real-time thread: one buffer a cycle.
  static void Process(void *self) {
    auto *out = static_cast<PipeWireStream *>(self);
    if (!out->promoted_) {
      out->promoted_ = true;
      audio::PromoteToRealtime();
    }
    pw_buffer *buffer = pw_stream_dequeue_buffer(out->stream_);
    if (!buffer) return;
    spa_data &data = buffer->buffer->datas[0];
    auto *samples = static_cast<float *>(data.data);
    if (!samples) {
      pw_stream_queue_buffer(out->stream_, buffer);
      return;
    }
    std::uint32_t frames = data.maxsize / kStride;
    if (buffer->requested) frames = std::min<std::uint32_t>(frames, buffer->requested);
    // The first cycles after a pause are not judged: the graph runs at the quantum of the
    // other streams until ours is scheduled again.
    if (out->resumed_.exchange(false)) {
      out->lastCycleNs_ = 0;
      out->steps_.resume(static_cast<double>(NowNs()) / 1e9);
    }
    out->noteLateness(frames);
    const bool goIdle = out->render_(samples, samples + 1, static_cast<int>(frames), 2);
    data.chunk->offset = 0;
    data.chunk->stride = kStride;
    data.chunk->size = frames * kStride;
    pw_stream_queue_buffer(out->stream_, buffer);
    // The pause and another quantum are the main loop's business.
    if (goIdle) {
      out->lastCycleNs_ = 0;
      pw_loop_invoke(pw_thread_loop_get_loop(out->loop_), &PipeWireStream::Pause, 0, nullptr, 0,
                     false, out);
    }
  }

  // A cycle that starts much later than the quantum after the previous one means the
  // thread was woken late and the sink played a gap; so does a graph clock that moved on
  // by more than our buffer since the last cycle (the graph ran a cycle without us), and a
  // wake-up more than a quantum after the graph's cycle began (the sink's deadline passed
  // before we had rendered: a gap of a quantum, with the next wake-up on time again).
  void noteLateness(std::uint32_t frames) {
    const std::int64_t now = NowNs();
    const std::int64_t period = static_cast<std::int64_t>(frames) * 1'000'000'000 / rate_;
    pw_time time{};
    const bool timed = pw_stream_get_time_n(stream_, &time, sizeof time) == 0 &&
                       time.rate.denom == rate_ && time.rate.num == 1;
    const bool missed = timed && lastTicks_ != 0 && time.ticks > lastTicks_ + frames + frames / 2;
    const std::int64_t intoCycle = timed && time.now > 0 ? now - time.now : 0;
    if (lastCycleNs_ != 0) {
      const bool late = missed || intoCycle > period || now - lastCycleNs_ > 2 * period + 2'000'000;
      if (late) ++late_;
      const double delay =
          static_cast<double>(std::max<std::int64_t>({0, now - lastCycleNs_ - period, intoCycle}));
      if (steps_.cycle(static_cast<double>(now) / 1e9, delay / 1e9, late)) {
        quantumStep_ = steps_.step();
        pw_loop_invoke(pw_thread_loop_get_loop(loop_), &PipeWireStream::Resize, 0, nullptr, 0,
                       false, this);
      }
    }
    lastCycleNs_ = now;
    lastTicks_ = timed ? time.ticks : 0;
  }

  static int Pause(spa_loop *, bool, std::uint32_t, const void *, std::size_t, void *self) {
    auto *out = static_cast<PipeWireStream *>(self);
    // A note may have arrived since the audio thread asked: then the stream plays on.
    if (out->stream_ && out->stillIdle() && !out->paused_.load()) {
      out->paused_ = true;
      pw_stream_set_active(out->stream_, false);
    }
    return 0;
  }

  static int Resize(spa_loop *, bool, std::uint32_t, const void *, std::size_t, void *self) {
    auto *out = static_cast<PipeWireStream *>(self);
    if (!out->stream_) return 0;
    char latency[32];
    std::snprintf(latency, sizeof latency, "%u/%u", kQuanta[out->quantumStep_.load()], out->rate_);
    const spa_dict_item items[] = {SPA_DICT_ITEM_INIT(PW_KEY_NODE_LATENCY, latency)};
    const spa_dict dict = SPA_DICT_INIT(items, 1);
    pw_stream_update_properties(out->stream_, &dict);
    return 0;
  }

  pw_thread_loop *loop_ = nullptr;
  pw_context *context_ = nullptr;
  pw_core *core_ = nullptr;
  pw_stream *stream_ = nullptr;
  spa_hook listener_{};
  pw_stream_events events_{};
  spa_hook coreListener_{};
  pw_core_events coreEvents_{};
  std::int64_t connectTimeoutNs_;
  std::uint32_t rate_ = kDefaultRate;
  bool started_ = false;
  bool hung_ = false;
  std::atomic<bool> lost_{false};
  RenderFunction render_;
  bool running_ = false;
  pw_stream_state state_ = PW_STREAM_STATE_UNCONNECTED;
  std::atomic<bool> paused_{false};
  std::atomic<bool> resumed_{false};
  // Audio thread only.
  bool promoted_ = false;
  std::int64_t lastCycleNs_ = 0;
  std::uint64_t lastTicks_ = 0;
  LatencySteps steps_{QuantumCover(kDefaultRate)};
  std::atomic<int> late_{0};
  std::atomic<int> quantumStep_{0};
};

}  // namespace

std::unique_ptr<AudioSink> NewPipeWireStream(double connectSeconds) {
  return std::make_unique<PipeWireStream>(connectSeconds);
}

}  // namespace zan::audio

#else

namespace zan::audio {
std::unique_ptr<AudioSink> NewPipeWireStream(double) { return nullptr; }
}  // namespace zan::audio

#endif
