#pragma once
// Opening the program's MIDI output from a window: the one failure the user is told about.
#include <cstdint>

#include "shared/midi_out.h"

namespace zan {

// Opens MIDI device MidiDeviceId (or the one ZAN_MIDI_OUT names) in place of an open one; a
// failure is shown to the user in a message box.
void OpenMidiOut();

// Whether ZAN_MIDI_OUT chooses the device (set and not empty).
bool MidiOutFromEnvironment();

// Opens MIDI device `device` (which becomes MidiDeviceId) in place of an open one, whatever
// ZAN_MIDI_OUT says; a failure is shown to the user in the same message box. True when open.
bool OpenMidiOutDevice(std::int16_t device);

}  // namespace zan
