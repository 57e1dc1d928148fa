#pragma once
// The notes the piano window has started since the last release. They are always
// released together. The list lives as long as the program, across loads of the window.
//
// Each entry keeps, beside its note number, the channel its note on went to and the key
// that was pressed, so that its note off reaches that channel and the right key is raised
// even when channel or octave were changed while it sounded.
#include <QObject>
#include <array>
#include <cstdint>

namespace zan::piano {

struct HeldNote {
  std::int16_t note = 0;
  std::int16_t channel = 0;
  std::int16_t keyIndex = 0;
};

inline constexpr int HeldNotesSize = 1001;
// Entries 0..HeldCount-1 are valid, oldest first. A note may occur more than once.
inline std::array<HeldNote, HeldNotesSize> HeldNotes{};
inline std::int16_t HeldCount = 0;

// Whether a note may start now.
enum class NoteStart {
  Start,       // send it and record it
  Repeat,      // the note played last: absorbed (pointer moving inside a key, auto-repeat)
  OutOfRange,  // not a MIDI note number (0..127): never sent
  ListFull,    // the list has no room: not started, so it can never be left without note off
};
NoteStart CheckNoteStart(int note);

// Appends an entry; does nothing when the list is full.
void RecordHeldNote(int note, int channel, int keyIndex);

// Told whenever the list changes (a note started, all released), however the notes were
// played. It lives as long as the list, so a listener outlives the piano window's loads.
class HeldNotesSignal : public QObject {
  Q_OBJECT
 signals:
  void changed();
};
HeldNotesSignal &HeldNotesChanged();

}  // namespace zan::piano
