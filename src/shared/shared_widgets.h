#pragma once
// The shared procedures that need widgets.
class QComboBox;
class QMenu;

namespace zan {

// Appends the 128 General MIDI instrument names to `list` in program order; it neither clears,
// sorts nor selects.
void FillInstrumentList(QComboBox *list);

// Shows the information text of `kind` (0 program information, 1 note on the notations, any
// other value the piano's keyboard help) in a modal message box with only an OK button and no
// icon; returns when the box has been closed.
void ShowInfoMessage(int kind);

// ReadWriteSettings(true) that speaks up: saves the settings file (falling back to the
// configuration directory) and, when no place could be written, shows a modal message box
// naming each file and the reason. Returns whether the file was saved.
bool SaveSettingsOrSay();

// Adds the submenu "Sprache / Language" with "Deutsch" and "English" to `menu`: choosing one
// puts it in force in every window at once and keeps it for the next start; the tick shows the
// language in force. Returns the submenu.
QMenu *AddLanguageMenu(QMenu *menu);

}  // namespace zan
