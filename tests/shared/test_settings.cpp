// The settings file: reading damaged and foreign files, the exact bytes written, round trips,
// and the file's values brought into the ranges of the piano window's controls.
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

#include "settings_test_support.h"
#include "shared/paths.h"
#include "shared/settings.h"

using namespace zan;
using namespace settingstest;

class TestSettings : public QObject, protected SettingsFixture {
  Q_OBJECT

 private slots:
  void initTestCase() { SetUpCase(); }
  void init() { SetUp(); }

  // A value is optional blanks, an optional sign, digits and an optional fraction; reading stops
  // at the first character that does not fit. Text without a number gives 0, and only a number
  // outside the 16-bit range is an error.
  void lineValue_data() {
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<int>("expected");  // 99999 = conversion error
    // Lies outside the 16-bit range, so it cannot be mistaken for a real result.
    const int error = 99999;
    QTest::newRow("written form") << QByteArray(" 100 ") << 100;
    QTest::newRow("negative written form") << QByteArray("-5 ") << -5;
    QTest::newRow("plus sign") << QByteArray("+7") << 7;
    QTest::newRow("blanks around") << QByteArray("   42   ") << 42;
    QTest::newRow("tabs around") << QByteArray("\t42\t") << 42;
    QTest::newRow("12.6 rounds up") << QByteArray("12.6") << 13;
    QTest::newRow("12.4 rounds down") << QByteArray("12.4") << 12;
    // The fraction is judged as a whole. Rounding digit by digit would turn 12.49999 into 12.5 and
    // then into 13.
    QTest::newRow("12.49999 rounds down") << QByteArray("12.49999") << 12;
    // Rounding halves to the even neighbour would give 2 here.
    QTest::newRow("halfway away from zero") << QByteArray("2.5") << 3;
    QTest::newRow("negative halfway") << QByteArray("-2.5") << -3;
    QTest::newRow("negative fraction") << QByteArray("-12.6") << -13;
    // A missing integer part counts as 0, so this is 0.5 and rounds up to 1.
    QTest::newRow("point without integer part") << QByteArray(".5") << 1;
    QTest::newRow("negative point only fraction") << QByteArray("-.4") << 0;
    QTest::newRow("point without fraction") << QByteArray("5.") << 5;
    QTest::newRow("only letters") << QByteArray("abc") << 0;
    QTest::newRow("empty") << QByteArray("") << 0;
    QTest::newRow("only blanks") << QByteArray("   ") << 0;
    QTest::newRow("lone sign") << QByteArray("-") << 0;
    QTest::newRow("lone point") << QByteArray(".") << 0;
    // Blanks are accepted before the sign but not between sign and digits.
    QTest::newRow("sign then blank") << QByteArray("- 5") << 0;
    QTest::newRow("double sign") << QByteArray("+-5") << 0;
    QTest::newRow("letters after number") << QByteArray("12abc") << 12;
    // A general floating-point parser would read 1000 here.
    QTest::newRow("exponent is ignored") << QByteArray("1e3") << 1;
    QTest::newRow("second number ignored") << QByteArray("1 2") << 1;
    QTest::newRow("second point ignored") << QByteArray("1.2.9") << 1;
    QTest::newRow("header text") << QByteArray("[ZAN Piano Einstellungen]") << 0;
    // Leading zeros add nothing to the value, so the length of the text alone must not count as
    // overflow.
    QTest::newRow("leading zeros") << QByteArray("000000000000000000000000000017") << 17;
    QTest::newRow("largest") << QByteArray("32767") << 32767;
    QTest::newRow("smallest") << QByteArray("-32768") << -32768;
    // The range is applied to the rounded value: 32767.4 becomes 32767 and fits, while 32767.5 in
    // the next row becomes 32768 and does not.
    QTest::newRow("largest after rounding") << QByteArray("32767.4") << 32767;
    QTest::newRow("rounds beyond largest") << QByteArray("32767.5") << error;
    QTest::newRow("rounds beyond smallest") << QByteArray("-32768.5") << error;
    QTest::newRow("32768") << QByteArray("32768") << error;
    QTest::newRow("-32769") << QByteArray("-32769") << error;
    QTest::newRow("40000") << QByteArray("40000") << error;
    // Too long even for a 64-bit integer, so digits summed up without a limit would overflow
    // before the range could be checked.
    QTest::newRow("huge") << QByteArray("99999999999999999999999999999") << error;
    QTest::newRow("huge negative") << QByteArray("-99999999999999999999999999") << error;
    // Only ASCII digits count; digits of other scripts read as text and give 0.
    QTest::newRow("non-ASCII digits") << QByteArray("\xef\xbc\x91\xef\xbc\x92") << 0;
    // The length is given because the NUL would end the string otherwise. The literal is split
    // because "\05" in one piece would be a single octal escape.
    QTest::newRow("NUL before digits") << QByteArray(
                                              "\0"
                                              "5",
                                              2)
                                       << 0;
  }
  void lineValue() {
    QFETCH(QByteArray, line);
    QFETCH(int, expected);
    // An empty optional means out of range, which callers must keep apart from the 0 that
    // unreadable text gives.
    const std::optional<std::int16_t> value = SettingsLineValue(line);
    if (expected == 99999) {
      QVERIFY2(!value.has_value(), qPrintable(QString::number(value.value_or(0))));
    } else {
      QVERIFY(value.has_value());
      QCOMPARE(int(*value), expected);
    }
  }

  // The rows cover three endings. A file without a byte changes nothing; one that ends early
  // repeats the value of its last line up to entry 63; a number out of range stops the reading,
  // and the entries from there on keep what they held.
  void parse_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<ChannelSettings>("expected");
    const ChannelSettings defaults = DefaultChannelSettings();
    const QByteArray header = SettingsHeader;
    const std::vector<int> values = DistinctValues();
    // All 64 values differ, so a swapped or shifted entry shows up.
    const ChannelSettings fromFile = WithEntries({}, values);

    QTest::newRow("empty file") << QByteArray() << defaults;
    // The header is the last line here, and as text it has the value 0, which is repeated into all
    // 64 entries.
    QTest::newRow("header only") << JoinLines({header}) << AllEntries(0);
    QTest::newRow("header only, no line end") << header << AllEntries(0);
    // One line end makes one empty line of value 0, unlike the file without a byte above, which
    // leaves the defaults.
    QTest::newRow("only an empty line") << QByteArray("\r\n") << AllEntries(0);
    QTest::newRow("first line with a number repeats it")
        << JoinLines({"7 Einstellungen"}) << AllEntries(7);
    QTest::newRow("complete file") << JoinLines(QList{header} + NumberLines(values)) << fromFile;
    QTest::newRow("LF line ends") << JoinLines(QList{header} + NumberLines(values), "\n")
                                  << fromFile;
    QTest::newRow("CR line ends") << JoinLines(QList{header} + NumberLines(values), "\r")
                                  << fromFile;
    // Dropping the final two bytes removes the last CR LF; entry 63 must be read all the same.
    QTest::newRow("no line end after last line")
        << JoinLines(QList{header} + NumberLines(values)).chopped(2) << fromFile;
    {
      // Line 10 is channel 2's volume; every later entry takes line 10 as well.
      std::vector<int> nine(values.begin(), values.begin() + 9);
      // The nine numbers are entries 0 to 8. The last is 8 * 3 - 20 = 4, so entries 9 to 63 become
      // 4.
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
      // The header is put in front later, so index k in this list is entry k.
      QList<QByteArray> lines = NumberLines(values);
      lines[5] = "12.6";
      lines[6] = "Klavier";
      lines[7] = "   33   ";
      lines[8] = "";
      lines[9] = "-2.5";
      std::vector<int> expected = values;
      expected[5] = 13;
      // Unreadable text gives 0 and the reading goes on, so entry 7 is still taken from its own
      // line; a number out of range would end it.
      expected[6] = 0;
      expected[7] = 33;
      expected[8] = 0;
      expected[9] = -3;
      QTest::newRow("fraction, letters, blanks, empty line")
          << JoinLines(QList{header} + lines) << WithEntries({}, expected);
    }
    // First, middle and last entry. With 20, entries 0 to 19 come from the file and 20 to 63 stay
    // defaults; with 0, nothing is taken from the file.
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
      // Entries 0 and 1 become 1 and 2; entry 2, the first channel's pan, keeps its default of 64.
      QTest::newRow("out-of-range last line")
          << JoinLines({header, "1", "2", "70000"}) << WithEntries(defaults, two);
    }
    QTest::newRow("range limits") << JoinLines({header, "32767", "-32768", " 32767 ", "-32768 "})
                                  << WithEntries({}, [] {
                                       // The fourth number is the last line, so -32768 fills entry
                                       // 3 and all after it.
                                       std::vector<int> v = {32767, -32768, 32767};
                                       v.resize(64, -32768);
                                       return v;
                                     }());
    // CR LF is one line end, and so is a lone CR or LF. The LF after "3" and its CR LF therefore
    // makes an empty line, entry 3 = 0, and the final 5 fills entries 4 to 63.
    QTest::newRow("mixed line ends") << QByteArray("h\r\n1\n2\r3\r\n\n5") << WithEntries({}, [] {
      std::vector<int> v = {1, 2, 3, 0};
      v.resize(64, 5);
      return v;
    }());
  }
  void parse() {
    QFETCH(QByteArray, text);
    QFETCH(ChannelSettings, expected);
    // Starts from the defaults because the rows with an early stop expect them in the entries not
    // reached.
    ChannelSettings settings = DefaultChannelSettings();
    ParseSettings(text, settings);
    for (int k = 0; k < 64; ++k) {
      // Compared one by one so that a failure names the entry and both values; the comparison of
      // the whole structs below could only say that they differ.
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
    // No default is -7, so any default assigned by the reader would show.
    ChannelSettings settings = AllEntries(-7);
    ParseSettings(JoinLines({"x", "1", "99999"}), settings);
    QCOMPARE(settings, WithEntries(AllEntries(-7), {1}));
    settings = AllEntries(-7);
    ParseSettings(QByteArray(), settings);
    QCOMPARE(settings, AllEntries(-7));
  }

  void defaultsGiveExactBytes() {
    QByteArray expected = "[ZAN Piano Einstellungen]\r\n";
    // A number that is not negative has a blank in front, and a blank follows every number.
    // Sixteen channels of four lines and the header make 65 lines.
    for (int c = 0; c < 16; ++c) expected += " 100 \r\n 0 \r\n 64 \r\n 24 \r\n";
    const QByteArray bytes = SerializeSettings(DefaultChannelSettings());
    QCOMPARE(bytes, expected);
    QCOMPARE(bytes.count("\r\n"), 65);
    // The same count as for CR LF, so no LF stands without its CR.
    QCOMPARE(bytes.count('\n'), 65);
  }

  void negativeAndLimitValuesAreWrittenExactly() {
    ChannelSettings s = AllEntries(0);
    s.Volume[0] = -5;
    s.Instrument[0] = 32767;
    s.Pan[0] = -32768;
    s.Octave[0] = 127;
    const QByteArray bytes = SerializeSettings(s);
    // The minus sign takes the place of the leading blank. The fifth number is already the second
    // channel's volume, since the file goes channel by channel.
    QVERIFY(
        bytes.startsWith("[ZAN Piano Einstellungen]\r\n-5 \r\n 32767 \r\n-32768 \r\n 127 \r\n"
                         " 0 \r\n"));
  }

  void roundTripReproducesArrays() {
    // A fixed seed gives the same values on every run, so a failure can be repeated.
    QRandomGenerator rng(4711);
    for (int round = 0; round < 200; ++round) {
      ChannelSettings original;
      for (int k = 0; k < 64; ++k) {
        const int pick = int(rng.bounded(10));
        // Each limit is forced in about one of ten picks, as chance would rarely hit it; the rest
        // spread over the full range, 0 - 32768 to 65535 - 32768.
        Entry(original, k) =
            static_cast<std::int16_t>(pick == 0   ? -32768
                                      : pick == 1 ? 32767
                                                  : int(rng.bounded(65536)) - 32768);
      }
      // Filled with 1 beforehand, so an entry the reader skips does not pass as a leftover 0.
      ChannelSettings read = AllEntries(1);
      ParseSettings(SerializeSettings(original), read);
      QCOMPARE(read, original);
    }
  }

  void roundTripThroughReadWriteSettings() {
    ChannelSettings s = WithEntries({}, DistinctValues());
    ApplyChannelSettings(s);
    // Applying the settings changes the arrays only; the file appears with the write.
    QVERIFY(!SettingsFileExists());
    ReadWriteSettings(true);
    const QString path = dir_.filePath("ZANPiano.ini");
    QCOMPARE(ReadBytes(path), SerializeSettings(s));
    QVERIFY(SettingsFileExists());
    // Resets the arrays, so that the values compared below can only have come from the file.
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
    // The literal is split after \xdc because a hex escape takes in every hex digit that follows,
    // and the "b" of "bungen" is one.
    const QByteArray folder = QFile::encodeName(dir_.path()) +
                              "/Noten-\xdc"
                              "bungen";
    // The folder and file are handled with system calls on raw bytes, so the check does not depend
    // on how a QString carries the odd byte.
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
    // Takes the path of the program and gives its folder; the program itself need not exist for
    // this.
    ProgramDir = ProgramDirOf(folder + "/zan-quintenzirkel");
    QVERIFY(SettingsFileExists());
    QCOMPARE(DataDir(), ProgramDir);
    ReadWriteSettings(false);
    QCOMPARE(CurrentChannelSettings(), mine);
    // A change is saved over the same file, through the same folder.
    ChannelSettings changed = mine;
    // Entry 0 was -20, so the new bytes differ from the old ones and an omitted save would be
    // noticed.
    changed.Volume[0] = 7;
    ApplyChannelSettings(changed);
    ReadWriteSettings(true);
    const int fd = open(file.constData(), O_RDONLY);
    QVERIFY(fd >= 0);
    // Ample room: a number line has at most 9 bytes, as in "-32768 " with CR LF, so the file has
    // at most 27 + 64 * 9 = 603.
    QByteArray back(4096, '\0');
    const ssize_t n = read(fd, back.data(), static_cast<size_t>(back.size()));
    close(fd);
    QVERIFY(n > 0);
    // Cut to the bytes read, or the zero padding would make the comparison fail.
    back.truncate(n);
    QCOMPARE(back, SerializeSettings(changed));
    QVERIFY(!QFileInfo::exists(configDir_ + "/ZANPiano.ini"));
    // A folder with a valid name is given as it is.
    QCOMPARE(ProgramDirOf(QFile::encodeName(dir_.path()) + "/zan-quintenzirkel"), dir_.path());
  }

  void noFileKeepsDefaults() {
    ReadWriteSettings(false);
    QCOMPARE(CurrentChannelSettings(), DefaultChannelSettings());
    // Reading must not create the file either.
    QVERIFY(!SettingsFileExists());
  }

  void damagedFileReadThroughReadWriteSettings() {
    QVERIFY(WriteBytes(dir_.filePath("ZANPiano.ini"), JoinLines({"?", "1", "2.5", "40000"})));
    ReadWriteSettings(false);
    // 1 is taken and 2.5 rounds to 3; then 40000 stops the reading, so the first channel's pan and
    // everything after it stay at their defaults.
    QCOMPARE(CurrentChannelSettings(), WithEntries(DefaultChannelSettings(), {1, 3}));
  }

  // A directory can have the right name, so a match by name alone is not enough: the direct read,
  // the read through ReadWriteSettings and the existence check must all turn it down.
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
    // 11 is the last line, so it is repeated into all 64 entries.
    QCOMPARE(CurrentChannelSettings(), AllEntries(11));
    // Writing replaces that file instead of leaving a second one that the reader could pick up.
    ApplyChannelSettings(AllEntries(12));
    ReadWriteSettings(true);
    // The list shows both that no second file was made and that the old spelling was kept.
    QCOMPARE(EntriesOf(dir_.path()), QStringList{"ZANPIANO.INI"});
    QCOMPARE(ReadBytes(dir_.filePath("ZANPIANO.INI")), SerializeSettings(AllEntries(12)));
  }

  void exactSpellingWinsOverOtherCase() {
    // Each spelling holds another number, so the value read tells which file was chosen.
    QVERIFY(WriteBytes(dir_.filePath("ZANPIANO.INI"), JoinLines({"x", "1"})));
    QVERIFY(WriteBytes(dir_.filePath("zanpiano.ini"), JoinLines({"x", "2"})));
    QVERIFY(WriteBytes(dir_.filePath("ZANPiano.ini"), JoinLines({"x", "3"})));
    QCOMPARE(SettingsFilePath(), dir_.filePath("ZANPiano.ini"));
    ReadWriteSettings(false);
    QCOMPARE(CurrentChannelSettings(), AllEntries(3));
  }

  // --- Bringing file values into the ranges of the piano window's controls. ---

  void clampForControls_data() {
    // Volume, instrument and pan are limited to 0 to 127. The octave offset becomes a position:
    // divided by 12, rounded, and limited to 0 to 4, so the default 24 gives 2.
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
    // 60 / 12 is 5, one beyond the last position, so it becomes 4.
    QTest::newRow("above 127") << 128 << 200 << 32767 << 60 << 127 << 127 << 127 << 4;
    QTest::newRow("negative") << -1 << -32768 << -64 << -12 << 0 << 0 << 0 << 0;
    QTest::newRow("offset 5 -> 0") << 1 << 1 << 1 << 5 << 1 << 1 << 1 << 0;
    QTest::newRow("offset 6 halfway -> 1") << 1 << 1 << 1 << 6 << 1 << 1 << 1 << 1;
    QTest::newRow("offset 17 -> 1") << 1 << 1 << 1 << 17 << 1 << 1 << 1 << 1;
    // 30 / 12 = 2.5 goes up to 3, where rounding halves to even would give 2.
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
    // Writes to the program's arrays directly; init runs before each row, so no row sees the
    // values of the one before.
    ChannelVolume[3] = std::int16_t(volume);
    ChannelInstrument[3] = std::int16_t(instrument);
    ChannelPan[3] = std::int16_t(pan);
    ChannelOctave[3] = std::int16_t(octave);
    const ControlValues v = ClampForControls(3);
    QCOMPARE(v.Volume, expVolume);
    QCOMPARE(v.Instrument, expInstrument);
    QCOMPARE(v.Pan, expPan);
    // Only the octave is looked at: its default 24 gives position 2.
    QCOMPARE(v.OctavePosition, expPosition);
    // Channel 3's neighbours are untouched defaults.
    QCOMPARE(ClampForControls(2).OctavePosition, 2);
  }
};

// The control ranges are computed without any widget, so no window system is needed to run these
// tests.
QTEST_GUILESS_MAIN(TestSettings)
#include "test_settings.moc"
