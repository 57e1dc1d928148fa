/*
 * Decides whether a note may start and appends it to the shared list; a caller checks first, then
 * records, and neither function emits the change signal.
 */
#include "piano/held_notes.h"

namespace zan::piano {

// Only the newest entry counts as a repeat: after 60 and 64, a second 60 starts again.
NoteStart CheckNoteStart(int note) {
  if (HeldCount > 0 && HeldNotes[static_cast<std::size_t>(HeldCount - 1)].note == note)
    return NoteStart::Repeat;
  if (note < 0 || note > 127) return NoteStart::OutOfRange;
  if (HeldCount >= HeldNotesSize) return NoteStart::ListFull;
  return NoteStart::Start;
}

void RecordHeldNote(int note, int channel, int keyIndex) {
  if (HeldCount >= HeldNotesSize) return;
  HeldNotes[static_cast<std::size_t>(HeldCount)] = {static_cast<std::int16_t>(note),
                                                    static_cast<std::int16_t>(channel),
                                                    static_cast<std::int16_t>(keyIndex)};
  ++HeldCount;
}

HeldNotesSignal &HeldNotesChanged() {
  static HeldNotesSignal signal;
  return signal;
}

}  // namespace zan::piano
