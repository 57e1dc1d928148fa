#pragma once
// The instrument list window `MidiList`. It is never shown; it owns the two pop-up menus:
// "&Instrumente" (16 families of 8 General MIDI programs) and "Hilfe".
#include <QWidget>

class QAction;
class QMenu;
class QMenuBar;

namespace zan {

class MidiList : public QWidget {
  Q_OBJECT
 public:
  explicit MidiList(QWidget *parent = nullptr);

  // Main[0] "&Instrumente" holds the family submenus Instr1[0..15]; Main[1] "Hilfe" holds
  // the help items MnuHelp[0..5]. Every instrument item carries its program number as data,
  // so the chosen item alone tells the program.
  QMenu *Main[2] = {};
  QMenu *Instr1[16] = {};
  QAction *MnuHelp[6] = {};

  // Selects the program in the piano window's instrument selector.
  static void PickInstrument(int program);

 private:
  void MnuHelp_Click(int index);
  QMenuBar *menuBar_ = nullptr;
};

// The window, created hidden on first use and kept until the program ends.
MidiList *MidiListWindow();

}  // namespace zan
