#pragma once
// The main window tests' common set-up: the real main window, shown, with the piano it
// opens, playing into the recording MIDI device, the tests' MIDI input source in place of
// the MIDI systems, a program directory of its own, and the end of the program recorded.
#include <QApplication>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include "main_window/main_window.h"
#include "midi/midi_input.h"
#include "midi_test_source.h"
#include "piano_test_support.h"
#include "program_state.h"
#include "shared/forms.h"
#include "shared/paths.h"
#include "shared/program_end.h"
#include "shared/settings.h"
#include "shared/shared.h"
#include "shared/view_choices.h"

namespace circletest {

using Msgs = std::vector<zan::MidiMessage>;

// How often the program ended since the test began (EndProgramOverride).
inline int ended = 0;
inline void RecordEnd(int) { ++ended; }

// Each test case derives from it and calls the four steps from its initTestCase,
// cleanupTestCase, init and cleanup.
class MainWindowFixture {
 protected:
  QTemporaryDir dir_;
  zan::midi::Recorder rec_;
  zan::midi::TestInputSource input_;
  zan::MainWindow *main_ = nullptr;

  void SetUpCase() {
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(dir_.isValid());
    zan::ProgramDir = dir_.path();
    zan::EndProgramOverride = RecordEnd;
    zan::midi::InstallRecorder(&rec_);
    zan::midi::InstallTestInputSource(&input_);
    qunsetenv("ZAN_MIDI_IN");
  }
  void TearDownCase() {
    zan::midi::InstallTestInputSource(nullptr);
    zan::midi::InstallRecorder(nullptr);
  }
  // A fresh main window with the names of the start-up, which these tests do not run;
  // `viewChoices`: their file in the program directory, new, with the defaults.
  void SetUp(bool viewChoices = false) {
    QFile::remove(zan::SettingsFilePath());
    zan::ResetProgramState();
    if (viewChoices) {
      QFile::remove(dir_.filePath(QStringLiteral("ZANAuswahl.ini")));
      zan::OpenViewChoices(dir_.filePath(QStringLiteral("ZANAuswahl.ini")));
    }
    ended = 0;
    rec_.clear();
    main_ = new zan::MainWindow();
    main_->onKeySelected(0);
    main_->show();
    QVERIFY(QTest::qWaitForWindowExposed(main_));
  }
  void TearDown() {
    if (zan::PianoWindowLoaded()) zan::UnloadPianoWindow();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    delete main_;
    main_ = nullptr;
  }

  Msgs Sent() const { return pianotest::Sent(rec_); }
  // The piano window, opened from the main window's button when not loaded.
  zan::PianoWindow *Piano() {
    if (!zan::PianoWindowLoaded()) {
      main_->onPianoClicked();
      zan::PianoWindow *p = zan::LoadedPianoWindow();
      if (!p || !QTest::qWaitForWindowExposed(p)) return nullptr;
    }
    return zan::LoadedPianoWindow();
  }
  void Select(int key) { main_->keySelectors[std::size_t(key)]->click(); }
  void SetNotation(const QString &caption) {
    if (main_->notationButton->text() != caption) main_->notationButton->click();
  }
  // Presses and releases the left mouse button on a panel of the main window.
  static void PressOn(QWidget *w) { QTest::mousePress(w, Qt::LeftButton, {}, w->rect().center()); }
  static void ReleaseOn(QWidget *w) {
    QTest::mouseRelease(w, Qt::LeftButton, {}, w->rect().center());
  }
  // The name in the circle's centre.
  QString Centre() {
    QCoreApplication::processEvents();  // the name follows from the event loop
    return main_->soundingName->text();
  }
  // Waits until at least n messages were sent (polling finely: the scale's pace is short).
  std::size_t WaitForMessages(std::size_t n, int ms = 8000) {
    QElapsedTimer t;
    t.start();
    while (rec_.messages().size() < n && t.elapsed() < ms) QTest::qWait(2);
    return rec_.messages().size();
  }
};

}  // namespace circletest
