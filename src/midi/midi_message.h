#pragma once
// One MIDI short message, the one form a message has from the window that makes it to the
// device that plays it.
#include <cstdint>

namespace zan::midi {

struct MidiMessage {
  int status = 0;  // 0x80..0xFF: the kind in the high nibble, the channel in the low one
  int data1 = 0;   // 0..127
  int data2 = 0;   // 0..127; 0 for the kinds with one data byte

  // Status in byte 0, the data bytes in bytes 1 and 2. Values beyond a byte wrap the way
  // unsigned arithmetic does; for every value that fits, those are the bytes.
  constexpr std::uint32_t pack() const {
    return static_cast<std::uint32_t>(status) + static_cast<std::uint32_t>(data1) * 0x100u +
           static_cast<std::uint32_t>(data2) * 0x10000u;
  }
  static constexpr MidiMessage unpack(std::uint32_t word) {
    return {static_cast<int>(word & 0xFF), static_cast<int>((word >> 8) & 0xFF),
            static_cast<int>((word >> 16) & 0xFF)};
  }
  // Both data bytes in 0..127. A larger one would reach a device as a status byte.
  constexpr bool dataInRange() const {
    return data1 >= 0 && data1 <= 127 && data2 >= 0 && data2 <= 127;
  }
  // A status byte and data bytes in range: what a device can be sent at all.
  constexpr bool wellFormed() const { return status >= 0x80 && status <= 0xFF && dataInRange(); }
  constexpr int kind() const { return status & 0xF0; }
  constexpr int channel() const { return status & 0x0F; }

  friend constexpr bool operator==(const MidiMessage &, const MidiMessage &) = default;
};

static_assert(MidiMessage{0x90, 60, 100}.pack() == 0x00643C90);
static_assert(MidiMessage::unpack(0x00643C90) == MidiMessage{0x90, 60, 100});

}  // namespace zan::midi

namespace zan {
// The one message type of the whole program, from the window that makes it to the device.
using midi::MidiMessage;
}  // namespace zan
