#pragma once
// Program-wide state and procedures shared by all windows. The windows read and
// write these variables directly; there is deliberately no accessor layer.
#include <array>
#include <cstdint>

#include "maker_config.h"
#include "shared/midi_message.h"

namespace zan {

// True while the piano window, opened from the main window, is loaded.
inline bool PianoWindowShown = false;

// MIDI output: the device to open (0 = the built-in synthesizer). The output itself is
// owned by the MIDI part of this module (shared/midi_out.h).
inline std::int16_t MidiDeviceId = 0;
// Transitional: the handle of the open output, for window code that still closes it with
// midi::MidiOutClose(hMidiOut); CloseMidiOut() replaces that.
inline std::int16_t hMidiOut = 0;
// Transitional: the mailbox that SendMidiMessage() without an argument sends, for window code
// not yet sending a MidiMessage; it goes once no window fills it.
inline std::int32_t MidiStatus = 0;
inline std::int32_t MidiData1 = 0;
inline std::int32_t MidiData2 = 0;

// Per-channel sound settings, index = MIDI channel 0..15.
inline std::int16_t CurrentChannel = 0;
inline constexpr int ChannelCount = 16;
using ChannelArray = std::array<std::int16_t, ChannelCount>;
inline ChannelArray ChannelVolume{};
inline ChannelArray ChannelInstrument{};
inline ChannelArray ChannelPan{};
inline ChannelArray ChannelOctave{};

// Opens MIDI device MidiDeviceId, in place of an open one; a failure is shown to the user.
void OpenMidiOut();
// Plays one message on the open output. A message with a data byte outside 0..127 is not
// sent; with nothing open nothing happens. Failures are silent.
void SendMidiMessage(MidiMessage message);
// Transitional: sends MidiStatus/MidiData1/MidiData2 as SendMidiMessage(MidiMessage) does.
void SendMidiMessage();
// Closes the open output, if any.
void CloseMidiOut();

// save = true writes the settings file from the four arrays, false reads it into them.
void ReadWriteSettings(bool save);

}  // namespace zan
