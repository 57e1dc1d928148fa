#pragma once
// The notes that came in from the MIDI input and still sound, and what the piano does for
// each incoming event. A hardware keyboard releases its keys one by one, so these notes are
// kept apart from the computer keyboard's held list (piano/held_notes.h), whose release
// ends all its notes at once; that release leaves these sounding.
//
// Incoming notes sound on the piano's current channel (the incoming channel is ignored)
// with their own velocity and without the octave offset. Each entry remembers the channel
// its note on went to and the on-screen key it shows, so that its note off reaches that
// channel and raises that key even after channel, instrument or octave changed. The list
// lives as long as the program.
#include <cstdint>
#include <functional>
#include <vector>

#include "midi/midi_input_parser.h"
#include "piano/sound_controls.h"

namespace zan::piano {

inline constexpr std::int32_t PitchBendStatus = 0xE0;
inline constexpr int ModulationController = 1;
inline constexpr int ExpressionController = 11;
inline constexpr int SustainController = 64;
inline constexpr int AllSoundOffController = 120;
inline constexpr int AllNotesOffController = 123;
inline constexpr std::int32_t ChannelPressureStatus = 0xD0;
inline constexpr int PitchBendCentre = 8192;
inline constexpr int ExpressionFull = 127;

struct InputNote {
  std::int16_t note = 0;
  std::int16_t channel = 0;
  std::int16_t keyIndex = -1;  // -1: the note lies off the on-screen keyboard
  // Note ons not yet ended by a note off: two keyboards holding the same note reach the
  // input as one stream, so the note sounds until as many note offs came.
  std::int16_t count = 1;
  friend bool operator==(const InputNote &, const InputNote &) = default;
};

// What the window does for one incoming event, in this order: send the messages, show a
// key pressed, raise keys, select an instrument.
struct InputAction {
  std::vector<MidiMessage> messages;
  int pressKey = -1;           // 0..KeyCount-1, or -1
  std::vector<int> raiseKeys;  // keys no note holds down any more
  int program = -1;            // 0..127: select this instrument as the instrument menu does
};

class InputNotes {
 public:
  // `channel` is the piano's current channel, `octaveOffset` that channel's octave offset
  // (it only decides which on-screen key shows the note).
  //  - NoteOn: note on to `channel`; a note that already sounds from the input on that
  //    channel is struck again, keeps its one entry and counts one more note on.
  //    Out-of-range values send nothing.
  //  - NoteOff: the oldest entry of that note counts one note on less; at none left it is
  //    released on its own channel. A note off for a note that is not sounding (held before
  //    the piano opened) sends nothing, and none is sent while the piano's own keys or the
  //    circle's playback hold the same note on that channel.
  //  - Sustain pedal: a pedal down (64..127) goes to `channel`; a pedal up goes to every
  //    channel the pedal went down on, or to `channel` when it is not down anywhere.
  //  - Modulation, expression, channel pressure and pitch bend: to `channel`.
  //  - All notes off (123) and all sound off (120), on any incoming channel: every incoming
  //    note ends as by its note off; all sound off also lifts the input's pedal, so that
  //    nothing it held rings on. Other controllers are not played.
  //  - ProgramChange: only selects the instrument (the selector then sends the change).
  //  - SourceLost: as ReleaseAll.
  InputAction Handle(const midi::InputEvent &event, int channel, int octaveOffset);

  // Note off for every sounding note (oldest first), then pedal up on the channels where the
  // pedal is down, pitch bend back to the centre and modulation back to 0 where the input
  // left them otherwise: nothing keeps sounding or stays bent when the source is gone.
  InputAction ReleaseAll();

  // The piano's channel changed to `channel`: pitch bend, modulation, expression and
  // channel pressure that the input left otherwise on another channel go back to centre,
  // 0, full and 0 there, so that the old channel does not stay bent.
  InputAction ChannelChanged(int channel);

  const std::vector<InputNote> &notes() const { return notes_; }
  bool Empty() const { return notes_.empty(); }
  // Whether a sounding incoming note shows on this key.
  bool HoldsKey(int keyIndex) const;
  // Whether an incoming note sounds with this note number on this channel. The computer
  // keyboard's release then sends no note off for the same note: one note off would end
  // both, and each source ends only its own (the same holds the other way round).
  bool Sounds(int note, int channel) const;
  // Adds the sounding incoming notes to a note set (anything with Add(int midiNote)).
  template <typename Set>
  void AddSoundingNotes(Set &set) const {
    for (const InputNote &n : notes_) set.Add(n.note);
  }

  // Called after every change of the sounding notes (a note started, one or all released).
  std::function<void()> changed;

 private:
  void Changed() const {
    if (changed) changed();
  }
  // Adds `key` to `raise` unless another note still holds it down.
  void RaiseUnlessHeld(int key, std::vector<int> &raise) const;
  // Note off for every sounding note, oldest first, and the keys raised.
  void ReleaseNotes(InputAction &action);
  // The controllers the input left otherwise on the channels of `mask` back to rest.
  void RestControllers(std::uint16_t mask, InputAction &action);

  std::vector<InputNote> notes_;
  std::uint16_t sustainDown_ = 0;  // bit c: the input's pedal is down on channel c
  std::uint16_t bent_ = 0;         // bit c: the input left channel c's pitch bend off centre
  std::uint16_t modulated_ = 0;    // bit c: the input left channel c's modulation above 0
  std::uint16_t expressed_ = 0;    // bit c: the input left channel c's expression below full
  std::uint16_t pressed_ = 0;      // bit c: the input left channel c's pressure above 0
};

// The program's one list of incoming notes.
InputNotes &IncomingNotes();

}  // namespace zan::piano
