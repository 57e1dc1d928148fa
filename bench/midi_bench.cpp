// Timing of the MIDI output: opening the built-in synthesizer with its soundfont, the cost of
// SendMidiMessage into it, and the audio output's latency and underruns during dense playing.
// Run it under a sound server (bench/run.sh starts a private PulseAudio) for the audio figures.
//   midi_bench [--seconds N] [--runs N]
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#ifdef ZAN_BENCH_RECORD
#include <pulse/simple.h>
#endif

#include "midi/midi_service.h"
#include "midi/midi_synth.h"
#include "shared/midi_out.h"
#include "shared/shared.h"

using namespace zan;
using Clock = std::chrono::steady_clock;

namespace {

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Quantile(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<std::size_t>(q * (v.size() - 1) + 0.5))];
}

void Send(int status, int data1, int data2) { SendMidiMessage(MidiMessage{status, data1, data2}); }

int OpenOutput(int device) { return SharedMidiOutput().open(static_cast<std::int16_t>(device)); }

// Opens the synthesizer `runs` times; prints median and 90th percentile.
void BenchOpen(const char *label, const midi::SynthOptions &options, int runs) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    midi::SynthDevice synth(options);
    const auto start = Clock::now();
    const bool ok = synth.open();
    const auto took = Clock::now() - start;
    if (!ok) {
      std::printf("%-44s failed to open\n", label);
      return;
    }
    times.push_back(Ms(took));
  }
  std::printf("%-44s median %7.1f ms   p90 %7.1f ms   (%d runs)\n", label, Quantile(times, 0.5),
              Quantile(times, 0.9), runs);
}

// SendMidiMessage into the synthesizer without audio output: batches of note on / note off
// are timed, the rendering between them is not (it frees the voices, as an audio thread would).
void BenchSendOffline(int runs) {
  setenv("ZAN_AUDIO", "none", 1);
  if (OpenOutput(0) != 0) {
    std::printf("SendMidiMessage: the synthesizer does not open\n");
    return;
  }
  auto *synth = dynamic_cast<midi::SynthDevice *>(SharedMidiOutput().device());
  std::vector<float> l(64), r(64);
  std::vector<double> perCall;
  for (int run = 0; run < runs; ++run) {
    Clock::duration total{};
    int calls = 0;
    for (int batch = 0; batch < 2000; ++batch) {
      const auto start = Clock::now();
      for (int i = 0; i < 8; ++i) {
        const int note = 36 + (batch * 8 + i) % 60;
        Send(0x90, note, 100);
        Send(0x90, note, 0);
      }
      total += Clock::now() - start;
      calls += 16;
      synth->render(l.data(), r.data(), 64);
    }
    perCall.push_back(Ms(total) * 1000.0 / calls);
  }
  CloseMidiOut();
  unsetenv("ZAN_AUDIO");
  std::printf("%-44s median %7.2f us   p90 %7.2f us   (%d runs of 32000 calls)\n",
              "SendMidiMessage into the synthesizer", Quantile(perCall, 0.5),
              Quantile(perCall, 0.9), runs);
}

// Dense playing on the real audio output: a four-note chord every 50 ms on two channels,
// the previous chord released, for `seconds`; every send is timed.
void BenchAudio(double seconds, int runs) {
  unsetenv("ZAN_AUDIO");
  midi::SynthDevice probe;
  if (!probe.open()) {
    std::printf("audio output: none opens here (start a sound server, see bench/run.sh)\n");
    return;
  }
  probe.close();
  BenchOpen("open with audio output (device 0)", midi::SynthOptions::FromEnvironment(), runs);

  if (OpenOutput(0) != 0) return;
  auto *synth = dynamic_cast<midi::SynthDevice *>(SharedMidiOutput().device());
  const double latencyAtStart = synth->configuredLatencyMs();
  std::printf("audio output %s at %d Hz, configured latency %.2f ms\n", synth->output().c_str(),
              synth->sampleRate(), latencyAtStart);
  Send(0xC1, 48, 0);  // strings on channel 2 beside the piano
  std::vector<double> sendUs;
  std::vector<double> streamMs;
  std::vector<int> held;
  const auto end = Clock::now() + std::chrono::duration<double>(seconds);
  auto next = Clock::now();
  for (int step = 0; Clock::now() < end; ++step) {
    for (int note : held) {
      const auto t = Clock::now();
      Send(0x90 + (note >> 8), note & 0xFF, 0);
      sendUs.push_back(Ms(Clock::now() - t) * 1000);
    }
    held.clear();
    const int root = 40 + (step * 7) % 36;
    for (int i = 0; i < 4; ++i) {
      const int channel = i % 2;
      const int note = root + i * 4;
      const auto t = Clock::now();
      Send(0x90 + channel, note, 90 + i * 8);
      sendUs.push_back(Ms(Clock::now() - t) * 1000);
      held.push_back(channel << 8 | note);
    }
    if (step % 20 == 0) streamMs.push_back(synth->streamLatencyMs());
    next += std::chrono::milliseconds(50);
    std::this_thread::sleep_until(next);
  }
  std::printf(
      "dense playing %.0f s: %zu sends, underruns %d, configured latency %.2f ms at "
      "the end\n",
      seconds, sendUs.size(), synth->underruns(), synth->configuredLatencyMs());
  std::printf("  SendMidiMessage while audio runs: median %.2f us, p99 %.2f us\n",
              Quantile(sendUs, 0.5), Quantile(sendUs, 0.99));
  if (!streamMs.empty() && streamMs.front() >= 0)
    std::printf("  stream latency reported by the server: median %.2f ms, max %.2f ms\n",
                Quantile(streamMs, 0.5), Quantile(streamMs, 1.0));
  CloseMidiOut();
}

#ifdef ZAN_BENCH_RECORD
// Key to sound: a note on, and the time until it is heard on the null sink's monitor (read in
// 1 ms pieces, each stamped when it arrives, less the recording's own latency). Each note is
// cut off with All Sound Off and followed by a random pause, so notes land at every phase of
// the output's buffer.
void BenchKeyToSound(int notes) {
  unsetenv("ZAN_AUDIO");
  if (OpenOutput(0) != 0) return;
  constexpr int kRate = 48000, kPiece = 48;
  const pa_sample_spec format{PA_SAMPLE_FLOAT32NE, kRate, 1};
  pa_buffer_attr attr{};
  attr.maxlength = static_cast<std::uint32_t>(-1);
  attr.fragsize = kPiece * sizeof(float);
  int error = 0;
  pa_simple *rec = pa_simple_new(nullptr, "zan-bench", PA_STREAM_RECORD, "t.monitor", "monitor",
                                 &format, nullptr, &attr, &error);
  if (!rec) {
    std::printf("key to sound: no null sink monitor to record\n");
    CloseMidiOut();
    return;
  }
  std::mutex mutex;
  std::vector<std::pair<Clock::time_point, float>> pieces;  // arrival, peak
  std::atomic<bool> stop{false};
  std::thread reader([&] {
    std::vector<float> buffer(kPiece);
    while (!stop) {
      if (pa_simple_read(rec, buffer.data(), buffer.size() * sizeof(float), &error) < 0) return;
      const auto at = Clock::now();
      float peak = 0;
      for (float v : buffer) peak = std::max(peak, std::abs(v));
      std::lock_guard<std::mutex> lock(mutex);
      pieces.emplace_back(at, peak);
    }
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const double recordMs = static_cast<double>(pa_simple_get_latency(rec, &error)) / 1000.0;
  std::mt19937 random(7);
  std::vector<double> latencies;
  for (int i = 0; i < notes; ++i) {
    const auto sent = Clock::now();
    Send(0x90, 60 + i % 12, 110);
    std::this_thread::sleep_for(std::chrono::milliseconds(80));
    Send(0x90, 60 + i % 12, 0);
    Send(0xB0, 120, 0);  // All Sound Off
    {
      std::lock_guard<std::mutex> lock(mutex);
      for (const auto &[at, peak] : pieces)
        if (at > sent && peak > 0.01f) {
          latencies.push_back(Ms(at - sent) - recordMs - 1.0);
          break;
        }
      pieces.clear();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(60 + random() % 20));
  }
  stop = true;
  reader.join();
  pa_simple_free(rec);
  CloseMidiOut();
  std::printf("key to sound (%zu of %d notes heard): median %.2f ms, p90 %.2f ms\n",
              latencies.size(), notes, Quantile(latencies, 0.5), Quantile(latencies, 0.9));
}
#endif

}  // namespace

int main(int argc, char **argv) {
  double seconds = 30;
  int runs = 15;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--seconds") == 0) seconds = std::atof(argv[i + 1]);
    if (std::strcmp(argv[i], "--runs") == 0) runs = std::max(1, std::atoi(argv[i + 1]));
  }
  const std::string font = midi::FindSoundFont();
  if (font.empty()) {
    std::printf("no General MIDI soundfont installed\n");
    return 1;
  }
  std::printf("default soundfont: %s\n", font.c_str());
  midi::SynthOptions offline;
  offline.audio = "none";
  BenchOpen("open synthesizer + default soundfont", offline, runs);
  for (const std::string &other : midi::SoundFontCandidates()) {
    std::error_code error;
    if (!std::filesystem::exists(other, error) || std::filesystem::equivalent(other, font, error))
      continue;
    offline.soundFont = other;
    BenchOpen(("open synthesizer + " + other.substr(other.rfind('/') + 1)).c_str(), offline, runs);
  }
  BenchSendOffline(runs);
  BenchAudio(seconds, std::max(3, runs / 3));
#ifdef ZAN_BENCH_RECORD
  BenchKeyToSound(100);
#endif
  return 0;
}
