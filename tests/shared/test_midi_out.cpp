// Packing of the MIDI short messages and what SendMidiMessage hands to the MIDI service.
#include <QtTest>

#include "platform/midi_service.h"
#include "shared/shared.h"

using namespace zan;

class TestMidiOut : public QObject {
  Q_OBJECT

 private:
  midi::Recorder recorder_;

  static void Mail(int status, int data1, int data2) {
    MidiStatus = status;
    MidiData1 = data1;
    MidiData2 = data2;
  }

 private slots:
  void init() {
    recorder_ = {};
    midi::InstallRecorder(&recorder_);
    hMidiOut = 0;
  }
  void cleanup() {
    midi::MidiOutClose(hMidiOut);
    midi::InstallRecorder(nullptr);
  }

  void packing_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("data1");
    QTest::addColumn<int>("data2");
    QTest::addColumn<quint32>("packed");
    QTest::newRow("note on 60 velocity 100") << 0x90 << 60 << 100 << quint32(6569104);
    QTest::newRow("note off as velocity 0, channel 16") << 0x9F << 72 << 0 << quint32(0x0000489F);
    QTest::newRow("program change: third byte 0") << 0xC3 << 40 << 0 << quint32(0x000028C3);
    QTest::newRow("pan right") << 0xB0 << 10 << 127 << quint32(0x007F0AB0);
    QTest::newRow("all bytes at their top") << 0xFF << 255 << 255 << quint32(0x00FFFFFF);
  }
  void packing() {
    QFETCH(int, status);
    QFETCH(int, data1);
    QFETCH(int, data2);
    QFETCH(quint32, packed);
    QCOMPARE(PackShortMessage(status, data1, data2), packed);
  }

  void packedBytesFromTheLowest() {
    const std::uint32_t m = PackShortMessage(0x90, 60, 100);
    QCOMPARE(m & 0xFF, 0x90u);
    QCOMPARE((m >> 8) & 0xFF, 0x3Cu);
    QCOMPARE((m >> 16) & 0xFF, 0x64u);
    QCOMPARE(m >> 24, 0x00u);
  }

  void sendsTheMailboxInOrder() {
    QCOMPARE(midi::midiOutOpen(&hMidiOut, 0, 0, 0, 0), std::uint16_t(0));
    Mail(0xC1, 5, 0);
    SendMidiMessage();
    Mail(0x91, 72, 100);
    SendMidiMessage();
    SendMidiMessage();  // the mailbox is kept: the same message again
    Mail(0x91, 72, 0);
    SendMidiMessage();
    const std::vector<std::uint32_t> expected = {0x000005C1, 0x00644891, 0x00644891, 0x00004891};
    QCOMPARE(recorder_.messages(), expected);
    QCOMPARE(MidiStatus, 0x91);
    QCOMPARE(MidiData1, 72);
    QCOMPARE(MidiData2, 0);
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
    QTest::newRow("note 256 would wrap to 0") << 256 << 100 << false;
  }
  void dataBytesOutsideTheirRangeAreNotSent() {
    QFETCH(int, data1);
    QFETCH(int, data2);
    QFETCH(bool, sent);
    QCOMPARE(midi::midiOutOpen(&hMidiOut, 0, 0, 0, 0), std::uint16_t(0));
    Mail(0x90, data1, data2);
    SendMidiMessage();
    QCOMPARE(recorder_.messages().size(), std::size_t(sent ? 1 : 0));
    if (sent) QCOMPARE(recorder_.messages()[0], PackShortMessage(0x90, data1, data2));
  }

  void sendWithoutOpenDeviceIsQuiet() {
    Mail(0x90, 60, 100);
    SendMidiMessage();  // hMidiOut is 0: nothing is open
    recorder_.failOpen = true;
    QVERIFY(midi::midiOutOpen(&hMidiOut, 0, 0, 0, 0) != 0);
    QCOMPARE(hMidiOut, std::int16_t(0));
    SendMidiMessage();
    QVERIFY(recorder_.events.empty());
  }

  void sendAfterCloseHasNoEffect() {
    QCOMPARE(midi::midiOutOpen(&hMidiOut, 0, 0, 0, 0), std::uint16_t(0));
    const std::int16_t first = hMidiOut;
    midi::MidiOutClose(hMidiOut);
    Mail(0x90, 60, 100);
    SendMidiMessage();  // hMidiOut still holds the closed handle
    QCOMPARE(midi::midiOutOpen(&hMidiOut, 0, 0, 0, 0), std::uint16_t(0));
    QVERIFY(hMidiOut != first);
    QVERIFY(recorder_.messages().empty());
  }
};

QTEST_GUILESS_MAIN(TestMidiOut)
#include "test_midi_out.moc"
