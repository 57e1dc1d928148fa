// The built-in synthesizer's own stream on the sound server it runs under (bench/run.sh
// starts a private PulseAudio and a private PipeWire server, each with a null sink "t"):
//
//   playing   SynthDevice::send of a note on to its first sample on the sink, while another
//             note sounds (the stream runs): that note plays on the left, the measured ones
//             on the right, where the onset is found
//   silence   the same after the stream has paused (a short idle time, so that the pause
//             comes quickly; the wake-up is the same as after the default two seconds)
//   load      a chord held while every core runs a busy process: gaps in the recording and
//             the stream's own count of underruns (PulseAudio) or late cycles (PipeWire)
//
// The sink's monitor is recorded in small blocks, each stamped when it arrives; the
// earliest arrival relative to the sample count fixes the sink's sample clock, so a
// sample's time is when the sink played it, free of the recorder's own delays.
//   audio_bench [--presses N] [--runs N] [--load-seconds S]
#include <pulse/error.h>
#include <pulse/simple.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "audio/audio_realtime.h"
#include "midi/midi_synth.h"

using namespace zan;
using Clock = std::chrono::steady_clock;
extern char **environ;

namespace {

constexpr int kRate = 48000;
// Recorder blocks: no smaller than the native stream's quantum, so the recorder does not
// make the PipeWire graph run faster than the synthesizer alone would. A second silence
// run records in 20 ms blocks, as a desktop's recorder (or the end-to-end rig's) does: the
// PipeWire graph then runs at a long quantum while our stream is paused.
constexpr int kBlock = 64;
constexpr int kDesktopBlock = 960;

double Seconds(Clock::time_point t) {
  return std::chrono::duration<double>(t.time_since_epoch()).count();
}

double Quantile(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<std::size_t>(q * (v.size() - 1) + 0.5))];
}

class Recorder {
 public:
  explicit Recorder(int block = kBlock) : block_(block) {}
  bool start() {
    const pa_sample_spec format{PA_SAMPLE_FLOAT32NE, kRate, 2};
    pa_buffer_attr attr{};
    attr.maxlength = static_cast<std::uint32_t>(-1);
    attr.fragsize = static_cast<std::uint32_t>(block_ * 2 * sizeof(float));
    int error = 0;
    stream_ = pa_simple_new(nullptr, "zan-bench", PA_STREAM_RECORD, "t.monitor", "monitor", &format,
                            nullptr, &attr, &error);
    if (!stream_) {
      std::printf("no null sink monitor to record: %s\n", pa_strerror(error));
      return false;
    }
    thread_ = std::thread([this] { run(); });
    return true;
  }
  ~Recorder() { stop(); }

  void stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (stream_) pa_simple_free(stream_);
    stream_ = nullptr;
  }

  long count() {
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<long>(left_.size());
  }
  // The sink's sample clock around `index`: t = start + index * period. The sink's rate
  // differs a little from the system clock's, and a sink that fell behind skips ahead, so
  // the clock is fixed near the sample: the period from all arrivals, the start from the
  // earliest arrival relative to it within a third of a second either side.
  double timeOf(long index) {
    std::lock_guard<std::mutex> lock(mutex_);
    const double period = periodLocked();
    const long window = kRate / 3;
    double start = 1e300;
    for (const auto &[at, frames] : arrivals_)
      if (std::labs(frames - index) < window)
        start = std::min(start, at - static_cast<double>(frames) * period);
    if (start > 1e299)
      for (const auto &[at, frames] : arrivals_)
        start = std::min(start, at - static_cast<double>(frames) * period);
    return start + static_cast<double>(index) * period;
  }
  // Roughly the sample played at `t` (for choosing where to look).
  long indexAt(double t) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (arrivals_.empty()) return 0;
    const auto &[at, frames] = arrivals_.back();
    return std::max(0L, frames - std::lround((at - t) * kRate));
  }
  std::vector<float> channel(int which, long from, long to) {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto &x = which == 0 ? left_ : right_;
    to = std::min<long>(to, static_cast<long>(x.size()));
    if (from >= to) return {};
    return std::vector<float>(x.begin() + from, x.begin() + to);
  }
  void waitFor(long samples) {
    while (count() < samples && !failed_) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  bool failed() const { return failed_; }

 private:
  void run() {
    audio::PromoteToRealtime();
    std::vector<float> block(2 * static_cast<std::size_t>(block_));
    while (!stop_) {
      int error = 0;
      if (pa_simple_read(stream_, block.data(), block.size() * sizeof(float), &error) < 0) {
        failed_ = true;
        return;
      }
      const double at = Seconds(Clock::now());
      std::lock_guard<std::mutex> lock(mutex_);
      for (int i = 0; i < block_; ++i) {
        left_.push_back(block[2 * i]);
        right_.push_back(block[2 * i + 1]);
      }
      arrivals_.emplace_back(at, static_cast<long>(left_.size()));
    }
  }

  // Seconds per sample of the sink's clock: a line fitted to all arrivals.
  double periodLocked() const {
    const double n = static_cast<double>(arrivals_.size());
    if (n < 100) return 1.0 / kRate;
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    const double t0 = arrivals_[0].first;
    for (const auto &[at, frames] : arrivals_) {
      const double x = static_cast<double>(frames), y = at - t0;
      sx += x;
      sy += y;
      sxx += x * x;
      sxy += x * y;
    }
    return (n * sxy - sx * sy) / (n * sxx - sx * sx);
  }

  int block_;
  pa_simple *stream_ = nullptr;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> failed_{false};
  std::mutex mutex_;
  std::vector<float> left_, right_;
  std::vector<std::pair<double, long>> arrivals_;
};

void Send(midi::SynthDevice &synth, int status, int data1, int data2) {
  synth.send(MidiMessage{status, data1, data2});
}

// The first sample from `from` louder than `level` on the right channel, or -1.
long Onset(Recorder &rec, long from, float level, double waitSeconds) {
  rec.waitFor(from + static_cast<long>(waitSeconds * kRate));
  const std::vector<float> x = rec.channel(1, from, from + static_cast<long>(waitSeconds * kRate));
  for (std::size_t i = 0; i < x.size(); ++i)
    if (std::fabs(x[i]) > level) return from + static_cast<long>(i);
  return -1;
}

float Peak(const std::vector<float> &x) {
  float peak = 0;
  for (float v : x) peak = std::max(peak, std::fabs(v));
  return peak;
}

// Channel 1 as the background: an organ (it does not fade), on the left, with no reverb
// or chorus, and quiet: a soundfont's stereo samples and its own reverb send still leak
// to the right, and there the leak stays under the onset level of the measured notes.
void Background(midi::SynthDevice &synth) {
  Send(synth, 0xB1, 10, 0);
  Send(synth, 0xB1, 91, 0);
  Send(synth, 0xB1, 93, 0);
  Send(synth, 0xB1, 7, 16);
  Send(synth, 0xC1, 19, 0);
}

constexpr float kOnsetLevel = 2e-3f;  // about -54 dBFS
constexpr int kLowestNote = 60, kNotes = 12;

// The measured notes' own onsets: the first sample over the onset level when each is
// rendered offline from its note on, in milliseconds. The soundfont's samples of some
// keys start with a few milliseconds of near silence; that is no output latency.
std::vector<double> OwnOnsetsMs() {
  midi::SynthOptions options;
  options.audio = "none";
  midi::SynthDevice synth(options);
  std::vector<double> onsets(kNotes, 0);
  if (!synth.open()) return onsets;
  Send(synth, 0xB0, 10, 127);
  Send(synth, 0xB0, 91, 0);
  Send(synth, 0xB0, 93, 0);
  for (int i = 0; i < kNotes; ++i) {
    std::vector<float> l(kRate / 10), r(kRate / 10);
    Send(synth, 0x90, kLowestNote + i, 110);
    synth.render(l.data(), r.data(), kRate / 10);
    Send(synth, 0xB0, 120, 0);
    std::vector<float> rest(kRate);
    synth.render(rest.data(), rest.data() + kRate / 2, kRate / 2);
    for (std::size_t k = 0; k < r.size(); ++k)
      if (std::fabs(r[k]) > kOnsetLevel) {
        onsets[i] = 1000.0 * static_cast<double>(k) / kRate;
        break;
      }
  }
  return onsets;
}

struct PressResult {
  std::vector<double> latencyMs;
  std::vector<double> streamMs;
  int missed = 0;
  int underruns = 0;
  double configuredMs = 0;
  std::string output;
};

// One run: a fresh synthesizer, `presses` notes on the right. With `background` a quiet
// organ note sounds on the left all the while; without it each note waits for the pause.
PressResult Presses(int presses, bool background, const std::vector<double> &own, unsigned seed,
                    int block) {
  PressResult result;
  midi::SynthOptions options = midi::SynthOptions::FromEnvironment();
  if (!background) options.idleSeconds = 0.3;
  midi::SynthDevice synth(options);
  if (!synth.open()) return result;
  result.output = synth.output();
  Recorder rec(block);
  if (!rec.start()) return result;
  // The background on the left; the measured channel 0 on the right, dry: a reverb tail of
  // the note before would raise the onset level of the next.
  Send(synth, 0xB0, 10, 127);
  Send(synth, 0xB0, 91, 0);
  Send(synth, 0xB0, 93, 0);
  Background(synth);
  if (background) Send(synth, 0x91, 55, 70);
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  std::mt19937 random(seed);
  std::vector<std::tuple<double, long, int>> heard;  // sent, onset, note
  for (int i = 0; i < presses; ++i) {
    if (!background) {
      const auto until = Clock::now() + std::chrono::seconds(10);
      while (!synth.outputPaused() && Clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // The previous note has died away; a random phase against the output's cycle.
    std::this_thread::sleep_for(std::chrono::microseconds(100000 + random() % 30000));
    if (background) result.streamMs.push_back(synth.streamLatencyMs());
    const double before = Seconds(Clock::now());
    const long quietFrom = rec.indexAt(before - 0.05);
    rec.waitFor(rec.indexAt(before));
    const float floor = Peak(rec.channel(1, quietFrom, rec.indexAt(before)));
    const float level = std::max(kOnsetLevel, 4 * floor);
    const double sent = Seconds(Clock::now());
    const int note = i % kNotes;
    Send(synth, 0x90, kLowestNote + note, 110);
    const long onset = Onset(rec, rec.indexAt(sent - 0.02), level, 0.1);
    if (onset < 0)
      ++result.missed;
    else
      heard.emplace_back(sent, onset, note);
    Send(synth, 0x90, kLowestNote + note, 0);
    Send(synth, 0xB0, 120, 0);  // all sound off on channel 0 only
  }
  result.underruns = synth.underruns();
  result.configuredMs = synth.configuredLatencyMs();
  rec.stop();
  // Each onset's time on the sink's clock, less the note's own onset.
  for (const auto &[sent, onset, note] : heard)
    result.latencyMs.push_back(1000 * (rec.timeOf(onset) - sent) - own[note]);
  return result;
}

void BenchPresses(const char *label, int presses, int runs, bool background,
                  const std::vector<double> &own, int block = kBlock) {
  std::vector<double> medians, all, stream;
  int missed = 0, underruns = 0;
  std::string output;
  double configured = 0;
  for (int run = 0; run < runs; ++run) {
    const PressResult r = Presses(presses, background, own, 11 + run, block);
    if (r.output.empty()) {
      std::printf("%s: the synthesizer does not open\n", label);
      return;
    }
    output = r.output;
    configured = r.configuredMs;
    missed += r.missed;
    underruns += r.underruns;
    if (!r.latencyMs.empty()) medians.push_back(Quantile(r.latencyMs, 0.5));
    all.insert(all.end(), r.latencyMs.begin(), r.latencyMs.end());
    for (double s : r.streamMs)
      if (s >= 0) stream.push_back(s);
  }
  std::printf(
      "%-8s %-15s send to sound: median %5.2f ms (run medians %5.2f..%5.2f)  p90 %5.2f  max "
      "%5.2f  (%d runs x %d, %d unheard, %d underruns, configured %.2f ms)\n",
      label, output.c_str(), Quantile(medians, 0.5), Quantile(medians, 0), Quantile(medians, 1),
      Quantile(all, 0.9), Quantile(all, 1), runs, presses, missed, underruns, configured);
  if (!stream.empty())
    std::printf(
        "         stream latency the server reports while playing: median %.2f ms, "
        "max %.2f ms\n",
        Quantile(stream, 0.5), Quantile(stream, 1));
}

// Gaps while a chord is held for `seconds` with one busy process per core it may use.
void BenchLoad(double seconds) {
  midi::SynthDevice synth(midi::SynthOptions::FromEnvironment());
  if (!synth.open()) {
    std::printf("load: the synthesizer does not open\n");
    return;
  }
  Recorder rec;
  if (!rec.start()) return;
  Send(synth, 0xC0, 19, 0);  // church organ: a steady tone
  for (int note : {48, 55, 60, 64}) Send(synth, 0x90, note, 100);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const long from = rec.count();
  const int underrunsBefore = synth.underruns();
  // One per core this process may run on (taskset cuts the machine down).
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  const long cores = sched_getaffinity(0, sizeof allowed, &allowed) == 0
                         ? std::max(1, CPU_COUNT(&allowed))
                         : std::max(1L, sysconf(_SC_NPROCESSORS_ONLN));
  std::vector<pid_t> busy;
  // Started as programs of their own: a fork of this process would copy its page tables
  // and stall the audio threads that share them.
  for (long i = 0; i < cores; ++i) {
    pid_t pid = 0;
    char sh[] = "/bin/sh", c[] = "-c", loop[] = "while :; do :; done";
    char *args[] = {sh, c, loop, nullptr};
    if (posix_spawn(&pid, "/bin/sh", nullptr, nullptr, args, environ) == 0) busy.push_back(pid);
  }
  const auto start = Clock::now();
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  const double took = std::chrono::duration<double>(Clock::now() - start).count();
  for (pid_t pid : busy) kill(pid, SIGKILL);
  for (pid_t pid : busy) waitpid(pid, nullptr, 0);
  const long to = rec.count();
  const int underruns = synth.underruns() - underrunsBefore;
  for (int note : {48, 55, 60, 64}) Send(synth, 0x90, note, 0);
  rec.stop();
  // A gap: at least a millisecond in which both channels are silent.
  const std::vector<float> l = rec.channel(0, from, to), r = rec.channel(1, from, to);
  int gaps = 0;
  long run = 0, longest = 0;
  std::string at;
  for (std::size_t i = 0; i < l.size(); ++i) {
    if (std::fabs(l[i]) < 1e-5f && std::fabs(r[i]) < 1e-5f) {
      if (++run == kRate / 1000) {
        ++gaps;
        at += " " + std::to_string(static_cast<double>(i) / kRate).substr(0, 4);
      }
      longest = std::max(longest, run);
    } else {
      run = 0;
    }
  }
  std::printf(
      "load     %-15s chord held %.0f s, %ld busy processes: %d gaps (longest %.1f ms), "
      "%d underruns/late cycles, configured latency %.2f ms at the end; recorded %.2f of "
      "%.2f s\n",
      synth.output().c_str(), seconds, cores, gaps, 1000.0 * longest / kRate, underruns,
      synth.configuredLatencyMs(), double(l.size()) / kRate, took);
  if (gaps > 0) std::printf("         gaps at (s):%s\n", at.c_str());
}

}  // namespace

int main(int argc, char **argv) {
  int presses = 40, runs = 3;
  double loadSeconds = 20;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--presses") == 0) presses = std::max(1, std::atoi(argv[i + 1]));
    if (std::strcmp(argv[i], "--runs") == 0) runs = std::max(1, std::atoi(argv[i + 1]));
    if (std::strcmp(argv[i], "--load-seconds") == 0) loadSeconds = std::atof(argv[i + 1]);
  }
  if (midi::FindSoundFont().empty()) {
    std::printf("no General MIDI soundfont installed\n");
    return 1;
  }
  const std::vector<double> own = OwnOnsetsMs();
  std::printf(
      "the measured notes' own onsets (rendered offline, subtracted below): %.2f to %.2f ms\n",
      *std::min_element(own.begin(), own.end()), *std::max_element(own.begin(), own.end()));
  BenchPresses("playing", presses, runs, true, own);
  BenchPresses("silence", std::max(5, presses / 2), runs, false, own);
  BenchPresses("silence, recorded in 20 ms blocks:\n        ", std::max(5, presses / 2), runs,
               false, own, kDesktopBlock);
  if (loadSeconds > 0) BenchLoad(loadSeconds);
  return 0;
}
