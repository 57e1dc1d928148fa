/*
 * Builds MIDI messages and caption texts as plain values and leaves sending and showing them to
 * the caller. StoredChannelMessages reads the shared per-channel arrays as they stand, so
 * ClampChannelSettings, which rewrites them in place, has to run first if the messages are to
 * match the controls.
 */
#include "piano/sound_controls.h"

#include "shared/settings.h"
#include "shared/shared.h"

namespace zan::piano {

// The channel is added into the status byte's low four bits: channel 9 gives 0x99. Nothing checks
// the range; 16 would give 0xA0, a different message type.
MidiMessage NoteOnMessage(int channel, int note, int velocity) {
  return {NoteOnStatus + channel, note, velocity};
}

MidiMessage NoteOffMessage(const HeldNote &held) {
  return {NoteOnStatus + held.channel, held.note, 0};
}

MidiMessage ProgramChangeMessage(int channel, int program) {
  return {ProgramChangeStatus + channel, program, 0};
}

MidiMessage PanMessage(int channel, int pan) {
  return {ControlChangeStatus + channel, PanController, pan};
}

std::vector<MidiMessage> StoredChannelMessages() {
  std::vector<MidiMessage> out;
  out.reserve(std::size_t{2} * ChannelCount);
  // Every channel's program first, then the pans.
  for (int c = 0; c < ChannelCount; ++c)
    out.push_back(ProgramChangeMessage(c, ChannelInstrument[static_cast<std::size_t>(c)]));
  for (int c = 0; c < ChannelCount; ++c)
    out.push_back(PanMessage(c, ChannelPan[static_cast<std::size_t>(c)]));
  return out;
}

QString FormatNumber(int value) {
  return value >= 0 ? QLatin1Char(' ') + QString::number(value) : QString::number(value);
}

// Takes the bare number rather than FormatNumber, so a single space precedes it.
QString InstrumentCaption(int entry) {
  return QStringLiteral("Instrument Nr. ") + QString::number(entry);
}
QString VolumeCaption(int volume) { return QStringLiteral("Lautstärke ") + FormatNumber(volume); }
QString ChannelCaption(int channel) {
  return QStringLiteral("Midi Kanal ") + FormatNumber(channel + 1);
}
QString OctaveCaption(int position) { return QStringLiteral("Oktave ") + FormatNumber(position); }

void ClampChannelSettings() {
  for (int c = 0; c < ChannelCount; ++c) {
    const ControlValues v = ClampForControls(c);
    const auto i = static_cast<std::size_t>(c);
    ChannelVolume[i] = static_cast<std::int16_t>(v.Volume);
    ChannelInstrument[i] = static_cast<std::int16_t>(v.Instrument);
    ChannelPan[i] = static_cast<std::int16_t>(v.Pan);
    // Stored as an offset, not a slider position: position 3 becomes 36.
    ChannelOctave[i] = static_cast<std::int16_t>(12 * v.OctavePosition);
  }
}

}  // namespace zan::piano
