// The MIDI service's device list and selection, and the RtMidi backend's ALSA path.
#include <unistd.h>

#include <QtTest>

#include "midi/midi_rtmidi.h"
#include "midi/midi_service.h"
#include "midi_recorder.h"

using namespace zan::midi;

// Works through device choice from text to port: selection strings are resolved to device numbers,
// the service opens and lists devices, and the ALSA port device is driven directly. The resolver
// gets a fixed name list, so its rows do not depend on the machine. The open test puts a recorder
// in place of the real devices, while the last two tests look at the real device list.
class TestMidiService : public QObject {
  Q_OBJECT

 private slots:
  void resolveSelection_data() {
    QTest::addColumn<QString>("selection");
    QTest::addColumn<int>("device");  // -1: nothing matches
    QTest::newRow("number") << "2" << 2;
    QTest::newRow("number with blanks") << " 1 " << 1;
    QTest::newRow("number beyond the list") << "7" << 7;
    QTest::newRow("part of a name") << "reader" << 2;
    QTest::newRow("letter case ignored") << "SYNTH" << 0;
    QTest::newRow("first match wins") << "port" << 1;
    QTest::newRow("no match") << "nosuch" << -1;
    QTest::newRow("empty") << "" << -1;
    QTest::newRow("too large for a device number") << "40000" << -1;
  }
  void resolveSelection() {
    QFETCH(QString, selection);
    QFETCH(int, device);
    // Selection "7" gives 7 although the last index is 2, so a number is not checked against the
    // list. "port" occurs in entries 1 and 2 and gives 1. 40000 is above 32767, the largest
    // std::int16_t, the type open() takes.
    const std::vector<std::string> names = {"Eingebauter GM-Synthesizer", "Midi Through Port-0",
                                            "zanreader:in (port)"};
    const auto found = ResolveDeviceSelection(selection.toStdString(), names);
    QCOMPARE(found.has_value() ? int(*found) : -1, device);
  }

  void openRejectsUnknownDevices_data() {
    QTest::addColumn<int>("device");
    QTest::newRow("negative") << -1;
    QTest::newRow("past the last") << 1;
  }
  void openRejectsUnknownDevices() {
    QFETCH(int, device);
    Recorder recorder;
    InstallRecorder(&recorder);
    MidiOutput output;
    const int result = output.open(static_cast<std::int16_t>(device));
    // Uninstalled before the checks, because a failing QCOMPARE returns at once and would leave a
    // pointer to the local recorder installed.
    InstallRecorder(nullptr);
    QCOMPARE(result, int(ErrBadDeviceId));
    QVERIFY(!output.isOpen());
    QCOMPARE(output.handle(), std::int16_t(0));
    QVERIFY(recorder.events.empty());
  }

  void synthesizerComesFirst() {
    const auto names = ListDeviceNames();
    QVERIFY(!names.empty());
    QVERIFY(QString::fromStdString(names[0]).contains("Synthesizer"));
    // Asking for device 0 only does not ask the port backends.
    QCOMPARE(ListDevices(1).size(), std::size_t(1));
  }

  // This machine has no ALSA sequencer: the ALSA path must give up without an exception.
  void alsaWithoutSequencerFailsCleanly() {
    if (access("/dev/snd/seq", F_OK) == 0) QSKIP("an ALSA sequencer is present");
    QVERIFY(PortNames(PortApi::Alsa).empty());
    auto device = MakePortDevice(PortApi::Alsa, "Midi Through:Midi Through Port-0 14:0");
    QVERIFY(!device->open());
    QVERIFY(!device->send({0x90, 60, 100}));
    device->close();
    // A running JACK server can add ports to the list, so the exact count holds just without one.
    if (!JackServerRunning()) QCOMPARE(ListDeviceNames().size(), std::size_t(1));
  }
};

QTEST_GUILESS_MAIN(TestMidiService)
#include "test_midi_service.moc"
