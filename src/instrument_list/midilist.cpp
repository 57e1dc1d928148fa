/*
 * Fills a hidden widget with an instrument menu and a help menu and shows either one as a popup at
 * the mouse pointer. Both popup functions share one lazily created widget. Instrument items pass
 * their program number to the piano window, while help items go through a single handler that
 * tells them apart by index.
 */
#include "instrument_list/midilist.h"

#include <QAction>
#include <QCursor>
#include <QMenu>
#include <QMenuBar>

#include "about/about.h"
#include "instrument_list/instrument_captions.h"
#include "shared/forms.h"
#include "shared/shared_widgets.h"
#include "shared/twips.h"

namespace zan {

MidiList::MidiList(QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("MidiList"));
  setWindowTitle(QStringLiteral("ZAN Liste der Midi Instrumente"));
  resize(TwipRect(0, 0, 3036, 432).size());

  menuBar_ = new QMenuBar(this);
  for (int m = 0; m < 2; ++m) {
    // Main[0] must be the instrument menu and Main[1] the help menu, since the code below and the
    // popup functions use these fixed indexes.
    Main[m] = menuBar_->addMenu(QString::fromUtf8(MainCaptions[m]));
    Main[m]->setObjectName(QStringLiteral("Main_%1").arg(m));
  }
  for (int k = 0; k < FamilyCount; ++k) {
    Instr1[k] = Main[0]->addMenu(QString::fromUtf8(FamilyCaptions[k]));
    Instr1[k]->setObjectName(QStringLiteral("Instr1_%1").arg(k));
    for (int i = 0; i < FamilySize; ++i) {
      QAction *item = Instr1[k]->addAction(QString::fromUtf8(InstrumentCaptions[k][i]));
      const int program = ProgramOf(k, i);
      item->setData(program);
      connect(item, &QAction::triggered, this, [program] { PickInstrument(program); });
    }
  }
  for (int i = 0; i < 6; ++i) {
    const QString caption = QString::fromUtf8(HelpCaptions[i]);
    if (caption == u'-') {
      MnuHelp[i] = Main[1]->addSeparator();
    } else {
      MnuHelp[i] = Main[1]->addAction(caption);
      // The index is captured by value, so each item reports its own position in HelpCaptions
      // after the loop has ended.
      connect(MnuHelp[i], &QAction::triggered, this, [this, i] { MnuHelp_Click(i); });
    }
    MnuHelp[i]->setData(i);
  }
  // Never shown.
  hide();
}

void MidiList::PickInstrument(int program) { PianoSelectInstrument(program); }

// The cases follow the order of HelpCaptions. Positions 1 and 4 are separators with no connection,
// so they have no case here.
void MidiList::MnuHelp_Click(int index) {
  switch (index) {
    case 0:
      ShowAboutWindow();
      break;
    case 2:
      ShowInfoMessage(0);
      break;
    case 3:
      ShowInfoMessage(1);
      break;
    case 5:
      ShowInfoMessage(2);
      break;
    default:
      break;
  }
}

// Without a parent, the widget is owned by no other object, and the static pointer keeps it for
// later calls.
MidiList *MidiListWindow() {
  static MidiList *window = nullptr;
  if (!window) window = new MidiList;
  return window;
}

void PopupHelpMenu() { MidiListWindow()->Main[1]->exec(QCursor::pos()); }

void PopupInstrumentMenu() { MidiListWindow()->Main[0]->exec(QCursor::pos()); }

}  // namespace zan
