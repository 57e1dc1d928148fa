#pragma once
// JACK MIDI clients for the tests, on a server of the test's own: a source that plays what
// it is given and a reader that keeps every event it receives.
#include <jack/jack.h>
#include <jack/midiport.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace zantest {

using MidiEvents = std::vector<std::vector<unsigned char>>;

// A connection made between two ports takes effect at the start of the server's next cycle:
// data written in the cycle that runs while it is made does not cross it. Two process cycles
// of a client after the connection was made, it has (a loaded server without real-time
// priority runs its cycles late, so this is counted, not timed). False if the client runs no
// cycles for two seconds.
inline bool WaitForCycles(const std::atomic<unsigned> &cycles, unsigned count = 2) {
  const unsigned start = cycles.load();
  for (int i = 0; i < 2000 && cycles.load() - start < count; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return cycles.load() - start >= count;
}

// A client with one MIDI output port that plays what it is given, one message per event, in
// the next period. physical: the port is flagged as hardware, as a keyboard the server's MIDI
// driver shows.
class MidiSource {
 public:
  bool start(const char *name, bool physical) {
    client_ = jack_client_open(name, JackNoStartServer, nullptr);
    if (!client_ || jack_set_process_callback(client_, &MidiSource::Process, this) != 0)
      return false;
    physical_ = physical;
    return registerPort() && jack_activate(client_) == 0;
  }
  bool registerPort() {
    const unsigned long flags = JackPortIsOutput | (physical_ ? JackPortIsPhysical : 0);
    jack_port_t *port = jack_port_register(client_, "out", JACK_DEFAULT_MIDI_TYPE, flags, 0);
    port_.store(port);
    return port != nullptr;
  }
  // The source unplugged: its port goes away.
  void unregisterPort() {
    if (jack_port_t *port = port_.exchange(nullptr)) jack_port_unregister(client_, port);
  }
  void stop() {
    if (!client_) return;
    jack_deactivate(client_);
    jack_client_close(client_);
    client_ = nullptr;
    port_ = nullptr;
  }
  ~MidiSource() { stop(); }

  // Plays the messages into whatever the port is connected to when this is called.
  void send(const MidiEvents &messages) {
    WaitForCycles(cycles_);
    std::lock_guard lock(mutex_);
    pending_.insert(pending_.end(), messages.begin(), messages.end());
  }

 private:
  static int Process(jack_nframes_t frames, void *self) {
    auto *source = static_cast<MidiSource *>(self);
    ++source->cycles_;
    jack_port_t *port = source->port_.load();
    if (!port) return 0;
    void *buffer = jack_port_get_buffer(port, frames);
    jack_midi_clear_buffer(buffer);
    std::unique_lock lock(source->mutex_, std::try_to_lock);
    if (!lock) return 0;
    for (jack_nframes_t time = 0; !source->pending_.empty() && time < frames; ++time) {
      const auto &message = source->pending_.front();
      jack_midi_event_write(buffer, time, message.data(), message.size());
      source->pending_.pop_front();
    }
    return 0;
  }

  jack_client_t *client_ = nullptr;
  std::atomic<jack_port_t *> port_{nullptr};
  bool physical_ = false;
  std::mutex mutex_;
  std::deque<std::vector<unsigned char>> pending_;
  std::atomic<unsigned> cycles_{0};
};

// A client with one MIDI input port "in" that keeps every event it receives, and the frame
// time it came at (the server's frame clock, the same for every client of the server, so the
// events of two readers can be put in the order they arrived).
class MidiReader {
 public:
  bool start(const char *name) {
    client_ = jack_client_open(name, JackNoStartServer, nullptr);
    if (!client_) return false;
    port_ = jack_port_register(client_, "in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
    if (!port_ || jack_set_process_callback(client_, &MidiReader::Process, this) != 0) return false;
    return jack_activate(client_) == 0;
  }
  void stop() {
    if (!client_) return;
    jack_deactivate(client_);
    jack_client_close(client_);
    client_ = nullptr;
  }
  ~MidiReader() { stop(); }
  bool running() const { return client_ != nullptr; }

  // Once this returns true, a connection to the reader made before the call is in effect.
  bool waitForConnections() { return WaitForCycles(cycles_); }

  MidiEvents events() {
    std::lock_guard lock(mutex_);
    return events_;
  }
  // The frame time of each of events(), in the same order.
  std::vector<jack_nframes_t> times() {
    std::lock_guard lock(mutex_);
    return times_;
  }
  void clear() {
    std::lock_guard lock(mutex_);
    events_.clear();
    times_.clear();
  }

 private:
  static int Process(jack_nframes_t frames, void *self) {
    auto *reader = static_cast<MidiReader *>(self);
    ++reader->cycles_;
    void *buffer = jack_port_get_buffer(reader->port_, frames);
    const jack_nframes_t count = jack_midi_get_event_count(buffer);
    const jack_nframes_t cycleStart = jack_last_frame_time(reader->client_);
    for (jack_nframes_t i = 0; i < count; ++i) {
      jack_midi_event_t event;
      if (jack_midi_event_get(&event, buffer, i) != 0) continue;
      std::lock_guard lock(reader->mutex_);
      reader->events_.emplace_back(event.buffer, event.buffer + event.size);
      reader->times_.push_back(cycleStart + event.time);
    }
    return 0;
  }

  jack_client_t *client_ = nullptr;
  jack_port_t *port_ = nullptr;
  std::mutex mutex_;
  MidiEvents events_;
  std::vector<jack_nframes_t> times_;
  std::atomic<unsigned> cycles_{0};
};

}  // namespace zantest
