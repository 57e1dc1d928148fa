#pragma once
// What the piano's keys show, for the whole run: each load makes a new piano window, and
// it shows what the last one showed.
#include "shared/forms.h"

namespace zan::piano {

// The scale of the key selected on the circle (PianoShowScale), marked on the keys.
inline ScaleOnKeys ShownScale;
// The two choices of the key bed's menu: "Tonleiter anzeigen" and "Notennamen anzeigen".
inline bool ScaleMarksShown = true;
inline bool NoteNamesShown = false;

}  // namespace zan::piano
