#include "midi/midi_input_parser.h"

namespace zan::midi {
namespace {

// Data bytes that follow a status byte; 0 for messages without data.
std::uint8_t DataLength(std::uint8_t status) {
  switch (status & 0xF0) {
    case 0xC0:
    case 0xD0:
      return 1;
    case 0xF0:
      break;
    default:
      return 2;
  }
  switch (status) {
    case 0xF1:  // time code quarter frame
    case 0xF3:  // song select
      return 1;
    case 0xF2:  // song position
      return 2;
    default:  // tune request, undefined
      return 0;
  }
}

std::optional<InputEvent> Complete(std::uint8_t status, const std::uint8_t *data) {
  using Kind = InputEvent::Kind;
  const auto channel = static_cast<std::uint8_t>(status & 0x0F);
  switch (status & 0xF0) {
    case 0x80:
      return InputEvent{Kind::NoteOff, channel, data[0], data[1]};
    case 0x90:
      return InputEvent{data[1] == 0 ? Kind::NoteOff : Kind::NoteOn, channel, data[0], data[1]};
    case 0xB0:
      return InputEvent{Kind::ControlChange, channel, data[0], data[1]};
    case 0xC0:
      return InputEvent{Kind::ProgramChange, channel, data[0], 0};
    case 0xD0:
      return InputEvent{Kind::ChannelPressure, channel, 0, data[0]};
    case 0xE0:
      return InputEvent{Kind::PitchBend, channel, 0,
                        static_cast<std::uint16_t>(data[0] | (data[1] << 7))};
    default:  // polyphonic aftertouch, system common
      return std::nullopt;
  }
}

}  // namespace

std::optional<InputEvent> InputParser::push(std::uint8_t byte) {
  if (byte >= 0xF8) return std::nullopt;  // real-time: clock, start, active sensing, reset...
  if (byte & 0x80) {
    // Any status byte ends a system exclusive message and drops a partial message.
    inSysEx_ = byte == 0xF0;
    have_ = 0;
    status_ = inSysEx_ || byte == 0xF7 ? 0 : byte;
    if (status_ >= 0xF0 && DataLength(status_) == 0) status_ = 0;  // complete, nothing to give
    return std::nullopt;
  }
  if (inSysEx_ || status_ == 0) return std::nullopt;
  data_[have_++] = byte;
  if (have_ < DataLength(status_)) return std::nullopt;
  have_ = 0;
  const std::uint8_t status = status_;
  // System common messages have no running status.
  if (status >= 0xF0) status_ = 0;
  return Complete(status, data_);
}

void InputParser::reset() {
  status_ = 0;
  inSysEx_ = false;
  have_ = 0;
}

std::vector<InputEvent> ParseAll(const std::vector<std::uint8_t> &bytes) {
  std::vector<InputEvent> events;
  InputParser parser;
  parser.feed(bytes.data(), bytes.size(),
              [&](const InputEvent &event) { events.push_back(event); });
  return events;
}

std::string ToString(const InputEvent &event) {
  static const char *const names[] = {"NoteOn",    "NoteOff",    "ControlChange",  "ProgramChange",
                                      "PitchBend", "SourceLost", "ChannelPressure"};
  return std::string(names[static_cast<int>(event.kind)]) + " ch" +
         std::to_string(event.channel + 1) + " " + std::to_string(event.number) + " " +
         std::to_string(event.value);
}

}  // namespace zan::midi
