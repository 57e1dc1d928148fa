#pragma once
// What the piano's keys show, for the whole run: each load makes a new piano window, and
// it shows what the last one showed.
#include "shared/forms.h"

namespace zan::piano {

// The scale of the key selected on the circle (PianoShowScale), marked on the keys.
inline ScaleOnKeys ShownScale;
// The choices of the key bed's menu ("Tonleiter anzeigen", "Notennamen anzeigen", "Auch
// schwarze Tasten", the scale of "Tonleiter") are the run's view choices, which are kept for
// the next start (shared/view_choices.h).

}  // namespace zan::piano
