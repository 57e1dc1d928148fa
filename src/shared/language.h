#pragma once
// The language of the user interface. German is the language the texts are written in and the
// one the program speaks unless told otherwise: a choice kept in the configuration directory, or
// "--lang" on the command line for one run. The system's own language is never consulted.
//
// Every other language is one Qt translation file (translations/zan-quintenzirkel_<code>.ts),
// built into the program as ":/i18n/zan-quintenzirkel_<code>.qm". Switching installs its
// translator; Qt then sends every window a LanguageChange event, and each window sets its texts
// again in one place.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>

namespace zan {

enum class Language { German, English };

// "de", "en".
QString LanguageCode(Language language);
// The language of a code: "de" or "en", in any letter case, blanks around it ignored; nullopt
// for anything else.
std::optional<Language> LanguageOfCode(QStringView code);

// What "--lang" asks for in a command line (arguments()[0] is the program and is skipped):
// "--lang en" or "--lang=en"; the last one wins. `error`, when given, is set to a message for a
// "--lang" without a known language (which is then passed over).
std::optional<Language> LanguageFromArguments(const QStringList &arguments,
                                              QString *error = nullptr);

// The file that keeps the choice: "language" in the user's configuration directory. It holds
// the language's code and a line feed.
inline constexpr char LanguageFileName[] = "language";
QString LanguageFilePath();
// The file's content for `language`.
QByteArray SerializeLanguage(Language language);
// The language a file's content names; anything else (empty, damaged, unknown) is German.
Language ParseLanguage(QByteArrayView content);
// The kept choice at `path`; German when the file is missing, unreadable, no regular file, too
// large or damaged.
Language ReadLanguageChoice(const QString &path);
// Keeps `language` at `path` through ReplaceFile: a failed write leaves the old file. Returns 0
// or the error number.
int WriteLanguageChoice(const QString &path, Language language);

// The language of this run: the command line's when it names one, else the kept choice.
Language StartLanguage(const QStringList &arguments, const QString &choicePath);

// The language in force.
Language CurrentLanguage();
// Puts `language` in force: installs its translator (none for German) and delivers the
// LanguageChange events to every window at once. False, leaving German, when the language's
// translation is missing from the program.
bool InstallLanguage(Language language);
// The user's choice from a menu: in force at once and kept for the next start. Returns the
// error number of the write (0 when kept).
int ChooseLanguage(Language language);

}  // namespace zan
