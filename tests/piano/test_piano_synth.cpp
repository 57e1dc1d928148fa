// The piano window playing through the real built-in synthesizer. The synthesizer runs
// without an audio output; the test renders its audio and listens to it.
#include <QScrollBar>
#include <QTemporaryDir>
#include <QtTest>

#include "audio_analysis.h"
#include "midi/midi_input.h"
#include "midi/midi_synth.h"
#include "midi_test_source.h"
#include "piano/held_notes.h"
#include "piano_test_support.h"
#include "shared/forms.h"
#include "shared/midi_out.h"
#include "shared/paths.h"
#include "shared/shared.h"

using namespace zan;
using namespace pianotest;

class PianoSynthTest : public QObject {
  Q_OBJECT
  QTemporaryDir dir_;
  midi::TestInputSource input_;

  // The cast gives null if the shared output's device is of another kind; the test verifies that
  // before Render() uses the pointer unchecked.
  midi::SynthDevice *Synth() {
    return dynamic_cast<midi::SynthDevice *>(SharedMidiOutput().device());
  }
  std::vector<float> Render(double seconds) {
    midi::SynthDevice *s = Synth();
    const int frames = int(seconds * s->sampleRate());
    const auto n = static_cast<std::size_t>(frames);
    std::vector<float> l(n), r(n), m(n);
    s->render(l.data(), r.data(), frames);
    for (std::size_t i = 0; i < m.size(); ++i) m[i] = 0.5f * (l[i] + r[i]);
    return m;
  }

 private slots:
  void initTestCase() {
    qputenv("ZAN_AUDIO", "none");
    qunsetenv("ZAN_MIDI_OUT");
    qunsetenv("ZAN_SOUNDFONT");
    if (midi::FindSoundFont().empty()) QSKIP("no General MIDI soundfont installed");
    ProgramDir = dir_.path();
    midi::InstallTestInputSource(&input_);
  }
  void cleanupTestCase() { midi::InstallTestInputSource(nullptr); }

  void keysSoundAndStop_data() {
    QTest::addColumn<bool>("mouse");
    QTest::addColumn<double>("hz");
    // Equal temperament with note 69 at 440 Hz: note 72 is 440 * 2^(3/12) = 523.25 Hz.
    QTest::newRow("computer key T: note 72") << false << 523.25;
    QTest::newRow("mouse on key 40: note 64") << true << 329.63;
  }
  void keysSoundAndStop() {
    QFETCH(bool, mouse);
    QFETCH(double, hz);
    ShowPianoWindow();
    PianoWindow *p = LoadedPianoWindow();
    QVERIFY(p);
    QVERIFY(QTest::qWaitForWindowExposed(p));
    QVERIFY(Synth());
    Render(0.2);  // the load's program and pan messages settle
    if (mouse)
      MousePress(p, Qt::LeftButton, {}, KeyPoint(p, 40));
    else
      Press(T);
    const std::vector<float> tone = Render(0.5);
    const double found = test::Fundamental(tone, Synth()->sampleRate());
    QVERIFY2(test::Rms(tone) > 1e-3, qPrintable(QString::number(test::Rms(tone))));
    QVERIFY2(std::abs(test::Semitones(found, hz)) < 0.5,
             qPrintable(QStringLiteral("heard %1 Hz, expected %2 Hz").arg(found).arg(hz)));
    if (mouse)
      MouseRelease(p, Qt::LeftButton, {}, KeyPoint(p, 40));
    else
      Release(T);
    // A released note fades rather than stopping at once, so three seconds are rendered before its
    // tail is judged.
    const std::vector<float> after = Render(3.0);
    const double tail = test::Rms(after, std::size_t(Synth()->sampleRate() * 2.8));
    QVERIFY2(tail < 1e-4, qPrintable(QString::number(tail)));
    UnloadPianoWindow();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  // The MIDI keyboard's wheel bends channel 1 a whole tone up; the channel is changed to 2
  // and back. Channel 1 is at rest again: T sounds as note 72, not a whole tone higher.
  void channelChangeUnbendsTheOldChannel() {
    ShowPianoWindow();
    PianoWindow *p = LoadedPianoWindow();
    QVERIFY(p);
    QVERIFY(QTest::qWaitForWindowExposed(p));
    QVERIFY(Synth());
    Render(0.2);
    input_.send({0xE5, 0x7F, 0x7F});  // incoming channel 6: it plays on the piano's channel
    QCoreApplication::processEvents();
    p->channelSlider->setValue(1);
    p->channelSlider->setValue(0);
    Press(T);
    const std::vector<float> tone = Render(0.5);
    const double found = test::Fundamental(tone, Synth()->sampleRate());
    Release(T);
    QVERIFY2(std::abs(test::Semitones(found, 523.25)) < 0.5,
             qPrintable(QStringLiteral("heard %1 Hz, expected 523.25 Hz").arg(found)));
    UnloadPianoWindow();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
};

QTEST_MAIN(PianoSynthTest)
#include "test_piano_synth.moc"
