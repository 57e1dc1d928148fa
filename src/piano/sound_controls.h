#pragma once
// The MIDI messages of the piano window, the captions of its setting frames, and how the
// stored channel settings are brought into the ranges its controls can show.
#include <QString>
#include <cstdint>
#include <vector>

#include "midi/midi_message.h"
#include "piano/held_notes.h"

namespace zan::piano {

inline constexpr std::int32_t NoteOnStatus = 0x90;
inline constexpr std::int32_t ControlChangeStatus = 0xB0;
inline constexpr std::int32_t ProgramChangeStatus = 0xC0;
inline constexpr std::int32_t PanController = 10;

MidiMessage NoteOnMessage(int channel, int note, int velocity);
// A note off is a note on with velocity 0, on the channel the note was started on.
MidiMessage NoteOffMessage(const HeldNote &held);
MidiMessage ProgramChangeMessage(int channel, int program);
MidiMessage PanMessage(int channel, int pan);

// For every channel 0..15 in order: its stored program, then its stored pan, from the
// shared arrays. Sent once after the settings are read, so that each channel sounds as its
// controls will show it.
std::vector<MidiMessage> StoredChannelMessages();

// The number format of the captions: a space before values of 0 and above.
QString FormatNumber(int value);
QString InstrumentCaption(int entry);  // "Instrument Nr. 7"
QString VolumeCaption(int volume);     // "Lautstärke  100"
QString ChannelCaption(int channel);   // "Midi Kanal  1" for channel 0
QString OctaveCaption(int position);   // "Oktave  3"

// Brings every channel's stored values into the ranges its controls can show (the rule of
// ClampForControls in shared/settings.h: volume, instrument and pan limited to 0..127, the
// octave offset to 12 x the nearest slider position 0..4, halfway offsets upward). Only an
// edited or damaged settings file holds other values; after this the stored values, the
// controls and the sound agree.
void ClampChannelSettings();

}  // namespace zan::piano
