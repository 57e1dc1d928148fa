// Sending the MIDI messages the windows produce on the program's one output.
#include "shared/midi_out.h"

#include "shared/shared.h"

namespace zan {

midi::MidiOutput &SharedMidiOutput() {
  static midi::MidiOutput output;
  return output;
}

void SendMidiMessage(MidiMessage message) {
  // A data byte above 127 (a note past the top with Ctrl and the highest octave offset)
  // would reach the device as a status byte: such a message is not sent at all.
  if (!message.dataInRange()) return;
  SharedMidiOutput().send(message);
}

void CloseMidiOut() { SharedMidiOutput().close(); }

}  // namespace zan
