// The piano's MIDI port choices without the window: a kept choice matched by name against
// the ports there are (never by number), the fallback when it is missing, what the
// environment's selection shows, and the menus' entries with the choice in effect checked.
#include <QTest>

#include "piano/port_choice.h"

using namespace zan;
using namespace zan::piano;
using Names = std::vector<std::string>;
using Mode = midi::InputSelection::Mode;

// Makes the vector known to Qt's meta-type system, through which addColumn and QFETCH store and
// read the cells of a data table.
Q_DECLARE_METATYPE(Names)

namespace {

// The menu as one line: "text" with [x] checked, (off) disabled, "|" a separator before.
QString Shown(const std::vector<PortMenuEntry> &entries) {
  // The separator mark belongs to the entry's own text and so follows the joining comma: a
  // checked, disabled entry after a separator reads "| [x] zanB:in (off)".
  QStringList out;
  for (const PortMenuEntry &e : entries)
    out << (e.separatorBefore ? QStringLiteral("| ") : QString()) +
               (e.checked ? QStringLiteral("[x] ") : QString()) + e.text +
               (e.enabled ? QString() : QStringLiteral(" (off)"));
  return out.join(QStringLiteral(", "));
}

// Position 0 is the synthesizer and ports start at 1. The rows below count on these positions
// (zanB:in is 2) and on zanA:in being the beginning of zanA:in2, so new names belong at the end.
const Names kDevices = {"Eingebauter GM-Synthesizer (FluidSynth)", "zanA:in", "zanB:in",
                        "zanA:in2"};

}  // namespace

// QTest runs a slot once for each row that the slot of the same name with _data adds. Columns are
// fetched by name and exact type, so enum values travel as int and are cast back in the test.
class TestPortChoice : public QObject {
  Q_OBJECT

 private slots:
  // device is the index the kept port must resolve to. Both a chosen synthesizer (empty port) and
  // a fallback give 0, so only missing tells them apart.
  void output_data() {
    QTest::addColumn<QString>("port");
    QTest::addColumn<Names>("devices");
    QTest::addColumn<int>("device");
    QTest::addColumn<bool>("missing");
    QTest::newRow("synthesizer") << QString() << kDevices << 0 << false;
    // An empty port needs no lookup to succeed: the answer is 0 and not missing although the list
    // has no entry 0.
    QTest::newRow("synthesizer, no devices listed") << QString() << Names{} << 0 << false;
    QTest::newRow("a port by its name") << "zanB:in" << kDevices << 2 << false;
    QTest::newRow("the whole name, not a part") << "zanA:in" << kDevices << 1 << false;
    // In kDevices this port is number 2, here it is 1. The result has to follow the name.
    QTest::newRow("renumbered: found where it is now")
        << "zanB:in" << Names{kDevices[0], "zanB:in", "zanA:in"} << 1 << false;
    QTest::newRow("gone: the synthesizer")
        << "zanB:in" << Names{kDevices[0], "zanA:in"} << 0 << true;
    QTest::newRow("a part of a name is no match") << "zanA" << kDevices << 0 << true;
    QTest::newRow("other letter case is no match") << "ZANB:IN" << kDevices << 0 << true;
    // The synthesizer is chosen by the empty string only. Its listed name kept as a port also ends
    // at device 0, but as a missing port.
    QTest::newRow("the synthesizer's name is no port")
        << QString::fromStdString(kDevices[0]) << kDevices << 0 << true;
    // Entries 1 and 3 differ only in the trailing sequencer address. A comparison without
    // addresses would stop at 1, so the exact comparison has to go through the whole list first to
    // reach 3 for "24:0".
    const Names alsa = {kDevices[0], "Keys:Keys MIDI 1 28:0", "Midi Through:Port-0 14:0",
                        "Keys:Keys MIDI 1 24:0"};
    QTest::newRow("sequencer port: exact numbers first")
        << "Keys:Keys MIDI 1 24:0" << alsa << 3 << false;
    // No entry has 20:0, so the exact comparison finds nothing. Without the addresses both sides
    // read "Keys:Keys MIDI 1", which is entry 2, and the port does not count as missing.
    QTest::newRow("sequencer port with new numbers")
        << "Keys:Keys MIDI 1 20:0"
        << Names{kDevices[0], "Midi Through:Port-0 14:0", "Keys:Keys MIDI 1 24:0"} << 2 << false;
    // The names already differ before the address (MIDI 2 against MIDI 1), so dropping the numbers
    // must not make them equal.
    QTest::newRow("sequencer port of another name") << "Keys:Keys MIDI 2 24:0" << alsa << 0 << true;
    QTest::newRow("no devices at all") << "zanB:in" << Names{} << 0 << true;
  }
  void output() {
    QFETCH(QString, port);
    QFETCH(Names, devices);
    QFETCH(int, device);
    QFETCH(bool, missing);
    const OutputResolution r = ResolveOutputChoice(port, devices);
    QCOMPARE(int(r.device), device);
    QCOMPARE(r.missing, missing);
  }

  // kind is the kept choice as a number: 0 all hardware, 1 none, 2 the source named in the next
  // column. mode and port are the selection expected from it; port is filled only when a source
  // was found.
  void input_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("source");
    QTest::addColumn<Names>("sources");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("port");
    QTest::addColumn<bool>("missing");
    const Names there = {"system:midi_capture_1", "keys:out", "keys:out2"};
    QTest::newRow("hardware") << 0 << QString() << there << int(Mode::Hardware) << QString()
                              << false;
    QTest::newRow("none") << 1 << QString() << Names{} << int(Mode::None) << QString() << false;
    QTest::newRow("a source by its name")
        << 2 << "keys:out" << there << int(Mode::Source) << "keys:out" << false;
    QTest::newRow("renumbered") << 2 << "keys:out2" << Names{"keys:out2", "keys:out"}
                                << int(Mode::Source) << "keys:out2" << false;
    // A missing source falls back to all hardware, not to none, and its name must not stay behind
    // in port.
    QTest::newRow("gone: all hardware")
        << 2 << "keys:out3" << there << int(Mode::Hardware) << QString() << true;
    QTest::newRow("a part is no match")
        << 2 << "keys" << there << int(Mode::Hardware) << QString() << true;
    // A source choice without a name counts as missing. The plain hardware choice has an empty
    // source too, but there nothing was asked for.
    QTest::newRow("empty name") << 2 << QString() << there << int(Mode::Hardware) << QString()
                                << true;
  }
  void input() {
    QFETCH(int, kind);
    QFETCH(QString, source);
    QFETCH(Names, sources);
    QFETCH(int, mode);
    QFETCH(QString, port);
    QFETCH(bool, missing);
    const InputResolution r = ResolveInputChoice({MidiInChoice::Kind(kind), source}, sources);
    QCOMPARE(int(r.selection.mode), mode);
    QCOMPARE(QString::fromStdString(r.selection.port), port);
    QCOMPARE(r.missing, missing);
  }

  // Only a space, digits, a colon and digits at the very end count as an address; the other rows
  // each break one of these conditions and must come back unchanged.
  void sequencerAddress_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("without");
    QTest::newRow("sequencer") << "Keys:Keys MIDI 1 24:0"
                               << "Keys:Keys MIDI 1";
    // This name has a colon and ends in a digit, yet no number stands before the colon.
    QTest::newRow("JACK") << "system:midi_playback_1"
                          << "system:midi_playback_1";
    QTest::newRow("numbers not at the end") << "a 1:2 b"
                                            << "a 1:2 b";
    QTest::newRow("one number only") << "Keys 24:"
                                     << "Keys 24:";
    QTest::newRow("letters") << "Keys a:0"
                             << "Keys a:0";
  }
  void sequencerAddress() {
    QFETCH(QString, name);
    QFETCH(QString, without);
    QCOMPARE(QString::fromStdString(WithoutSequencerAddress(name.toStdString())), without);
  }

  // The chosen source as the input connects it: the exact name, also where a name that
  // contains it comes first, which a ZAN_MIDI_IN text would take.
  void exactSourceAmongSimilarNames() {
    const Names names = {"keys:out2", "keys:out"};
    QCOMPARE(midi::SelectedSource({Mode::Source, "keys:out"}, names), std::optional<size_t>(1));
    // Port mode accepts a part of a name and takes the first hit: "keys:out2" at 0 contains
    // "keys:out". Source mode with the same text has to pass over it to 1.
    QCOMPARE(midi::SelectedSource({Mode::Port, "keys:out"}, names), std::optional<size_t>(0));
    QCOMPARE(midi::SelectedSource({Mode::Source, "keys"}, names), std::nullopt);
    // Hardware mode stands for no single source, so there is no index to give.
    QCOMPARE(midi::SelectedSource({Mode::Hardware, {}}, names), std::nullopt);
  }

  void missingLines() {
    const std::string out = MissingOutputLine(QStringLiteral("zanB:in"));
    const std::string in = MissingInputLine(QStringLiteral("keys:out"));
    for (const std::string &line : {out, in}) {
      // Searching backwards from position 0 can only match at the start, which makes this a test
      // for the prefix.
      QVERIFY(line.rfind("zan: ", 0) == 0);
      QVERIFY(line.find('\n') == std::string::npos);  // one line; the caller ends it
    }
    // Each line has to name the missing port in quotes and also say what is used in its place.
    QVERIFY(out.find("\"zanB:in\"") != std::string::npos);
    QVERIFY(out.find("synthesizer") != std::string::npos);
    QVERIFY(in.find("\"keys:out\"") != std::string::npos);
    QVERIFY(in.find("hardware") != std::string::npos);
  }

  // text is what the environment asked for, connected the sources that were really opened, and
  // kind and source the choice to be shown for them.
  void environmentShown_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("text");
    QTest::addColumn<Names>("connected");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("source");
    QTest::newRow("unset") << int(Mode::Hardware) << QString() << Names{} << 0 << QString();
    QTest::newRow("none") << int(Mode::None) << QString() << Names{} << 1 << QString();
    QTest::newRow("a part of a name: the source it took")
        << int(Mode::Port) << "keys" << Names{"keys:out"} << 2 << "keys:out";
    // The number itself is never shown. The name comes from the connected source, so it holds
    // whatever the numbering was.
    QTest::newRow("a number: the source it took")
        << int(Mode::Port) << "2" << Names{"keys:out"} << 2 << "keys:out";
    // With nothing connected there is no real name to show, so the requested text stands in as the
    // source.
    QTest::newRow("naming none: its text") << int(Mode::Port) << "nix" << Names{} << 2 << "nix";
  }
  void environmentShown() {
    QFETCH(int, mode);
    QFETCH(QString, text);
    QFETCH(Names, connected);
    QFETCH(int, kind);
    QFETCH(QString, source);
    const MidiInChoice c = InputChoiceShown({Mode(mode), text.toStdString()}, connected);
    QCOMPARE(int(c.kind), kind);
    QCOMPARE(c.source, source);
  }

  // The way back from an open device to the kept choice: index 0 becomes the empty string, a port
  // index its name, and an index outside the list on either side the empty string.
  void outputShown() {
    QCOMPARE(OutputChoiceShown(0, kDevices), QString());
    QCOMPARE(OutputChoiceShown(2, kDevices), QStringLiteral("zanB:in"));
    QCOMPARE(OutputChoiceShown(9, kDevices), QString());  // a failed open: nothing
    QCOMPARE(OutputChoiceShown(-1, kDevices), QString());
  }

  // menu is the line Shown makes of the entries. The two fixed entries come first, and the
  // separator belongs to the first source, so it disappears when there are none.
  void inputMenu_data() {
    QTest::addColumn<Names>("sources");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("menu");
    const Names two = {"keys:out", "keys:out2"};
    QTest::newRow("default") << two << 0 << QString()
                             << "[x] Alle Hardware-Quellen, Keiner, | keys:out, keys:out2";
    QTest::newRow("none") << two << 1 << QString()
                          << "Alle Hardware-Quellen, [x] Keiner, | keys:out, keys:out2";
    QTest::newRow("the second source")
        << two << 2 << "keys:out2"
        << "Alle Hardware-Quellen, Keiner, | keys:out, [x] keys:out2";
    QTest::newRow("no sources") << Names{} << 0 << QString() << "[x] Alle Hardware-Quellen, Keiner";
    // A chosen source that is no longer there is added at the end, checked but disabled, so the
    // menu still shows the choice in effect.
    QTest::newRow("the chosen source went away")
        << Names{"keys:out"} << 2 << "keys:out2"
        << "Alle Hardware-Quellen, Keiner, | keys:out, [x] keys:out2 (off)";
  }
  void inputMenu() {
    QFETCH(Names, sources);
    QFETCH(int, kind);
    QFETCH(QString, source);
    QFETCH(QString, menu);
    const auto entries = InputMenuEntries(sources, {MidiInChoice::Kind(kind), source});
    QCOMPARE(Shown(entries), menu);
    // Each entry chooses what it shows.
    QCOMPARE(entries[0].in, MidiInChoice{});
    QCOMPARE(entries[1].in.kind, MidiInChoice::Kind::None);
    // Sources start at 2, after the fixed entries. Their text doubles as the name to keep, also
    // for the disabled entry of a source that went away.
    for (std::size_t i = 2; i < entries.size(); ++i)
      QCOMPARE(entries[i].in, (MidiInChoice{MidiInChoice::Kind::Source, entries[i].text}));
  }

  void outputMenu_data() {
    QTest::addColumn<Names>("devices");
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("menu");
    QTest::newRow("synthesizer") << kDevices << QString()
                                 << "[x] Eingebauter Synthesizer, | zanA:in, zanB:in, zanA:in2";
    // zanA:in is the beginning of the current port's name; comparing anything less than whole
    // names would check it as well.
    QTest::newRow("a port, not the one its name starts")
        << kDevices << "zanA:in2"
        << "Eingebauter Synthesizer, | zanA:in, zanB:in, [x] zanA:in2";
    // Both of the program's names are left out, with and without the "-01". zanA:in is device 3
    // here but menu entry 1, so a menu position cannot serve as a device number.
    QTest::newRow("the program's own input is no output")
        << Names{kDevices[0], "ZAN Midi Piano:in", "zanA:in", "ZAN Midi Piano-01:in"} << QString()
        << "[x] Eingebauter Synthesizer, | zanA:in";
    QTest::newRow("only the synthesizer")
        << Names{kDevices[0]} << QString() << "[x] Eingebauter Synthesizer";
    // The added entry is the only one after the synthesizer and therefore carries the separator.
    QTest::newRow("the chosen port went away") << Names{kDevices[0]} << "zanB:in"
                                               << "Eingebauter Synthesizer, | [x] zanB:in (off)";
  }
  void outputMenu() {
    QFETCH(Names, devices);
    QFETCH(QString, current);
    QFETCH(QString, menu);
    const auto entries = OutputMenuEntries(devices, current);
    QCOMPARE(Shown(entries), menu);
    // The first entry's text is a label, not a port name, so its choice is the empty string; for
    // the ports after it, text and choice are the same.
    QCOMPARE(entries[0].out, QString());
    for (std::size_t i = 1; i < entries.size(); ++i) QCOMPARE(entries[i].out, entries[i].text);
  }
};

// The guiless main creates no GUI application, so the test runs without a display.
QTEST_GUILESS_MAIN(TestPortChoice)
#include "test_port_choice.moc"
