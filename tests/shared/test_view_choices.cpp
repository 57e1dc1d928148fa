// The file of the menu choices: its text both ways, damaged and strange files, and the
// round trip through the configuration directory.
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "shared/view_choices.h"

using namespace zan;

namespace {

// Checks that the menu choices survive the way to text and back, first in memory and then through
// a file. Chosen supplies a set in which each field differs from its default, so a field that is
// dropped on the way shows up in a comparison. Opening and saving work on one set held for the
// whole process and returned by CurrentViewChoices, which is overwritten before a file is opened
// again to prove that the values came from disk. The check that nothing is saved before a file was
// opened must run first, since later tests open one.
ViewChoices Chosen() {
  ViewChoices c;
  c.Scale = ScaleKind::HarmonicMinor;
  c.ScaleMarks = false;
  c.NoteNames = true;
  c.BlackKeyNames = true;
  c.Chord = ChordPlayMode::Broken;
  c.Row = ScaleRowMode::UpDown;
  c.MidiIn = {MidiInChoice::Kind::Source, QStringLiteral("a2j:Keystation [20] (capture)")};
  c.MidiOut = QStringLiteral("zanreader:in");
  return c;
}

QByteArray Utf8(const char *s) { return QByteArray(s); }

}  // namespace

Q_DECLARE_METATYPE(zan::ViewChoices)

class TestViewChoices : public QObject {
  Q_OBJECT
  QTemporaryDir dir_;

 private slots:
  void initTestCase() {
    // Test mode moves the standard locations to separate test directories, so the tests neither
    // read nor delete the user's own choices. It must be on before the first call to
    // ViewChoicesPath.
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(dir_.isValid());
  }

  // Runs first: a program part that never opened the file (a test, a tool) writes nothing.
  void notSavedBeforeOpened() {
    QFile::remove(ViewChoicesPath());
    CurrentViewChoices().Scale = ScaleKind::Lydian;
    QVERIFY(!SaveViewChoices());
    QVERIFY(!QFile::exists(ViewChoicesPath()));
    CurrentViewChoices() = ViewChoices{};
  }

  void formatted() {
    QCOMPARE(FormatViewChoices(Chosen()),
             Utf8("[ZAN Auswahl]\nTonleiter=Harmonisches Moll\nTonleiterAnzeigen=0\n"
                  "Notennamen=1\nSchwarzeTasten=1\nAkkord=Gebrochen\nTonleiterzeile=Auf und ab\n"
                  "MidiEingang=a2j:Keystation [20] (capture)\nMidiAusgang=zanreader:in\n"));
    QCOMPARE(FormatViewChoices(ViewChoices{}),
             Utf8("[ZAN Auswahl]\nTonleiter=Dur\nTonleiterAnzeigen=1\nNotennamen=0\n"
                  "SchwarzeTasten=0\nAkkord=Vierklang\nTonleiterzeile=Aufwärts\n"
                  "MidiEingang=Alle Hardware-Quellen\nMidiAusgang=Eingebauter Synthesizer\n"));
  }

  void roundTripOfEveryValue() {
    for (int s = 0; s < ScaleKindCount; ++s)
      for (int c = 0; c < ChordPlayModeCount; ++c)
        for (int r = 0; r < ScaleRowModeCount; ++r)
          for (int flags = 0; flags < 8; ++flags) {
            // The three low bits of flags fill the three switches in member order: flags = 5 is
            // binary 101 and gives true, false, true. The port choices stay at their defaults here
            // and have their own test.
            ViewChoices v{ScaleKind(s),
                          bool(flags & 1),
                          bool(flags & 2),
                          bool(flags & 4),
                          ChordPlayMode(c),
                          ScaleRowMode(r),
                          {},
                          {}};
            QCOMPARE(ParseViewChoices(FormatViewChoices(v)), v);
          }
  }

  // Every kind of port choice comes back as it went; a name the file cannot hold as it is
  // comes back as the default, never as another choice.
  void portChoicesRoundTrip_data() {
    // A number cast to MidiInChoice::Kind: 0 stands for the hardware sources, 1 for none, 2 for
    // the named source. The same name also serves as the output, where an empty one means the
    // built-in synthesizer.
    QTest::addColumn<int>("inKind");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("kept");
    QTest::newRow("hardware, synthesizer") << 0 << QString() << true;
    QTest::newRow("none") << 1 << QString() << true;
    QTest::newRow("JACK names") << 2 << QStringLiteral("system:midi_capture_1") << true;
    QTest::newRow("ALSA name with numbers")
        << 2 << QStringLiteral("Midi Through:Midi Through Port-0 14:0") << true;
    QTest::newRow("umlaut and equals sign") << 2 << QStringLiteral("Flügel:a=b") << true;
    // Written as it is, this name would add a line of its own to the file and switch the scale to
    // Lydian at the next read. The comparison with ScaleKind::Major at the end of the test catches
    // that.
    QTest::newRow("a line break in the name")
        << 2 << QStringLiteral("a:b\nTonleiter=Lydisch") << false;
    // The reader trims blanks around a value, so this name could only come back shortened, as a
    // different name.
    QTest::newRow("blank at the end") << 2 << QStringLiteral("a:b ") << false;
    QTest::newRow("named as a fixed entry") << 2 << NoSourceText << false;
  }
  void portChoicesRoundTrip() {
    QFETCH(int, inKind);
    QFETCH(QString, name);
    QFETCH(bool, kept);
    ViewChoices v;
    v.MidiIn = {MidiInChoice::Kind(inKind), name};
    v.MidiOut = name;
    const ViewChoices back = ParseViewChoices(FormatViewChoices(v));
    ViewChoices expected = v;
    if (!kept) expected.MidiIn = {}, expected.MidiOut.clear();
    QCOMPARE(back.MidiIn.kind, expected.MidiIn.kind);
    QCOMPARE(back.MidiIn.source, expected.MidiIn.source);
    QCOMPARE(back.MidiOut, expected.MidiOut);
    QCOMPARE(back.Scale, ScaleKind::Major);  // nothing else read from a name
  }

  void parsed_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<ViewChoices>("expected");
    ViewChoices d;
    ViewChoices dorian = d;
    dorian.Scale = ScaleKind::Dorian;
    ViewChoices names = d;
    names.NoteNames = true;
    ViewChoices down = d;
    down.Row = ScaleRowMode::Down;
    QTest::newRow("empty: defaults") << QByteArray() << d;
    QTest::newRow("only the header") << Utf8("[ZAN Auswahl]\n") << d;
    QTest::newRow("all of them") << FormatViewChoices(Chosen()) << Chosen();
    QTest::newRow("CR LF line ends")
        << FormatViewChoices(Chosen()).replace("\n", "\r\n") << Chosen();
    QTest::newRow("one line, no header, no line end") << Utf8("Tonleiter=Dorisch") << dorian;
    QTest::newRow("blanks around") << Utf8("  Tonleiter =  Dorisch  \n") << dorian;
    QTest::newRow("unknown scale keeps the default") << Utf8("Tonleiter=Ionisch\n") << d;
    QTest::newRow("wrong case is unknown") << Utf8("Tonleiter=dorisch\n") << d;
    QTest::newRow("unknown line ignored") << Utf8("Farbe=rot\nNotennamen=1\n") << names;
    QTest::newRow("switch other than 0/1 ignored") << Utf8("Notennamen=ja\n") << d;
    QTest::newRow("last line wins") << Utf8("Notennamen=0\nNotennamen=1\n") << names;
    QTest::newRow("umlaut value") << Utf8("Tonleiterzeile=Abw\xc3\xa4rts\n") << down;
    // The single byte \xe4 is not valid UTF-8 here, so the value matches no known text and the
    // default stays, unlike the two-byte form in the row above.
    QTest::newRow("Latin-1 umlaut is no value") << Utf8("Tonleiterzeile=Abw\xe4rts\n") << d;
    QTest::newRow("no name") << Utf8("=Dorisch\n") << d;
    QTest::newRow("binary garbage") << QByteArray("\0\xff\xfe=\x01\n\x80=", 9) << d;
    ViewChoices noInput = d;
    noInput.MidiIn.kind = MidiInChoice::Kind::None;
    ViewChoices port = d;
    port.MidiOut = QStringLiteral("zanreader:in");
    QTest::newRow("no input") << Utf8("MidiEingang=Keiner\n") << noInput;
    // The fixed entries are matched exactly, case included. Another spelling is taken for the name
    // of a port, whereas an unknown scale name is dropped.
    QTest::newRow("fixed entries in other case are names") << Utf8("MidiEingang=keiner\n") << [&] {
      ViewChoices c = d;
      c.MidiIn = {MidiInChoice::Kind::Source, QStringLiteral("keiner")};
      return c;
    }();
    QTest::newRow("output port") << Utf8("MidiAusgang= zanreader:in \n") << port;
    QTest::newRow("output port then synthesizer")
        << Utf8("MidiAusgang=zanreader:in\nMidiAusgang=Eingebauter Synthesizer\n") << d;
    QTest::newRow("empty port values keep the default")
        << Utf8("MidiEingang=\nMidiAusgang=\n") << d;
    // The length is given because the text would otherwise end at the NUL, after 13 of its 19
    // bytes. The value must neither be cut to Dor nor closed up to Dorisch, so the scale keeps its
    // default.
    QTest::newRow("NUL inside a value") << QByteArray("Tonleiter=Dor\0isch\n", 19) << d;
  }
  void parsed() {
    QFETCH(QByteArray, text);
    QFETCH(ViewChoices, expected);
    QCOMPARE(ParseViewChoices(text), expected);
  }

  void savedAndReadAgain() {
    const QString path = dir_.filePath(QStringLiteral("sub/ZANAuswahl.ini"));
    OpenViewChoices(path);  // missing: defaults
    QCOMPARE(CurrentViewChoices(), ViewChoices{});
    CurrentViewChoices() = Chosen();
    QVERIFY(SaveViewChoices());  // the directory is made
    // Without this reset the choices still in memory would satisfy the comparison even if the file
    // were never read.
    CurrentViewChoices() = ViewChoices{};
    OpenViewChoices(path);
    QCOMPARE(CurrentViewChoices(), Chosen());
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), FormatViewChoices(Chosen()));
  }

  void strangeFilesGiveDefaults_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("directory") << "dir";
    QTest::newRow("FIFO (read without waiting)") << "fifo";
    QTest::newRow("too large") << "large";
    QTest::newRow("unreadable") << "unreadable";
  }
  void strangeFilesGiveDefaults() {
    QFETCH(QString, kind);
    QTemporaryDir d;
    const QString path = d.filePath(QStringLiteral("ZANAuswahl.ini"));
    if (kind == QLatin1String("dir")) QVERIFY(QDir().mkpath(path));
    if (kind == QLatin1String("fifo")) QCOMPARE(::mkfifo(QFile::encodeName(path), 0600), 0);
    if (kind == QLatin1String("large") || kind == QLatin1String("unreadable")) {
      QFile f(path);
      QVERIFY(f.open(QIODevice::WriteOnly));
      QByteArray text = FormatViewChoices(Chosen());
      // The text before the padding is valid, and the empty lines alone push the file over the
      // limit, so only the size can explain the defaults.
      if (kind == QLatin1String("large")) text += QByteArray(MaxViewChoicesFileSize, '\n');
      f.write(text);
      f.close();
      if (kind == QLatin1String("unreadable")) {
        f.setPermissions({});
        if (f.open(QIODevice::ReadOnly)) QSKIP("files stay readable for this user (root)");
      }
    }
    // Starts from choices that differ from the defaults, so an open that failed and merely left
    // the old ones in place would be noticed.
    CurrentViewChoices() = Chosen();
    OpenViewChoices(path);
    QCOMPARE(CurrentViewChoices(), ViewChoices{});
    if (kind == QLatin1String("dir")) QVERIFY(!SaveViewChoices());  // and no crash
  }

  void placeInTheConfigurationDirectory() {
    QVERIFY(ViewChoicesPath().endsWith(QStringLiteral("/ZANAuswahl.ini")));
    QVERIFY(ViewChoicesPath().startsWith(
        QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation)));
  }
};

QTEST_GUILESS_MAIN(TestViewChoices)
#include "test_view_choices.moc"
