// The settings file: reading damaged and foreign files, the exact bytes written, round trips,
// where the file lives, and writes that fail without harming the previous file.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <functional>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "shared/paths.h"
#include "shared/settings.h"

using namespace zan;

Q_DECLARE_METATYPE(ChannelSettings)

namespace {

// Entry k in file order: channel k / 4, and within it volume, instrument, pan, octave.
std::int16_t &Entry(ChannelSettings &s, int k) {
  ChannelArray *arrays[] = {&s.Volume, &s.Instrument, &s.Pan, &s.Octave};
  return (*arrays[k % 4])[static_cast<std::size_t>(k / 4)];
}

// `base` with the first values.size() entries in file order replaced.
ChannelSettings WithEntries(ChannelSettings base, const std::vector<int> &values) {
  for (std::size_t k = 0; k < values.size(); ++k)
    Entry(base, static_cast<int>(k)) = static_cast<std::int16_t>(values[k]);
  return base;
}

ChannelSettings AllEntries(int value) { return WithEntries({}, std::vector<int>(64, value)); }

// 64 different values: entry k holds k * 3 - 20 (negative ones included).
std::vector<int> DistinctValues(int count = 64) {
  std::vector<int> v;
  for (int k = 0; k < count; ++k) v.push_back(k * 3 - 20);
  return v;
}

QByteArray JoinLines(const QList<QByteArray> &lines, const QByteArray &ending = "\r\n") {
  QByteArray out;
  for (const QByteArray &line : lines) out += line + ending;
  return out;
}

QList<QByteArray> NumberLines(const std::vector<int> &values) {
  QList<QByteArray> lines;
  for (int v : values) lines << QByteArray::number(v);
  return lines;
}

QByteArray ReadBytes(const QString &path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return "<unreadable>";
  return f.readAll();
}

bool WriteBytes(const QString &path, const QByteArray &bytes) {
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

bool CanCreateFileIn(const QString &dir) {
  QFile probe(dir + "/.probe");
  if (!probe.open(QIODevice::WriteOnly)) return false;
  probe.close();
  probe.remove();
  return true;
}

// Runs its action when it goes out of scope, also when a check returns early.
struct Cleanup {
  std::function<void()> action;
  ~Cleanup() {
    if (action) action();
  }
};

bool Chattr(const QString &flag, const QString &path) {
  QProcess p;
  p.start("chattr", {flag, path});
  if (!p.waitForFinished(10000)) return false;
  return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Makes `dir` read-only in a way that holds for root as well: mode 0555, and where that is not
// enough (root ignores modes) the immutable attribute. Returns false when neither holds here.
bool MakeDirReadOnly(const QString &dir, Cleanup &undo) {
  QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::ExeOwner |
                                 QFileDevice::ReadGroup | QFileDevice::ExeGroup |
                                 QFileDevice::ReadOther | QFileDevice::ExeOther);
  undo.action = [dir] {
    Chattr("-i", dir);
    QFile::setPermissions(dir,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  };
  if (!CanCreateFileIn(dir)) return true;
  return Chattr("+i", dir) && !CanCreateFileIn(dir);
}

QStringList EntriesOf(const QString &dir) {
  return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

}  // namespace

class TestSettings : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir dir_;
  QString configDir_;

 private slots:
  void initTestCase() {
    QStandardPaths::setTestModeEnabled(true);
    configDir_ = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    QVERIFY(!configDir_.isEmpty());
  }

  void init() {
    QVERIFY(dir_.isValid());
    for (const QString &name : EntriesOf(dir_.path())) {
      QFileInfo fi(dir_.filePath(name));
      if (fi.isDir()) {
        QDir(fi.filePath()).removeRecursively();
      } else {
        QFile::remove(fi.filePath());
      }
    }
    QDir(configDir_).removeRecursively();
    ProgramDir = dir_.path();
    SetDefaultChannelSettings();
  }

  void lineValue_data() {
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<int>("expected");  // 99999 = conversion error
    const int error = 99999;
    QTest::newRow("written form") << QByteArray(" 100 ") << 100;
    QTest::newRow("negative written form") << QByteArray("-5 ") << -5;
    QTest::newRow("plus sign") << QByteArray("+7") << 7;
    QTest::newRow("blanks around") << QByteArray("   42   ") << 42;
    QTest::newRow("tabs around") << QByteArray("\t42\t") << 42;
    QTest::newRow("12.6 rounds up") << QByteArray("12.6") << 13;
    QTest::newRow("12.4 rounds down") << QByteArray("12.4") << 12;
    QTest::newRow("12.49999 rounds down") << QByteArray("12.49999") << 12;
    QTest::newRow("halfway away from zero") << QByteArray("2.5") << 3;
    QTest::newRow("negative halfway") << QByteArray("-2.5") << -3;
    QTest::newRow("negative fraction") << QByteArray("-12.6") << -13;
    QTest::newRow("point without integer part") << QByteArray(".5") << 1;
    QTest::newRow("negative point only fraction") << QByteArray("-.4") << 0;
    QTest::newRow("point without fraction") << QByteArray("5.") << 5;
    QTest::newRow("only letters") << QByteArray("abc") << 0;
    QTest::newRow("empty") << QByteArray("") << 0;
    QTest::newRow("only blanks") << QByteArray("   ") << 0;
    QTest::newRow("lone sign") << QByteArray("-") << 0;
    QTest::newRow("lone point") << QByteArray(".") << 0;
    QTest::newRow("sign then blank") << QByteArray("- 5") << 0;
    QTest::newRow("double sign") << QByteArray("+-5") << 0;
    QTest::newRow("letters after number") << QByteArray("12abc") << 12;
    QTest::newRow("exponent is ignored") << QByteArray("1e3") << 1;
    QTest::newRow("second number ignored") << QByteArray("1 2") << 1;
    QTest::newRow("second point ignored") << QByteArray("1.2.9") << 1;
    QTest::newRow("header text") << QByteArray("[ZAN Piano Einstellungen]") << 0;
    QTest::newRow("leading zeros") << QByteArray("000000000000000000000000000017") << 17;
    QTest::newRow("largest") << QByteArray("32767") << 32767;
    QTest::newRow("smallest") << QByteArray("-32768") << -32768;
    QTest::newRow("largest after rounding") << QByteArray("32767.4") << 32767;
    QTest::newRow("rounds beyond largest") << QByteArray("32767.5") << error;
    QTest::newRow("rounds beyond smallest") << QByteArray("-32768.5") << error;
    QTest::newRow("32768") << QByteArray("32768") << error;
    QTest::newRow("-32769") << QByteArray("-32769") << error;
    QTest::newRow("40000") << QByteArray("40000") << error;
    QTest::newRow("huge") << QByteArray("99999999999999999999999999999") << error;
    QTest::newRow("huge negative") << QByteArray("-99999999999999999999999999") << error;
    QTest::newRow("non-ASCII digits") << QByteArray("\xef\xbc\x91\xef\xbc\x92") << 0;
    QTest::newRow("NUL before digits") << QByteArray(
                                              "\0"
                                              "5",
                                              2)
                                       << 0;
  }
  void lineValue() {
    QFETCH(QByteArray, line);
    QFETCH(int, expected);
    const std::optional<std::int16_t> value = SettingsLineValue(line);
    if (expected == 99999) {
      QVERIFY2(!value.has_value(), qPrintable(QString::number(value.value_or(0))));
    } else {
      QVERIFY(value.has_value());
      QCOMPARE(int(*value), expected);
    }
  }

  void parse_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<ChannelSettings>("expected");
    const ChannelSettings defaults = DefaultChannelSettings();
    const QByteArray header = SettingsHeader;
    const std::vector<int> values = DistinctValues();
    const ChannelSettings fromFile = WithEntries({}, values);

    QTest::newRow("empty file") << QByteArray() << defaults;
    QTest::newRow("header only") << JoinLines({header}) << AllEntries(0);
    QTest::newRow("header only, no line end") << header << AllEntries(0);
    QTest::newRow("only an empty line") << QByteArray("\r\n") << AllEntries(0);
    QTest::newRow("first line with a number repeats it")
        << JoinLines({"7 Einstellungen"}) << AllEntries(7);
    QTest::newRow("complete file") << JoinLines(QList{header} + NumberLines(values)) << fromFile;
    QTest::newRow("LF line ends") << JoinLines(QList{header} + NumberLines(values), "\n")
                                  << fromFile;
    QTest::newRow("CR line ends") << JoinLines(QList{header} + NumberLines(values), "\r")
                                  << fromFile;
    QTest::newRow("no line end after last line")
        << JoinLines(QList{header} + NumberLines(values)).chopped(2) << fromFile;
    {
      // Line 10 is channel 2's volume; every later entry takes line 10 as well.
      std::vector<int> nine(values.begin(), values.begin() + 9);
      std::vector<int> expected = nine;
      expected.resize(64, nine.back());
      QTest::newRow("ends after line 10")
          << JoinLines(QList{header} + NumberLines(nine)) << WithEntries({}, expected);
      QTest::newRow("ends after line 10, LF")
          << JoinLines(QList{header} + NumberLines(nine), "\n") << WithEntries({}, expected);
    }
    {
      // An empty line after the last number is read as one more line: 0 from there on.
      std::vector<int> expected = {5};
      expected.resize(64, 0);
      QTest::newRow("trailing empty line")
          << JoinLines({header, "5", ""}) << WithEntries({}, expected);
    }
    QTest::newRow("extra lines after line 65")
        << JoinLines(QList{header} + NumberLines(values) + QList<QByteArray>{"999", "abc", "7"})
        << fromFile;
    QTest::newRow("other header") << JoinLines(QList<QByteArray>{"Hallo Welt"} +
                                               NumberLines(values))
                                  << fromFile;
    {
      QList<QByteArray> lines = NumberLines(values);
      lines[5] = "12.6";
      lines[6] = "Klavier";
      lines[7] = "   33   ";
      lines[8] = "";
      lines[9] = "-2.5";
      std::vector<int> expected = values;
      expected[5] = 13;
      expected[6] = 0;
      expected[7] = 33;
      expected[8] = 0;
      expected[9] = -3;
      QTest::newRow("fraction, letters, blanks, empty line")
          << JoinLines(QList{header} + lines) << WithEntries({}, expected);
    }
    for (int at : {0, 20, 63}) {
      QList<QByteArray> lines = NumberLines(values);
      lines[at] = "40000";
      std::vector<int> before(values.begin(), values.begin() + at);
      QTest::addRow("40000 at entry %d", at)
          << JoinLines(QList{header} + lines) << WithEntries(defaults, before);
    }
    {
      QList<QByteArray> lines = NumberLines(values);
      lines[30] = "-32769";
      std::vector<int> before(values.begin(), values.begin() + 30);
      QTest::newRow("-32769 at entry 30")
          << JoinLines(QList{header} + lines) << WithEntries(defaults, before);
    }
    {
      // The last line is out of range: reading stops there, before the end of the file would
      // have repeated it.
      std::vector<int> two = {1, 2};
      QTest::newRow("out-of-range last line")
          << JoinLines({header, "1", "2", "70000"}) << WithEntries(defaults, two);
    }
    QTest::newRow("range limits") << JoinLines({header, "32767", "-32768", " 32767 ", "-32768 "})
                                  << WithEntries({}, [] {
                                       std::vector<int> v = {32767, -32768, 32767};
                                       v.resize(64, -32768);
                                       return v;
                                     }());
    QTest::newRow("mixed line ends") << QByteArray("h\r\n1\n2\r3\r\n\n5") << WithEntries({}, [] {
      std::vector<int> v = {1, 2, 3, 0};
      v.resize(64, 5);
      return v;
    }());
  }
  void parse() {
    QFETCH(QByteArray, text);
    QFETCH(ChannelSettings, expected);
    ChannelSettings settings = DefaultChannelSettings();
    ParseSettings(text, settings);
    for (int k = 0; k < 64; ++k) {
      if (Entry(settings, k) != Entry(expected, k)) {
        QFAIL(qPrintable(QString("entry %1: got %2, expected %3")
                             .arg(k)
                             .arg(Entry(settings, k))
                             .arg(Entry(expected, k))));
      }
    }
    QVERIFY(settings == expected);
  }

  // The reader assigns over what is there; it never assigns the defaults itself.
  void parseKeepsOtherValuesBeforeAnError() {
    ChannelSettings settings = AllEntries(-7);
    ParseSettings(JoinLines({"x", "1", "99999"}), settings);
    QCOMPARE(settings, WithEntries(AllEntries(-7), {1}));
    settings = AllEntries(-7);
    ParseSettings(QByteArray(), settings);
    QCOMPARE(settings, AllEntries(-7));
  }

  void defaultsGiveExactBytes() {
    QByteArray expected = "[ZAN Piano Einstellungen]\r\n";
    for (int c = 0; c < 16; ++c) expected += " 100 \r\n 0 \r\n 64 \r\n 24 \r\n";
    const QByteArray bytes = SerializeSettings(DefaultChannelSettings());
    QCOMPARE(bytes, expected);
    QCOMPARE(bytes.count("\r\n"), 65);
    QCOMPARE(bytes.count('\n'), 65);
  }

  void negativeAndLimitValuesAreWrittenExactly() {
    ChannelSettings s = AllEntries(0);
    s.Volume[0] = -5;
    s.Instrument[0] = 32767;
    s.Pan[0] = -32768;
    s.Octave[0] = 127;
    const QByteArray bytes = SerializeSettings(s);
    QVERIFY(
        bytes.startsWith("[ZAN Piano Einstellungen]\r\n-5 \r\n 32767 \r\n-32768 \r\n 127 \r\n"
                         " 0 \r\n"));
  }

  void roundTripReproducesArrays() {
    QRandomGenerator rng(4711);
    for (int round = 0; round < 200; ++round) {
      ChannelSettings original;
      for (int k = 0; k < 64; ++k) {
        const int pick = int(rng.bounded(10));
        Entry(original, k) =
            static_cast<std::int16_t>(pick == 0   ? -32768
                                      : pick == 1 ? 32767
                                                  : int(rng.bounded(65536)) - 32768);
      }
      ChannelSettings read = AllEntries(1);
      ParseSettings(SerializeSettings(original), read);
      QCOMPARE(read, original);
    }
  }

  void roundTripThroughReadWriteSettings() {
    ChannelSettings s = WithEntries({}, DistinctValues());
    ApplyChannelSettings(s);
    QVERIFY(!SettingsFileExists());
    ReadWriteSettings(true);
    const QString path = dir_.filePath("ZANPiano.ini");
    QCOMPARE(ReadBytes(path), SerializeSettings(s));
    QVERIFY(SettingsFileExists());
    SetDefaultChannelSettings();
    ReadWriteSettings(false);
    QCOMPARE(CurrentChannelSettings(), s);
    // Nothing else is left in the directory: no temporary file, no probe.
    QCOMPARE(EntriesOf(dir_.path()), QStringList{"ZANPiano.ini"});
  }

  // A program folder named in another encoding (Latin-1 "Noten-Übungen" here), whose name
  // has no UTF-8 spelling: the settings beside the program are read and written there, and
  // nothing goes to the configuration directory.
  void programFolderWithNonUtf8Name() {
    const QByteArray folder = QFile::encodeName(dir_.path()) +
                              "/Noten-\xdc"
                              "bungen";
    QVERIFY(mkdir(folder.constData(), 0700) == 0);
    const QByteArray file = folder + "/ZANPiano.ini";
    ChannelSettings mine = WithEntries({}, DistinctValues());
    const QByteArray bytes = SerializeSettings(mine);
    {
      const int fd = open(file.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      QVERIFY(fd >= 0);
      QCOMPARE(write(fd, bytes.constData(), static_cast<size_t>(bytes.size())), bytes.size());
      close(fd);
    }
    ProgramDir = ProgramDirOf(folder + "/zan-quintenzirkel");
    QVERIFY(SettingsFileExists());
    QCOMPARE(DataDir(), ProgramDir);
    ReadWriteSettings(false);
    QCOMPARE(CurrentChannelSettings(), mine);
    // A change is saved over the same file, through the same folder.
    ChannelSettings changed = mine;
    changed.Volume[0] = 7;
    ApplyChannelSettings(changed);
    ReadWriteSettings(true);
    const int fd = open(file.constData(), O_RDONLY);
    QVERIFY(fd >= 0);
    QByteArray back(4096, '\0');
    const ssize_t n = read(fd, back.data(), static_cast<size_t>(back.size()));
    close(fd);
    QVERIFY(n > 0);
    back.truncate(n);
    QCOMPARE(back, SerializeSettings(changed));
    QVERIFY(!QFileInfo::exists(configDir_ + "/ZANPiano.ini"));
    // A folder with a valid name is given as it is.
    QCOMPARE(ProgramDirOf(QFile::encodeName(dir_.path()) + "/zan-quintenzirkel"), dir_.path());
  }

  void noFileKeepsDefaults() {
    ReadWriteSettings(false);
    QCOMPARE(CurrentChannelSettings(), DefaultChannelSettings());
    QVERIFY(!SettingsFileExists());
  }

  void damagedFileReadThroughReadWriteSettings() {
    QVERIFY(WriteBytes(dir_.filePath("ZANPiano.ini"), JoinLines({"?", "1", "2.5", "40000"})));
    ReadWriteSettings(false);
    QCOMPARE(CurrentChannelSettings(), WithEntries(DefaultChannelSettings(), {1, 3}));
  }

  void directoryInPlaceOfFileIsNoFile() {
    QVERIFY(QDir(dir_.path()).mkdir("ZANPiano.ini"));
    ChannelSettings s = DefaultChannelSettings();
    QVERIFY(!ReadSettingsFile(dir_.filePath("ZANPiano.ini"), s));
    ReadWriteSettings(false);
    QCOMPARE(CurrentChannelSettings(), DefaultChannelSettings());
    QVERIFY(!SettingsFileExists());
  }

  void nameMatchedWithoutLetterCase() {
    const QByteArray old = JoinLines({"x", "11"});
    QVERIFY(WriteBytes(dir_.filePath("ZANPIANO.INI"), old));
    QVERIFY(SettingsFileExists());
    ReadWriteSettings(false);
    QCOMPARE(CurrentChannelSettings(), AllEntries(11));
    // Writing replaces that file instead of leaving a second one that the reader could pick up.
    ApplyChannelSettings(AllEntries(12));
    ReadWriteSettings(true);
    QCOMPARE(EntriesOf(dir_.path()), QStringList{"ZANPIANO.INI"});
    QCOMPARE(ReadBytes(dir_.filePath("ZANPIANO.INI")), SerializeSettings(AllEntries(12)));
  }

  void exactSpellingWinsOverOtherCase() {
    QVERIFY(WriteBytes(dir_.filePath("ZANPIANO.INI"), JoinLines({"x", "1"})));
    QVERIFY(WriteBytes(dir_.filePath("zanpiano.ini"), JoinLines({"x", "2"})));
    QVERIFY(WriteBytes(dir_.filePath("ZANPiano.ini"), JoinLines({"x", "3"})));
    QCOMPARE(SettingsFilePath(), dir_.filePath("ZANPiano.ini"));
    ReadWriteSettings(false);
    QCOMPARE(CurrentChannelSettings(), AllEntries(3));
  }

  // --- Where the file is read and written. ---

  // kind: "portable" (a writable program directory), "read-only" (a program directory that
  // cannot be written), "installed" (a "bin" directory beside "share", writable).
  void locations_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("configFile");
    QTest::addColumn<bool>("programFile");
    QTest::addColumn<QString>("read");  // "program" or "config"
    QTest::addColumn<QString>("write");
    QTest::newRow("portable, no file") << "portable" << false << false << "program"
                                       << "program";
    QTest::newRow("portable, file beside") << "portable" << false << true << "program"
                                           << "program";
    QTest::newRow("portable, file in config") << "portable" << true << false << "config"
                                              << "config";
    QTest::newRow("portable, both") << "portable" << true << true << "config"
                                    << "config";
    QTest::newRow("read-only, no file") << "read-only" << false << false << "program"
                                        << "config";
    QTest::newRow("read-only, file beside") << "read-only" << false << true << "program"
                                            << "config";
    QTest::newRow("read-only, both") << "read-only" << true << true << "config"
                                     << "config";
    QTest::newRow("installed, no file") << "installed" << false << false << "program"
                                        << "config";
    QTest::newRow("installed, file beside") << "installed" << false << true << "program"
                                            << "config";
    QTest::newRow("installed, file in config") << "installed" << true << false << "config"
                                               << "config";
  }
  void locations() {
    QFETCH(QString, kind);
    QFETCH(bool, configFile);
    QFETCH(bool, programFile);
    QFETCH(QString, read);
    QFETCH(QString, write);
    const QString programDir = dir_.filePath(kind == "installed" ? "prefix/bin" : "prog");
    QVERIFY(QDir().mkpath(programDir));
    if (kind == "installed") QVERIFY(QDir().mkpath(dir_.filePath("prefix/share")));
    const QString programPath = programDir + "/ZANPiano.ini";
    const QString configPath = configDir_ + "/ZANPiano.ini";
    if (programFile) QVERIFY(WriteBytes(programPath, SerializeSettings(AllEntries(1))));
    if (configFile) {
      QVERIFY(QDir().mkpath(configDir_));
      QVERIFY(WriteBytes(configPath, SerializeSettings(AllEntries(2))));
    }
    Cleanup undo;
    if (kind == "read-only" && !MakeDirReadOnly(programDir, undo))
      QSKIP("cannot make a read-only directory here");
    ProgramDir = programDir;
    const QString readPath = read == "config" ? configPath : programPath;
    const QString writePath = write == "config" ? configPath : programPath;

    QCOMPARE(SettingsFilePath(), readPath);
    QCOMPARE(SettingsWritePath(), writePath);
    // The first-start test looks where the file is read.
    QCOMPARE(SettingsFileExists(), configFile || programFile);
    ReadWriteSettings(false);
    const ChannelSettings expectedRead = configFile    ? AllEntries(2)
                                         : programFile ? AllEntries(1)
                                                       : DefaultChannelSettings();
    QCOMPARE(CurrentChannelSettings(), expectedRead);

    // What is saved is what the next start reads; the other file is left alone.
    ApplyChannelSettings(AllEntries(9));
    ReadWriteSettings(true);
    QCOMPARE(ReadBytes(writePath), SerializeSettings(AllEntries(9)));
    if (programFile && writePath != programPath)
      QCOMPARE(ReadBytes(programPath), SerializeSettings(AllEntries(1)));
    QVERIFY(SettingsFileExists());
    QCOMPARE(SettingsFilePath(), writePath);
    SetDefaultChannelSettings();
    ReadWriteSettings(false);
    QCOMPARE(CurrentChannelSettings(), AllEntries(9));
  }

  // --- Things at the file's name that are no settings file. ---

  void nastyFiles_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("readsValues");  // false: refused, the defaults stay
    QTest::newRow("FIFO") << "fifo" << false;
    QTest::newRow("link to a zero device") << "link-zero" << false;
    QTest::newRow("link to a random device") << "link-urandom" << false;
    QTest::newRow("a device node itself") << "device" << false;
    QTest::newRow("directory") << "directory" << false;
    QTest::newRow("link to a directory") << "link-directory" << false;
    QTest::newRow("dangling link") << "dangling" << false;
    QTest::newRow("2 GB sparse file") << "sparse" << false;
    QTest::newRow("64 KiB and one byte") << "just-too-large" << false;
    QTest::newRow("exactly 64 KiB") << "largest" << true;
  }
  void nastyFiles() {
    QFETCH(QString, kind);
    QFETCH(bool, readsValues);
    const QString path = dir_.filePath("ZANPiano.ini");
    const QByteArray name = QFile::encodeName(path);
    // Device nodes of our own with the numbers of /dev/zero (1, 5) and /dev/urandom (1, 9):
    // a save that went through a link must never reach the machine's real devices.
    const auto privateDevice = [this](const char *fileName, unsigned minor) -> QString {
      const QString node = dir_.filePath(fileName);
      if (::mknod(QFile::encodeName(node).constData(), S_IFCHR | 0600, makedev(1, minor)) != 0)
        return {};
      return node;
    };
    const QByteArray good = SerializeSettings(AllEntries(3));
    QString linkTarget;
    if (kind == "fifo") {
      QCOMPARE(::mkfifo(name.constData(), 0600), 0);
    } else if (kind == "link-zero" || kind == "link-urandom") {
      linkTarget =
          privateDevice(kind == "link-zero" ? "zero" : "urandom", kind == "link-zero" ? 5 : 9);
      if (linkTarget.isEmpty()) QSKIP("cannot make a device node here (needs root)");
      QVERIFY(QFile::link(linkTarget, path));
    } else if (kind == "device") {
      if (::mknod(name.constData(), S_IFCHR | 0600, makedev(1, 5)) != 0)
        QSKIP("cannot make a device node here (needs root)");
    } else if (kind == "directory") {
      QVERIFY(QDir(dir_.path()).mkdir("ZANPiano.ini"));
    } else if (kind == "link-directory") {
      QVERIFY(QDir(dir_.path()).mkdir("elsewhere"));
      QVERIFY(QFile::link(dir_.filePath("elsewhere"), path));
    } else if (kind == "dangling") {
      QVERIFY(QFile::link(dir_.filePath("gone"), path));
    } else if (kind == "sparse") {
      QFile f(path);
      QVERIFY(f.open(QIODevice::WriteOnly));
      QVERIFY(f.write(good) == good.size());
      QVERIFY(f.resize(qint64(2) << 30));
    } else {
      // A valid file padded with lines after the 65th, which the reader ignores.
      QByteArray bytes = good;
      const qint64 size = MaxSettingsFileSize + (kind == "just-too-large" ? 1 : 0);
      while (bytes.size() < size) bytes += " 0 \r\n";
      bytes.truncate(size);
      QVERIFY(WriteBytes(path, bytes));
    }

    // The start's steps, each within a second: the first-start test, then the piano's read.
    struct Outcome {
      bool exists = false;
      bool read = false;
      ChannelSettings settings = DefaultChannelSettings();
    };
    auto outcome = std::make_shared<Outcome>();
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> finished = done->get_future();
    std::thread([outcome, done, path] {
      outcome->exists = SettingsFileExists();
      outcome->read = ReadSettingsFile(path, outcome->settings);
      done->set_value();
    }).detach();
    // A reader that hangs stays behind in its thread; the process ends with the test.
    QVERIFY2(finished.wait_for(std::chrono::seconds(1)) == std::future_status::ready,
             "reading the settings file did not finish within a second");
    QCOMPARE(outcome->read, readsValues);
    QCOMPARE(outcome->exists, readsValues || kind == "sparse" || kind == "just-too-large");
    QCOMPARE(outcome->settings, readsValues ? AllEntries(3) : DefaultChannelSettings());
    ReadWriteSettings(false);
    QCOMPARE(CurrentChannelSettings(), readsValues ? AllEntries(3) : DefaultChannelSettings());

    // The next save leaves a good file where the next start reads it.
    ApplyChannelSettings(AllEntries(7));
    const SettingsSaveResult saved = SaveSettingsFile(AllEntries(7));
    QVERIFY(saved.saved());
    QCOMPARE(saved.written, SettingsFilePath());
    QVERIFY(QFileInfo(saved.written).isFile() && !QFileInfo(saved.written).isSymLink());
    QCOMPARE(ReadBytes(saved.written), SerializeSettings(AllEntries(7)));
    SetDefaultChannelSettings();
    ReadWriteSettings(false);
    QCOMPARE(CurrentChannelSettings(), AllEntries(7));
    // A link's target is never written: the device node is still a device node.
    if (!linkTarget.isEmpty()) {
      struct stat st {};
      QCOMPARE(::lstat(QFile::encodeName(linkTarget).constData(), &st), 0);
      QVERIFY(S_ISCHR(st.st_mode));
    }
    if (kind == "directory") QVERIFY(QFileInfo(path).isDir());
    if (kind == "link-directory") QVERIFY(EntriesOf(dir_.filePath("elsewhere")).isEmpty());
  }

  void linkAtTheNameIsReplacedNotItsTarget() {
    const QString target = dir_.filePath("shared.ini");
    const QByteArray old = SerializeSettings(AllEntries(4));
    QVERIFY(WriteBytes(target, old));
    QVERIFY(QFile::link(target, dir_.filePath("ZANPiano.ini")));
    ReadWriteSettings(false);
    QCOMPARE(CurrentChannelSettings(), AllEntries(4));
    ApplyChannelSettings(AllEntries(5));
    ReadWriteSettings(true);
    QCOMPARE(ReadBytes(target), old);
    QVERIFY(!QFileInfo(dir_.filePath("ZANPiano.ini")).isSymLink());
    QCOMPARE(ReadBytes(dir_.filePath("ZANPiano.ini")), SerializeSettings(AllEntries(5)));
  }

  // --- A save that fails where the file belongs goes to the configuration directory. ---

  void failedSaveFallsBackToConfig_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("error");
    QTest::newRow("directory in the way") << "directory" << EISDIR;
    QTest::newRow("immutable file") << "immutable-file" << EPERM;
    QTest::newRow("full disk") << "full-disk" << ENOSPC;
  }
  void failedSaveFallsBackToConfig() {
    QFETCH(QString, kind);
    QFETCH(int, error);
    QString programDir = dir_.path();
    Cleanup undo;
    if (kind == "full-disk") {
      // A file system of one page that the old file fills.
      programDir = dir_.filePath("disk");
      QVERIFY(QDir().mkpath(programDir));
      QProcess mount;
      mount.start("mount", {"-t", "tmpfs", "-o", "size=4k", "tmpfs", programDir});
      if (!mount.waitForFinished(10000) || mount.exitCode() != 0)
        QSKIP("cannot mount a small file system here (needs root)");
      undo.action = [programDir] { QProcess::execute("umount", {programDir}); };
      ProgramDir = programDir;
    }
    const QString path = programDir + "/ZANPiano.ini";
    const QByteArray old = SerializeSettings(AllEntries(1));
    if (kind == "directory") {
      QVERIFY(QDir(programDir).mkpath("ZANPiano.ini/inside"));
    } else {
      QVERIFY(WriteBytes(path, old));
    }
    if (kind == "immutable-file") {
      undo.action = [path] { Chattr("-i", path); };
      if (!Chattr("+i", path)) QSKIP("the immutable attribute is not available here");
    }
    // The program directory can be written: the save is tried there first.
    QCOMPARE(SettingsWritePath(), path);
    const SettingsSaveResult result = SaveSettingsFile(AllEntries(6));
    QVERIFY(result.saved());
    QCOMPARE(result.written, configDir_ + "/ZANPiano.ini");
    QCOMPARE(result.failures.size(), std::size_t{1});
    QCOMPARE(result.failures[0].path, path);
    QCOMPARE(result.failures[0].error, error);
    QCOMPARE(ReadBytes(configDir_ + "/ZANPiano.ini"), SerializeSettings(AllEntries(6)));
    if (kind == "directory") {
      QVERIFY(QFileInfo(path + "/inside").isDir());
    } else {
      QCOMPARE(ReadBytes(path), old);
    }
    QCOMPARE(EntriesOf(programDir), QStringList{"ZANPiano.ini"});
    // And the next start reads it there.
    SetDefaultChannelSettings();
    ReadWriteSettings(false);
    QCOMPARE(CurrentChannelSettings(), AllEntries(6));
  }

  // Both places fail: nothing is written anywhere, and the message names each file and why.
  void failedSaveEverywhereIsReported() {
    const QString path = dir_.filePath("ZANPiano.ini");
    QVERIFY(QDir(dir_.path()).mkpath("ZANPiano.ini/inside"));
    // A file where the configuration directory must be.
    const QString configParent = QFileInfo(configDir_).path();
    QVERIFY(QDir().mkpath(configParent));
    QVERIFY(WriteBytes(configDir_, "not a directory"));
    Cleanup undo{[this] { QFile::remove(configDir_); }};
    const SettingsSaveResult result = SaveSettingsFile(AllEntries(6));
    QVERIFY(!result.saved());
    QCOMPARE(result.failures.size(), std::size_t{2});
    QCOMPARE(result.failures[0].path, path);
    QCOMPARE(result.failures[0].error, EISDIR);
    QCOMPARE(result.failures[1].path, configDir_ + "/ZANPiano.ini");
    QCOMPARE(result.failures[1].error, ENOTDIR);
    QCOMPARE(ReadBytes(configDir_), QByteArray("not a directory"));
    QCOMPARE(SettingsSaveFailureText(result),
             "Die Einstellungen des Pianos konnten nicht gespeichert werden !\n\n"
             "Datei: " +
                 path +
                 "\nGrund: An dieser Stelle steht ein Verzeichnis.\n\n"
                 "Datei: " +
                 configDir_ +
                 "/ZANPiano.ini\n"
                 "Grund: Ein Teil des Pfades ist kein Verzeichnis.\n\n"
                 "Die zuletzt gespeicherte Datei bleibt unverändert.");
  }

  // --- Leftovers of a save that was interrupted. ---

  void interruptedSavesAreRemovedAtStart() {
    QVERIFY(QDir().mkpath(configDir_));
    const QString outside = dir_.filePath("outside");
    QVERIFY(QDir().mkpath(outside));
    QVERIFY(WriteBytes(outside + "/kept", "kept"));
    for (const QString &d : {dir_.path(), configDir_}) {
      for (const char *leftover :
           {"ZANPiano.ini.Ab12Cd", "ZANPIANO.INI.x0Y9zZ", "ZAN-Prod.htm.Qq7Rr8"})
        QVERIFY(WriteBytes(d + "/" + leftover, "[ZAN Piano Einst"));
      QVERIFY(WriteBytes(d + "/ZANPiano.ini", "mine"));
      // Not a temporary file's name, or not a regular file: kept.
      QVERIFY(WriteBytes(d + "/ZANPiano.ini.bak", "mine"));
      QVERIFY(WriteBytes(d + "/ZANPiano.ini.Ab12Cd7", "mine"));
      QVERIFY(WriteBytes(d + "/other.ini.Ab12Cd", "mine"));
      QVERIFY(QDir(d).mkdir("ZANPiano.ini.Dir123"));
      QVERIFY(QFile::link(outside + "/kept", d + "/ZANPiano.ini.Link12"));
    }
    RemoveInterruptedSaves();
    const QStringList expected = {"ZANPiano.ini",        "ZANPiano.ini.Ab12Cd7",
                                  "ZANPiano.ini.Dir123", "ZANPiano.ini.Link12",
                                  "ZANPiano.ini.bak",    "other.ini.Ab12Cd"};
    QStringList inProgram = EntriesOf(dir_.path());
    inProgram.removeAll("outside");
    QCOMPARE(inProgram, expected);
    QCOMPARE(EntriesOf(configDir_), expected);
    QCOMPARE(ReadBytes(outside + "/kept"), QByteArray("kept"));
  }

  // --- Writes that fail keep the previous file byte for byte. ---

  void failedWriteInReadOnlyDirectoryKeepsOldFile() {
    const QString path = dir_.filePath("ZANPiano.ini");
    const QByteArray old = JoinLines({"[alt]", " 1 ", " 2 "});
    QVERIFY(WriteBytes(path, old));
    Cleanup undo;
    if (!MakeDirReadOnly(dir_.path(), undo)) QSKIP("cannot make a read-only directory here");
    QVERIFY(!WriteSettingsFile(path, AllEntries(5)));
    QCOMPARE(ReadBytes(path), old);
    QCOMPARE(EntriesOf(dir_.path()), QStringList{"ZANPiano.ini"});
  }

  void failedWriteOnFullDiskKeepsOldFile() {
    // A file size limit makes every write past 100 bytes fail (EFBIG), as a full disk would,
    // for root too. The old file is larger than the limit and is not written to.
    const QString path = dir_.filePath("ZANPiano.ini");
    const QByteArray old = SerializeSettings(DefaultChannelSettings());
    QVERIFY(WriteBytes(path, old));
    ApplyChannelSettings(AllEntries(-1000));
    {
      rlimit saved{};
      QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
      void (*savedHandler)(int) = std::signal(SIGXFSZ, SIG_IGN);
      Cleanup restore{[saved, savedHandler] {
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, savedHandler);
      }};
      rlimit small = saved;
      small.rlim_cur = 100;
      QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
      QVERIFY(!WriteSettingsFile(path, AllEntries(-1000)));
      ReadWriteSettings(true);
    }
    QCOMPARE(ReadBytes(path), old);
    QCOMPARE(EntriesOf(dir_.path()), QStringList{"ZANPiano.ini"});
    QCOMPARE(CurrentChannelSettings(), AllEntries(-1000));
  }

  void failedWriteOfUnreplaceableFileKeepsOldFile() {
    const QString path = dir_.filePath("ZANPiano.ini");
    const QByteArray old = JoinLines({"[alt]", " 1 "});
    QVERIFY(WriteBytes(path, old));
    Cleanup undo{[path] { Chattr("-i", path); }};
    if (!Chattr("+i", path)) QSKIP("the immutable attribute is not available here");
    QVERIFY(!WriteSettingsFile(path, AllEntries(5)));
    ApplyChannelSettings(AllEntries(6));
    ReadWriteSettings(true);  // the directory is writable: the program directory is used
    QCOMPARE(ReadBytes(path), old);
    QCOMPARE(EntriesOf(dir_.path()), QStringList{"ZANPiano.ini"});
    QCOMPARE(CurrentChannelSettings(), AllEntries(6));
  }

  void failedWriteOverDirectoryKeepsIt() {
    const QString path = dir_.filePath("ZANPiano.ini");
    QVERIFY(QDir(dir_.path()).mkpath("ZANPiano.ini/inside"));
    QVERIFY(!WriteSettingsFile(path, AllEntries(5)));
    ReadWriteSettings(true);
    QVERIFY(QFileInfo(path + "/inside").isDir());
    QCOMPARE(EntriesOf(dir_.path()), QStringList{"ZANPiano.ini"});
  }

  void failedWriteWhereDirectoryIsAFile() {
    const QString notADir = dir_.filePath("file");
    QVERIFY(WriteBytes(notADir, "keep"));
    QVERIFY(!WriteSettingsFile(notADir + "/ZANPiano.ini", AllEntries(5)));
    QCOMPARE(ReadBytes(notADir), QByteArray("keep"));
  }

  // --- Bringing file values into the ranges of the piano window's controls. ---

  void clampForControls_data() {
    QTest::addColumn<int>("volume");
    QTest::addColumn<int>("instrument");
    QTest::addColumn<int>("pan");
    QTest::addColumn<int>("octave");
    QTest::addColumn<int>("expVolume");
    QTest::addColumn<int>("expInstrument");
    QTest::addColumn<int>("expPan");
    QTest::addColumn<int>("expPosition");
    QTest::newRow("defaults") << 100 << 0 << 64 << 24 << 100 << 0 << 64 << 2;
    QTest::newRow("limits inside") << 0 << 127 << 127 << 48 << 0 << 127 << 127 << 4;
    QTest::newRow("all zero") << 0 << 0 << 0 << 0 << 0 << 0 << 0 << 0;
    QTest::newRow("above 127") << 128 << 200 << 32767 << 60 << 127 << 127 << 127 << 4;
    QTest::newRow("negative") << -1 << -32768 << -64 << -12 << 0 << 0 << 0 << 0;
    QTest::newRow("offset 5 -> 0") << 1 << 1 << 1 << 5 << 1 << 1 << 1 << 0;
    QTest::newRow("offset 6 halfway -> 1") << 1 << 1 << 1 << 6 << 1 << 1 << 1 << 1;
    QTest::newRow("offset 17 -> 1") << 1 << 1 << 1 << 17 << 1 << 1 << 1 << 1;
    QTest::newRow("offset 30 halfway -> 3") << 1 << 1 << 1 << 30 << 1 << 1 << 1 << 3;
    QTest::newRow("offset 36 -> 3") << 1 << 1 << 1 << 36 << 1 << 1 << 1 << 3;
    QTest::newRow("offset 32767 -> 4") << 1 << 1 << 1 << 32767 << 1 << 1 << 1 << 4;
  }
  void clampForControls() {
    QFETCH(int, volume);
    QFETCH(int, instrument);
    QFETCH(int, pan);
    QFETCH(int, octave);
    QFETCH(int, expVolume);
    QFETCH(int, expInstrument);
    QFETCH(int, expPan);
    QFETCH(int, expPosition);
    ChannelVolume[3] = std::int16_t(volume);
    ChannelInstrument[3] = std::int16_t(instrument);
    ChannelPan[3] = std::int16_t(pan);
    ChannelOctave[3] = std::int16_t(octave);
    const ControlValues v = ClampForControls(3);
    QCOMPARE(v.Volume, expVolume);
    QCOMPARE(v.Instrument, expInstrument);
    QCOMPARE(v.Pan, expPan);
    QCOMPARE(v.OctavePosition, expPosition);
    // Channel 3's neighbours are untouched defaults.
    QCOMPARE(ClampForControls(2).OctavePosition, 2);
  }
};

QTEST_GUILESS_MAIN(TestSettings)
#include "test_settings.moc"
