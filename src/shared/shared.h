#pragma once
// Program-wide state and procedures shared by all windows. The windows read and
// write these variables directly; there is deliberately no accessor layer.
#include <array>
#include <cstdint>

#include "maker_config.h"

namespace zan {

// True while the piano window, opened from the main window, is loaded.
inline bool PianoWindowShown = false;

// MIDI output: the device to open (0 = the built-in synthesizer). The output itself is
// owned by the MIDI part of this module (shared/midi_out.h).
inline std::int16_t MidiDeviceId = 0;

// Per-channel sound settings, index = MIDI channel 0..15.
inline std::int16_t CurrentChannel = 0;
inline constexpr int ChannelCount = 16;
using ChannelArray = std::array<std::int16_t, ChannelCount>;
inline ChannelArray ChannelVolume{};
inline ChannelArray ChannelInstrument{};
inline ChannelArray ChannelPan{};
inline ChannelArray ChannelOctave{};

// save = true writes the settings file from the four arrays, false reads it into them.
void ReadWriteSettings(bool save);

}  // namespace zan
