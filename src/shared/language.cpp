/*
 * Chooses, applies and stores the language of the user interface. StartLanguage only decides, from
 * the command line or the kept file; InstallLanguage puts a language in force, and ChooseLanguage
 * also writes it to disk. The state is one translator object, the flag that tells whether Qt has
 * it installed, and `current`, which leaves German only after a successful installation.
 * InstallLanguage works on the application's translator list and events, so it belongs after the
 * creation of the application object.
 */
#include "shared/language.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QTranslator>
#include <cerrno>

#include "shared/file_replace.h"
#include "shared/settings.h"

namespace zan {
namespace {

struct LanguageEntry {
  Language language;
  const char *code;
};
// Searched in both directions, by language and by code. A language without a row here would get
// the code "de" and could not be chosen by name.
constexpr LanguageEntry Languages[] = {{Language::German, "de"}, {Language::English, "en"}};

// The kept file is one short line; anything much longer is not a choice.
constexpr qsizetype MaxLanguageFileSize = 64;

Language current = Language::German;

QTranslator &Translator() {
  static QTranslator translator;
  return translator;
}
bool translatorInstalled = false;

}  // namespace

QString LanguageCode(Language language) {
  for (const LanguageEntry &e : Languages)
    if (e.language == language) return QString::fromLatin1(e.code);
  return QStringLiteral("de");
}

std::optional<Language> LanguageOfCode(QStringView code) {
  // Trimming also removes the line feed that SerializeLanguage appends, so "en\n" from the file
  // matches "en".
  const QStringView trimmed = code.trimmed();
  for (const LanguageEntry &e : Languages)
    if (trimmed.compare(QLatin1StringView(e.code), Qt::CaseInsensitive) == 0) return e.language;
  return std::nullopt;
}

std::optional<Language> LanguageFromArguments(const QStringList &arguments, QString *error) {
  static const QString option = QStringLiteral("--lang");
  std::optional<Language> chosen;
  for (qsizetype i = 1; i < arguments.size(); ++i) {
    const QString &arg = arguments[i];
    QString value;
    if (arg == option) {
      if (i + 1 >= arguments.size()) {
        if (error) *error = QStringLiteral("--lang needs a language: de or en");
        break;
      }
      // Steps over the value so that the loop does not read it as an argument of its own.
      value = arguments[++i];
    } else if (arg.startsWith(option + u'=')) {
      value = arg.mid(option.size() + 1);
    } else {
      continue;
    }
    // An unknown code leaves an earlier choice standing: "--lang=en --lang=xx" yields English and
    // sets the error message.
    if (const auto language = LanguageOfCode(value)) {
      chosen = language;
    } else if (error) {
      *error = QStringLiteral("--lang %1: unknown language (de or en)").arg(value);
    }
  }
  return chosen;
}

QString LanguageFilePath() {
  const QString dir = SettingsConfigDir();
  return dir.isEmpty() ? QString() : QDir(dir).filePath(QString::fromLatin1(LanguageFileName));
}

QByteArray SerializeLanguage(Language language) { return LanguageCode(language).toLatin1() + '\n'; }

Language ParseLanguage(QByteArrayView content) {
  // Only letters, blanks and line ends belong in the file; a NUL or other bytes mean damage.
  for (const char c : content)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == ' ' || c == '\t' || c == '\r' ||
          c == '\n'))
      return Language::German;
  return LanguageOfCode(QString::fromLatin1(content)).value_or(Language::German);
}

Language ReadLanguageChoice(const QString &path) {
  if (path.isEmpty()) return Language::German;
  const std::optional<QByteArray> content = ReadSmallFile(path, MaxLanguageFileSize);
  return content ? ParseLanguage(*content) : Language::German;
}

int WriteLanguageChoice(const QString &path, Language language) {
  if (path.isEmpty()) return ENOENT;
  // The directory may not exist before the first choice is kept. If it cannot be created,
  // ReplaceFile fails to open its temporary file and returns that error.
  QDir().mkpath(QFileInfo(path).absolutePath());
  return ReplaceFile(path, SerializeLanguage(language));
}

Language StartLanguage(const QStringList &arguments, const QString &choicePath) {
  if (const auto fromCommandLine = LanguageFromArguments(arguments)) return *fromCommandLine;
  return ReadLanguageChoice(choicePath);
}

Language CurrentLanguage() { return current; }

bool InstallLanguage(Language language) {
  QTranslator &translator = Translator();
  bool ok = true;
  if (translatorInstalled) {
    QCoreApplication::removeTranslator(&translator);
    translatorInstalled = false;
  }
  // German needs no translator, since the source texts are German. Setting it before the attempt
  // means that a failed load or installation leaves `current` true to what the windows show.
  current = Language::German;
  if (language != Language::German) {
    const QString file =
        QStringLiteral(":/i18n/zan-quintenzirkel_%1.qm").arg(LanguageCode(language));
    if (translator.load(file)) {
      translatorInstalled = QCoreApplication::installTranslator(&translator);
      if (translatorInstalled) current = language;
    }
    ok = translatorInstalled;
  }
  // Qt posts the windows' LanguageChange events; they are delivered here, so that every window
  // speaks the new language when this returns.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
  return ok;
}

int ChooseLanguage(Language language) {
  InstallLanguage(language);
  // Stores the language in force rather than the requested one: if the English translation cannot
  // be installed, the file gets "de" and the next start agrees with this run.
  return WriteLanguageChoice(LanguageFilePath(), CurrentLanguage());
}

}  // namespace zan
