/*
 * Builds the instrument menu, with a submenu for each family, and the help menu inside a widget
 * that stays hidden. The constructor creates the actions once and leaves translated captions
 * empty; RetranslateUi fills them at the end of construction and again on a language change.
 * Choosing an instrument passes its program number to the piano, and a help item opens the about
 * window or a numbered message. The popup functions open either menu at the pointer, on one shared
 * instance made at first use.
 */
#include "instrument_list/instrument_menus.h"

#include <QAction>
#include <QCoreApplication>
#include <QCursor>
#include <QEvent>
#include <QMenu>
#include <QMenuBar>
#include <string_view>

#include "about/about_window.h"
#include "instrument_list/instrument_captions.h"
#include "shared/forms.h"
#include "shared/shared_widgets.h"
#include "shared/twips.h"

namespace zan {
namespace {

// The design names of the item groups of the 16 families.
constexpr const char *ItemGroupNames[FamilyCount] = {
    "Piano1", "Perc", "Orgel", "Guitar", "Bass", "Strings", "Ensembl", "Blech",
    "Sax",    "Pipe", "Lead",  "Pad",    "Eff",  "Ethnic",  "Perc2",   "SndEff"};

}  // namespace

InstrumentMenus::InstrumentMenus(QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("MidiList"));  // the design name of this window
  resize(TwipRect(0, 0, 3036, 432).size());

  menuBar_ = new QMenuBar(this);
  menuBar_->setObjectName(QStringLiteral("MenuBar"));
  // Pointers to the two members let one loop create both menus, in the order of MainCaptions.
  QMenu **mainMenus[2] = {&instrumentMenu, &helpMenu};
  for (int m = 0; m < 2; ++m) {
    QMenu *menu = menuBar_->addMenu(QString());
    menu->setObjectName(QStringLiteral("Main_%1").arg(m));
    *mainMenus[m] = menu;
  }
  for (int k = 0; k < FamilyCount; ++k) {
    familyMenus[k] = instrumentMenu->addMenu(QString::fromUtf8(FamilyCaptions[k]));
    familyMenus[k]->setObjectName(QStringLiteral("Instr1_%1").arg(k));
    for (int i = 0; i < FamilySize; ++i) {
      QAction *item = familyMenus[k]->addAction(QString::fromUtf8(InstrumentCaptions[k][i]));
      item->setObjectName(QStringLiteral("%1_%2").arg(QLatin1String(ItemGroupNames[k])).arg(i));
      // Family 3, item 2 ("El. Jazz") gives 8 * 3 + 2 = 26 and the object name Guitar_2.
      const int program = ProgramOf(k, i);
      item->setData(program);
      connect(item, &QAction::triggered, this, [program] { PickInstrument(program); });
    }
  }
  // Parallel to HelpCaptions: null stands where that table has a separator.
  void (InstrumentMenus::*const helpActions[6])() = {&InstrumentMenus::onAboutTriggered,
                                                     nullptr,
                                                     &InstrumentMenus::onProgramInfoTriggered,
                                                     &InstrumentMenus::onNotationInfoTriggered,
                                                     nullptr,
                                                     &InstrumentMenus::onKeyboardHelpTriggered};
  for (int i = 0; i < 6; ++i) {
    // The string_view makes this compare characters; two plain pointers would compare addresses.
    if (HelpCaptions[i] == std::string_view("-")) {
      helpItems[i] = helpMenu->addSeparator();
    } else {
      helpItems[i] = helpMenu->addAction(QString());
      if (helpActions[i]) connect(helpItems[i], &QAction::triggered, this, helpActions[i]);
    }
    helpItems[i]->setObjectName(QStringLiteral("MnuHelp_%1").arg(i));
    helpItems[i]->setData(i);
  }
  // Must come after both loops, since it uses the menus and each entry of helpItems.
  RetranslateUi();
  // Never shown.
  hide();
}

QString InstrumentMenus::MenuCaption(const char *caption) {
  return QCoreApplication::translate(MenuCaptionContext, caption);
}

void InstrumentMenus::RetranslateUi() {
  setWindowTitle(tr("ZAN Liste der Midi Instrumente"));
  instrumentMenu->setTitle(MenuCaption(MainCaptions[0]));
  helpMenu->setTitle(MenuCaption(MainCaptions[1]));
  // Separators keep no text, because some styles draw a separator's text as a section heading.
  for (int i = 0; i < 6; ++i)
    if (!helpItems[i]->isSeparator()) helpItems[i]->setText(MenuCaption(HelpCaptions[i]));
}

void InstrumentMenus::changeEvent(QEvent *event) {
  QWidget::changeEvent(event);
  // Qt sends this event to top-level widgets, hidden ones included, when a translator is installed
  // or removed.
  if (event->type() == QEvent::LanguageChange) RetranslateUi();
}

void InstrumentMenus::PickInstrument(int program) { PianoSelectInstrument(program); }

void InstrumentMenus::onAboutTriggered() { ShowAboutWindow(); }

void InstrumentMenus::onProgramInfoTriggered() { ShowInfoMessage(0); }

void InstrumentMenus::onNotationInfoTriggered() { ShowInfoMessage(1); }

void InstrumentMenus::onKeyboardHelpTriggered() { ShowInfoMessage(2); }

InstrumentMenus *InstrumentMenusWindow() {
  // Created on the first call rather than at program start, because a widget needs the
  // QApplication to exist.
  static InstrumentMenus *window = nullptr;
  if (!window) window = new InstrumentMenus;
  return window;
}

// Blocks in the menu's own event loop until it closes; the chosen item's handler runs before exec
// returns.
void PopupHelpMenu() { InstrumentMenusWindow()->helpMenu->exec(QCursor::pos()); }

void PopupInstrumentMenu() { InstrumentMenusWindow()->instrumentMenu->exec(QCursor::pos()); }

}  // namespace zan
