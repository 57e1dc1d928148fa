// Packing and sending of the MIDI short messages the piano window produces.
#include "platform/midi_service.h"
#include "shared/shared.h"

namespace zan {

std::uint32_t PackShortMessage(std::int32_t status, std::int32_t data1, std::int32_t data2) {
  // Unsigned arithmetic wraps where signed 32-bit arithmetic would overflow; for every value
  // that fits, the bits are the same.
  const std::uint32_t low =
      static_cast<std::uint32_t>(data1) * 256u + static_cast<std::uint32_t>(status);
  const std::uint32_t high = static_cast<std::uint32_t>(data2) * 256u * 256u;
  return low + high;
}

void SendMidiMessage() {
  // A data byte above 127 (a note past the top with Ctrl and the highest octave offset)
  // would reach the device as a status byte: such a message is not sent at all.
  if (MidiData1 < 0 || MidiData1 > 127 || MidiData2 < 0 || MidiData2 > 127) return;
  const std::uint32_t message = PackShortMessage(MidiStatus, MidiData1, MidiData2);
  [[maybe_unused]] const std::uint16_t result = midi::midiOutShortMsg(hMidiOut, message);
}

}  // namespace zan
