// OpenMidiOut: the open, the device selection and the one message box the user sees when
// the MIDI output does not open.
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QtTest>

#include "captured_stderr.h"
#include "midi/midi_service.h"
#include "midi/midi_synth.h"
#include "midi_recorder.h"
#include "shared/midi_open.h"
#include "shared/midi_out.h"
#include "shared/shared.h"

using namespace zan;

namespace {

// Drives OpenMidiOut through failing and succeeding opens and checks the shared output, standard
// error and the warning box. A failed open blocks inside a modal box, so a BoxWatcher must exist
// before the call: its timer fires in the box's own event loop, notes the box and closes it, which
// lets the open return. An installed recorder plays the device; without one the built-in
// synthesizer is opened. Recorder, device number and environment outlive a test, so init resets
// them.
const QString kTitle = QStringLiteral("ZAN Midi Piano : Initialisierungsfehler");
const QString kText = QString::fromUtf8(
    "  Der MIDI Mapper öffnet nicht. Er wird entweder gerade von einem anderen Programm "
    "benötigt, oder er wurde nicht korrekt installiert.\n\n  Das Midi Piano kann nur dann Töne "
    "abspielen, wenn sich der MIDI Mapper öffnen läßt.");

// Watches for modal message boxes while it lives, notes what they show and closes them with
// their OK button.
struct BoxWatcher {
  // Copies taken while the box is still open, so the checks can run after it has gone.
  struct Seen {
    QString title, text;
    QMessageBox::Icon icon;
    int buttons;
  };
  std::vector<Seen> seen;
  QTimer timer;

  BoxWatcher() {
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [this] {
      // The cast gives null both when nothing modal is open and when the modal widget is no
      // message box; such a tick does nothing.
      auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
      if (!box) return;
      // Noted before the click, which ends the box, so that seen.size() counts boxes.
      seen.push_back(
          {box->windowTitle(), box->text(), box->icon(), static_cast<int>(box->buttons().size())});
      // A box without an OK button is rejected instead; otherwise the open would wait on it and
      // the test would hang.
      if (QAbstractButton *ok = box->button(QMessageBox::Ok))
        ok->click();
      else
        box->reject();
    });
    timer.start();
  }
};

}  // namespace

class TestMidiOpen : public QObject {
  Q_OBJECT

 private:
  midi::Recorder recorder_;

  // A failing QCOMPARE returns from this helper only: the test is marked as failed, but its caller
  // runs on.
  static void CheckFailureBox(const BoxWatcher::Seen &box) {
    QCOMPARE(box.title, kTitle);
    QCOMPARE(box.text, kText);
    QCOMPARE(box.icon, QMessageBox::Warning);
    QCOMPARE(box.buttons, 1);
  }

 private slots:
  void initTestCase() { qputenv("ZAN_AUDIO", "none"); }

  void init() {
    // This also drops failOpen and the events left by the test before.
    recorder_ = {};
    MidiDeviceId = 0;
    qunsetenv("ZAN_SOUNDFONT");
    qunsetenv("ZAN_MIDI_OUT");
  }
  void cleanup() {
    // Closed while the recorder is still installed, because closing a device is itself reported to
    // the recorder.
    CloseMidiOut();
    midi::InstallRecorder(nullptr);
  }

  void failedOpenShowsTheMessageOncePerOpen() {
    recorder_.failOpen = true;
    midi::InstallRecorder(&recorder_);
    BoxWatcher watcher;
    OpenMidiOut();
    QCOMPARE(watcher.seen.size(), std::size_t(1));
    CheckFailureBox(watcher.seen[0]);
    QVERIFY(!SharedMidiOutput().isOpen());
    QCOMPARE(SharedMidiOutput().handle(), std::int16_t(0));
    // The program goes on silently: sending does nothing and reports nothing.
    SendMidiMessage(MidiMessage{0x90, 60, 100});
    // An empty list covers the open as well: a failed open records no event.
    QVERIFY(recorder_.events.empty());
    // The next load of the piano window tries again and says so again.
    OpenMidiOut();
    // The count adds up over the test: one box from the first open, one from this.
    QCOMPARE(watcher.seen.size(), std::size_t(2));
    // Once the device is there, the open succeeds without a word.
    recorder_.failOpen = false;
    OpenMidiOut();
    QCOMPARE(watcher.seen.size(), std::size_t(2));
    QVERIFY(SharedMidiOutput().isOpen());
    QVERIFY(SharedMidiOutput().handle() != 0);
    SendMidiMessage(MidiMessage{0x90, 60, 100});
    // Compares messages() and not events, since the successful open has added an event of its own.
    QVERIFY(recorder_.messages() == (std::vector<MidiMessage>{{0x90, 60, 100}}));
  }

  void missingSoundFontShowsTheMessage() {
    // Asked while ZAN_SOUNDFONT is still unset, because the second half of the test needs a
    // soundfont that is found by default.
    if (midi::FindSoundFont().empty()) QSKIP("no General MIDI soundfont installed");
    qputenv("ZAN_SOUNDFONT", "/nonexistent/ZAN-missing.sf2");
    BoxWatcher watcher;
    OpenMidiOut();
    QCOMPARE(watcher.seen.size(), std::size_t(1));
    CheckFailureBox(watcher.seen[0]);
    QVERIFY(!SharedMidiOutput().isOpen());
    QCOMPARE(SharedMidiOutput().handle(), std::int16_t(0));
    // With the default soundfont the built-in synthesizer opens and plays.
    qunsetenv("ZAN_SOUNDFONT");
    OpenMidiOut();
    QCOMPARE(watcher.seen.size(), std::size_t(1));
    // Null when the output holds no device or another kind, so the check below must come before
    // render.
    auto *synth = dynamic_cast<midi::SynthDevice *>(SharedMidiOutput().device());
    QVERIFY(synth);
    SendMidiMessage(MidiMessage{0x90, 72, 100});
    std::vector<float> left(4800), right(4800);
    // The samples are pulled straight from the synthesizer; one left sample above 0.01 is enough
    // to tell the note from silence.
    synth->render(left.data(), right.data(), 4800);
    QVERIFY(*std::max_element(left.begin(), left.end()) > 0.01f);
  }

  void selectionChoosesTheDevice_data() {
    QTest::addColumn<QString>("selection");
    QTest::addColumn<bool>("opens");
    QTest::addColumn<int>("deviceId");
    QTest::addColumn<QString>("said");  // on standard error
    QTest::newRow("device number 0") << "0" << true << 0 << "";
    // Lower-case "record" finds "Recorder", so the match ignores letter case.
    QTest::newRow("part of the name") << "record" << true << 0 << "";
    // The number is stored even though its open fails, hence 3; an unknown name leaves the 0 set
    // by init.
    QTest::newRow("a device that is not there")
        << "3" << false << 3 << "zan: ZAN_MIDI_OUT \"3\": MIDI output 3 is not there\n";
    QTest::newRow("a name that is not there")
        << "no such port" << false << 0
        << "zan: ZAN_MIDI_OUT \"no such port\" names no MIDI output; the outputs are: 0 "
           "\"Recorder\"\n";
  }
  void selectionChoosesTheDevice() {
    QFETCH(QString, selection);
    QFETCH(bool, opens);
    QFETCH(int, deviceId);
    QFETCH(QString, said);
    midi::InstallRecorder(&recorder_);
    qputenv("ZAN_MIDI_OUT", selection.toUtf8());
    BoxWatcher watcher;
    test::CapturedStderr captured;
    OpenMidiOut();
    // Rows that open expect an empty text, so a needless message fails them too.
    QCOMPARE(captured.take(), said);
    QCOMPARE(watcher.seen.size(), std::size_t(opens ? 0 : 1));
    QCOMPARE(SharedMidiOutput().isOpen(), opens);
    QCOMPARE(int(MidiDeviceId), deviceId);
    QCOMPARE(recorder_.events.size(), std::size_t(opens ? 1 : 0));
  }
};

// Message boxes are widgets and need a QApplication, which the guiless main would not create.
QTEST_MAIN(TestMidiOpen)
#include "test_midi_open.moc"
