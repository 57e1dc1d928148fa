/*
 * Turns events from an input source into an InputAction, the messages to send and the piano keys
 * to press or raise, and sends nothing itself. It keeps its own notes and, as one bit per channel,
 * the pedal, pitch bend and modulation still in effect, so that ReleaseAll can undo them on the
 * channels they went to. It also reads the held list, so that a note or key which that list still
 * holds is neither silenced nor raised.
 */
#include "piano/input_notes.h"

#include <algorithm>

#include "piano/held_notes.h"
#include "piano/key_geometry.h"

namespace zan::piano {

namespace {

// Whether the computer keyboard's held list sounds this note on this channel.
bool HeldListSounds(int note, int channel) {
  for (int k = 0; k < HeldCount; ++k) {
    const HeldNote &held = HeldNotes[static_cast<std::size_t>(k)];
    if (held.note == note && held.channel == channel) return true;
  }
  return false;
}

using Kind = midi::InputEvent::Kind;

std::uint16_t Bit(int channel) { return static_cast<std::uint16_t>(1u << channel); }

MidiMessage Controller(int channel, int controller, int value) {
  return {ControlChangeStatus + channel, controller, value};
}

MidiMessage PitchBend(int channel, int value) {
  // Splits 14 bits into the low and high 7: 8192 gives 0 and 64.
  return {PitchBendStatus + channel, value & 0x7F, (value >> 7) & 0x7F};
}

}  // namespace

bool InputNotes::HoldsKey(int keyIndex) const {
  return std::any_of(notes_.begin(), notes_.end(),
                     [keyIndex](const InputNote &n) { return n.keyIndex == keyIndex; });
}

bool InputNotes::Sounds(int note, int channel) const {
  return std::any_of(notes_.begin(), notes_.end(),
                     [&](const InputNote &n) { return n.note == note && n.channel == channel; });
}

// Callers remove the released note from notes_ first; otherwise HoldsKey would find it and the key
// would stay down.
void InputNotes::RaiseUnlessHeld(int key, std::vector<int> &raise) const {
  if (key < 0 || HoldsKey(key)) return;
  for (int k = 0; k < HeldCount; ++k)
    if (HeldNotes[static_cast<std::size_t>(k)].keyIndex == key) return;
  raise.push_back(key);
}

InputAction InputNotes::Handle(const midi::InputEvent &event, int channel, int octaveOffset) {
  InputAction action;
  if (channel < 0 || channel >= 16) return action;
  switch (event.kind) {
    case Kind::NoteOn: {
      const int note = event.number;
      const int velocity = event.value;
      if (note > 127 || velocity < 1 || velocity > 127) break;
      action.messages.push_back(NoteOnMessage(channel, note, velocity));
      if (Sounds(note, channel)) break;  // struck again: its one entry stays
      // With an offset of 48, note 60 is key 12. A note outside the keyboard still sounds but is
      // stored with key -1, so nothing is pressed or raised for it.
      const int key = note - octaveOffset;
      const bool onKeyboard = key >= 0 && key < KeyCount;
      notes_.push_back({static_cast<std::int16_t>(note), static_cast<std::int16_t>(channel),
                        static_cast<std::int16_t>(onKeyboard ? key : -1)});
      if (onKeyboard) action.pressKey = key;
      Changed();
      break;
    }
    case Kind::NoteOff: {
      // The current channel is ignored and the oldest entry wins, so a note begun on channel 0
      // ends there even after a switch to channel 1.
      const auto it = std::find_if(notes_.begin(), notes_.end(),
                                   [&](const InputNote &n) { return n.note == event.number; });
      if (it == notes_.end()) break;
      const InputNote released = *it;
      notes_.erase(it);
      if (!HeldListSounds(released.note, released.channel))
        action.messages.push_back(
            NoteOffMessage(HeldNote{released.note, released.channel, released.keyIndex}));
      RaiseUnlessHeld(released.keyIndex, action.raiseKeys);
      Changed();
      break;
    }
    case Kind::ControlChange: {
      const int value = event.value;
      if (event.number == SustainController) {
        if (value >= 64) {
          action.messages.push_back(Controller(channel, SustainController, value));
          sustainDown_ |= Bit(channel);
        } else {
          // Pedal up goes to each channel that got pedal down: channels 2 and 5 give mask 0x24 and
          // two messages. With none recorded it goes to the current channel.
          const std::uint16_t targets = sustainDown_ ? sustainDown_ : Bit(channel);
          for (int c = 0; c < 16; ++c)
            if (targets & Bit(c))
              action.messages.push_back(Controller(c, SustainController, value));
          sustainDown_ = 0;
        }
      } else if (event.number == ModulationController) {
        action.messages.push_back(Controller(channel, ModulationController, value));
        modulated_ = value ? modulated_ | Bit(channel) : modulated_ & ~Bit(channel);
      }
      break;
    }
    case Kind::PitchBend: {
      const int value = std::min<int>(event.value, 16383);
      action.messages.push_back(PitchBend(channel, value));
      bent_ = value != PitchBendCentre ? bent_ | Bit(channel) : bent_ & ~Bit(channel);
      break;
    }
    case Kind::ProgramChange:
      if (event.number <= 127) action.program = event.number;
      break;
    case Kind::SourceLost:
      return ReleaseAll();
  }
  return action;
}

InputAction InputNotes::ReleaseAll() {
  InputAction action;
  const std::vector<InputNote> released = std::move(notes_);
  // notes_ must be empty before the loop calls RaiseUnlessHeld, and a moved-from vector is not
  // guaranteed to be.
  notes_.clear();
  for (const InputNote &n : released) {
    if (!HeldListSounds(n.note, n.channel))
      action.messages.push_back(NoteOffMessage(HeldNote{n.note, n.channel, n.keyIndex}));
    // Two entries may share a key after an octave change; it is raised once.
    if (std::find(action.raiseKeys.begin(), action.raiseKeys.end(), n.keyIndex) ==
        action.raiseKeys.end())
      RaiseUnlessHeld(n.keyIndex, action.raiseKeys);
  }
  for (int c = 0; c < 16; ++c) {
    if (sustainDown_ & Bit(c)) action.messages.push_back(Controller(c, SustainController, 0));
    if (bent_ & Bit(c)) action.messages.push_back(PitchBend(c, PitchBendCentre));
    if (modulated_ & Bit(c)) action.messages.push_back(Controller(c, ModulationController, 0));
  }
  // With the bits and notes cleared, a second call returns an empty action.
  sustainDown_ = bent_ = modulated_ = 0;
  if (!released.empty()) Changed();
  return action;
}

InputNotes &IncomingNotes() {
  static InputNotes notes;
  return notes;
}

}  // namespace zan::piano
