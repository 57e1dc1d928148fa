#pragma once
// The program's one MIDI output, which the windows play through.
#include "platform/midi_service.h"

namespace zan {

// Opened by OpenMidiOut(), closed by CloseMidiOut() or at the end of the program.
midi::MidiOutput &SharedMidiOutput();

}  // namespace zan
