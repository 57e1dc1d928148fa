#pragma once
// How the windows reach each other. Each window's file implements its own entries.
#include <QString>
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "shared/program_end.h"

class QWidget;

namespace zan {

// The main window, once created; the piano window shows it again when it unloads.
inline QWidget *MainWindowWidget = nullptr;

// Piano window (src/piano): load it if it is not loaded, bring it to normal state, show it.
void ShowPianoWindow();
// Runs the piano window's unload sequence if it is loaded.
void UnloadPianoWindow();
bool PianoWindowLoaded();
// Sets the selected entry of the piano window's instrument selector (runs its selection
// handling); nothing happens while the piano window is not loaded.
void PianoSelectInstrument(int program);
// What the piano marks on its keys: the pitch classes of a scale (bit p for pitch class p,
// 0 C .. 11 H) and its tonic, which has a mark of its own; and how each pitch class is
// written, the scale's notes as the scale spells them ("Eis" in Fis major), the others as the
// selected key writes its black keys. An empty name is the plain sharp name.
struct ScaleOnKeys {
  std::uint16_t Mask = 0xAB5;  // C major, selected at start
  int Tonic = 0;
  std::array<QString, 12> Names{};
};
// The scale of the key selected on the circle, as the main window computes it: the piano
// marks it on the keys. Kept for the run, so a piano window loaded later marks it too.
void PianoShowScale(const ScaleOnKeys &scale);
// Chords and scales played from the circle, through the piano's own way of playing a key.
// Each first releases what the playback still sounds, then plays the key indices:
// PianoPlayChord all at once, PianoPlaySequence one after the other, each sounding paceMs and
// released before the next. PianoStopPlaying releases what they started (and stops a
// sequence). What the piano's keys or the MIDI keyboard hold is theirs: the playback does
// not strike it again, and its release leaves it sounding. Nothing happens while
// the piano window is not loaded.
void PianoPlayChord(std::span<const int> keyIndices);
void PianoPlaySequence(std::span<const int> keyIndices, int paceMs);
void PianoStopPlaying();
// Groups of key indices one after another, paceMs apart, the first at once. With hold, each
// group joins what sounds and all of it sounds until PianoStopPlaying; without, each group is
// released when the next starts and the last paceMs after it started. Like the others it first
// releases what sounds.
void PianoPlaySteps(std::span<const std::vector<int>> steps, int paceMs, bool hold);
// Whether a sequence or a group of steps is still under way (a held last group no longer is).
bool PianoPlaybackRunning();

// Main window (src/main_window): the scale kind chosen in the piano's menu; the main window
// keeps the choice and shows that scale of the selected key on the keys (PianoShowScale).
void ChooseScaleOnKeys(int scaleKind);

// Instrument list window (src/instrument_list): pop up a menu at the pointer and
// return when it has closed.
void PopupHelpMenu();
void PopupInstrumentMenu();

// About window (src/about): shown modally, returns when it has closed.
void ShowAboutWindow();

// Terms-of-use dialog (src/terms): shown modally; returns when accepted with "O.K.".
// "Abbrechen" ends the program (EndProgram) and returns; the caller then stops.
void ShowTermsDialog();

// EndProgram, the end of the program: program_end.h.

}  // namespace zan
