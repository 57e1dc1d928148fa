/*
 * Builds the piano's MIDI messages and caption texts, and moves the shared per-channel arrays into
 * the ranges the controls can show. The message builders only return status and data values;
 * sending them is left to the caller. StoredChannelMessages reads the same arrays that
 * ClampChannelSettings rewrites, so clamping has to come first if the messages are to carry the
 * limited values.
 */
#include "piano/sound_controls.h"

#include <QCoreApplication>

#include "shared/settings.h"
#include "shared/shared.h"

namespace zan::piano {

// The channel is added to the status, so channel 2 gives 0x92. It must be 0..15: 16 would carry
// into the upper four bits and make a different kind of message.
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

// The captions are texts of the language in force (context "SoundControls"); the number keeps
// its own blank in front.
QString InstrumentCaption(int entry) {
  return QCoreApplication::translate("SoundControls", "Instrument Nr. %1").arg(entry);
}
QString VolumeCaption(int volume) {
  return QCoreApplication::translate("SoundControls", "Lautstärke %1").arg(FormatNumber(volume));
}
QString ChannelCaption(int channel) {
  return QCoreApplication::translate("SoundControls", "Midi Kanal %1")
      .arg(FormatNumber(channel + 1));
}
QString OctaveCaption(int position) {
  return QCoreApplication::translate("SoundControls", "Oktave %1").arg(FormatNumber(position));
}

void ClampChannelSettings() {
  for (int c = 0; c < ChannelCount; ++c) {
    const ControlValues v = ClampForControls(c);
    const auto i = static_cast<std::size_t>(c);
    ChannelVolume[i] = static_cast<std::int16_t>(v.Volume);
    ChannelInstrument[i] = static_cast<std::int16_t>(v.Instrument);
    ChannelPan[i] = static_cast<std::int16_t>(v.Pan);
    // Stored as semitones, not as the slider position: position 3 becomes 36.
    ChannelOctave[i] = static_cast<std::int16_t>(12 * v.OctavePosition);
  }
}

}  // namespace zan::piano
