#pragma once
// How the windows reach each other. Each window's file implements its own entries.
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
