#pragma once
// The program's one MIDI output, which the windows play through.
#include "midi/midi_service.h"

namespace zan {

// Opened by OpenMidiOut() (shared/midi_open.h), closed by CloseMidiOut() or at the end of the
// program.
midi::MidiOutput &SharedMidiOutput();

// Plays one message on the open output. A message with a data byte outside 0..127 is not
// sent; with nothing open nothing happens. Failures are silent.
void SendMidiMessage(MidiMessage message);
// Closes the open output, if any.
void CloseMidiOut();

}  // namespace zan
