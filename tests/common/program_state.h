#pragma once
// The program-wide variables (ARCHITECTURE.md, "Program-wide variables") back at their values
// at program start, so that a test does not see what the one before it left behind. The
// stand-ins a test case installs for the whole case (MainWindowWidget, ProgramDir,
// EndProgramOverride, the MIDI, input and desktop seams) are left as they are.
#include <utility>

#include "keyboard/key_tracker.h"
#include "piano/held_notes.h"
#include "piano/input_notes.h"
#include "piano/keys_shown.h"
#include "shared/shared.h"
#include "shared/view_choices.h"

namespace zan {

inline void ResetProgramState() {
  PianoWindowShown = false;
  MidiDeviceId = 0;
  CurrentChannel = 0;
  ChannelVolume = {};
  ChannelInstrument = {};
  ChannelPan = {};
  ChannelOctave = {};
  piano::HeldNotes = {};
  piano::HeldCount = 0;
  // The list is emptied without note offs; its listener stays (the piano window sets it).
  auto changed = std::move(piano::IncomingNotes().changed);
  piano::IncomingNotes() = piano::InputNotes{};
  piano::IncomingNotes().changed = std::move(changed);
  piano::ShownScale = {};
  CurrentViewChoices() = {};        // the menus' choices, without their file
  keyboard::ProgramKeys().Clear();  // no key is down
}

}  // namespace zan
