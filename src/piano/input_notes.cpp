/*
 * Turns each event from the MIDI input into the messages to send and the keys to press or raise,
 * and remembers what the input has left sounding or displaced. Handle changes the state and
 * returns an InputAction; it sends nothing itself. Notes live in notes_, while pedal, bend,
 * modulation, expression and pressure are kept as 16-bit masks with one bit per channel. Those
 * masks let ReleaseAll and ChannelChanged reset just the channels that need it. Before a note off,
 * the held list of the piano's own notes is consulted too.
 */
#include "piano/input_notes.h"

#include <algorithm>

#include "piano/held_notes.h"
#include "piano/key_geometry.h"

namespace zan::piano {

namespace {

using Kind = midi::InputEvent::Kind;

std::uint16_t Bit(int channel) { return static_cast<std::uint16_t>(1u << channel); }

MidiMessage Controller(int channel, int controller, int value) {
  return {ControlChangeStatus + channel, controller, value};
}

// Splits the 14-bit value into two 7-bit data bytes, low byte first: the centre 8192 becomes 0 and
// 64.
MidiMessage PitchBend(int channel, int value) {
  return {PitchBendStatus + channel, value & 0x7F, (value >> 7) & 0x7F};
}

// Sets or clears bit c of `mask`.
void Mark(std::uint16_t &mask, int channel, bool set) {
  mask = set ? mask | Bit(channel) : mask & static_cast<std::uint16_t>(~Bit(channel));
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

// The released note must already be out of notes_, or HoldsKey would find it and the key would
// stay down. A key of -1 is skipped, and a key already in the list is not added twice.
void InputNotes::RaiseUnlessHeld(int key, std::vector<int> &raise) const {
  if (key < 0 || HoldsKey(key)) return;
  for (int k = 0; k < HeldCount; ++k)
    if (HeldNotes[static_cast<std::size_t>(k)].keyIndex == key) return;
  if (std::find(raise.begin(), raise.end(), key) == raise.end()) raise.push_back(key);
}

InputAction InputNotes::Handle(const midi::InputEvent &event, int channel, int octaveOffset) {
  InputAction action;
  // Bit shifts by the channel into a 16-bit mask, so only 0..15 may get past here.
  if (channel < 0 || channel >= 16) return action;
  switch (event.kind) {
    case Kind::NoteOn: {
      const int note = event.number;
      const int velocity = event.value;
      if (note > 127 || velocity < 1 || velocity > 127) break;
      // Sent before the search for an existing entry, so a repeated strike is heard although it
      // adds no entry and does not call Changed.
      action.messages.push_back(NoteOnMessage(channel, note, velocity));
      const auto same = std::find_if(notes_.begin(), notes_.end(), [&](const InputNote &n) {
        return n.note == note && n.channel == channel;
      });
      if (same != notes_.end()) {  // struck again: its one entry counts one more
        if (same->count < INT16_MAX) ++same->count;
        break;
      }
      // Note 60 with an octave offset of 24 shows on key 36. With an offset of 0 it shows on key
      // 60, while note 70 lies beyond key 64 and is stored with -1.
      const int key = note - octaveOffset;
      const bool onKeyboard = key >= 0 && key < KeyCount;
      notes_.push_back({static_cast<std::int16_t>(note), static_cast<std::int16_t>(channel),
                        static_cast<std::int16_t>(onKeyboard ? key : -1)});
      if (onKeyboard) action.pressKey = key;
      Changed();
      break;
    }
    case Kind::NoteOff: {
      // Matched by note number alone, because the piano's channel may have changed since the note
      // on. The first match is the oldest entry, as new ones are appended at the end.
      const auto it = std::find_if(notes_.begin(), notes_.end(),
                                   [&](const InputNote &n) { return n.note == event.number; });
      if (it == notes_.end()) break;
      if (--it->count > 0) break;  // another key still holds it
      // Copied because erase invalidates the iterator, and erased before the key check so that
      // this note no longer counts as holding its key.
      const InputNote released = *it;
      notes_.erase(it);
      // When the piano's own list still holds the note on this channel, the note off is left to
      // that list's release. The key is judged separately, since the other entry may show on a
      // different key.
      if (!HeldListSounds(released.note, released.channel))
        action.messages.push_back(
            NoteOffMessage(HeldNote{released.note, released.channel, released.keyIndex}));
      RaiseUnlessHeld(released.keyIndex, action.raiseKeys);
      Changed();
      break;
    }
    case Kind::ControlChange: {
      const int value = event.value;
      switch (event.number) {
        case SustainController:
          if (value >= 64) {
            action.messages.push_back(Controller(channel, SustainController, value));
            sustainDown_ |= Bit(channel);
          } else {
            // If the pedal went down on channel 0 and again on channel 3 after a change, the mask
            // is binary 1001 and the pedal up goes to both. An empty mask falls back to the
            // current channel.
            const std::uint16_t targets = sustainDown_ ? sustainDown_ : Bit(channel);
            for (int c = 0; c < 16; ++c)
              if (targets & Bit(c))
                action.messages.push_back(Controller(c, SustainController, value));
            sustainDown_ = 0;
          }
          break;
        case ModulationController:
          action.messages.push_back(Controller(channel, ModulationController, value));
          Mark(modulated_, channel, value != 0);
          break;
        case ExpressionController:
          action.messages.push_back(Controller(channel, ExpressionController, value));
          Mark(expressed_, channel, value != ExpressionFull);
          break;
        case AllSoundOffController:
        case AllNotesOffController: {
          ReleaseNotes(action);
          // All notes off leaves the pedal and its mask alone, so a later pedal up still reaches
          // the right channels.
          if (event.number == AllSoundOffController)
            for (int c = 0; c < 16; ++c)
              if (sustainDown_ & Bit(c))
                action.messages.push_back(Controller(c, SustainController, 0));
          if (event.number == AllSoundOffController) sustainDown_ = 0;
          break;
        }
        default:
          break;
      }
      break;
    }
    case Kind::ChannelPressure: {
      const int value = std::min<int>(event.value, 127);
      action.messages.push_back({ChannelPressureStatus + channel, value, 0});
      Mark(pressed_, channel, value != 0);
      break;
    }
    case Kind::PitchBend: {
      const int value = std::min<int>(event.value, 16383);
      action.messages.push_back(PitchBend(channel, value));
      Mark(bent_, channel, value != PitchBendCentre);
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

void InputNotes::ReleaseNotes(InputAction &action) {
  if (notes_.empty()) return;
  // The list is emptied before the loop so that RaiseUnlessHeld sees no incoming note still
  // holding a key. The clear is needed because a moved-from vector has no guaranteed content. Each
  // entry gets at most one note off here, whatever its count.
  const std::vector<InputNote> released = std::move(notes_);
  notes_.clear();
  for (const InputNote &n : released) {
    if (!HeldListSounds(n.note, n.channel))
      action.messages.push_back(NoteOffMessage(HeldNote{n.note, n.channel, n.keyIndex}));
    RaiseUnlessHeld(n.keyIndex, action.raiseKeys);
  }
  Changed();
}

// Sends a reset only for controllers whose bit is set, so a channel the input never displaced gets
// no message. The bits are cleared afterwards, which makes a second call with the same mask send
// nothing.
void InputNotes::RestControllers(std::uint16_t mask, InputAction &action) {
  for (int c = 0; c < 16; ++c) {
    if (!(mask & Bit(c))) continue;
    if (bent_ & Bit(c)) action.messages.push_back(PitchBend(c, PitchBendCentre));
    if (modulated_ & Bit(c)) action.messages.push_back(Controller(c, ModulationController, 0));
    if (expressed_ & Bit(c))
      action.messages.push_back(Controller(c, ExpressionController, ExpressionFull));
    if (pressed_ & Bit(c)) action.messages.push_back({ChannelPressureStatus + c, 0, 0});
  }
  const auto keep = static_cast<std::uint16_t>(~mask);
  bent_ &= keep;
  modulated_ &= keep;
  expressed_ &= keep;
  pressed_ &= keep;
}

InputAction InputNotes::ReleaseAll() {
  InputAction action;
  ReleaseNotes(action);
  // Works channel by channel after all note offs: first the pedal up, then the other controllers
  // of that channel.
  for (int c = 0; c < 16; ++c) {
    if (sustainDown_ & Bit(c)) action.messages.push_back(Controller(c, SustainController, 0));
    RestControllers(Bit(c), action);
  }
  sustainDown_ = 0;
  return action;
}

InputAction InputNotes::ChannelChanged(int channel) {
  InputAction action;
  // Channel 2 gives bit 0x0004 and thus the mask 0xFFFB, every channel but 2. A channel outside
  // 0..15 gives 0, so all sixteen are reset. The pedal is not touched: its bit stays until the
  // pedal comes up.
  const std::uint16_t current = channel >= 0 && channel < 16 ? Bit(channel) : 0;
  RestControllers(static_cast<std::uint16_t>(~current), action);
  return action;
}

InputNotes &IncomingNotes() {
  static InputNotes notes;
  return notes;
}

}  // namespace zan::piano
