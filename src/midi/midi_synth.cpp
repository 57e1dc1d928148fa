#include "midi/midi_synth.h"

#include <dlfcn.h>
#include <fluidsynth.h>
#include <malloc.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "audio/audio_idle.h"
#include "audio/audio_limiter.h"
#include "audio/audio_outputs.h"
#include "audio/bounded_call.h"
#include "midi/jack_probe.h"

namespace zan::midi {
namespace {

// FluidSynth's default gain of 0.2 is far quieter than other players: at 3.0 one note at
// velocity 100 peaks about 8 dB under full scale, as loud as theirs. Chords go over full
// scale then, and the limiter brings them under it.
constexpr double kGain = 3.0;
// A block whose samples all stay under this (the last bit of 16-bit audio) is silent.
constexpr float kSilence = 1.0f / 32768;
constexpr int kOfflineRate = 48000;
using Clock = std::chrono::steady_clock;
// The time the audio open may take in all, and the part a PulseAudio server has to answer:
// a server that accepts and never answers fails the open as quickly as no server would.
constexpr auto kOpenAudioLimit = std::chrono::milliseconds(800);
constexpr double kOpenConnectSeconds = 0.5;
// How often a lost server is looked for, and how long it has to answer then.
constexpr auto kReconnectInterval = std::chrono::milliseconds(500);
constexpr double kReconnectConnectSeconds = 0.5;
// Soundfonts larger than this load their samples when a preset is first chosen: the
// 148 MB GM font then opens in a third of the time and a quarter of the memory.
// Smaller fonts stay loaded whole: loaded preset by preset, some instruments of the small
// GM font (drums, wood block, orchestra hit) sound different from a sample's end on, where
// FluidSynth's copy of a sample lacks the padding that follows it in the font.
constexpr off_t kDynamicLoadingSize = 32L * 1024 * 1024;
// Voices at once: each costs about 11 KB. 128 hold 64 stereo notes ringing on with Shift,
// more than two hands and a sustained run need; past it the oldest voice makes way.
constexpr int kPolyphony = 128;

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

// FluidSynth checks the samples of a whole font in an OpenMP loop: on the first load the
// runtime starts a thread per core, which stay for the rest of the program (14 idle threads
// on 15 cores) for 2 ms saved on a 15 ms load. This thread (the one that loads fonts) runs
// its OpenMP loops alone (the setting belongs to the calling thread).
void LoadFontsSingleThreaded() {
  using SetThreads = void (*)(int);
  static const auto set = reinterpret_cast<SetThreads>(dlsym(RTLD_DEFAULT, "omp_set_num_threads"));
  if (set) set(1);
}

// The synthesizer's memory goes back to the system when it closes: its preset tables lie in
// the heap among smaller blocks, and after its sample block was freed the allocator keeps up
// to twice that size before it trims the heap by itself.
void ReturnFreedMemory() {
#ifdef __GLIBC__
  malloc_trim(0);
#endif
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

// A failed open names what failed on standard error, in one line; the user sees the
// message box.
void Say(const std::string &line) { std::fprintf(stderr, "zan: %s\n", line.c_str()); }

// FluidSynth's own audio drivers, for a ZAN_AUDIO that names none.
std::string FluidDrivers() {
  std::string list;
  if (fluid_settings_t *s = new_fluid_settings()) {
    fluid_settings_foreach_option(s, "audio.driver", &list,
                                  [](void *data, const char *, const char *option) {
                                    auto *text = static_cast<std::string *>(data);
                                    if (!text->empty()) *text += ", ";
                                    *text += option;
                                  });
    delete_fluid_settings(s);
  }
  return list;
}

// Why the ZAN_AUDIO choice gave no sound.
void SayAudioFailed(const std::string &choice, bool serverHung) {
  if (choice.empty()) {
    Say("no audio output opened (PipeWire, PulseAudio, JACK and ALSA were tried)");
    return;
  }
  std::string driver = choice.rfind("fluidsynth:", 0) == 0 ? choice.substr(11) : choice;
  const std::string drivers = FluidDrivers();
  const bool known = driver == "pipewire" || driver == "pulseaudio" || driver == "pulse" ||
                     (", " + drivers + ", ").find(", " + driver + ", ") != std::string::npos;
  if (!known)
    Say("ZAN_AUDIO \"" + choice + "\": no such audio output (none, pipewire, pulseaudio, " +
        drivers + ")");
  else if (serverHung)
    Say("ZAN_AUDIO \"" + choice + "\": its sound server does not answer");
  else
    Say("ZAN_AUDIO \"" + choice + "\": the output did not open (is its sound server running?)");
}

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

// What an abandoned FluidSynth driver may still render from: the open gave up on it, so it
// renders silence until it is deleted on the thread that was still opening it.
// It has settings of its own, which live as long as it may still be opening.
struct DriverTarget {
  std::mutex mutex;
  SynthDevice::Impl *impl = nullptr;
  fluid_settings_t *settings = new_fluid_settings();
  ~DriverTarget() {
    if (settings) delete_fluid_settings(settings);
  }

  // FluidSynth's audio thread, through new_fluid_audio_driver2.
  static int Render(void *self, int len, int nfx, float *fx[], int nout, float *out[]);
};

}  // namespace

struct SynthDevice::Impl {
  fluid_settings_t *settings = nullptr;
  fluid_synth_t *synth = nullptr;
  fluid_audio_driver_t *driver = nullptr;
  std::shared_ptr<DriverTarget> driverTarget;
  double driverLatencyMs = 0;

  // The own stream (native PipeWire or PulseAudio), replaced by the reconnecting thread
  // when its server went away.
  mutable std::mutex sinkMutex;
  std::unique_ptr<audio::AudioSink> sink;
  audio::OutputKind sinkKind = audio::OutputKind::PulseStream;
  // The first own stream whose server took the connection and did not answer in time.
  std::optional<audio::OutputKind> hungKind;
  // No stream plays yet: the open found the server hung, and the reconnecting thread starts
  // one when it answers again (a stopped server that goes on). Until then that thread
  // renders the time that passes into nothing, so the synthesizer stays in step with the
  // keys: what was played and let go meanwhile does not sound all at once later.
  std::atomic<bool> awaitingServer{false};
  // The reconnecting thread sleeps until a sink tells of its loss or the device closes.
  // stopMutex is taken last of all locks: a sink tells of its loss under its own locks.
  std::thread reconnector;
  std::mutex stopMutex;
  std::condition_variable stopSignal;
  bool stopping = false;
  bool lossReported = false;

  audio::IdleGate gate;
  audio::Limiter limiter;
  std::atomic<long> renderedFrames{0};
  // Set by every message since the audio thread began its present block: a block that
  // took a message in does not end in a pause.
  std::atomic<bool> sentDuringBlock{false};

  // The own stream's audio thread: true when the stream may pause.
  bool renderBlock(float *left, float *right, int frames, int step) {
    sentDuringBlock.store(false);
    fluid_synth_write_float(synth, frames, left, 0, step, right, 0, step);
    return afterRender(left, right, frames, step);
  }

  // Limits the block, counts it and says whether the stream may pause now: no voice
  // sounds, the block is silent (the reverb's tail has died away) and no message came in.
  bool afterRender(float *left, float *right, int frames, int step) {
    if (step == 2 && right == left + 1)
      limiter.processInterleaved(left, frames);
    else
      limiter.processPlanar(left, right, frames);
    renderedFrames.fetch_add(frames, std::memory_order_relaxed);
    float peak = 0;
    for (std::ptrdiff_t i = 0; i < frames; ++i)
      peak = std::max({peak, std::fabs(left[i * step]), std::fabs(right[i * step])});
    const bool quiet = peak < kSilence && fluid_synth_get_active_voice_count(synth) == 0;
    return gate.afterBlock(frames, quiet, [this] { return !sentDuringBlock.load(); });
  }

  // A sink's thread: its server went away.
  void noteLoss() {
    {
      std::lock_guard<std::mutex> lock(stopMutex);
      lossReported = true;
    }
    stopSignal.notify_all();
  }

  bool sinkLost() const {
    std::lock_guard<std::mutex> lock(sinkMutex);
    return sink ? sink->lost() : awaitingServer.load();
  }

  // The reconnecting thread, while no stream plays: renders the time since `since`.
  void passTime(Clock::time_point &since, std::uint32_t rate) {
    const Clock::time_point now = Clock::now();
    long frames = static_cast<long>(std::chrono::duration<double>(now - since).count() * rate);
    since = now;
    std::vector<float> scratch(std::size_t{2} * kScratchFrames);
    for (; frames > 0; frames -= kScratchFrames) {
      const int n = static_cast<int>(std::min<long>(frames, kScratchFrames));
      fluid_synth_write_float(synth, n, scratch.data(), 0, 1, scratch.data() + kScratchFrames, 0,
                              1);
    }
  }
  static constexpr int kScratchFrames = 1024;

  // Starts a connected stream playing the synthesizer: it pauses while the gate says idle
  // and tells of its loss to the reconnecting thread.
  bool startStream(audio::AudioSink &stream, std::uint32_t rate) {
    stream.setIdleFunction([this] { return gate.idle(); });
    stream.setLossFunction([this] { noteLoss(); });
    return stream.start([this](float *left, float *right, int frames,
                               int step) { return renderBlock(left, right, frames, step); },
                        rate);
  }

  // The reconnecting thread: a new stream of the same kind on the server that is back, in
  // place of the lost one; false while no server answers.
  bool replaceSink(double targetMs, std::uint32_t rate);

  // Whether the device closes within `wait`.
  bool stopsWithin(std::chrono::milliseconds wait) {
    std::unique_lock<std::mutex> lock(stopMutex);
    return stopSignal.wait_for(lock, wait, [this] { return stopping; });
  }

  ~Impl() {
    if (reconnector.joinable()) {
      {
        std::lock_guard<std::mutex> lock(stopMutex);
        stopping = true;
      }
      stopSignal.notify_all();
      reconnector.join();
    }
    // The audio thread renders from the synthesizer: stop it first.
    if (sink) sink->stop();
    sink.reset();
    if (driver) delete_fluid_audio_driver(driver);
    if (synth) delete_fluid_synth(synth);
    if (settings) delete_fluid_settings(settings);
  }
};

namespace {

int DriverTarget::Render(void *self, int len, int nfx, float *fx[], int nout, float *out[]) {
  auto *target = static_cast<DriverTarget *>(self);
  std::unique_lock<std::mutex> lock(target->mutex, std::try_to_lock);
  if (!lock.owns_lock() || !target->impl) {
    for (int i = 0; i < nout; ++i) std::fill(out[i], out[i] + len, 0.0f);
    return FLUID_OK;
  }
  fluid_synth_t *synth = target->impl->synth;
  int result;
  if (nfx == 0) {
    float *mixed[4] = {out[0], out[1], out[0], out[1]};
    result = fluid_synth_process(synth, len, 4, mixed, nout, out);
  } else {
    result = fluid_synth_process(synth, len, nfx, fx, nout, out);
  }
  // FluidSynth's drivers cannot pause: only the limiter and the count apply.
  if (nout >= 2) target->impl->afterRender(out[0], out[1], len, 1);
  return result;
}

}  // namespace

bool SynthDevice::Impl::replaceSink(double targetMs, std::uint32_t rate) {
  std::unique_ptr<audio::AudioSink> fresh =
      audio::NewOwnStream(sinkKind, targetMs, kReconnectConnectSeconds);
  // At the synthesizer's rate; a server back with another rate resamples.
  if (!fresh || !fresh->connect() || !startStream(*fresh, rate)) return false;
  std::unique_ptr<audio::AudioSink> old;
  {
    std::lock_guard<std::mutex> lock(sinkMutex);
    old = std::move(sink);
    sink = std::move(fresh);
    awaitingServer = false;
  }
  if (old) old->stop();
  return true;
}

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
  const auto deadline = Clock::now() + kOpenAudioLimit;
  // A soundfont the user names must be there; the search is for the default only.
  soundFontPath_ = options_.soundFont.empty() ? FindSoundFont() : options_.soundFont;
  if (!IsFile(soundFontPath_) || !fluid_is_soundfont(soundFontPath_.c_str())) {
    if (options_.soundFont.empty())
      Say("no General MIDI soundfont found; ZAN_SOUNDFONT can name one");
    else
      Say("ZAN_SOUNDFONT \"" + soundFontPath_ +
          "\": " + (IsFile(soundFontPath_) ? "not a SoundFont file (.sf2, .sf3)" : "no such file"));
    return false;
  }

  impl_ = std::make_unique<Impl>();
  const std::vector<audio::AudioOutput> outputs = audio::OutputsFor(options_.audio);
  const bool silent = outputs.empty();  // ZAN_AUDIO=none
  // The server's rate is learnt before the synthesizer exists, so no resampling follows:
  // the first own stream of the table that reaches its server is kept for the start.
  std::unique_ptr<audio::AudioSink> sink;
  std::size_t next = 0;
  bool pulseHung = false;
  sampleRate_ = kOfflineRate;
  for (; next < outputs.size() && !sink && outputs[next].ownStream(); ++next) {
    sink = audio::NewOwnStream(outputs[next].kind, options_.targetLatencyMs, kOpenConnectSeconds);
    if (sink && sink->connect()) {
      impl_->sinkKind = outputs[next].kind;
    } else {
      noteHung(sink.get(), outputs[next].kind);
      pulseHung = pulseHung || (sink && sink->serverHung());
      sink.reset();
    }
  }
  // Nothing left to try when the only outputs asked for did not answer (and none hangs).
  if (!sink && !silent && next == outputs.size() && !impl_->hungKind) {
    SayAudioFailed(options_.audio, pulseHung);
    return (close(), false);
  }
  if (sink) sampleRate_ = static_cast<int>(sink->sampleRate());
  impl_->limiter = audio::Limiter(sampleRate_);

  impl_->settings = new_fluid_settings();
  if (!impl_->settings) return (close(), false);
  fluid_settings_setnum(impl_->settings, "synth.sample-rate", sampleRate_);
  fluid_settings_setnum(impl_->settings, "synth.gain", kGain);
  fluid_settings_setint(impl_->settings, "synth.polyphony", kPolyphony);
  // Samples loaded are resident anyway; locked (FluidSynth's default, said here on purpose)
  // they cannot be paged out and make the audio thread wait for the disk.
  fluid_settings_setint(impl_->settings, "synth.lock-memory", 1);
  fluid_settings_setint(impl_->settings, "synth.dynamic-sample-loading",
                        FileSize(soundFontPath_) > kDynamicLoadingSize ? 1 : 0);
  impl_->synth = new_fluid_synth(impl_->settings);
  LoadFontsSingleThreaded();
  if (!impl_->synth ||
      fluid_synth_sfload(impl_->synth, soundFontPath_.c_str(), 1) == FLUID_FAILED) {
    Say("soundfont \"" + soundFontPath_ + "\": FluidSynth could not load it");
    return (close(), false);
  }
  // The loader's working buffers (the font's chunks as read, before they became presets and
  // samples) are free now, amid the kept tables: about 2.7 MB of the small GM font.
  ReturnFreedMemory();

  if (silent) {
    output_ = "none";
    return true;
  }
  if (sink && startSink(std::move(sink))) {
    startReconnecting();
    return true;
  }
  // A PipeWire server whose native stream does not start: its PulseAudio layer, the next
  // own stream of the table, may, in the time that is left.
  for (; next < outputs.size() && outputs[next].ownStream() && Clock::now() < deadline; ++next) {
    const double left = std::chrono::duration<double>(deadline - Clock::now()).count();
    std::unique_ptr<audio::AudioSink> other = audio::NewOwnStream(
        outputs[next].kind, options_.targetLatencyMs, std::min(kOpenConnectSeconds, left));
    if (!other) continue;
    const bool connected = other->connect();
    if (!connected) noteHung(other.get(), outputs[next].kind);
    pulseHung = !connected && other->serverHung();
    if (connected && static_cast<int>(other->sampleRate()) == sampleRate_) {
      impl_->sinkKind = outputs[next].kind;
      if (startSink(std::move(other))) {
        startReconnecting();
        return true;
      }
    }
  }
  for (; next < outputs.size(); ++next) {
    if (outputs[next].ownStream()) continue;
    const std::string driver(outputs[next].driver);
    // A server that accepted and never answered the stream would keep FluidSynth's
    // PulseAudio driver waiting as well.
    if (pulseHung && driver == "pulseaudio") continue;
    if (openFluidDriver(driver, deadline)) return true;
  }
  if (impl_->hungKind) return awaitServer();
  SayAudioFailed(options_.audio, pulseHung);
  return (close(), false);
}

void SynthDevice::noteHung(const audio::AudioSink *sink, audio::OutputKind kind) {
  if (sink && sink->serverHung() && !impl_->hungKind) impl_->hungKind = kind;
}

// The server of an own stream took the connection and did not answer: it hangs now and may
// go on. The device is open and silent, and sounds as soon as a stream starts on it.
bool SynthDevice::awaitServer() {
  Impl *impl = impl_.get();
  impl->sinkKind = *impl->hungKind;
  impl->gate.setLimit(static_cast<long>(options_.idleSeconds * sampleRate_));
  impl->awaitingServer = true;
  impl->lossReported = true;
  const auto named = audio::NewOwnStream(impl->sinkKind, options_.targetLatencyMs, 0);
  output_ = named ? named->name() : std::string();
  startReconnecting();
  return true;
}

// The own stream; it pauses while nothing sounds and wakes on the next message.
bool SynthDevice::startSink(std::unique_ptr<audio::AudioSink> sink) {
  Impl *impl = impl_.get();
  impl->gate.setLimit(static_cast<long>(options_.idleSeconds * sampleRate_));
  if (!impl->startStream(*sink, static_cast<std::uint32_t>(sampleRate_))) {
    impl->gate.setLimit(0);
    noteHung(sink.get(), impl->sinkKind);
    return false;
  }
  output_ = sink->name();
  std::lock_guard<std::mutex> lock(impl_->sinkMutex);
  impl_->sink = std::move(sink);
  return true;
}

// A server that went away (ended, crashed, restarted after an update) is looked for again
// on a thread of its own, at once and then every half second until a stream of the same
// kind starts anew on it; the synthesizer and everything sent to it stay as they are.
// While the stream plays, the thread sleeps until the stream tells of its loss.
void SynthDevice::startReconnecting() {
  Impl *impl = impl_.get();
  const double targetMs = options_.targetLatencyMs;
  const auto rate = static_cast<std::uint32_t>(sampleRate_);
  impl->reconnector = std::thread([impl, targetMs, rate] {
    pthread_setname_np(pthread_self(), "zan-reconnect");
    for (;;) {
      {
        std::unique_lock<std::mutex> stop(impl->stopMutex);
        impl->stopSignal.wait(stop, [impl] { return impl->stopping || impl->lossReported; });
        if (impl->stopping) return;
        impl->lossReported = false;
      }
      // A report from a stream that never took the place of the lost one finds the present
      // stream playing: nothing to do.
      Clock::time_point since = Clock::now();
      for (bool first = true; impl->sinkLost(); first = false) {
        if (!first && impl->stopsWithin(kReconnectInterval)) return;
        if (impl->awaitingServer) impl->passTime(since, rate);
        impl->replaceSink(targetMs, rate);
      }
    }
  });
}

bool SynthDevice::openFluidDriver(const std::string &driver, Clock::time_point deadline) {
  // Drivers that cannot work here are not tried: ALSA without sound devices, JACK
  // without a running server (libjack would try to start one).
  if (driver == "alsa" && access("/dev/snd", F_OK) != 0) return false;
  if (driver == "jack" && !JackServerRunning()) return false;
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  if (left.count() <= 0) return false;
  int period = 256;
  int periods = 2;
  if (driver == "pulseaudio" || driver == "pipewire") period = 512;  // 256 underruns often
  auto target = std::make_shared<DriverTarget>();
  target->impl = impl_.get();
  fluid_settings_t *s = target->settings;
  if (!s) return false;
  fluid_settings_setnum(s, "synth.sample-rate", sampleRate_);
  fluid_settings_setstr(s, "audio.driver", driver.c_str());
  fluid_settings_setint(s, "audio.period-size", period);
  fluid_settings_setint(s, "audio.periods", periods);
  fluid_settings_setint(s, "audio.jack.autoconnect", 1);
  fluid_settings_setstr(s, "audio.jack.id", "ZAN Midi Piano Audio");  // not the input's name
  fluid_settings_setstr(s, "audio.pulseaudio.media-role", "music");
  // The driver connects to its server inside new_fluid_audio_driver2, unbounded: it runs
  // on a thread of its own, and a driver that answers too late is deleted there.
  const auto made = audio::CallBounded<fluid_audio_driver_t *>(
      [s, target] { return new_fluid_audio_driver2(s, &DriverTarget::Render, target.get()); },
      [target](fluid_audio_driver_t *late) {
        if (late) delete_fluid_audio_driver(late);
      },
      left);
  if (!made || !*made) {
    std::lock_guard<std::mutex> lock(target->mutex);
    target->impl = nullptr;
    return false;
  }
  impl_->driver = *made;
  impl_->driverTarget = target;
  output_ = "fluidsynth:" + driver;
  double rate = sampleRate_;
  fluid_settings_getnum(s, "synth.sample-rate", &rate);
  impl_->driverLatencyMs = 1000.0 * period * periods / rate;
  return true;
}

bool SynthDevice::send(MidiMessage message) {
  if (!impl_ || !impl_->synth || !Playable(message)) return false;
  // FluidSynth's calls may come from any thread; it hands voice changes to its renderer.
  Apply(impl_->synth, message);
  // The message keeps the own stream from pausing, or wakes it when it has paused; the
  // check is one step against the audio thread's decision to pause.
  bool woken = false;
  impl_->gate.send(
      [this] {
        impl_->sentDuringBlock.store(true);
        return true;
      },
      woken);
  if (woken) {
    std::lock_guard<std::mutex> lock(impl_->sinkMutex);
    if (impl_->sink) impl_->sink->wake();
  }
  return true;
}

void SynthDevice::close() {
  const bool opened = impl_ != nullptr;
  impl_.reset();
  output_.clear();
  if (opened) ReturnFreedMemory();
}

void SynthDevice::render(float *left, float *right, int frames) {
  if (!impl_ || !impl_->synth || impl_->driver || impl_->awaitingServer || frames <= 0) return;
  {
    std::lock_guard<std::mutex> lock(impl_->sinkMutex);
    if (impl_->sink) return;
  }
  fluid_synth_write_float(impl_->synth, frames, left, 0, 1, right, 0, 1);
  impl_->afterRender(left, right, frames, 1);
}

bool SynthDevice::outputPaused() const {
  if (!impl_) return false;
  std::lock_guard<std::mutex> lock(impl_->sinkMutex);
  return impl_->sink && impl_->sink->paused();
}

bool SynthDevice::awaitingServer() const { return impl_ && impl_->awaitingServer.load(); }

long SynthDevice::renderedFrames() const { return impl_ ? impl_->renderedFrames.load() : 0; }

double SynthDevice::configuredLatencyMs() const {
  if (!impl_) return 0;
  std::lock_guard<std::mutex> lock(impl_->sinkMutex);
  if (impl_->sink) return impl_->sink->configuredLatencyMs();
  return impl_->driverLatencyMs;
}

int SynthDevice::underruns() const {
  if (!impl_) return 0;
  std::lock_guard<std::mutex> lock(impl_->sinkMutex);
  return impl_->sink ? impl_->sink->underruns() : 0;
}

double SynthDevice::streamLatencyMs() const {
  if (!impl_) return -1;
  std::lock_guard<std::mutex> lock(impl_->sinkMutex);
  return impl_->sink ? impl_->sink->streamLatencyMs() : -1;
}

}  // namespace zan::midi
