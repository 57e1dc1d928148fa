#pragma once
// The recording MIDI device: installed through the MIDI service's seam (midi::InstallDevice)
// it is the only device (device 0), and every open, message and close is recorded with the
// handle of its open, so tests can assert exact message sequences.
#include <memory>
#include <vector>

#include "midi/midi_service.h"

namespace zan::midi {

struct RecordedEvent {
  enum Kind { Open, Message, Close } kind;
  std::int16_t handle;
  MidiMessage message;  // {} for Open and Close
};

struct Recorder {
  std::vector<RecordedEvent> events;
  bool failOpen = false;  // makes every open fail, as a missing device would
  // The messages only, in order.
  std::vector<MidiMessage> messages() const {
    std::vector<MidiMessage> out;
    for (const auto &e : events)
      if (e.kind == RecordedEvent::Message) out.push_back(e.message);
    return out;
  }
  void clear() { events.clear(); }
};

// One open of the recorder: an ordinary device.
class RecorderDevice final : public Device {
 public:
  explicit RecorderDevice(Recorder *r) : recorder_(r) {}
  bool open() override { return !recorder_->failOpen; }
  void opened(std::int16_t handle) override {
    handle_ = handle;
    recorder_->events.push_back({RecordedEvent::Open, handle_, {}});
  }
  bool send(MidiMessage message) override {
    recorder_->events.push_back({RecordedEvent::Message, handle_, message});
    return true;
  }
  void close() override { recorder_->events.push_back({RecordedEvent::Close, handle_, {}}); }

 private:
  Recorder *recorder_;
  std::int16_t handle_ = 0;
};

// Makes `recorder` the only device; nullptr gives the system's devices back.
inline void InstallRecorder(Recorder *recorder) {
  if (!recorder) {
    InstallDevice({});
    return;
  }
  InstallDevice({"Recorder", [recorder] { return std::make_unique<RecorderDevice>(recorder); }});
}

}  // namespace zan::midi
