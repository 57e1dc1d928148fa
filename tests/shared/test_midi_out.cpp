// The MIDI message type, and what SendMidiMessage hands to the program's output.
#include <QtTest>

#include "midi/midi_service.h"
#include "midi_recorder.h"
#include "send_message.h"
#include "shared/midi_out.h"
#include "shared/shared.h"

using namespace zan;

// Checks how a MidiMessage is packed into one 32-bit number and back, and which messages reach an
// open device. A recorder takes the device's place: a test opens the output, sends, and then reads
// the recorder's messages, or its events, which hold opens and closes too. The output is shared by
// the whole program, so init installs an emptied recorder and cleanup closes the output before
// taking the recorder away.
class TestMidiOut : public QObject {
  Q_OBJECT

 private:
  midi::Recorder recorder_;

 private slots:
  void init() {
    recorder_ = {};
    midi::InstallRecorder(&recorder_);
  }
  void cleanup() {
    CloseMidiOut();
    midi::InstallRecorder(nullptr);
  }

  void packing_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("data1");
    QTest::addColumn<int>("data2");
    QTest::addColumn<quint32>("packed");
    // Status is the lowest byte, then data1, then data2: 100 * 65536 + 60 * 256 + 144 = 6569104.
    QTest::newRow("note on 60 velocity 100") << 0x90 << 60 << 100 << quint32(6569104);
    QTest::newRow("note off as velocity 0, channel 16") << 0x9F << 72 << 0 << quint32(0x0000489F);
    QTest::newRow("program change: third byte 0") << 0xC3 << 40 << 0 << quint32(0x000028C3);
    QTest::newRow("pan right") << 0xB0 << 10 << 127 << quint32(0x007F0AB0);
    // Packing keeps whole bytes, so 255 passes here; the limit of 127 for data bytes applies on
    // sending.
    QTest::newRow("all bytes at their top") << 0xFF << 255 << 255 << quint32(0x00FFFFFF);
    QTest::newRow("pitch bend centre") << 0xE2 << 0 << 64 << quint32(0x004000E2);
  }
  void packing() {
    QFETCH(int, status);
    QFETCH(int, data1);
    QFETCH(int, data2);
    QFETCH(quint32, packed);
    const MidiMessage message{status, data1, data2};
    QCOMPARE(message.pack(), packed);
    QCOMPARE(MidiMessage::unpack(packed), message);
  }

  void unpackKeepsOnlyTheThreeLowBytes() {
    // The top byte 0xAB is dropped; 0x64, 0x3C and 0x90 are 100, 60 and 0x90.
    QCOMPARE(MidiMessage::unpack(0xAB643C90), (MidiMessage{0x90, 60, 100}));
  }

  void packedBytesFromTheLowest() {
    const std::uint32_t m = MidiMessage{0x90, 60, 100}.pack();
    QCOMPARE(m & 0xFF, 0x90u);
    QCOMPARE((m >> 8) & 0xFF, 0x3Cu);
    QCOMPARE((m >> 16) & 0xFF, 0x64u);
    QCOMPARE(m >> 24, 0x00u);
  }

  void sendsInOrder() {
    QCOMPARE(OpenOutput(0), 0);
    // The note on appears twice on purpose: equal messages in a row must both arrive.
    const std::vector<MidiMessage> expected = {
        {0xC1, 5, 0}, {0x91, 72, 100}, {0x91, 72, 100}, {0x91, 72, 0}};
    for (const MidiMessage &m : expected) SendMidiMessage(m);
    QCOMPARE(recorder_.messages(), expected);
  }

  void dataBytesOutsideTheirRangeAreNotSent_data() {
    QTest::addColumn<int>("data1");
    QTest::addColumn<int>("data2");
    QTest::addColumn<bool>("sent");
    QTest::newRow("lowest note") << 0 << 100 << true;
    QTest::newRow("highest note, highest velocity") << 127 << 127 << true;
    QTest::newRow("note 128") << 128 << 100 << false;
    QTest::newRow("note 132 (Ctrl with octave offset 48)") << 132 << 100 << false;
    QTest::newRow("note off of note 132") << 132 << 0 << false;
    QTest::newRow("negative note") << -1 << 100 << false;
    QTest::newRow("velocity 128") << 60 << 128 << false;
    // The low byte of 256 is 0, so a range check made after packing would let it through as note
    // 0.
    QTest::newRow("note 256 would wrap to 0") << 256 << 100 << false;
  }
  void dataBytesOutsideTheirRangeAreNotSent() {
    QFETCH(int, data1);
    QFETCH(int, data2);
    QFETCH(bool, sent);
    QCOMPARE(OpenOutput(0), 0);
    SendMidiMessage(MidiMessage{0x90, data1, data2});
    QCOMPARE(recorder_.messages().size(), std::size_t(sent ? 1 : 0));
    // Guarded because element 0 does not exist when the message was held back.
    if (sent) QCOMPARE(recorder_.messages()[0], (MidiMessage{0x90, data1, data2}));
  }

  void sendWithoutOpenDeviceIsQuiet() {
    Send(0x90, 60, 100);  // nothing is open
    recorder_.failOpen = true;
    // OpenOutput gives 0 for success and another value for failure.
    QVERIFY(OpenOutput(0) != 0);
    QVERIFY(!SharedMidiOutput().isOpen());
    Send(0x90, 60, 100);
    QVERIFY(recorder_.events.empty());
  }

  void sendAfterCloseHasNoEffect() {
    QCOMPARE(OpenOutput(0), 0);
    const std::int16_t first = SharedMidiOutput().handle();
    CloseMidiOut();
    Send(0x90, 60, 100);
    QCOMPARE(OpenOutput(0), 0);
    // A reopen gets a new handle, so an old one cannot be mistaken for the current device.
    QVERIFY(SharedMidiOutput().handle() != first);
    // Checked after the reopen, so a message kept back and delivered late would show as well.
    QVERIFY(recorder_.messages().empty());
  }

  // The output closes its device when it is destroyed, and a reopen closes the one before.
  void outputClosesItsDevice() {
    {
      // A local output, apart from the shared one, whose lifetime ends with the block; it reports
      // to the same recorder.
      midi::MidiOutput output;
      QCOMPARE(int(output.open(0)), 0);
      const std::int16_t first = output.handle();
      QCOMPARE(int(output.open(0)), 0);
      // The three events are open, close of the first device, open of the second.
      QCOMPARE(recorder_.events.size(), std::size_t(3));
      QCOMPARE(recorder_.events[1].kind, midi::RecordedEvent::Close);
      QCOMPARE(recorder_.events[1].handle, first);
    }
    // The recorder outlives the block, so the close made by the destructor can be read here as the
    // fourth event.
    QCOMPARE(recorder_.events.size(), std::size_t(4));
    QCOMPARE(recorder_.events[3].kind, midi::RecordedEvent::Close);
    QCOMPARE(recorder_.events[3].handle, recorder_.events[2].handle);
  }
};

QTEST_GUILESS_MAIN(TestMidiOut)
#include "test_midi_out.moc"
