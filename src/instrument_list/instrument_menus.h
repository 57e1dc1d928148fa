#pragma once
// The instrument list window `MidiList`. It is never shown; it owns the two pop-up menus:
// "&Instrumente" (16 families of 8 General MIDI programs) and "Hilfe".
#include <QWidget>

class QAction;
class QMenu;
class QMenuBar;

namespace zan {

class InstrumentMenus : public QWidget {
  Q_OBJECT
 public:
  explicit InstrumentMenus(QWidget *parent = nullptr);

  // instrumentMenu "&Instrumente" holds the family submenus familyMenus[0..15]; helpMenu
  // "Hilfe" holds helpItems[0..5] (1 and 4 are separators). Every instrument item carries its
  // program number as data, so the chosen item alone tells the program. Each menu and item
  // carries its name in the form design as objectName, an element of an indexed group as
  // "Name_index" (familyMenus[3] is "Instr1_3", the items of family 0 "Piano1_0".."Piano1_7").
  QMenu *instrumentMenu = nullptr;  // Main(0)
  QMenu *helpMenu = nullptr;        // Main(1)
  QMenu *familyMenus[16] = {};      // Instr1
  QAction *helpItems[6] = {};       // MnuHelp

  // Selects the program in the piano window's instrument selector.
  static void PickInstrument(int program);

 protected:
  // A change of language sets every caption again.
  void changeEvent(QEvent *event) override;

 private:
  // The caption of a menu or item in the language in force.
  static QString MenuCaption(const char *caption);
  // Sets every caption of the menus in the language in force: the one place for them.
  void RetranslateUi();
  void onAboutTriggered();
  void onProgramInfoTriggered();
  void onNotationInfoTriggered();
  void onKeyboardHelpTriggered();
  QMenuBar *menuBar_ = nullptr;
};

// The window, created hidden on first use and kept until the program ends.
InstrumentMenus *InstrumentMenusWindow();

}  // namespace zan
