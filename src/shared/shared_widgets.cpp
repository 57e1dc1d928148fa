/*
 * Connects window-free data, such as instrument names, message texts and the outcome of a save, to
 * the widgets that present it. Both message functions block in a nested event loop until their box
 * is closed, so timers and other events still run before the caller continues.
 */
#include "shared/shared_widgets.h"

#include <QApplication>
#include <QComboBox>
#include <QMessageBox>

#include "shared/info_texts.h"
#include "shared/instrument_names.h"
#include "shared/settings.h"

namespace zan {

void FillInstrumentList(QComboBox *list) {
  for (const char *name : InstrumentNames) list->addItem(QString::fromLatin1(name));
}

void ShowInfoMessage(int kind) {
  QMessageBox box(QApplication::activeWindow());
  box.setWindowTitle(InfoMessageTitle(kind));
  // Plain text: the keyboard help names the key '<', and the line breaks and blanks must show
  // as they are.
  box.setTextFormat(Qt::PlainText);
  box.setText(InfoMessageText(kind));
  box.setIcon(QMessageBox::NoIcon);
  box.setStandardButtons(QMessageBox::Ok);
  box.setDefaultButton(QMessageBox::Ok);
  box.setEscapeButton(QMessageBox::Ok);
  box.exec();
}

bool SaveSettingsOrSay() {
  const SettingsSaveResult result = SaveSettingsFile(CurrentChannelSettings());
  if (result.saved()) return true;
  QMessageBox box(QMessageBox::Warning, QStringLiteral("ZAN Quintenzirkel"),
                  SettingsSaveFailureText(result), QMessageBox::Ok, QApplication::activeWindow());
  // File paths in the message may contain characters such as '<' or '&', which automatic format
  // detection could take for markup.
  box.setTextFormat(Qt::PlainText);
  box.setObjectName(QStringLiteral("SettingsSaveFailed"));
  box.exec();
  return false;
}

}  // namespace zan
