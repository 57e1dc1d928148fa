// Incoming MIDI bytes to events, and the choice of sources from ZAN_MIDI_IN.
#include <QtTest>

#include "midi/midi_input_parser.h"
#include "midi/midi_input_selection.h"

using namespace zan::midi;

namespace {

// Runs rows of raw MIDI bytes and of selection texts through the input code and compares the
// results with expected values. A row's events are flattened into one string, so the row fixes
// their number, order and contents at once. The same bytes go through ParseAll and then one at a
// time through a new InputParser, and both must give that string. A selection text is parsed into
// a mode and a port, and the port is then resolved against a fixed list of three names.
QString Describe(const std::vector<InputEvent> &events) {
  QStringList parts;
  for (const auto &event : events) parts << QString::fromStdString(ToString(event));
  return parts.join("; ");
}

std::vector<std::uint8_t> Bytes(std::initializer_list<int> values) {
  std::vector<std::uint8_t> bytes;
  for (int value : values) bytes.push_back(static_cast<std::uint8_t>(value));
  return bytes;
}

}  // namespace

// Test columns carry their type through Qt's meta-type system, so the vector is declared to it
// here, outside any namespace as the macro requires.
Q_DECLARE_METATYPE(std::vector<std::uint8_t>)

class TestMidiInputParser : public QObject {
  Q_OBJECT

 private slots:
  void parse_data() {
    QTest::addColumn<std::vector<std::uint8_t>>("bytes");
    QTest::addColumn<QString>("events");
    QTest::newRow("note on") << Bytes({0x90, 60, 100}) << "NoteOn ch1 60 100";
    // The low four bits of the status are the channel counted from 0, printed from 1: 0x9F holds
    // 15 and prints as ch16.
    QTest::newRow("channel kept") << Bytes({0x9F, 61, 1}) << "NoteOn ch16 61 1";
    QTest::newRow("note off") << Bytes({0x83, 60, 64}) << "NoteOff ch4 60 64";
    QTest::newRow("note on with velocity 0 is a note off")
        << Bytes({0x90, 60, 0}) << "NoteOff ch1 60 0";
    QTest::newRow("running status") << Bytes({0x90, 60, 100, 64, 90, 60, 0})
                                    << "NoteOn ch1 60 100; NoteOn ch1 64 90; NoteOff ch1 60 0";
    QTest::newRow("running status of a control change")
        << Bytes({0xB0, 64, 127, 64, 0}) << "ControlChange ch1 64 127; ControlChange ch1 64 0";
    QTest::newRow("sustain pedal") << Bytes({0xB2, 64, 127}) << "ControlChange ch3 64 127";
    QTest::newRow("modulation") << Bytes({0xB0, 1, 42}) << "ControlChange ch1 1 42";
    QTest::newRow("program change has one data byte")
        << Bytes({0xC0, 5, 0xC1, 127}) << "ProgramChange ch1 5 0; ProgramChange ch2 127 0";
    QTest::newRow("program change keeps running status")
        << Bytes({0xC0, 5, 6}) << "ProgramChange ch1 5 0; ProgramChange ch1 6 0";
    // The value is low + 128 * high: 0x00, 0x40 gives 64 * 128 = 8192, the centre, and 0x7F, 0x7F
    // gives 127 + 127 * 128 = 16383, the top.
    QTest::newRow("pitch bend is 14 bits, low byte first")
        << Bytes({0xE0, 0x00, 0x40, 0xE0, 0x7F, 0x7F, 0xE0, 0, 0})
        << "PitchBend ch1 0 8192; PitchBend ch1 0 16383; PitchBend ch1 0 0";
    QTest::newRow("clock inside a note on")
        << Bytes({0x90, 0xF8, 60, 0xFE, 100}) << "NoteOn ch1 60 100";
    QTest::newRow("every real-time byte ignored")
        << Bytes({0xF8, 0xF9, 0xFA, 0xFB, 0xFC, 0xFD, 0xFE, 0xFF, 0x90, 60, 1})
        << "NoteOn ch1 60 1";
    QTest::newRow("real-time keeps the running status")
        << Bytes({0x90, 60, 100, 0xFE, 62, 100}) << "NoteOn ch1 60 100; NoteOn ch1 62 100";
    // If the payload leaked into the running status 0x90, its bytes 0x7E, 64 would show up as
    // NoteOn ch1 126 64.
    QTest::newRow("system exclusive skipped")
        << Bytes({0x90, 60, 100, 0xF0, 0x7E, 64, 64, 0xF7, 0x80, 60, 0})
        << "NoteOn ch1 60 100; NoteOff ch1 60 0";
    QTest::newRow("real-time inside system exclusive")
        << Bytes({0xF0, 1, 0xF8, 2, 0xF7, 0x90, 60, 9}) << "NoteOn ch1 60 9";
    QTest::newRow("system exclusive ends the running status")
        << Bytes({0x90, 60, 100, 0xF0, 1, 0xF7, 61, 100}) << "NoteOn ch1 60 100";
    QTest::newRow("status byte ends an unterminated system exclusive")
        << Bytes({0xF0, 1, 2, 0x90, 60, 100}) << "NoteOn ch1 60 100";
    QTest::newRow("data bytes without status ignored")
        << Bytes({60, 100, 0x90, 60, 100}) << "NoteOn ch1 60 100";
    QTest::newRow("incomplete message dropped by the next status")
        << Bytes({0x90, 60, 0xB0, 64, 127}) << "ControlChange ch1 64 127";
    QTest::newRow("incomplete message at the end gives nothing") << Bytes({0x90, 60}) << "";
    QTest::newRow("polyphonic aftertouch read to its end, gives nothing")
        << Bytes({0xA0, 60, 10, 11, 12, 0x90, 60, 1}) << "NoteOn ch1 60 1";
    // The pressure is the second printed value and the first stays 0, the reverse of a program
    // change.
    QTest::newRow("channel pressure: one data byte, running status")
        << Bytes({0xD3, 20, 21, 0x90, 60, 1})
        << "ChannelPressure ch4 0 20; ChannelPressure ch4 0 21; NoteOn ch1 60 1";
    // 0xF2 takes two data bytes, 0xF3 and 0xF1 one each, 0xF6 none. The pair 61, 1 would be a note
    // if the first 0x90 still held; it is dropped.
    QTest::newRow("system common read to its end, ends running status")
        << Bytes({0x90, 60, 1, 0xF2, 1, 2, 0xF3, 3, 0xF1, 4, 0xF6, 61, 1, 0x90, 62, 1})
        << "NoteOn ch1 60 1; NoteOn ch1 62 1";
    QTest::newRow("stray end of exclusive")
        << Bytes({0xF7, 60, 1, 0x90, 61, 2}) << "NoteOn ch1 61 2";
    QTest::newRow("empty") << Bytes({}) << "";
  }
  void parse() {
    QFETCH(std::vector<std::uint8_t>, bytes);
    QFETCH(QString, events);
    QCOMPARE(Describe(ParseAll(bytes)), events);
    // Byte by byte, as a serial stream arrives, the events are the same.
    InputParser parser;
    std::vector<InputEvent> oneByOne;
    for (std::uint8_t byte : bytes)
      if (auto event = parser.push(byte)) oneByOne.push_back(*event);
    QCOMPARE(Describe(oneByOne), events);
  }

  void resetForgetsRunningStatus() {
    InputParser parser;
    const auto noteOn = Bytes({0x90, 60});
    std::vector<InputEvent> events;
    parser.feed(noteOn.data(), noteOn.size(), [&](const InputEvent &e) { events.push_back(e); });
    // Both the status and the half-read note must go. A kept note would let 100 complete NoteOn 60
    // 100; a kept status alone would turn 100, 62 into a note on.
    parser.reset();
    const auto rest = Bytes({100, 62, 100});
    parser.feed(rest.data(), rest.size(), [&](const InputEvent &e) { events.push_back(e); });
    QVERIFY(events.empty());
  }

  void selection_data() {
    QTest::addColumn<QString>("text");  // "<unset>": no variable
    QTest::addColumn<int>("mode");      // 0 hardware, 1 none, 2 port
    QTest::addColumn<int>("source");    // index into the names below, -1: none
    QTest::newRow("unset") << "<unset>" << 0 << -1;
    QTest::newRow("empty") << "" << 0 << -1;
    QTest::newRow("blanks") << "  " << 0 << -1;
    QTest::newRow("none") << "none" << 1 << -1;
    QTest::newRow("none in capitals") << " NONE " << 1 << -1;
    QTest::newRow("first port") << "1" << 2 << 0;
    QTest::newRow("third port") << " 3 " << 2 << 2;
    // A number outside 1 to 3 still selects mode 2 but resolves to nothing, so a wrong port does
    // not turn into the hardware mode.
    QTest::newRow("zero names no port") << "0" << 2 << -1;
    QTest::newRow("past the last port") << "4" << 2 << -1;
    // Too large for a 64-bit integer: it must find no port rather than wrap to a valid index.
    QTest::newRow("huge number") << "99999999999999999999" << 2 << -1;
    QTest::newRow("part of a name, any case") << "keystation" << 2 << 1;
    // All three names contain "midi" when case is ignored, so the lowest index, 0, is expected.
    QTest::newRow("first match wins") << "midi" << 2 << 0;
    QTest::newRow("no match") << "nosuch" << 2 << -1;
  }
  void selection() {
    QFETCH(QString, text);
    QFETCH(int, mode);
    QFETCH(int, source);
    const QByteArray bytes = text.toUtf8();
    const InputSelection selection =
        ParseInputSelection(text == "<unset>" ? nullptr : bytes.constData());
    QCOMPARE(int(selection.mode), mode);
    const std::vector<std::string> names = {"Midi Through:Midi Through Port-0",
                                            "Keystation 49:Keystation 49 MIDI 1",
                                            "system:midi_capture_1"};
    // Resolved for modes 0 and 1 as well: their port must match none of the names, hence -1 in
    // those rows.
    const auto found = ResolveInputPort(selection.port, names);
    QCOMPARE(found ? int(*found) : -1, source);
  }
};

QTEST_GUILESS_MAIN(TestMidiInputParser)
#include "test_midi_input_parser.moc"
