#pragma once
// The piano window tests' common set-up: the real piano window (offscreen, or under X11 when
// run so) playing into the recording MIDI device, a stand-in main window, and a program
// directory of its own for the settings file.
#include <QApplication>
#include <QGroupBox>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <functional>

#include "piano_test_support.h"
#include "program_state.h"
#include "shared/forms.h"
#include "shared/paths.h"
#include "shared/settings.h"
#include "shared/shared.h"

namespace pianotest {

using Msgs = std::vector<zan::MidiMessage>;

// Each test case derives from it and calls the four steps from its initTestCase,
// cleanupTestCase, init and cleanup.
class PianoWindowFixture {
 protected:
  QTemporaryDir dir_;
  zan::midi::Recorder rec_;
  QWidget mainWindow_;
  QPushButton *mainButton_ = nullptr;  // takes the keyboard in the main window

  void SetUpCase() {
    QVERIFY(dir_.isValid());
    zan::ProgramDir = dir_.path();
    zan::midi::InstallRecorder(&rec_);
    zan::MainWindowWidget = &mainWindow_;
    mainButton_ = new QPushButton(QStringLiteral("main"), &mainWindow_);
    mainWindow_.resize(200, 100);
  }
  void TearDownCase() {
    zan::midi::InstallRecorder(nullptr);
    zan::MainWindowWidget = nullptr;
  }
  void SetUp() {
    QFile::remove(zan::SettingsFilePath());
    zan::ResetProgramState();
    rec_.clear();
    rec_.failOpen = false;
  }
  void TearDown() {
    if (zan::PianoWindowLoaded()) Close();
    QVERIFY(!QApplication::overrideCursor());
  }

  zan::PianoWindow *Open() {
    zan::ShowPianoWindow();
    zan::PianoWindow *p = zan::LoadedPianoWindow();
    if (p && !QTest::qWaitForWindowExposed(p)) return nullptr;
    if (p) {
      p->activateWindow();
      if (!QTest::qWaitForWindowActive(p)) qWarning("piano window not active");
    }
    return p;
  }
  void Close() {
    zan::UnloadPianoWindow();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  static QString Caption(QGroupBox *frame) { return frame->title(); }
  static int PressedKeys(zan::PianoWindow *p) {
    int n = 0;
    for (zan::SSPanel *k : p->keys) n += k->bevel() == zan::BevelNone;
    return n;
  }
  void WriteSettings(const zan::ChannelSettings &s) {
    QVERIFY(zan::WriteSettingsFile(zan::SettingsFilePath(), s));
  }
  // Messages since the last clear.
  Msgs Sent() const { return pianotest::Sent(rec_); }

  // Takes the keyboard away from the piano in one of the ways a user can, runs whileAway
  // there, and gives the keyboard back.
  void Away(zan::PianoWindow *p, const QString &how, const std::function<void()> &whileAway) {
    if (!p->isActiveWindow()) p->activateWindow();
    QTRY_VERIFY(p->isActiveWindow());
    p->volumeSlider->setFocus();
    if (how == "other window") {
      mainWindow_.showNormal();
      mainWindow_.activateWindow();
      mainButton_->setFocus();
      QTRY_VERIFY(mainWindow_.isActiveWindow());
      whileAway();
      p->activateWindow();
      QTRY_VERIFY(p->isActiveWindow());
    } else if (how == "selector list") {
      p->instrumentSelector->showPopup();
      QTRY_VERIFY(QApplication::activePopupWidget());
      whileAway();
      p->instrumentSelector->hidePopup();
    } else if (how == "pop-up menu") {
      bool seen = false;
      QTimer::singleShot(0, [&] {
        QWidget *menu = QApplication::activePopupWidget();
        seen = menu != nullptr;
        whileAway();
        if (menu) menu->close();
      });
      QTest::mouseClick(p->helpButton, Qt::LeftButton);
      QVERIFY(seen);
    } else if (how == "message box") {
      bool seen = false;
      QTimer::singleShot(0, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        seen = box != nullptr;
        whileAway();
        if (box) box->accept();
      });
      Press(FKey(1));
      QVERIFY(seen);
      Release(FKey(1));
    } else if (how == "minimised") {
      p->showMinimized();
      QTRY_VERIFY(p->isMinimized());
      whileAway();
      zan::ShowPianoWindow();
      p->activateWindow();
      QTRY_VERIFY(p->isActiveWindow());
    }
    p->volumeSlider->setFocus();
  }
};

}  // namespace pianotest
