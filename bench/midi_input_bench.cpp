// Timing of the MIDI input's path: parsing, and the hand-over from the MIDI system's thread
// to the receiver's thread through the event queue (from the moment the system's callback
// has the bytes to the moment the receiver's handler runs), median and p99.
//   midi_input_bench [--messages N]
#include <QCoreApplication>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "midi/midi_input.h"
#include "midi_test_source.h"

using namespace zan::midi;
using Clock = std::chrono::steady_clock;

namespace {

double Us(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

double Quantile(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<std::size_t>(q * (v.size() - 1) + 0.5))];
}

void BenchParser() {
  std::vector<std::uint8_t> stream;
  for (int i = 0; i < 100000; ++i) {
    stream.insert(stream.end(), {0x90, std::uint8_t(i % 128), 100, 0xF8});
    stream.insert(stream.end(), {0x80, std::uint8_t(i % 128), 0});
  }
  std::vector<double> perMessage;
  for (int run = 0; run < 9; ++run) {
    InputParser parser;
    int events = 0;
    const auto start = Clock::now();
    parser.feed(stream.data(), stream.size(), [&](const InputEvent &) { ++events; });
    perMessage.push_back(Us(Clock::now() - start) * 1000 / events);
  }
  std::printf("%-44s median %7.1f ns per message (9 runs)\n", "parser", Quantile(perMessage, 0.5));
}

// Sends `messages` note messages from a thread of its own, in groups of `burst` (a chord
// arriving in one callback), waiting for the receiver between groups so every group meets
// an idle receiver, as played notes do.
void BenchDelivery(int messages, int burst) {
  TestInputSource source;
  InstallTestInputSource(&source);
  MidiInput input;
  input.open(InputSelection{});
  std::vector<Clock::time_point> sentAt(messages);
  std::vector<double> latency;
  latency.reserve(messages);
  std::atomic<int> handled{0};
  QObject::connect(&input, &MidiInput::eventReceived, [&](const InputEvent &event) {
    const int index = event.number * 127 + (event.value - 1);
    latency.push_back(Us(Clock::now() - sentAt[index]));
    handled.fetch_add(1, std::memory_order_release);
    if (handled == messages) QCoreApplication::quit();
  });
  std::thread sender([&] {
    for (int i = 0; i < messages; i += burst) {
      for (int j = i; j < std::min(messages, i + burst); ++j) {
        // The note and velocity number the message.
        const std::uint8_t bytes[3] = {0x90, std::uint8_t(j / 127), std::uint8_t(j % 127 + 1)};
        sentAt[j] = Clock::now();
        source.send(bytes, 3);
      }
      while (handled.load(std::memory_order_acquire) < std::min(messages, i + burst))
        std::this_thread::yield();
      std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
  });
  QCoreApplication::exec();
  sender.join();
  input.close();
  InstallTestInputSource(nullptr);
  char label[64];
  std::snprintf(label, sizeof label, "callback -> receiver, groups of %d", burst);
  std::printf("%-44s median %7.1f us   p99 %7.1f us   (%d messages)\n", label,
              Quantile(latency, 0.5), Quantile(latency, 0.99), messages);
}

}  // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  int messages = 5000;
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--messages") == 0) messages = std::atoi(argv[i + 1]);
  messages = std::clamp(messages, 10, 127 * 127);
  BenchParser();
  BenchDelivery(messages, 1);
  BenchDelivery(messages, 8);
  return 0;
}
