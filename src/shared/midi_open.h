#pragma once
// Opening the program's MIDI output from a window: the one failure the user is told about.
#include "shared/midi_out.h"

namespace zan {

// Opens MIDI device MidiDeviceId (or the one ZAN_MIDI_OUT names) in place of an open one; a
// failure is shown to the user in a message box.
void OpenMidiOut();

}  // namespace zan
