#include "platform/midi_synth.h"

#include <fluidsynth.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "platform/jack_probe.h"
#include "platform/pulse_stream.h"

namespace zan::midi {
namespace {

// FluidSynth's default gain of 0.2 is too quiet beside other programs; 0.6 keeps a
// ten-note fortissimo chord of the GM piano just under full scale.
constexpr double kGain = 0.6;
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
  bool push(MidiMessage message) {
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
  std::array<MidiMessage, kSize> slots_{};
  std::atomic<std::size_t> head_{0};
  std::atomic<std::size_t> tail_{0};
};

// Plays one well-formed short message on the synthesizer.
void Apply(fluid_synth_t *synth, MidiMessage message) {
  const int data1 = message.data1;
  const int data2 = message.data2;
  const int channel = message.channel();
  switch (message.kind()) {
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
      if (message.status == 0xFF) fluid_synth_system_reset(synth);
      break;
  }
}

// Whether a message can be played: a status byte, data bytes in range, and a kind the
// synthesizer knows.
bool Playable(MidiMessage message) {
  return message.wellFormed() && (message.status < 0xF0 || message.status == 0xFF);
}

}  // namespace

struct SynthDevice::Impl {
  fluid_settings_t *settings = nullptr;
  fluid_synth_t *synth = nullptr;
  fluid_audio_driver_t *driver = nullptr;
  std::unique_ptr<PulseStream> pulse;
  double driverLatencyMs = 0;
  // Set while an audio thread drains the queue; without one, messages are played directly.
  bool queued = false;
  MessageQueue queue;

  // FluidSynth's audio thread, through new_fluid_audio_driver2.
  static int Render(void *self, int len, int nfx, float *fx[], int nout, float *out[]) {
    auto *impl = static_cast<Impl *>(self);
    impl->queue.drain([impl](MidiMessage m) { Apply(impl->synth, m); });
    if (nfx == 0) {
      float *mixed[4] = {out[0], out[1], out[0], out[1]};
      return fluid_synth_process(impl->synth, len, 4, mixed, nout, out);
    }
    return fluid_synth_process(impl->synth, len, nfx, fx, nout, out);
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
  const std::string &audio = options_.audio;
  // The server's rate is learnt before the synthesizer exists, so no resampling follows.
  if (audio.empty() || audio == "pulse") {
    impl_->pulse = std::make_unique<PulseStream>(options_.targetLatencyMs);
    if (impl_->pulse->connect()) {
      sampleRate_ = static_cast<int>(impl_->pulse->sampleRate());
    } else {
      impl_->pulse.reset();
      if (audio == "pulse") return (close(), false);
    }
  } else {
    sampleRate_ = kOfflineRate;
  }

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
  const std::string &audio = options_.audio;
  if (audio == "none") {
    output_ = "none";
    return true;
  }
  if (impl_->pulse) {
    if (openPulseStream()) return true;
    impl_->pulse.reset();
    if (audio == "pulse") return false;
  }
  if (!audio.empty()) return openFluidDriver(audio);
  for (const char *driver : {"pulseaudio", "pipewire", "alsa", "jack"})
    if (openFluidDriver(driver)) return true;
  return false;
}

bool SynthDevice::openPulseStream() {
  impl_->queued = true;
  Impl *impl = impl_.get();
  const bool started = impl_->pulse->start([impl](float *left, float *right, int frames, int step) {
    impl->queue.drain([impl](MidiMessage m) { Apply(impl->synth, m); });
    fluid_synth_write_float(impl->synth, frames, left, 0, step, right, 0, step);
  });
  if (!started) {
    impl_->queued = false;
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

bool SynthDevice::send(MidiMessage message) {
  if (!impl_ || !impl_->synth || !Playable(message)) return false;
  if (!impl_->queued) {
    Apply(impl_->synth, message);
    return true;
  }
  // A program change may load the instrument's samples (the large soundfont loads them on
  // first use), which must not happen on the audio thread: it is played here, in order
  // behind what is queued.
  if (message.kind() == 0xC0) {
    for (int i = 0; i < 500 && !impl_->queue.empty(); ++i)
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    Apply(impl_->synth, message);
    return true;
  }
  // A full queue means the audio thread has stopped: the message is dropped.
  return impl_->queue.push(message);
}

void SynthDevice::close() {
  impl_.reset();
  output_.clear();
}

void SynthDevice::render(float *left, float *right, int frames) {
  if (!impl_ || !impl_->synth || impl_->driver || impl_->pulse || frames <= 0) return;
  fluid_synth_write_float(impl_->synth, frames, left, 0, 1, right, 0, 1);
}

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
