#pragma once
// Program-wide state and procedures shared by all windows. The windows read and
// write these variables directly; there is deliberately no accessor layer.
#include <array>
#include <cstdint>

#include "maker_config.h"

namespace zan {

// True while the piano window, opened from the main window, is loaded.
inline bool PianoWindowShown = false;

// MIDI output: the open handle of the MIDI service (0 = none), the device
// that was opened, and the mailbox of the next short message.
inline std::int16_t hMidiOut = 0;
inline std::int16_t MidiDeviceId = 0;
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

// Packs status and two data bytes into one short message (status in byte 0).
std::uint32_t PackShortMessage(std::int32_t status, std::int32_t data1, std::int32_t data2);

// Opens MIDI device MidiDeviceId into hMidiOut; a failure is shown to the user.
void OpenMidiOut();
// Sends MidiStatus/MidiData1/MidiData2 on hMidiOut; failures are silent.
void SendMidiMessage();

// save = true writes the settings file from the four arrays, false reads it into them.
void ReadWriteSettings(bool save);

}  // namespace zan
