#include "shared/shared_widgets.h"

#include <QActionGroup>
#include <QApplication>
#include <QComboBox>
#include <QMenu>
#include <QMessageBox>

#include "shared/info_texts.h"
#include "shared/instrument_names.h"
#include "shared/language.h"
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
  QMessageBox box(QMessageBox::Warning,
                  QCoreApplication::translate("InfoTexts", "ZAN Quintenzirkel"),
                  SettingsSaveFailureText(result), QMessageBox::Ok, QApplication::activeWindow());
  box.setTextFormat(Qt::PlainText);
  box.setObjectName(QStringLiteral("SettingsSaveFailed"));
  box.exec();
  return false;
}

QMenu *AddLanguageMenu(QMenu *menu) {
  // The same captions in every language, so that one who cannot read the language in force
  // still finds his own.
  QMenu *languages = menu->addMenu(QStringLiteral("Sprache / Language"));
  languages->setObjectName(QStringLiteral("languageMenu"));
  auto *group = new QActionGroup(languages);
  group->setExclusive(true);
  struct Choice {
    Language language;
    const char *caption;
    const char *name;
  };
  constexpr Choice choices[] = {{Language::German, "Deutsch", "languageGerman"},
                                {Language::English, "English", "languageEnglish"}};
  for (const Choice &c : choices) {
    QAction *action = languages->addAction(QString::fromUtf8(c.caption));
    action->setObjectName(QString::fromLatin1(c.name));
    action->setCheckable(true);
    action->setChecked(c.language == CurrentLanguage());
    action->setData(static_cast<int>(c.language));
    action->setActionGroup(group);
    const Language language = c.language;
    QObject::connect(action, &QAction::triggered, languages, [language] {
      if (language != CurrentLanguage()) ChooseLanguage(language);
    });
  }
  // The tick shows the language in force whenever the menu opens.
  QObject::connect(languages, &QMenu::aboutToShow, languages, [languages] {
    for (QAction *action : languages->actions())
      action->setChecked(action->data().toInt() == static_cast<int>(CurrentLanguage()));
  });
  return languages;
}

}  // namespace zan
