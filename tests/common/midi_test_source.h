#pragma once
// The tests' MIDI input source: installed through the input's seam
// (midi::InstallInputBackends) it is the only backend, with one source, "Test source",
// always connected, whatever the selection says (unless it is "none"). Bytes sent to it
// reach the open input as a MIDI port's would, from any thread.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "midi/midi_input.h"
#include "midi/midi_input_backend.h"

namespace zan::midi {

class TestInputSource {
 public:
  bool failOpen = false;  // makes opening fail, as with no MIDI system
  int opens() const { return opens_; }
  int closes() const { return closes_; }
  bool isOpen() const { return input_.load() != nullptr; }

  // Any thread, while an input is open on this source: bytes as a device sends them.
  void send(const std::vector<std::uint8_t> &bytes) { send(bytes.data(), bytes.size()); }
  void send(const std::uint8_t *bytes, std::size_t count) {
    std::lock_guard lock(mutex_);
    if (MidiInput *input = input_.load()) input->deliver(parser_, bytes, count);
  }
  // Any thread: the source is unplugged.
  void lose() {
    std::lock_guard lock(mutex_);
    if (MidiInput *input = input_.load()) input->deliverSourceLost();
  }

 private:
  friend class TestBackend;
  std::atomic<MidiInput *> input_{nullptr};
  std::mutex mutex_;  // one sender at a time keeps the stream's order
  InputParser parser_;
  int opens_ = 0;
  int closes_ = 0;
};

// One opening on the test source: an ordinary backend.
class TestBackend final : public InputBackend {
 public:
  TestBackend(TestInputSource &source, MidiInput &input) : source_(source) {
    ++source_.opens_;
    source_.input_ = &input;
  }
  ~TestBackend() override {
    // Waits for a sender in progress, so none reaches a closed input.
    std::lock_guard lock(source_.mutex_);
    source_.input_ = nullptr;
    source_.parser_.reset();
    ++source_.closes_;
  }
  std::string portName() const override { return "Test input"; }
  std::vector<Source> sources() override { return {{"Test source", true}}; }
  bool connect(const std::string &) override { return true; }
  bool isConnected(const std::string &) override { return true; }

 private:
  TestInputSource &source_;
};

// Makes `source` the input's only backend; nullptr gives the MIDI systems back.
inline void InstallTestInputSource(TestInputSource *source) {
  if (!source) {
    InstallInputBackends({});
    return;
  }
  InstallInputBackends([source](MidiInput &input) {
    std::vector<std::unique_ptr<InputBackend>> backends;
    if (!source->failOpen) backends.push_back(std::make_unique<TestBackend>(*source, input));
    return backends;
  });
}

}  // namespace zan::midi
