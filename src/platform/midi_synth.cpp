#include "platform/midi_synth.h"

#include <fluidsynth.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/audio_idle.h"
#include "platform/audio_limiter.h"
#include "platform/audio_output.h"
#include "platform/audio_realtime.h"
#include "platform/midi_rtmidi.h"
#include "platform/pipewire_stream.h"

#ifdef ZAN_HAVE_PULSE
#include <pulse/pulseaudio.h>
#include <pulse/rtclock.h>
#endif

namespace zan::midi {
namespace {

// FluidSynth's default gain of 0.2 is far quieter than other players: at 3.0 one note at
// velocity 100 peaks about 8 dB under full scale, as loud as theirs. Chords go over full
// scale then, and the limiter brings them under it.
constexpr double kGain = 3.0;
// A block whose samples all stay under this (the last bit of 16-bit audio) is silent.
constexpr float kSilence = 1.0f / 32768;
constexpr int kOfflineRate = 48000;
// Soundfonts larger than this load their samples when a preset is first chosen: the
// 148 MB GM font then opens in a third of the time and a quarter of the memory.
constexpr off_t kDynamicLoadingSize = 32L * 1024 * 1024;
// How long a sound server may take to answer before the next output is tried.
constexpr double kConnectTimeoutSeconds = 1.5;
// The own stream's buffer grows by this step after repeated underruns, up to the limit.
constexpr double kLatencyStepMs = 5.0;
constexpr double kLatencyLimitMs = 40.0;
constexpr int kUnderrunsPerStep = 2;

std::string Environment(const char *name) {
  const char *value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

bool IsFile(const std::string &path) {
  struct stat st {};
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A soundfont is a RIFF file of form "sfbk" (SF2, and SF3 with compressed samples). Other
// files are refused before the loader, which reports them only through assertions.
bool LooksLikeSoundFont(const std::string &path) {
  char head[12] = {};
  FILE *file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  const std::size_t got = std::fread(head, 1, sizeof head, file);
  std::fclose(file);
  return got == sizeof head && std::memcmp(head, "RIFF", 4) == 0 &&
         std::memcmp(head + 8, "sfbk", 4) == 0;
}

off_t FileSize(const std::string &path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? st.st_size : 0;
}

void SilentLog(int, const char *, void *) {}

// ZAN_AUDIO's value as the output it names: "pulse" is the older name of "pulseaudio".
std::string AudioChoice(const std::string &audio) {
  return audio == "pulse" ? "pulseaudio" : audio;
}

// The program keeps no log: FluidSynth's messages (a failed driver while the next one is
// tried, a soundfont that does not load) are dropped; failures reach the user as the
// failed open.
void QuietFluidSynth() {
  static std::once_flag once;
  std::call_once(once, [] {
    for (int level : {FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG})
      fluid_set_log_function(level, SilentLog, nullptr);
  });
}

// Messages from the user-interface thread to the audio thread. FluidSynth renders a whole
// buffer under its API lock, so a note played on the synthesizer directly would wait for the
// renderer; queued, the send returns at once and the audio thread applies the messages
// before it renders its next buffer, which is the earliest they could sound anyway.
// One producer (the sending thread), one consumer (the audio thread).
class MessageQueue {
 public:
  bool push(std::uint32_t message) {
    const std::size_t head = head_.load(std::memory_order_relaxed);
    if (head - tail_.load(std::memory_order_acquire) >= kSize) return false;
    slots_[head % kSize] = message;
    head_.store(head + 1, std::memory_order_release);
    return true;
  }
  template <typename Apply>
  void drain(Apply apply) {
    std::size_t tail = tail_.load(std::memory_order_relaxed);
    const std::size_t head = head_.load(std::memory_order_acquire);
    for (; tail != head; ++tail) apply(slots_[tail % kSize]);
    tail_.store(tail, std::memory_order_release);
  }
  bool empty() const {
    return head_.load(std::memory_order_acquire) == tail_.load(std::memory_order_acquire);
  }

 private:
  static constexpr std::size_t kSize = 4096;
  std::array<std::uint32_t, kSize> slots_{};
  std::atomic<std::size_t> head_{0};
  std::atomic<std::size_t> tail_{0};
};

// Plays one well-formed short message on the synthesizer.
void Apply(fluid_synth_t *synth, std::uint32_t message) {
  const int status = static_cast<int>(message & 0xFF);
  const int data1 = static_cast<int>((message >> 8) & 0x7F);
  const int data2 = static_cast<int>((message >> 16) & 0x7F);
  const int channel = status & 0x0F;
  switch (status & 0xF0) {
    case 0x80:
      fluid_synth_noteoff(synth, channel, data1);
      break;
    case 0x90:  // velocity 0 is a note off
      fluid_synth_noteon(synth, channel, data1, data2);
      break;
    case 0xA0:
      fluid_synth_key_pressure(synth, channel, data1, data2);
      break;
    case 0xB0:
      fluid_synth_cc(synth, channel, data1, data2);
      break;
    case 0xC0:
      fluid_synth_program_change(synth, channel, data1);
      break;
    case 0xD0:
      fluid_synth_channel_pressure(synth, channel, data1);
      break;
    case 0xE0:
      fluid_synth_pitch_bend(synth, channel, data1 | (data2 << 7));
      break;
    default:
      if (status == 0xFF) fluid_synth_system_reset(synth);
      break;
  }
}

// Whether a message can be played: a status byte, data bytes in range, and a kind the
// synthesizer knows.
bool Playable(std::uint32_t message) {
  const std::uint32_t status = message & 0xFF;
  if (status < 0x80 || ((message >> 8) & 0xFF) > 127 || ((message >> 16) & 0xFF) > 127)
    return false;
  return status < 0xF0 || status == 0xFF;
}

}  // namespace

#ifdef ZAN_HAVE_PULSE
// An own PulseAudio playback stream that the synthesizer fills from the server's write
// requests. PA_STREAM_ADJUST_LATENCY makes the target length the whole latency, so notes
// sound within about that time; FluidSynth's own pulseaudio driver buffers a full period
// more.
class PulseOutput {
 public:
  ~PulseOutput() { stop(); }

  // Connects to the default server (never spawns one). Learns the server's sample rate.
  bool connect() {
    loop_ = pa_threaded_mainloop_new();
    if (!loop_) return false;
    pa_proplist *props = pa_proplist_new();
    pa_proplist_sets(props, PA_PROP_APPLICATION_NAME, audio::kApplicationName);
    pa_proplist_sets(props, PA_PROP_MEDIA_ROLE, "music");
    pa_proplist_sets(props, PA_PROP_APPLICATION_ICON_NAME, "zan-quintenzirkel");
    context_ = pa_context_new_with_proplist(pa_threaded_mainloop_get_api(loop_),
                                            audio::kApplicationName, props);
    pa_proplist_free(props);
    if (!context_) return false;
    pa_context_set_state_callback(context_, &PulseOutput::ContextState, this);
    if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) return false;
    if (pa_threaded_mainloop_start(loop_) < 0) return false;
    running_ = true;

    pa_threaded_mainloop_lock(loop_);
    pa_time_event *timer = armTimeout();
    pa_context_state_t state;
    while ((state = pa_context_get_state(context_)) != PA_CONTEXT_READY &&
           PA_CONTEXT_IS_GOOD(state) && !timedOut_)
      pa_threaded_mainloop_wait(loop_);
    bool ok = state == PA_CONTEXT_READY;
    // The default sink's own rate, so the server need not resample (its default sample
    // format can differ from the sink's).
    if (ok) ok = await(pa_context_get_server_info(context_, &PulseOutput::ServerInfo, this));
    if (ok && !defaultSink_.empty())
      ok = await(pa_context_get_sink_info_by_name(context_, defaultSink_.c_str(),
                                                  &PulseOutput::SinkInfo, this));
    disarm(timer);
    pa_threaded_mainloop_unlock(loop_);
    return ok;
  }

  std::uint32_t serverRate() const { return serverRate_; }

  bool startStream(audio::Source *source, std::uint32_t rate, double targetMs) {
    source_ = source;
    rate_ = rate;
    const pa_sample_spec format{PA_SAMPLE_FLOAT32NE, rate, 2};
    pa_threaded_mainloop_lock(loop_);
    stream_ = pa_stream_new(context_, "Midi Piano", &format, nullptr);
    bool ok = stream_ != nullptr;
    if (ok) {
      pa_stream_set_state_callback(stream_, &PulseOutput::StreamState, this);
      pa_stream_set_write_callback(stream_, &PulseOutput::Write, this);
      pa_stream_set_underflow_callback(stream_, &PulseOutput::Underflow, this);
      pa_buffer_attr attr;
      attr.maxlength = static_cast<std::uint32_t>(-1);
      targetMs_ = targetMs;
      attr.tlength = bytesFor(targetMs);
      attr.prebuf = static_cast<std::uint32_t>(-1);
      attr.minreq = static_cast<std::uint32_t>(-1);
      attr.fragsize = static_cast<std::uint32_t>(-1);
      const auto flags = static_cast<pa_stream_flags_t>(
          PA_STREAM_ADJUST_LATENCY | PA_STREAM_AUTO_TIMING_UPDATE | PA_STREAM_INTERPOLATE_TIMING);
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
      if (ok) await(pa_stream_update_timing_info(stream_, &PulseOutput::Success, this));
      disarm(timer);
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
    source_ = nullptr;
  }

  // Any thread: a corked stream drops the silence it still holds and plays again, so the
  // note that woke it sounds after no more than the stream's target latency.
  void wake() {
    if (!stream_) return;
    pa_threaded_mainloop_lock(loop_);
    if (corked_.load() && !source_->idle()) {
      corked_ = false;
      if (pa_operation *op = pa_stream_flush(stream_, nullptr, nullptr)) pa_operation_unref(op);
      if (pa_operation *op = pa_stream_cork(stream_, 0, nullptr, nullptr)) pa_operation_unref(op);
    }
    pa_threaded_mainloop_unlock(loop_);
  }
  bool corked() const { return corked_.load(); }

  double latencyMs() const {
    if (!stream_) return 0;
    pa_threaded_mainloop_lock(loop_);
    const double ms = configuredLatencyLocked();
    pa_threaded_mainloop_unlock(loop_);
    return ms;
  }
  int underruns() const { return underruns_.load(); }

  // The stream's present latency as the server reports it; -1 when unknown.
  double streamLatencyMs() {
    if (!stream_) return -1;
    pa_threaded_mainloop_lock(loop_);
    pa_usec_t usec = 0;
    int negative = 0;
    const bool ok = pa_stream_get_latency(stream_, &usec, &negative) == 0;
    pa_threaded_mainloop_unlock(loop_);
    return ok ? (negative ? -static_cast<double>(usec) : static_cast<double>(usec)) / 1000.0 : -1;
  }

 private:
  static constexpr std::size_t kFrameBytes = 2 * sizeof(float);

  std::uint32_t bytesFor(double ms) const {
    return static_cast<std::uint32_t>(ms * rate_ / 1000.0) * kFrameBytes;
  }

  pa_time_event *armTimeout() {
    timedOut_ = false;
    return pa_context_rttime_new(
        context_, pa_rtclock_now() + static_cast<pa_usec_t>(kConnectTimeoutSeconds * 1e6),
        &PulseOutput::Timeout, this);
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
    return 1000.0 * static_cast<double>(attr->tlength / kFrameBytes) / rate_ + sinkMs;
  }

  static void ContextState(pa_context *, void *self) {
    pa_threaded_mainloop_signal(static_cast<PulseOutput *>(self)->loop_, 0);
  }
  static void StreamState(pa_stream *, void *self) {
    pa_threaded_mainloop_signal(static_cast<PulseOutput *>(self)->loop_, 0);
  }
  static void Timeout(pa_mainloop_api *, pa_time_event *, const struct timeval *, void *self) {
    auto *out = static_cast<PulseOutput *>(self);
    out->timedOut_ = true;
    pa_threaded_mainloop_signal(out->loop_, 0);
  }
  static void ServerInfo(pa_context *, const pa_server_info *info, void *self) {
    auto *out = static_cast<PulseOutput *>(self);
    if (info && info->sample_spec.rate >= 8000) out->serverRate_ = info->sample_spec.rate;
    if (info && info->default_sink_name) out->defaultSink_ = info->default_sink_name;
    pa_threaded_mainloop_signal(out->loop_, 0);
  }
  static void SinkInfo(pa_context *, const pa_sink_info *info, int eol, void *self) {
    auto *out = static_cast<PulseOutput *>(self);
    if (!eol && info && info->sample_spec.rate >= 8000) out->serverRate_ = info->sample_spec.rate;
    pa_threaded_mainloop_signal(out->loop_, 0);
  }
  static void Success(pa_stream *, int, void *self) {
    pa_threaded_mainloop_signal(static_cast<PulseOutput *>(self)->loop_, 0);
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
  // stream once the source has gone idle.
  static void Write(pa_stream *stream, std::size_t bytes, void *self) {
    auto *out = static_cast<PulseOutput *>(self);
    if (!out->promoted_) out->promoted_ = (audio::PromoteToRealtime(), true);
    if (out->corked_.load()) return;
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
      goIdle = out->source_->fill(static_cast<float *>(data), static_cast<int>(frames)) || goIdle;
      pa_stream_write(stream, data, frames * kFrameBytes, nullptr, 0, PA_SEEK_RELATIVE);
      bytes -= frames * kFrameBytes;
    }
    // A note sent since the source went idle has already cleared its idle state.
    if (goIdle && out->source_->idle()) {
      out->corked_ = true;
      if (pa_operation *op = pa_stream_cork(stream, 1, nullptr, nullptr)) pa_operation_unref(op);
    }
  }

  // A scheduler that wakes the audio thread late now and then empties a short buffer;
  // when that repeats, the buffer grows a step.
  static void Underflow(pa_stream *stream, void *self) {
    auto *out = static_cast<PulseOutput *>(self);
    // The last buffer before a cork runs out too: that is no gap.
    if (out->corked_.load()) return;
    ++out->underruns_;
    if (++out->underrunsSinceStep < kUnderrunsPerStep) return;
    out->underrunsSinceStep = 0;
    const pa_buffer_attr *now = pa_stream_get_buffer_attr(stream);
    if (!now || out->targetMs_ + kLatencyStepMs > kLatencyLimitMs) return;
    out->targetMs_ += kLatencyStepMs;
    pa_buffer_attr attr = *now;
    attr.tlength = out->bytesFor(out->targetMs_);
    attr.prebuf = static_cast<std::uint32_t>(-1);
    attr.minreq = static_cast<std::uint32_t>(-1);
    if (pa_operation *op = pa_stream_set_buffer_attr(stream, &attr, nullptr, nullptr))
      pa_operation_unref(op);
  }

  pa_threaded_mainloop *loop_ = nullptr;
  pa_context *context_ = nullptr;
  pa_stream *stream_ = nullptr;
  audio::Source *source_ = nullptr;
  std::atomic<bool> corked_{false};
  bool promoted_ = false;
  bool running_ = false;
  bool timedOut_ = false;
  std::uint32_t serverRate_ = 48000;
  std::uint32_t rate_ = 48000;
  std::string defaultSink_;
  double targetMs_ = 0;
  int underrunsSinceStep = 0;
  std::atomic<int> underruns_{0};
};
#else
class PulseOutput {
 public:
  bool connect() { return false; }
  std::uint32_t serverRate() const { return 48000; }
  bool startStream(audio::Source *, std::uint32_t, double) { return false; }
  void stop() {}
  void wake() {}
  bool corked() const { return false; }
  double latencyMs() const { return 0; }
  int underruns() const { return 0; }
  double streamLatencyMs() { return -1; }
};
#endif

struct SynthDevice::Impl final : audio::Source {
  fluid_settings_t *settings = nullptr;
  fluid_synth_t *synth = nullptr;
  fluid_audio_driver_t *driver = nullptr;
  std::unique_ptr<PulseOutput> pulse;
  std::unique_ptr<audio::Stream> pipewire;
  double driverLatencyMs = 0;
  // Set while an audio thread drains the queue; without one, messages are played directly.
  bool queued = false;
  MessageQueue queue;
  audio::IdleGate gate;
  audio::Limiter limiter;
  std::atomic<long> renderedFrames{0};

  // The own streams' audio thread.
  bool fill(float *out, int frames) override {
    queue.drain([this](std::uint32_t m) { Apply(synth, m); });
    fluid_synth_write_float(synth, frames, out, 0, 2, out, 1, 2);
    limiter.processInterleaved(out, frames);
    return afterBlock(out, 2 * frames, frames);
  }
  bool idle() const override { return gate.idle(); }

  // Counts the block and says whether the stream may pause now: no voice sounds, the
  // block is silent (the reverb's tail has died away) and nothing waits in the queue.
  bool afterBlock(float *samples, int count, int frames) {
    renderedFrames.fetch_add(frames, std::memory_order_relaxed);
    float peak = 0;
    for (int i = 0; i < count; ++i) {
      samples[i] = std::clamp(samples[i], -1.0f, 1.0f);
      peak = std::max(peak, std::fabs(samples[i]));
    }
    const bool quiet = peak < kSilence && fluid_synth_get_active_voice_count(synth) == 0;
    return gate.afterBlock(frames, quiet, [this] { return queue.empty(); });
  }

  // The stream that plays, if it is one of the own ones.
  void wake() {
    if (pipewire) pipewire->wake();
    if (pulse) pulse->wake();
  }
  bool paused() const { return (pipewire && pipewire->paused()) || (pulse && pulse->corked()); }

  // FluidSynth's audio thread, through new_fluid_audio_driver2. Its drivers cannot pause.
  static int Render(void *self, int len, int nfx, float *fx[], int nout, float *out[]) {
    auto *impl = static_cast<Impl *>(self);
    impl->queue.drain([impl](std::uint32_t m) { Apply(impl->synth, m); });
    int result;
    if (nfx == 0) {
      float *mixed[4] = {out[0], out[1], out[0], out[1]};
      result = fluid_synth_process(impl->synth, len, 4, mixed, nout, out);
    } else {
      result = fluid_synth_process(impl->synth, len, nfx, fx, nout, out);
    }
    if (nout >= 2) {
      impl->limiter.processPlanar(out[0], out[1], len);
      impl->afterBlock(out[0], len, len);
      impl->afterBlock(out[1], len, 0);
    }
    return result;
  }

  ~Impl() override {
    // The audio thread renders from the synthesizer: stop it first.
    if (pipewire) pipewire->stop();
    pipewire.reset();
    if (pulse) pulse->stop();
    pulse.reset();
    if (driver) delete_fluid_audio_driver(driver);
    if (synth) delete_fluid_synth(synth);
    if (settings) delete_fluid_settings(settings);
  }
};

SynthOptions SynthOptions::FromEnvironment() {
  SynthOptions options;
  options.soundFont = Environment("ZAN_SOUNDFONT");
  options.audio = Environment("ZAN_AUDIO");
  return options;
}

std::vector<std::string> SoundFontCandidates() {
  return {
      "/usr/share/sounds/sf2/default-GM.sf2",   // Debian's alternatives link
      "/usr/share/sounds/sf3/default-GM.sf3",   // the same, compressed
      "/usr/share/sounds/sf2/FluidR3_GM.sf2",   // Debian, Ubuntu
      "/usr/share/sounds/sf2/TimGM6mb.sf2",     // Debian's small GM font
      "/usr/share/soundfonts/default.sf2",      // Fedora, Arch
      "/usr/share/soundfonts/FluidR3_GM.sf2",   // Fedora, Arch
      "/usr/share/soundfonts/FluidR3_GM.sf3",   //
      "/usr/share/sounds/sf2/GeneralUser.sf2",  //
      "/usr/local/share/soundfonts/default.sf2",
  };
}

std::string FindSoundFont() {
  for (const std::string &path : SoundFontCandidates())
    if (IsFile(path)) return path;
  return {};
}

SynthDevice::SynthDevice(SynthOptions options) : options_(std::move(options)) {}

SynthDevice::~SynthDevice() { close(); }

bool SynthDevice::open() {
  close();
  QuietFluidSynth();
  // A soundfont the user names must be there; the search is for the default only.
  soundFontPath_ = options_.soundFont.empty() ? FindSoundFont() : options_.soundFont;
  if (!IsFile(soundFontPath_) || !LooksLikeSoundFont(soundFontPath_)) return false;

  impl_ = std::make_unique<Impl>();
  const std::string audio = AudioChoice(options_.audio);
  // The server's rate is learnt before the synthesizer exists, so no resampling follows.
  // A PipeWire server is taken natively; the PulseAudio stream serves PulseAudio desktops.
  sampleRate_ = kOfflineRate;
  if (audio.empty() || audio == "pipewire") {
    impl_->pipewire = audio::NewPipeWireStream();
    if (impl_->pipewire && impl_->pipewire->connect()) {
      sampleRate_ = static_cast<int>(impl_->pipewire->rate());
    } else {
      impl_->pipewire.reset();
      if (audio == "pipewire") return (close(), false);
    }
  }
  if (!impl_->pipewire && (audio.empty() || audio == "pulseaudio")) {
    impl_->pulse = std::make_unique<PulseOutput>();
    if (impl_->pulse->connect()) {
      sampleRate_ = static_cast<int>(impl_->pulse->serverRate());
    } else {
      impl_->pulse.reset();
      if (audio == "pulseaudio") return (close(), false);
    }
  }
  impl_->limiter = audio::Limiter(sampleRate_);

  impl_->settings = new_fluid_settings();
  if (!impl_->settings) return (close(), false);
  fluid_settings_setnum(impl_->settings, "synth.sample-rate", sampleRate_);
  fluid_settings_setnum(impl_->settings, "synth.gain", kGain);
  fluid_settings_setint(impl_->settings, "synth.dynamic-sample-loading",
                        FileSize(soundFontPath_) > kDynamicLoadingSize ? 1 : 0);
  impl_->synth = new_fluid_synth(impl_->settings);
  if (!impl_->synth || fluid_synth_sfload(impl_->synth, soundFontPath_.c_str(), 1) == FLUID_FAILED)
    return (close(), false);

  if (!openAudio()) return (close(), false);
  return true;
}

bool SynthDevice::openAudio() {
  const std::string audio = AudioChoice(options_.audio);
  if (audio == "none") {
    output_ = "none";
    return true;
  }
  if (impl_->pipewire) {
    if (openPipeWireStream()) return true;
    impl_->pipewire.reset();
    if (audio == "pipewire") return false;
    // A PipeWire server whose stream does not start: its PulseAudio layer may still play.
    if (audio.empty()) {
      impl_->pulse = std::make_unique<PulseOutput>();
      if (!impl_->pulse->connect() || static_cast<int>(impl_->pulse->serverRate()) != sampleRate_)
        impl_->pulse.reset();
    }
  }
  if (impl_->pulse) {
    if (openPulseStream()) return true;
    impl_->pulse.reset();
    if (audio == "pulseaudio") return false;
  }
  if (audio.rfind("fluidsynth:", 0) == 0) return openFluidDriver(audio.substr(11));
  if (!audio.empty()) return openFluidDriver(audio);
  for (const char *driver : {"jack", "pulseaudio", "alsa"})
    if (openFluidDriver(driver)) return true;
  return false;
}

bool SynthDevice::openPipeWireStream() {
  impl_->queued = true;
  impl_->gate.setLimit(static_cast<long>(options_.idleSeconds * sampleRate_));
  if (!impl_->pipewire->start(impl_.get(), options_.targetLatencyMs)) {
    impl_->queued = false;
    impl_->gate.setLimit(0);
    return false;
  }
  output_ = impl_->pipewire->name();
  return true;
}

bool SynthDevice::openPulseStream() {
  impl_->queued = true;
  impl_->gate.setLimit(static_cast<long>(options_.idleSeconds * sampleRate_));
  if (!impl_->pulse->startStream(impl_.get(), static_cast<std::uint32_t>(sampleRate_),
                                 options_.targetLatencyMs)) {
    impl_->queued = false;
    impl_->gate.setLimit(0);
    return false;
  }
  output_ = "pulse-stream";
  return true;
}

bool SynthDevice::openFluidDriver(const std::string &driver) {
  // Drivers that cannot work here are not tried: ALSA without sound devices, JACK
  // without a running server (libjack would try to start one).
  if (driver == "alsa" && access("/dev/snd", F_OK) != 0) return false;
  if (driver == "jack" && !JackServerRunning()) return false;
  int period = 256;
  int periods = 2;
  if (driver == "pulseaudio" || driver == "pipewire") period = 512;  // 256 underruns often
  fluid_settings_t *s = impl_->settings;
  fluid_settings_setstr(s, "audio.driver", driver.c_str());
  fluid_settings_setint(s, "audio.period-size", period);
  fluid_settings_setint(s, "audio.periods", periods);
  fluid_settings_setint(s, "audio.jack.autoconnect", 1);
  fluid_settings_setstr(s, "audio.jack.id", "ZAN Midi Piano");
  fluid_settings_setstr(s, "audio.pulseaudio.media-role", "music");
  impl_->queued = true;
  impl_->driver = new_fluid_audio_driver2(s, &Impl::Render, impl_.get());
  if (!impl_->driver) {
    impl_->queued = false;
    return false;
  }
  output_ = "fluidsynth:" + driver;
  double rate = sampleRate_;
  fluid_settings_getnum(s, "synth.sample-rate", &rate);
  impl_->driverLatencyMs = 1000.0 * period * periods / rate;
  return true;
}

bool SynthDevice::send(std::uint32_t message) {
  if (!impl_ || !impl_->synth || !Playable(message)) return false;
  if (!impl_->queued) {
    Apply(impl_->synth, message);
    return true;
  }
  // A program change may load the instrument's samples (the large soundfont loads them on
  // first use), which must not happen on the audio thread: it is played here, in order
  // behind what is queued.
  if ((message & 0xF0) == 0xC0) {
    for (int i = 0; i < 500 && !impl_->queue.empty(); ++i)
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    Apply(impl_->synth, message);
    return true;
  }
  // A full queue means the audio thread has stopped: the message is dropped. A stream
  // paused for idleness is woken; the check and the push are one step against the audio
  // thread's decision to pause.
  bool woken = false;
  const bool pushed = impl_->gate.send([&] { return impl_->queue.push(message); }, woken);
  if (woken) impl_->wake();
  return pushed;
}

void SynthDevice::close() {
  impl_.reset();
  output_.clear();
}

void SynthDevice::render(float *left, float *right, int frames) {
  if (!impl_ || !impl_->synth || impl_->driver || impl_->pulse || impl_->pipewire || frames <= 0)
    return;
  fluid_synth_write_float(impl_->synth, frames, left, 0, 1, right, 0, 1);
  impl_->limiter.processPlanar(left, right, frames);
  impl_->afterBlock(left, frames, frames);
  impl_->afterBlock(right, frames, 0);
}

bool SynthDevice::outputPaused() const { return impl_ && impl_->paused(); }

long SynthDevice::renderedFrames() const { return impl_ ? impl_->renderedFrames.load() : 0; }

double SynthDevice::configuredLatencyMs() const {
  if (!impl_) return 0;
  if (impl_->pipewire) return impl_->pipewire->latencyMs();
  if (impl_->pulse) return impl_->pulse->latencyMs();
  return impl_->driverLatencyMs;
}

int SynthDevice::underruns() const {
  if (impl_ && impl_->pipewire) return impl_->pipewire->underruns();
  return impl_ && impl_->pulse ? impl_->pulse->underruns() : 0;
}

}  // namespace zan::midi

namespace zan::midi {
double SynthDevice::streamLatencyMs() const {
  return impl_ && impl_->pulse ? impl_->pulse->streamLatencyMs() : -1;
}
}  // namespace zan::midi
