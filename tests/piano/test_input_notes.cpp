// The incoming-note list: what the piano sends and shows for each event from the MIDI input,
// as a table of event sequences, each step with the piano's channel and octave offset at
// that moment and the action expected.
#include <QtTest>
#include <set>

#include "piano/held_notes.h"
#include "piano/input_notes.h"
#include "program_state.h"

using namespace zan;
using namespace zan::piano;
using Kind = midi::InputEvent::Kind;

// Feeds MIDI input events to an InputNotes object and compares the action it returns, written out
// as text, with the text expected. Most behaviour sits in one table of cases: each case runs its
// steps in order on a single InputNotes, so a step depends on what the earlier ones left sounding,
// pedalled or bent. The tests after the table call the class directly for channel changes, notes
// the computer keyboard also holds, and the change notification. Notes held by the computer
// keyboard are recorded outside the InputNotes object, which is why program state is reset around
// the tests.
Q_DECLARE_METATYPE(std::vector<zan::midi::InputEvent>)

namespace {

// The channel and octave are the piano's at the time of this step, not those at the time the note
// began. An on-screen key is the note minus the octave offset: note 60 with offset 24 is key 36.
// Keys 0 to 64 exist in these cases, so with offset 24 note 88 shows key 64, while 89 and 23 sound
// without a key.
struct Step {
  midi::InputEvent event;
  int channel;
  int octave;
  const char *expected;  // messages (status in hex), then "press k", "raise k..", "program p"
};

// The casts are needed because brace initialisation rejects an implicit narrowing from int. The
// incoming channel defaults to 0, and the cases vary it to show that it does not decide where a
// note goes.
midi::InputEvent On(int note, int velocity, int inChannel = 0) {
  return {Kind::NoteOn, std::uint8_t(inChannel), std::uint8_t(note), std::uint16_t(velocity)};
}
midi::InputEvent Off(int note, int inChannel = 0) {
  return {Kind::NoteOff, std::uint8_t(inChannel), std::uint8_t(note), 0};
}
midi::InputEvent Cc(int controller, int value, int inChannel = 0) {
  return {Kind::ControlChange, std::uint8_t(inChannel), std::uint8_t(controller),
          std::uint16_t(value)};
}
midi::InputEvent Pressure(int value) { return {Kind::ChannelPressure, 0, 0, std::uint16_t(value)}; }
// The value is the whole 14-bit bend, with 8192 as the centre. It is sent as the low seven bits,
// then the high seven: 0x2800 is 10240, which is 80 * 128 + 0 and so appears as "0 80".
midi::InputEvent Bend(int value) { return {Kind::PitchBend, 0, 0, std::uint16_t(value)}; }
midi::InputEvent Program(int program) { return {Kind::ProgramChange, 0, std::uint8_t(program), 0}; }
const midi::InputEvent Lost{Kind::SourceLost, 0, 0, 0};

// The order of the parts is fixed, since the tests compare whole strings: messages, pressed key,
// raised keys, program. An action that does nothing gives an empty string, which is how the tables
// write "no effect".
QString Describe(const InputAction &a) {
  QStringList parts;
  for (const MidiMessage &m : a.messages)
    parts << QStringLiteral("%1 %2 %3").arg(m.status, 2, 16, QChar('0')).arg(m.data1).arg(m.data2);
  // A negative number means no key. Key 0 is a real key, so the test must include zero, and the
  // same goes for program 0 below.
  if (a.pressKey >= 0) parts << QStringLiteral("press %1").arg(a.pressKey);
  if (!a.raiseKeys.empty()) {
    QStringList keys;
    for (int k : a.raiseKeys) keys << QString::number(k);
    parts << QStringLiteral("raise ") + keys.join(' ');
  }
  if (a.program >= 0) parts << QStringLiteral("program %1").arg(a.program);
  return parts.join(QStringLiteral("; "));
}

struct Case {
  const char *name;
  std::vector<Step> steps;
};

// The rows of sequences_data hold indexes into this list, so both test functions must see the same
// cases in the same order. The static local is built once and returned by reference.
const std::vector<Case> &Cases() {
  // A note off ends the oldest entry for its note, whatever the piano's channel is now. With note
  // 60 started on channel 0 and then on channel 1, the first off sends "90 60 0" and leaves key 36
  // down for the other entry; the second sends "91 60 0" and raises it. Striking a note again on
  // the same channel adds a count instead, so the first off sends nothing.
  static const std::vector<Case> cases = {
      {"current channel, own velocity, no octave offset, incoming channel ignored",
       {{On(60, 100, 5), 2, 24, "92 60 100; press 36"}, {Off(60, 9), 2, 24, "92 60 0; raise 36"}}},
      {"channel changed while down: off on the old channel",
       {{On(60, 90), 0, 24, "90 60 90; press 36"}, {Off(60), 3, 36, "90 60 0; raise 36"}}},
      {"octave changed while down: the key it showed is raised",
       {{On(67, 80), 0, 36, "90 67 80; press 31"}, {Off(67), 0, 12, "90 67 0; raise 31"}}},
      {"released one by one",
       {{On(60, 100), 0, 24, "90 60 100; press 36"},
        {On(64, 101), 0, 24, "90 64 101; press 40"},
        {On(67, 102), 0, 24, "90 67 102; press 43"},
        {Off(64), 0, 24, "90 64 0; raise 40"},
        {Off(60), 0, 24, "90 60 0; raise 36"},
        {Off(67), 0, 24, "90 67 0; raise 43"}}},
      {"notes off the on-screen keyboard sound without a key",
       {{On(23, 100), 0, 24, "90 23 100"},
        {On(89, 100), 0, 24, "90 89 100"},
        {On(88, 100), 0, 24, "90 88 100; press 64"},
        {Off(23), 0, 24, "90 23 0"},
        {Off(89), 0, 24, "90 89 0"},
        {Off(88), 0, 24, "90 88 0; raise 64"}}},
      {"a note off for a note that does not sound sends nothing",
       {{Off(61), 0, 24, ""},
        {On(61, 1), 0, 24, "90 61 1; press 37"},
        {Off(61), 0, 24, "90 61 0; raise 37"},
        {Off(61), 0, 24, ""}}},
      {"struck again (two keyboards on one note): sounds until the second note off",
       {{On(60, 100), 0, 24, "90 60 100; press 36"},
        {On(60, 50), 0, 24, "90 60 50"},
        {Off(60), 0, 24, ""},
        {Off(60), 0, 24, "90 60 0; raise 36"},
        {Off(60), 0, 24, ""}}},
      {"two keyboards on one note, interleaved with another note",
       {{On(60, 100), 0, 24, "90 60 100; press 36"},
        {On(64, 100), 0, 24, "90 64 100; press 40"},
        {On(60, 90), 0, 24, "90 60 90"},
        {Off(60), 0, 24, ""},
        {Off(64), 0, 24, "90 64 0; raise 40"},
        {On(60, 80), 0, 24, "90 60 80"},
        {Off(60), 0, 24, ""},
        {Off(60), 0, 24, "90 60 0; raise 36"}}},
      {"the same note on two channels: the key stays down until both are off",
       {{On(60, 100), 0, 24, "90 60 100; press 36"},
        {On(60, 100), 1, 24, "91 60 100; press 36"},
        {Off(60), 1, 24, "90 60 0"},
        {Off(60), 1, 24, "91 60 0; raise 36"}}},
      {"sustain pedal: up goes where down went",
       {{Cc(64, 127), 2, 24, "b2 64 127"},
        {Cc(64, 100), 2, 24, "b2 64 100"},
        {On(60, 100), 4, 24, "94 60 100; press 36"},
        {Cc(64, 0), 4, 24, "b2 64 0"},
        {Cc(64, 0), 4, 24, "b4 64 0"},
        {Off(60), 4, 24, "94 60 0; raise 36"}}},
      {"pedal down on two channels, one pedal up for both",
       {{Cc(64, 127), 1, 24, "b1 64 127"},
        {Cc(64, 127), 3, 24, "b3 64 127"},
        {Cc(64, 10), 5, 24, "b1 64 10; b3 64 10"}}},
      {"modulation and pitch bend pass through, other controllers do not",
       {{Cc(1, 50), 6, 24, "b6 1 50"},
        {Bend(0x2800), 6, 24, "e6 0 80"},
        {Bend(16383), 6, 24, "e6 127 127"},
        {Cc(7, 100), 6, 24, ""},
        {Cc(10, 0), 6, 24, ""},
        {Cc(121, 0), 6, 24, ""},
        {Cc(123, 0), 6, 24, ""}}},
      {"all notes off (123) on any incoming channel ends every incoming note, pedal stays",
       {{On(60, 100, 0), 0, 24, "90 60 100; press 36"},
        {On(64, 100, 3), 2, 24, "92 64 100; press 40"},
        {Cc(64, 127), 2, 24, "b2 64 127"},
        {Cc(123, 0, 9), 2, 24, "90 60 0; 92 64 0; raise 36 40"},
        {Off(60), 2, 24, ""},
        {Cc(64, 0), 2, 24, "b2 64 0"}}},
      {"all sound off (120) on any incoming channel ends the notes and lifts the pedal",
       {{Cc(64, 127), 1, 24, "b1 64 127"},
        {On(60, 100, 2), 1, 24, "91 60 100; press 36"},
        {On(60, 100, 3), 1, 24, "91 60 100"},
        {Cc(120, 0, 15), 1, 24, "91 60 0; b1 64 0; raise 36"},
        {Cc(120, 0, 15), 1, 24, ""},
        {Off(60), 1, 24, ""}}},
      {"expression and channel pressure pass to the current channel, and come back to rest",
       {{Cc(11, 40), 3, 24, "b3 11 40"},
        {Pressure(30), 3, 24, "d3 30 0"},
        {Cc(11, 127), 3, 24, "b3 11 127"},
        {Cc(11, 10), 4, 24, "b4 11 10"},
        {Pressure(200), 4, 24, "d4 127 0"},
        {Lost, 4, 24, "d3 0 0; b4 11 127; d4 0 0"},
        {Lost, 4, 24, ""}}},
      {"program change selects the instrument and sends nothing itself",
       {{Program(5), 3, 24, "program 5"},
        {Program(0), 3, 24, "program 0"},
        {Program(127), 3, 24, "program 127"}}},
      {"source lost: every note off on its channel, pedal up, bend centred, modulation 0",
       {{On(60, 100), 0, 24, "90 60 100; press 36"},
        {On(62, 100), 1, 24, "91 62 100; press 38"},
        {On(20, 100), 1, 24, "91 20 100"},
        {Cc(64, 127), 1, 24, "b1 64 127"},
        {Bend(0), 1, 24, "e1 0 0"},
        {Cc(1, 10), 1, 24, "b1 1 10"},
        {Bend(8192), 2, 24, "e2 0 64"},
        {Lost, 2, 24, "90 60 0; 91 62 0; 91 20 0; b1 64 0; e1 0 64; b1 1 0; raise 36 38"},
        {Lost, 2, 24, ""},
        {Off(60), 2, 24, ""}}},
      {"source lost after the pedal went up and the wheels came back: notes only",
       {{On(60, 100), 0, 24, "90 60 100; press 36"},
        {Cc(64, 127), 0, 24, "b0 64 127"},
        {Cc(64, 0), 0, 24, "b0 64 0"},
        {Bend(100), 0, 24, "e0 100 0"},
        {Bend(8192), 0, 24, "e0 0 64"},
        {Cc(1, 3), 0, 24, "b0 1 3"},
        {Cc(1, 0), 0, 24, "b0 1 0"},
        {Lost, 0, 24, "90 60 0; raise 36"}}},
  };
  return cases;
}

}  // namespace

class InputNotesTest : public QObject {
  Q_OBJECT
 private slots:
  // Qt Test calls init and cleanup around each data row as well as each plain test, so no row sees
  // notes recorded by another.
  void init() { ResetProgramState(); }
  void cleanup() { ResetProgramState(); }

  void sequences_data() {
    QTest::addColumn<int>("index");
    // Only the index goes into the row, so Case needs no metatype. The case name becomes the row's
    // tag in the test output.
    for (std::size_t i = 0; i < Cases().size(); ++i) QTest::newRow(Cases()[i].name) << int(i);
  }
  void sequences() {
    QFETCH(int, index);
    // One object serves the whole case; a fresh one per step would forget the notes and pedals
    // that later steps release.
    InputNotes notes;
    int step = 0;
    for (const Step &s : Cases()[std::size_t(index)].steps) {
      const QString got = Describe(notes.Handle(s.event, s.channel, s.octave));
      const QString message = QStringLiteral("step %1 (%2)")
                                  .arg(step++)
                                  .arg(QString::fromStdString(midi::ToString(s.event)));
      // A mismatch ends the row here, so later steps do not report errors that merely follow from
      // the first one.
      QVERIFY2(got == QString::fromLatin1(s.expected),
               qPrintable(message + ": got \"" + got + "\", expected \"" + s.expected + "\""));
    }
  }

  // The piano's channel changes from 0 to 1: what the wheels, expression and pressure left on
  // channel 0 goes back to rest there, once; what is at rest sends nothing; the new channel
  // is left as it is.
  void channelChangeRestsTheOldChannel_data() {
    // A column of this type needs the metatype declared at the top, and the rows must stream
    // exactly this type, hence the spelled-out vectors.
    QTest::addColumn<std::vector<midi::InputEvent>>("events");
    QTest::addColumn<QString>("expected");
    QTest::newRow("bend") << std::vector<midi::InputEvent>{Bend(0x3000)} << "e0 0 64";
    QTest::newRow("bend back at centre")
        << std::vector<midi::InputEvent>{Bend(0x3000), Bend(8192)} << "";
    // The pedal is down on channel 0 too, yet no "b0 64 0" is expected: a channel change leaves
    // it, unlike a lost source. Expression rests at 127, modulation and pressure at 0.
    QTest::newRow("modulation, expression, pressure, pedal untouched")
        << std::vector<midi::InputEvent>{Cc(1, 90), Cc(11, 64), Pressure(5), Cc(64, 127)}
        << "b0 1 0; b0 11 127; d0 0 0";
    // Bend(0) is the lowest bend, not the rest position, so it has to be centred.
    QTest::newRow("bend and modulation, notes keep sounding")
        << std::vector<midi::InputEvent>{On(60, 100), Bend(0), Cc(1, 1)} << "e0 0 64; b0 1 0";
    QTest::newRow("nothing came in") << std::vector<midi::InputEvent>{} << "";
  }
  void channelChangeRestsTheOldChannel() {
    QFETCH(std::vector<midi::InputEvent>, events);
    QFETCH(QString, expected);
    InputNotes notes;
    for (const midi::InputEvent &e : events) notes.Handle(e, 0, 24);
    const std::size_t sounding = notes.notes().size();
    QCOMPARE(Describe(notes.ChannelChanged(1)), expected);
    // The first call has already brought channel 0 to rest, so repeating it must send nothing.
    QCOMPARE(Describe(notes.ChannelChanged(1)), QString());
    QCOMPARE(notes.notes().size(), sounding);
    // Bent on channel 1, then back to channel 0: channel 1 comes to rest.
    notes.Handle(Bend(100), 1, 24);
    QCOMPARE(Describe(notes.ChannelChanged(0)), QString("e1 0 64"));
  }

  // The computer keyboard holds note 60 on channel 0 (key 36) and note 50 on channel 1
  // (key 26): an incoming note on the same note and channel sends no note off of its own,
  // and no key the computer keyboard holds is raised.
  void besideTheComputerKeyboard() {
    InputNotes notes;
    // The arguments are note, channel and on-screen key.
    RecordHeldNote(60, 0, 36);
    RecordHeldNote(50, 1, 26);
    QCOMPARE(Describe(notes.Handle(On(60, 100), 0, 24)), QString("90 60 100; press 36"));
    QVERIFY(notes.Sounds(60, 0) && !notes.Sounds(60, 1));
    // The computer keyboard still holds note 60 on channel 0, so a note off here would cut its
    // note short.
    QCOMPARE(Describe(notes.Handle(Off(60), 0, 24)), QString(""));
    QCOMPARE(Describe(notes.Handle(On(60, 100), 2, 24)), QString("92 60 100; press 36"));
    // On channel 2 nobody else holds the note, so its note off goes out. Key 36 still stays down,
    // because the computer keyboard's note on channel 0 shows it.
    QCOMPARE(Describe(notes.Handle(Off(60), 2, 24)), QString("92 60 0"));
    notes.Handle(On(50, 100), 1, 24);
    notes.Handle(On(62, 100), 1, 24);
    // Note 50 on channel 1 ends silently, as the computer keyboard holds it with key 26. Only note
    // 62 gets a note off, and its key 62 - 24 = 38 is raised.
    QCOMPARE(Describe(notes.ReleaseAll()), QString("91 62 0; raise 38"));
  }

  void listAndNotification() {
    InputNotes notes;
    int changes = 0;
    notes.changed = [&] { ++changes; };
    notes.Handle(On(60, 100), 3, 24);
    notes.Handle(On(64, 100), 4, 36);
    notes.Handle(On(64, 90), 4, 36);  // struck again: no change of the list
    QCOMPARE(changes, 2);
    // Each entry is note, channel, key and strike count: 64 - 36 gives key 28, and its second
    // strike makes the count 2.
    QCOMPARE(notes.notes(), (std::vector<InputNote>{{60, 3, 36, 1}, {64, 4, 28, 2}}));
    QVERIFY(notes.HoldsKey(28) && notes.HoldsKey(36) && !notes.HoldsKey(40));
    // AddSoundingNotes accepts this local type, so it is enough for a collector to have an
    // Add(int).
    struct NoteSet {
      std::set<int> notes;
      void Add(int n) { notes.insert(n); }
    } set;
    // Put in beforehand to show that AddSoundingNotes adds to the set and does not replace its
    // contents.
    set.Add(48);
    notes.AddSoundingNotes(set);
    QCOMPARE(set.notes, (std::set<int>{48, 60, 64}));
    notes.Handle(Cc(64, 127), 4, 36);
    notes.Handle(Bend(0), 4, 36);
    notes.Handle(Program(3), 4, 36);
    notes.Handle(Off(70), 4, 36);
    QCOMPARE(changes, 2);  // nothing of that changes which notes sound
    // Note 60 began on channel 3 with offset 24; it is found by its note although the piano is now
    // on channel 4 with offset 36.
    notes.Handle(Off(60), 4, 36);
    QCOMPARE(changes, 3);
    // Note 64 was struck twice, but a lost source removes it at once and reports a single change.
    notes.Handle(Lost, 4, 36);
    QCOMPARE(changes, 4);
    QVERIFY(notes.Empty());
    // With the list already empty, releasing must not call changed again.
    notes.ReleaseAll();
    QCOMPARE(changes, 4);
  }
};

QTEST_GUILESS_MAIN(InputNotesTest)
#include "test_input_notes.moc"
