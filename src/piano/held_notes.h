#pragma once
// The notes the piano window has started since the last release. The list lives as long as
// the program, across loads of the window.
//
// Each entry keeps, beside its note number, the channel its note on went to, the key that
// was pressed and who started it, so that its note off reaches that channel, the right key
// is raised even when channel or octave were changed while it sounded, and each source
// releases only its own notes: the keys (mouse and computer keyboard) all theirs together,
// as the piano always did, and a chord block or the scale row of the main window theirs.
#include <QObject>
#include <array>
#include <cstdint>
#include <vector>

#include "midi/midi_message.h"

namespace zan::piano {

enum class NoteOwner : std::uint8_t {
  Keys,      // the on-screen keys and the computer keyboard
  Playback,  // a chord block or the scale row, played from the circle
};

struct HeldNote {
  std::int16_t note = 0;
  std::int16_t channel = 0;
  std::int16_t keyIndex = 0;
  NoteOwner owner = NoteOwner::Keys;
};

inline constexpr int HeldNotesSize = 1001;
// Entries 0..HeldCount-1 are valid, oldest first. A note may occur more than once.
inline std::array<HeldNote, HeldNotesSize> HeldNotes{};
inline std::int16_t HeldCount = 0;

// Whether a note may start now for `owner`.
enum class NoteStart {
  Start,       // send it and record it
  Repeat,      // the note this owner played last: absorbed (pointer inside a key, auto-repeat)
  OutOfRange,  // not a MIDI note number (0..127): never sent
  ListFull,    // the list has no room: not started, so it can never be left without note off
};
NoteStart CheckNoteStart(int note, NoteOwner owner = NoteOwner::Keys);

// Appends an entry; does nothing when the list is full.
void RecordHeldNote(int note, int channel, int keyIndex, NoteOwner owner = NoteOwner::Keys);

// Whether an entry of the held list sounds this note on this channel.
bool HeldListSounds(int note, int channel);
// Whether anything sounds this note on this channel: the held list or the MIDI input.
bool NoteSounds(int note, int channel);

// What releasing one owner's notes sends and shows.
struct HeldRelease {
  std::vector<MidiMessage> messages;  // note offs, oldest first
  std::vector<int> raiseKeys;         // on-screen keys no note holds down any more
  bool changed = false;               // the list lost entries
};
// Takes `owner`'s entries out of the list. Each gets its note off on its own channel unless
// another holder still sounds that note there (the other owner's entries, the MIDI input):
// a note sounds until the last of its holders lets go.
HeldRelease ReleaseHeldNotes(NoteOwner owner);

// Told whenever the list changes (a note started, all released), however the notes were
// played. It lives as long as the list, so a listener outlives the piano window's loads.
class HeldNotesSignal : public QObject {
  Q_OBJECT
 signals:
  void changed();
};
HeldNotesSignal &HeldNotesChanged();

}  // namespace zan::piano
