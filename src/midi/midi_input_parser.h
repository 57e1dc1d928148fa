#pragma once
// Incoming MIDI bytes turned into the few events the piano plays from. Works on a byte
// stream (running status, messages split anywhere) as well as on whole messages.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zan::midi {

struct InputEvent {
  enum class Kind : std::uint8_t {
    NoteOn,           // number: note, value: velocity 1..127
    NoteOff,          // number: note, value: release velocity (0 for a note on with velocity 0)
    ControlChange,    // number: controller (64 sustain pedal, 1 modulation, ...), value: 0..127
    ProgramChange,    // number: program 0..127
    PitchBend,        // value: 0..16383, 8192 is the centre
    SourceLost,       // a source connected to the input went away: release what came from it
    ChannelPressure,  // value: pressure 0..127
  };
  Kind kind = Kind::NoteOn;
  std::uint8_t channel = 0;  // 0..15, as received
  std::uint8_t number = 0;
  std::uint16_t value = 0;

  bool operator==(const InputEvent &) const = default;
};

// A readable form for test failures: "NoteOn ch1 60 100".
std::string ToString(const InputEvent &event);

class InputParser {
 public:
  // Takes one byte; returns the event it completes, if any. System real-time bytes are
  // ignored wherever they come, system exclusive is skipped up to its end (or to the next
  // status byte), data bytes without a status are dropped, and messages the piano does not
  // play (polyphonic aftertouch, system common) are read to their end and give nothing.
  std::optional<InputEvent> push(std::uint8_t byte);

  // Calls sink(event) for every event the bytes complete.
  template <typename Sink>
  void feed(const std::uint8_t *bytes, std::size_t count, Sink &&sink) {
    for (std::size_t i = 0; i < count; ++i)
      if (auto event = push(bytes[i])) sink(*event);
  }

  // Forgets any partial message and the running status.
  void reset();

 private:
  std::uint8_t status_ = 0;  // running status (channel messages) or system common; 0: none
  bool inSysEx_ = false;
  std::uint8_t data_[2] = {0, 0};
  std::uint8_t have_ = 0;  // data bytes collected for the current message
};

// Parses a whole byte sequence with a fresh parser (for tests and tools).
std::vector<InputEvent> ParseAll(const std::vector<std::uint8_t> &bytes);

}  // namespace zan::midi
