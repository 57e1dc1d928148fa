/*
 * Decides whether a note may join the shared held list, appends it, and works out which note offs
 * and key raises follow when one owner lets go. CheckNoteStart belongs before RecordHeldNote,
 * which itself checks only for room. A release first compacts the list, then judges each removed
 * entry against what remains there and in IncomingNotes().
 */
#include "piano/held_notes.h"

#include <algorithm>

#include "piano/input_notes.h"
#include "piano/key_geometry.h"
#include "piano/sound_controls.h"

namespace zan::piano {

NoteStart CheckNoteStart(int note, NoteOwner owner) {
  // Only this owner's newest entry is compared. With 60 and then 64 held, 64 again is a Repeat,
  // but 60 again may start and gets a second entry.
  for (int k = HeldCount - 1; k >= 0; --k) {
    const HeldNote &held = HeldNotes[static_cast<std::size_t>(k)];
    if (held.owner != owner) continue;
    if (held.note == note) return NoteStart::Repeat;
    break;
  }
  if (note < 0 || note > 127) return NoteStart::OutOfRange;
  if (HeldCount >= HeldNotesSize) return NoteStart::ListFull;
  return NoteStart::Start;
}

void RecordHeldNote(int note, int channel, int keyIndex, NoteOwner owner) {
  if (HeldCount >= HeldNotesSize) return;
  HeldNotes[static_cast<std::size_t>(HeldCount)] = {static_cast<std::int16_t>(note),
                                                    static_cast<std::int16_t>(channel),
                                                    static_cast<std::int16_t>(keyIndex), owner};
  ++HeldCount;
}

bool HeldListSounds(int note, int channel) {
  for (int k = 0; k < HeldCount; ++k) {
    const HeldNote &held = HeldNotes[static_cast<std::size_t>(k)];
    if (held.note == note && held.channel == channel) return true;
  }
  return false;
}

bool NoteSounds(int note, int channel) {
  return HeldListSounds(note, channel) || IncomingNotes().Sounds(note, channel);
}

HeldRelease ReleaseHeldNotes(NoteOwner owner) {
  HeldRelease release;
  std::vector<HeldNote> released;
  int kept = 0;
  for (int k = 0; k < HeldCount; ++k) {
    const HeldNote &held = HeldNotes[static_cast<std::size_t>(k)];
    if (held.owner == owner)
      released.push_back(held);
    else
      HeldNotes[static_cast<std::size_t>(kept++)] = held;
  }
  // The count must shrink before the checks below, or the released notes would still find
  // themselves in the list and neither end nor raise their keys.
  HeldCount = static_cast<std::int16_t>(kept);
  release.changed = !released.empty();
  const auto keyHeld = [](int key) {
    if (IncomingNotes().HoldsKey(key)) return true;
    for (int k = 0; k < HeldCount; ++k)
      if (HeldNotes[static_cast<std::size_t>(k)].keyIndex == key) return true;
    return false;
  };
  for (const HeldNote &held : released) {
    // A note released twice on one channel gets two note offs, one for each recorded start.
    if (!NoteSounds(held.note, held.channel)) release.messages.push_back(NoteOffMessage(held));
    const int key = held.keyIndex;
    if (key >= 0 && key < KeyCount && !keyHeld(key) &&
        std::find(release.raiseKeys.begin(), release.raiseKeys.end(), key) ==
            release.raiseKeys.end())
      release.raiseKeys.push_back(key);
  }
  return release;
}

HeldNotesSignal &HeldNotesChanged() {
  static HeldNotesSignal signal;
  return signal;
}

}  // namespace zan::piano
