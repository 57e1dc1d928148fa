// A MIDI keyboard for the end-to-end scenarios and the benchmark: a JACK client with one
// MIDI output port that plays the commands it reads from standard input, one per line:
//
//   on NOTE VELOCITY    note on (channel 1)
//   off NOTE            note off
//   cc CONTROLLER VALUE controller
//   pc PROGRAM          program change
//   bend VALUE          pitch bend, 0..16383 (8192 is the centre)
//   quit                ends the client cleanly
//
// Each message goes out at the start of the next process cycle. When it has gone out,
// the client answers "sent N T" on standard output: N counts the commands from 1, T is
// the CLOCK_MONOTONIC time in seconds taken in the cycle that wrote it. A line it cannot
// read is answered "error N". "ready" comes once the port is up.
//
//   zan-e2e-midi-source [--physical] CLIENT_NAME
//
// --physical flags the port as a hardware one, as the server's MIDI driver shows a
// keyboard, so that programs connecting themselves to hardware sources take it.
#include <jack/jack.h>
#include <jack/midiport.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <iostream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Message {
  unsigned number = 0;
  std::vector<unsigned char> bytes;
};

struct Source {
  jack_client_t *client = nullptr;
  jack_port_t *port = nullptr;
  std::mutex mutex;
  std::deque<Message> pending;
  std::vector<std::pair<unsigned, double>> sent;
};

double Now() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

int Process(jack_nframes_t frames, void *arg) {
  auto *source = static_cast<Source *>(arg);
  void *buffer = jack_port_get_buffer(source->port, frames);
  jack_midi_clear_buffer(buffer);
  // Never wait in the process cycle: a command that arrives while the reader holds the
  // lock goes out one cycle later.
  std::unique_lock lock(source->mutex, std::try_to_lock);
  if (!lock) return 0;
  const double now = Now();
  while (!source->pending.empty()) {
    const Message &m = source->pending.front();
    if (jack_midi_event_write(buffer, 0, m.bytes.data(), m.bytes.size()) != 0) break;
    source->sent.emplace_back(m.number, now);
    source->pending.pop_front();
  }
  return 0;
}

bool InRange(int value, int low, int high) { return value >= low && value <= high; }

// The bytes of one command line; empty when the line is no command.
std::vector<unsigned char> Parse(const std::string &line) {
  std::istringstream in(line);
  std::string word;
  int a = -1, b = -1;
  in >> word;
  auto byte = [](int v) { return static_cast<unsigned char>(v); };
  if (word == "on" && in >> a >> b && InRange(a, 0, 127) && InRange(b, 0, 127))
    return {0x90, byte(a), byte(b)};
  if (word == "off" && in >> a && InRange(a, 0, 127)) return {0x80, byte(a), 0};
  if (word == "cc" && in >> a >> b && InRange(a, 0, 127) && InRange(b, 0, 127))
    return {0xB0, byte(a), byte(b)};
  if (word == "pc" && in >> a && InRange(a, 0, 127)) return {0xC0, byte(a)};
  if (word == "bend" && in >> a && InRange(a, 0, 16383))
    return {0xE0, byte(a & 0x7F), byte(a >> 7)};
  return {};
}

void Quiet(const char *) {}

}  // namespace

int main(int argc, char **argv) {
  bool physical = false;
  const char *name = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--physical") == 0)
      physical = true;
    else
      name = argv[i];
  }
  if (!name) {
    std::fprintf(stderr, "usage: %s [--physical] CLIENT_NAME\n", argv[0]);
    return 2;
  }
  jack_set_info_function(Quiet);
  Source source;
  jack_status_t status{};
  source.client = jack_client_open(name, JackNoStartServer, &status);
  if (!source.client) {
    std::fprintf(stderr, "no JACK server (status 0x%x)\n", static_cast<unsigned>(status));
    return 1;
  }
  const unsigned long flags = JackPortIsOutput | (physical ? JackPortIsPhysical : 0);
  source.port = jack_port_register(source.client, "out", JACK_DEFAULT_MIDI_TYPE, flags, 0);
  if (!source.port || jack_set_process_callback(source.client, Process, &source) != 0 ||
      jack_activate(source.client) != 0) {
    std::fprintf(stderr, "cannot set up the JACK client\n");
    jack_client_close(source.client);
    return 1;
  }
  std::printf("ready\n");
  std::fflush(stdout);

  unsigned number = 0;
  std::string line;
  while (std::getline(std::cin, line)) {
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    ++number;
    if (line.rfind("quit", 0) == 0) break;
    std::vector<unsigned char> bytes = Parse(line);
    if (bytes.empty()) {
      std::printf("error %u\n", number);
      std::fflush(stdout);
      continue;
    }
    {
      std::lock_guard lock(source.mutex);
      source.pending.push_back({number, std::move(bytes)});
    }
    // Answer once the cycle has written it (a period or two; a server that stopped
    // running cycles ends the client).
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    for (;;) {
      if (std::chrono::steady_clock::now() > deadline) {
        std::fprintf(stderr, "command %u not sent: the server runs no cycles\n", number);
        return 1;
      }
      std::vector<std::pair<unsigned, double>> sent;
      {
        std::lock_guard lock(source.mutex);
        sent.swap(source.sent);
      }
      bool done = false;
      for (const auto &[n, t] : sent) {
        std::printf("sent %u %.6f\n", n, t);
        done = done || n == number;
      }
      std::fflush(stdout);
      if (done) break;
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  }
  jack_deactivate(source.client);
  jack_client_close(source.client);
  return 0;
}
