#pragma once
// The three help and information texts shown by ShowInfoMessage, and their titles.
// Lines are separated by single line feeds; no line feed follows the last line.
#include <QString>

namespace zan {

// Kind 0: program information; 1: the note on the two notations; any other value: the piano's
// keyboard help.
QString InfoMessageText(int kind);
// "ZAN Quintenzirkel" for kinds 0 and 1, "ZAN Midi Piano" for any other value.
QString InfoMessageTitle(int kind);

// "Copyright © <year> <author>", from the build-time maker settings. The About window and the
// terms text use it too.
QString RightsLine();
// The line after the rights line in the program information: the terms of free use.
QString FreeUseLine();

}  // namespace zan
