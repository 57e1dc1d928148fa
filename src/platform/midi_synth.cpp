#include "platform/midi_synth.h"

#include <fluidsynth.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "platform/audio_idle.h"
#include "platform/audio_limiter.h"
#include "platform/jack_probe.h"
#include "platform/pipewire_stream.h"
#include "platform/pulse_stream.h"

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

std::string Environment(const char *name) {
  const char *value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

bool IsFile(const std::string &path) {
  struct stat st {};
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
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

struct SynthDevice::Impl {
  fluid_settings_t *settings = nullptr;
  fluid_synth_t *synth = nullptr;
  fluid_audio_driver_t *driver = nullptr;
  // The own stream that plays: native PipeWire or PulseAudio.
  std::unique_ptr<AudioSink> pulse;
  double driverLatencyMs = 0;
  // Set while an audio thread drains the queue; without one, messages are played directly.
  bool queued = false;
  MessageQueue queue;
  audio::IdleGate gate;
  audio::Limiter limiter;
  std::atomic<long> renderedFrames{0};

  // The own stream's audio thread: true when the stream may pause.
  bool renderBlock(float *left, float *right, int frames, int step) {
    queue.drain([this](std::uint32_t m) { Apply(synth, m); });
    fluid_synth_write_float(synth, frames, left, 0, step, right, 0, step);
    return afterRender(left, right, frames, step);
  }

  // Limits the block, counts it and says whether the stream may pause now: no voice
  // sounds, the block is silent (the reverb's tail has died away) and nothing is queued.
  bool afterRender(float *left, float *right, int frames, int step) {
    if (step == 2 && right == left + 1)
      limiter.processInterleaved(left, frames);
    else
      limiter.processPlanar(left, right, frames);
    renderedFrames.fetch_add(frames, std::memory_order_relaxed);
    float peak = 0;
    for (int i = 0; i < frames; ++i)
      peak = std::max({peak, std::fabs(left[i * step]), std::fabs(right[i * step])});
    const bool quiet = peak < kSilence && fluid_synth_get_active_voice_count(synth) == 0;
    return gate.afterBlock(frames, quiet, [this] { return queue.empty(); });
  }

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
    if (nout >= 2) impl->afterRender(out[0], out[1], len, 1);
    return result;
  }

  ~Impl() {
    // The audio thread renders from the synthesizer: stop it first.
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
  if (!IsFile(soundFontPath_) || !fluid_is_soundfont(soundFontPath_.c_str())) return false;

  impl_ = std::make_unique<Impl>();
  const std::string audio = AudioChoice(options_.audio);
  // The server's rate is learnt before the synthesizer exists, so no resampling follows.
  // A PipeWire server is taken natively; the PulseAudio stream serves PulseAudio desktops.
  sampleRate_ = kOfflineRate;
  if (audio.empty() || audio == "pipewire") {
    impl_->pulse = NewPipeWireStream();
    if (!impl_->pulse || !impl_->pulse->connect()) {
      impl_->pulse.reset();
      if (audio == "pipewire") return (close(), false);
    }
  }
  if (!impl_->pulse && (audio.empty() || audio == "pulseaudio")) {
    impl_->pulse = std::make_unique<PulseStream>(options_.targetLatencyMs);
    if (!impl_->pulse->connect()) {
      impl_->pulse.reset();
      if (audio == "pulseaudio") return (close(), false);
    }
  }
  if (impl_->pulse) sampleRate_ = static_cast<int>(impl_->pulse->sampleRate());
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
  if (impl_->pulse) {
    const bool native = impl_->pulse->name() == "pipewire-stream";
    if (openPulseStream()) return true;
    impl_->pulse.reset();
    if (audio == "pipewire" || audio == "pulseaudio") return false;
    // A PipeWire server whose native stream does not start: its PulseAudio layer may.
    if (native) {
      impl_->pulse = std::make_unique<PulseStream>(options_.targetLatencyMs);
      if (impl_->pulse->connect() && static_cast<int>(impl_->pulse->sampleRate()) == sampleRate_ &&
          openPulseStream())
        return true;
      impl_->pulse.reset();
    }
  }
  if (audio.rfind("fluidsynth:", 0) == 0) return openFluidDriver(audio.substr(11));
  if (!audio.empty()) return openFluidDriver(audio);
  for (const char *driver : {"jack", "pulseaudio", "alsa"})
    if (openFluidDriver(driver)) return true;
  return false;
}

// The own stream, native PipeWire or PulseAudio; it pauses while nothing sounds.
bool SynthDevice::openPulseStream() {
  impl_->queued = true;
  Impl *impl = impl_.get();
  impl->gate.setLimit(static_cast<long>(options_.idleSeconds * sampleRate_));
  impl->pulse->setIdleFunction([impl] { return impl->gate.idle(); });
  const bool started = impl->pulse->start([impl](float *left, float *right, int frames, int step) {
    return impl->renderBlock(left, right, frames, step);
  });
  if (!started) {
    impl_->queued = false;
    impl->gate.setLimit(0);
    return false;
  }
  output_ = impl->pulse->name();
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
  if (woken && impl_->pulse) impl_->pulse->wake();
  return pushed;
}

void SynthDevice::close() {
  impl_.reset();
  output_.clear();
}

void SynthDevice::render(float *left, float *right, int frames) {
  if (!impl_ || !impl_->synth || impl_->driver || impl_->pulse || frames <= 0) return;
  fluid_synth_write_float(impl_->synth, frames, left, 0, 1, right, 0, 1);
  impl_->afterRender(left, right, frames, 1);
}

bool SynthDevice::outputPaused() const { return impl_ && impl_->pulse && impl_->pulse->paused(); }

long SynthDevice::renderedFrames() const { return impl_ ? impl_->renderedFrames.load() : 0; }

double SynthDevice::configuredLatencyMs() const {
  if (!impl_) return 0;
  if (impl_->pulse) return impl_->pulse->configuredLatencyMs();
  return impl_->driverLatencyMs;
}

int SynthDevice::underruns() const { return impl_ && impl_->pulse ? impl_->pulse->underruns() : 0; }

}  // namespace zan::midi

namespace zan::midi {
double SynthDevice::streamLatencyMs() const {
  return impl_ && impl_->pulse ? impl_->pulse->streamLatencyMs() : -1;
}
}  // namespace zan::midi
