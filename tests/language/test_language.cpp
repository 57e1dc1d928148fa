// The language of the user interface without windows: the codes, the command line, the kept
// choice and its file, and the English of every window-free text through the program's own
// translation.
#include <sys/stat.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>

#include "german_words.h"
#include "shared/file_replace.h"
#include "shared/info_texts.h"
#include "shared/language.h"
#include "shared/settings.h"
#include "terms/terms_text.h"

using namespace zan;

// Lets QtTest carry the optional in a data column and QFETCH take it out again. The macro must
// stand outside any namespace and before the first use of the type in addColumn.
Q_DECLARE_METATYPE(std::optional<zan::Language>)

namespace {

// A file that can't be opened gives "<missing>", which keeps it apart from an empty one.
// startLanguage() relies on this to show that no file was made.
QByteArray ReadAll(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Replaces what the file held. The file object closes on return, so the bytes are written out
// before the caller reads the path again.
bool WriteBytes(const QString &path, const QByteArray &bytes) {
  QFile f(path);
  return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// Every window-free text, by name, in the language in force.
QList<std::pair<QString, QString>> WindowFreeTexts() {
  // A made-up failure with two paths and two different errors, so that the message has both to
  // fill in without a disk that really fails.
  SettingsSaveResult failed;
  failed.failures = {{QStringLiteral("/nowhere/ZANPiano.ini"), EROFS},
                     {QStringLiteral("/cfg/ZANPiano.ini"), ENOSPC}};
  // The order is the same on each call, which lets englishTexts() compare German and English by
  // index. The names serve the failure messages and single out "title 2".
  QList<std::pair<QString, QString>> texts = {
      {"program information", InfoMessageText(0)},
      {"notation note", InfoMessageText(1)},
      {"keyboard help", InfoMessageText(2)},
      {"title 0", InfoMessageTitle(0)},
      {"title 2", InfoMessageTitle(2)},
      {"free use", FreeUseLine()},
      {"terms", BuildTermsText()},
      {"save failure", SettingsSaveFailureText(failed)},
  };
  // Each error number is asked for by itself, so a single untranslated error text is reported
  // under its number.
  for (int error :
       {ENOSPC, EDQUOT, EFBIG, EACCES, EPERM, EROFS, EISDIR, ENOTDIR, ENOENT, EIO, ELOOP})
    texts.push_back({QStringLiteral("file error %1").arg(error), FileErrorText(error)});
  return texts;
}

}  // namespace

// The tests go from the small pieces to the whole: code, command line, file content, file on disk,
// the choice at the start, and last the installed translation and its texts. Tests of reading and
// writing use a temporary directory of their own; chooseKeeps() and interruptedWriteIsRemoved()
// use the program's real path, which is why test mode is set first.
class TestLanguage : public QObject {
  Q_OBJECT

 private slots:
  // Sends the locations that QStandardPaths gives to its test directories. It must come before the
  // first test that asks for the configuration directory.
  void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
  // QtTest calls this after each test function and each data row, also after a failed one. Tests
  // that install English can therefore return early, and the next one still begins in German.
  void cleanup() { InstallLanguage(Language::German); }

  // Case and surrounding blanks don't matter, but the code must otherwise match in full: neither
  // "e" nor "english" nor "en_US" stands for English.
  void codes_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<std::optional<Language>>("language");
    QTest::newRow("de") << "de" << std::optional(Language::German);
    QTest::newRow("en") << "en" << std::optional(Language::English);
    QTest::newRow("upper case") << "EN" << std::optional(Language::English);
    QTest::newRow("blanks around") << " de\n" << std::optional(Language::German);
    QTest::newRow("other language") << "fr" << std::optional<Language>();
    QTest::newRow("empty") << "" << std::optional<Language>();
    QTest::newRow("prefix") << "e" << std::optional<Language>();
    QTest::newRow("longer") << "english" << std::optional<Language>();
    QTest::newRow("region") << "en_US" << std::optional<Language>();
  }
  void codes() {
    QFETCH(QString, code);
    QFETCH(std::optional<Language>, language);
    QCOMPARE(LanguageOfCode(code), language);
    // The way back: the code written for a language must be read as that same language.
    if (language) QCOMPARE(LanguageOfCode(LanguageCode(*language)), language);
  }

  // The language and the error are separate results. A wrong value leaves an earlier good one in
  // force and still reports an error.
  void commandLine_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<std::optional<Language>>("language");
    QTest::addColumn<bool>("error");
    const std::optional<Language> none, de(Language::German), en(Language::English);
    QTest::newRow("nothing") << QStringList{"zan"} << none << false;
    QTest::newRow("no arguments at all") << QStringList{} << none << false;
    QTest::newRow("--lang en") << QStringList{"zan", "--lang", "en"} << en << false;
    QTest::newRow("--lang de") << QStringList{"zan", "--lang", "de"} << de << false;
    QTest::newRow("--lang=en") << QStringList{"zan", "--lang=en"} << en << false;
    QTest::newRow("last wins") << QStringList{"zan", "--lang", "en", "--lang=de"} << de << false;
    QTest::newRow("among others") << QStringList{"zan", "-x", "--lang", "EN", "y"} << en << false;
    QTest::newRow("unknown") << QStringList{"zan", "--lang", "fr"} << none << true;
    // "en" is taken first, then "xx" sets the message without clearing the choice, so both a
    // language and an error are expected.
    QTest::newRow("unknown after a known one")
        << QStringList{"zan", "--lang", "en", "--lang", "xx"} << en << true;
    QTest::newRow("missing value") << QStringList{"zan", "--lang"} << none << true;
    QTest::newRow("empty value") << QStringList{"zan", "--lang="} << none << true;
    // The first argument is the program's name and is not read as an option, so "--lang" there
    // chooses nothing and "en" is a bare word.
    QTest::newRow("the program's own name") << QStringList{"--lang", "en"} << none << false;
    QTest::newRow("a bare code") << QStringList{"zan", "en"} << none << false;
    QTest::newRow("similar option") << QStringList{"zan", "--language", "en"} << none << false;
  }
  void commandLine() {
    QFETCH(QStringList, arguments);
    QFETCH(std::optional<Language>, language);
    QFETCH(bool, error);
    QString message;
    QCOMPARE(LanguageFromArguments(arguments, &message), language);
    QCOMPARE(!message.isEmpty(), error);
    // The message pointer may be left out, and the result must not depend on it.
    QCOMPARE(LanguageFromArguments(arguments), language);
  }

  // The content must be one code, with blanks and a line end allowed around it. Everything else
  // here falls back to German without an error.
  void fileContent_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<Language>("language");
    QTest::newRow("en") << QByteArray("en\n") << Language::English;
    QTest::newRow("de") << QByteArray("de\n") << Language::German;
    QTest::newRow("no line feed") << QByteArray("en") << Language::English;
    QTest::newRow("CR LF and blanks") << QByteArray("  EN \r\n") << Language::English;
    QTest::newRow("empty") << QByteArray() << Language::German;
    QTest::newRow("unknown") << QByteArray("fr\n") << Language::German;
    // Trimming leaves "en\nen", which is no code, although each line by itself would be one.
    QTest::newRow("two lines") << QByteArray("en\nen\n") << Language::German;
    // The length is given because the constructor would otherwise stop at the NUL and hand over a
    // plain "en", which is valid.
    QTest::newRow("NUL") << QByteArray("en\0", 3) << Language::German;
    // The literal is split after \xfe because "e" is a hex digit and would be drawn into the
    // escape. The length 6 keeps the NULs within the array.
    QTest::newRow("binary") << QByteArray(
                                   "\xff\xfe"
                                   "e\0n\0",
                                   6)
                            << Language::German;
    QTest::newRow("UTF-8 letters") << QByteArray("\xc3\xa9n") << Language::German;
    QTest::newRow("settings file")
        << QByteArray("[ZAN Piano Einstellungen]\r\n 100 \r\n") << Language::German;
  }
  void fileContent() {
    QFETCH(QByteArray, content);
    QFETCH(Language, language);
    QCOMPARE(ParseLanguage(content), language);
    QTemporaryDir dir;
    const QString path = dir.filePath("language");
    QVERIFY(WriteBytes(path, content));
    // The same bytes go through a real file too, so reading and parsing must agree.
    QCOMPARE(ReadLanguageChoice(path), language);
  }

  void serialized() {
    QCOMPARE(SerializeLanguage(Language::English), QByteArray("en\n"));
    QCOMPARE(SerializeLanguage(Language::German), QByteArray("de\n"));
  }

  // Whatever stands at the file's name, reading it gives German and returns at once.
  void damagedEntries_data() {
    QTest::addColumn<QString>("kind");
    for (const char *kind : {"missing", "directory", "fifo", "too large", "dangling link",
                             "unreadable path", "empty path"})
      QTest::newRow(kind) << kind;
  }
  // Each kind puts something else at the path. "missing" has no branch, as the fresh directory
  // holds no such file.
  void damagedEntries() {
    QFETCH(QString, kind);
    QTemporaryDir dir;
    QString path = dir.filePath("language");
    if (kind == "directory") QVERIFY(QDir().mkdir(path));
    // Opening a pipe for reading normally waits for a writer, and there is none here. A reader
    // that blocked would hang the test instead of failing it.
    if (kind == "fifo") QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    // 102 bytes that would be a valid "en" once trimmed. German is expected, so the size alone
    // must rule the file out.
    if (kind == "too large") QVERIFY(WriteBytes(path, "en" + QByteArray(100, ' ')));
    if (kind == "dangling link") QVERIFY(QFile::link(dir.filePath("gone"), path));
    // The path leads through a regular file as if it were a directory, so it can't be opened
    // whatever the user's permissions.
    if (kind == "unreadable path") {
      QVERIFY(WriteBytes(dir.filePath("file"), "en\n"));
      path = dir.filePath("file/language");
    }
    if (kind == "empty path") path.clear();
    QCOMPARE(ReadLanguageChoice(path), Language::German);
  }

  // A link to a regular file is followed. Together with the dangling link above, this shows that
  // what counts is the link's target.
  void keptThroughALink() {
    QTemporaryDir dir;
    QVERIFY(WriteBytes(dir.filePath("target"), "en\n"));
    QVERIFY(QFile::link(dir.filePath("target"), dir.filePath("language")));
    QCOMPARE(ReadLanguageChoice(dir.filePath("language")), Language::English);
  }

  // A write returns 0 on success and an error number otherwise. The second write goes over an
  // existing file, which must end up with the new content alone.
  void writeAndReadBack() {
    QTemporaryDir dir;
    const QString path = dir.filePath("sub/dir/language");  // the directory is made
    QCOMPARE(WriteLanguageChoice(path, Language::English), 0);
    QCOMPARE(ReadAll(path), QByteArray("en\n"));
    QCOMPARE(ReadLanguageChoice(path), Language::English);
    QCOMPARE(WriteLanguageChoice(path, Language::German), 0);
    QCOMPARE(ReadAll(path), QByteArray("de\n"));
    QCOMPARE(ReadLanguageChoice(path), Language::German);
    // Nothing is left beside it.
    QCOMPARE(QDir(dir.filePath("sub/dir")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
             QStringList{"language"});
  }

  void failedWriteKeepsTheOldFile() {
    QTemporaryDir dir;
    const QString path = dir.filePath("language");
    QCOMPARE(WriteLanguageChoice(path, Language::English), 0);
    // A read-only directory refuses the temporary file (root passes by permissions: an
    // immutable directory would be needed, so the rename target is made a directory instead).
    const QString blocked = dir.filePath("blocked");
    // The subdirectory makes "blocked" a directory that isn't empty, which a rename can't replace
    // by a file.
    QVERIFY(QDir().mkpath(blocked + "/x"));
    // The exact error is left open; it matters that the failure is reported and the directory is
    // still there.
    QVERIFY(WriteLanguageChoice(blocked, Language::English) != 0);
    QVERIFY(QFileInfo(blocked).isDir());
    QCOMPARE(ReadAll(path), QByteArray("en\n"));
    // Beneath a file: no directory can be made there.
    QCOMPARE(WriteLanguageChoice(path + "/language", Language::German), ENOTDIR);
    QCOMPARE(ReadAll(path), QByteArray("en\n"));
  }

  void theFileLivesInTheConfigurationDirectory() {
    QCOMPARE(QFileInfo(LanguageFilePath()).dir().absolutePath(),
             QDir(SettingsConfigDir()).absolutePath());
    QCOMPARE(QFileInfo(LanguageFilePath()).fileName(), QStringLiteral("language"));
    // The choice has a file of its own, so saving it can't overwrite the settings.
    QVERIFY(LanguageFilePath() != SettingsFilePath());
  }

  // The command line chooses for one run and writes nothing; without it the kept choice holds.
  void startLanguage_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("kept");  // "<none>": no file
    QTest::addColumn<Language>("language");
    const QByteArray none("<none>");
    QTest::newRow("nothing") << QStringList{"zan"} << none << Language::German;
    QTest::newRow("kept en") << QStringList{"zan"} << QByteArray("en\n") << Language::English;
    QTest::newRow("kept de") << QStringList{"zan"} << QByteArray("de\n") << Language::German;
    QTest::newRow("damaged") << QStringList{"zan"} << QByteArray("e\x01n") << Language::German;
    QTest::newRow("--lang en, nothing kept")
        << QStringList{"zan", "--lang", "en"} << none << Language::English;
    QTest::newRow("--lang de over kept en")
        << QStringList{"zan", "--lang", "de"} << QByteArray("en\n") << Language::German;
    QTest::newRow("--lang en over kept de")
        << QStringList{"zan", "--lang=en"} << QByteArray("de\n") << Language::English;
    QTest::newRow("unknown --lang, kept en")
        << QStringList{"zan", "--lang", "fr"} << QByteArray("en\n") << Language::English;
  }
  // Command line first, then the kept choice, then German. With "--lang fr" and a kept "en" the
  // wrong option counts as none, and the result is English.
  void startLanguage() {
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, kept);
    QFETCH(Language, language);
    QTemporaryDir dir;
    const QString path = dir.filePath("language");
    if (kept != "<none>") QVERIFY(WriteBytes(path, kept));
    QCOMPARE(StartLanguage(arguments, path), language);
    // The file must hold the same bytes as before, even damaged ones, and where there was none,
    // none may have been made.
    QCOMPARE(ReadAll(path), kept == "<none>" ? QByteArray("<missing>") : kept);
  }

  // Without a choice the program is German, whatever the desktop's language.
  void desktopLanguageIsNotConsulted() {
    // All three variables ask for English, so a start that looked at any of them would fail the
    // comparison below. They stay set for the rest of the process.
    qputenv("LANG", "en_US.UTF-8");
    qputenv("LANGUAGE", "en_US:en");
    qputenv("LC_ALL", "en_US.UTF-8");
    QTemporaryDir dir;
    QCOMPARE(StartLanguage({"zan"}, dir.filePath("language")), Language::German);
    QCOMPARE(CurrentLanguage(), Language::German);
    QCOMPARE(InfoMessageTitle(0), QStringLiteral("ZAN Quintenzirkel"));
  }

  void installAndBack() {
    // German is in force here through cleanup() of the test before, so this list is the reference
    // for the way back.
    const auto german = WindowFreeTexts();
    QVERIFY(InstallLanguage(Language::English));
    QCOMPARE(CurrentLanguage(), Language::English);
    const auto english = WindowFreeTexts();
    QVERIFY(InstallLanguage(Language::German));
    QCOMPARE(CurrentLanguage(), Language::German);
    // Comparing the whole list shows that nothing of the English translation lingers after the
    // switch.
    QCOMPARE(WindowFreeTexts(), german);
    // Twice the same is the same.
    QVERIFY(InstallLanguage(Language::English));
    // Installing the language already in force must succeed and change no text.
    QVERIFY(InstallLanguage(Language::English));
    QCOMPARE(WindowFreeTexts(), english);
  }

  // Every window-free text in English: translated, no German left, its placeholders filled,
  // and the shape the boxes and the text field rely on kept.
  void englishTexts() {
    // Must be read before English is installed, since the texts come in the language in force at
    // the time of the call.
    const auto german = WindowFreeTexts();
    QVERIFY(InstallLanguage(Language::English));
    const auto english = WindowFreeTexts();
    QCOMPARE(english.size(), german.size());
    for (qsizetype i = 0; i < english.size(); ++i) {
      const QString &name = english[i].first;
      const QString &en = english[i].second;
      const QString &de = german[i].second;
      // This title is a name that reads the same in both languages, so neither "must differ" nor
      // "must hold German" can apply to it.
      const bool same = name == "title 2";  // "ZAN Midi Piano" in both
      QVERIFY2(same || en != de, qPrintable(name + ": not translated"));
      // The check finds the German it looks for.
      QVERIFY2(same || !test::GermanIn(de).isEmpty(), qPrintable(name + ": " + de));
      QVERIFY2(test::GermanIn(en).isEmpty(),
               qPrintable(name + ": " + test::GermanIn(en).join(", ") + " in " + en));
      // A "%1" left in the text means that the translation has a placeholder that was never given
      // a value.
      QVERIFY2(!en.contains(QRegularExpression("%\\d")), qPrintable(name + ": " + en));
      QCOMPARE(en.startsWith(u'\n'), de.startsWith(u'\n'));
      QCOMPARE(en.endsWith(u'\n'), de.endsWith(u'\n'));
      // Line ends are counted as CR LF pairs, so a translation that lost a line or wrote a bare
      // line feed for a pair is noticed.
      QCOMPARE(en.count(QStringLiteral("\r\n")), de.count(QStringLiteral("\r\n")));
    }
  }

  void englishSpecifics() {
    QVERIFY(InstallLanguage(Language::English));
    QCOMPARE(InfoMessageTitle(0), QStringLiteral("ZAN Circle of Fifths"));
    QCOMPARE(InfoMessageTitle(1), QStringLiteral("ZAN Circle of Fifths"));
    QCOMPARE(InfoMessageTitle(2), QStringLiteral("ZAN Midi Piano"));
    const QStringList info = InfoMessageText(0).split(u'\n');
    // The checks below pick lines by index, so the number of lines is settled first; with fewer,
    // info[13] would be out of range.
    QCOMPARE(info.size(), 14);
    QCOMPARE(info[3], RightsLine());
    QCOMPARE(info[4], QStringLiteral("This program is freeware and may be used free of charge."));
    QCOMPARE(info[8], QStringLiteral("  ") + AuthorName);
    QCOMPARE(info[12], QStringLiteral("  http://www.") + MakerDomain);
    QVERIFY(info[13].endsWith(QString::fromUtf8(MakerEmail)));
    // The notes of the help texts are English: C sharp, F sharp, B flat.
    QVERIFY(InfoMessageText(2).contains(QStringLiteral("C♯")));
    QVERIFY(InfoMessageText(2).contains(QStringLiteral("F♯")));
    QVERIFY(InfoMessageText(1).contains(QStringLiteral("'B♭'")));
    // The same eight lines as the German note, the same six paragraphs as the German help.
    QCOMPARE(InfoMessageText(1).count(u'\n'), 7);
    // Six paragraphs have five gaps between them, and each gap is an empty line, that is two line
    // feeds: 5 × 2 = 10. The note above has eight lines and so seven line feeds.
    QCOMPARE(InfoMessageText(2).count(u'\n'), 10);
    const QString terms = BuildTermsText();
    QVERIFY(terms.contains(RightsLine()));
    QVERIFY(terms.contains(QString::fromUtf8(AuthorStreet)));
    QVERIFY(terms.contains(QStringLiteral("All rights reserved.")));
  }

  // The choice from a menu is in force and kept; the next start reads it.
  void chooseKeeps() {
    // Removes a choice left by an earlier run, so that the file read below can only come from
    // ChooseLanguage.
    QFile::remove(LanguageFilePath());
    QCOMPARE(ChooseLanguage(Language::English), 0);
    QCOMPARE(CurrentLanguage(), Language::English);
    QCOMPARE(ReadAll(LanguageFilePath()), QByteArray("en\n"));
    // Reads the file as the next start would, with no option on the command line to override it.
    QCOMPARE(StartLanguage({"zan"}, LanguageFilePath()), Language::English);
    QCOMPARE(ChooseLanguage(Language::German), 0);
    QCOMPARE(ReadAll(LanguageFilePath()), QByteArray("de\n"));
    QCOMPARE(StartLanguage({"zan"}, LanguageFilePath()), Language::German);
    // The settings file is not touched by any of it.
    QVERIFY(!QFileInfo::exists(QDir(SettingsConfigDir()).filePath(SettingsFileName)));
    // Leaves no choice behind for later tests or runs that share the test directory.
    QFile::remove(LanguageFilePath());
  }

  // An interrupted write of the choice leaves a temporary file; the start removes it.
  void interruptedWriteIsRemoved() {
    // The directory may not exist yet, and writing a file doesn't create it.
    QVERIFY(QDir().mkpath(SettingsConfigDir()));
    // The choice file's own name with a dot and six characters after it, the form of leftover that
    // RemoveInterruptedSaves must recognise.
    const QString temp = LanguageFilePath() + ".Ab12Cd";
    QVERIFY(WriteBytes(temp, "en"));
    RemoveInterruptedSaves();
    QVERIFY(!QFileInfo::exists(temp));
  }
};

// No widgets are used, so a QCoreApplication is enough and the test runs without a display.
QTEST_GUILESS_MAIN(TestLanguage)
#include "test_language.moc"
