// The main window, on the real widgets (offscreen).
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cstdlib>

#include "about/about_window.h"
#include "desktop/desktop.h"
#include "desktop_recorder.h"
#include "main_window/main_window.h"
#include "midi/midi_service.h"
#include "midi_recorder.h"
#include "shared/forms.h"
#include "shared/paths.h"
#include "shared/shared.h"
#include "terms/terms_dialog.h"

using namespace zan;

namespace {

// Counts the calls to RecordEnd, which initTestCase installs as EndProgramOverride, so a test can
// close a window and the process goes on. The count runs on across windows and tests; a test that
// compares it sets it to 0 first.
int endCalls = 0;
void RecordEnd(int) { ++endCalls; }

// Modal windows that no test expects are recorded and closed, so nothing can hang.
QStringList unexpectedModals;
// True while a test handles popups or dialogs itself; the watchdog then leaves them alone. Tests
// that set it reset it through a scope guard, because a failing QCOMPARE returns from the middle
// of the function.
bool drivingDialogs = false;
// Looks every 200 ms for an open popup or modal window. This also works while a dialog's exec()
// blocks the test, because the timer fires in the nested event loop. The timer is static so that
// it goes on after this function returns.
void WatchForModals() {
  static QTimer watchdog;
  QObject::connect(&watchdog, &QTimer::timeout, [] {
    if (drivingDialogs) return;
    // Popups are asked for first, so with a menu open over a dialog the menu goes in this tick and
    // the dialog in the next.
    if (QWidget *popup = QApplication::activePopupWidget()) {
      unexpectedModals << QStringLiteral("popup");
      popup->close();
    } else if (QWidget *modal = QApplication::activeModalWidget()) {
      unexpectedModals << modal->windowTitle();
      modal->close();
    }
  });
  watchdog.start(200);
}

// Reads the display in the order that Expected builds: the chord cells, then the scale cells, then
// the title. Both lists must keep this order, since QCOMPARE compares them entry by entry.
QStringList Captions(const MainWindow &w) {
  QStringList out;
  for (auto *p : w.chordCells) out << p->caption();
  for (auto *p : w.scaleCells) out << p->caption();
  out << w.scaleTitle->caption();
  return out;
}

// The cells are one string separated by spaces, chord first. "F A C Es D F A C F G A B C D E" with
// caption "F" gives 8 chord names, 7 scale names and "F - Dur :", 16 entries in all.
QStringList Expected(const char *cells, const char *caption) {
  return QString::fromUtf8(cells).split(u' ', Qt::SkipEmptyParts)
         << QString::fromUtf8(caption) + QStringLiteral(" - Dur :");
}

// A key press as X11 delivers it: with the X key code as native scan code.
void PressNative(QWidget *w, int qtKey, quint32 scanCode, const QString &text = {}) {
  QKeyEvent press(QEvent::KeyPress, qtKey, Qt::NoModifier, scanCode, 0, 0, text);
  QApplication::sendEvent(w, &press);
}

// Child mode: a second start of the program while the parent holds the lock. Any
// message box is read out to stdout and dismissed.
int RunChild(int argc, char **argv) {
  QApplication app(argc, argv);
  ProgramDir = QString::fromLocal8Bit(qgetenv("ZAN_TEST_PROGRAM_DIR"));
  const QString mode = QString::fromLocal8Bit(argv[1]);
  if (mode == QLatin1String("--crash-holding-lock")) {
    // Exit code 3 sets a lock that could not be claimed apart from the abort, which the parent
    // process sees as a crash.
    if (!desktop::ClaimInstanceLock()) return 3;
    std::abort();  // leaves the lock file behind, as a crash would
  }
  // Load() does not return while its message box is open, so the box has to be answered from a
  // timer that is already running when Load() is called.
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [] {
    if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
      std::printf("BOX[%s][%s]\n", qPrintable(box->windowTitle()), qPrintable(box->text()));
      // Standard output is a pipe here and therefore buffered; flushing hands the line over even
      // if the process should not end normally.
      std::fflush(stdout);
      box->accept();
    }
  });
  poll.start(20);
  MainWindow w;
  const bool goOn = w.Load();
  // The parent process looks for this exact text: "LOAD 0 VISIBLE 0" means that Load() refused to
  // go on and the main window was not shown.
  std::printf("LOAD %d VISIBLE %d\n", goOn ? 1 : 0, w.isVisible() ? 1 : 0);
  return 0;
}

}  // namespace

// Each test makes its own MainWindow, but the piano window, ProgramDir, endCalls and the modal
// list are global. Tests therefore reset what they compare, and those that need a folder of their
// own put ProgramDir back through a scope guard.
class TestMainWindow : public QObject {
  Q_OBJECT
  midi::Recorder midiRecorder;
  QTemporaryDir programDir;

 private slots:
  // The override, the MIDI recorder and the program folder must be in place before the first
  // window exists, so that no test ends the process, plays through the real MIDI service or writes
  // settings outside the temporary folder.
  void initTestCase() {
    EndProgramOverride = RecordEnd;
    midi::InstallRecorder(&midiRecorder);
    ProgramDir = programDir.path();
    WatchForModals();
  }
  // Also runs after a failed test, so a piano window left open by an early return does not reach
  // the next one. The modal list is not emptied, so one stray dialog also fails the cleanup of the
  // tests that follow.
  void cleanup() {
    if (PianoWindowLoaded()) UnloadPianoWindow();
    QVERIFY2(unexpectedModals.isEmpty(), qPrintable(unexpectedModals.join(u',')));
  }

  // Compares the captions of an untouched window with those ComputeKeyDisplay gives for key 0, put
  // together in the order of Captions: chord, scale, title.
  void initialDisplayIsCMajor() {
    MainWindow w;
    QVERIFY(w.keySelectors[0]->isChecked());
    QCOMPARE(w.windowTitle(), QStringLiteral("ZAN Quintenzirkel"));
    // The design-time captions are exactly what selecting C computes.
    NoteNaming n;
    SetNoteNames(n, SharpsAndFlatsCaption, 0);
    const KeyDisplay d = ComputeKeyDisplay(n, 0);
    QStringList computed;
    for (const auto &c : d.Chord) computed << c;
    for (const auto &c : d.Scale) computed << c;
    computed << d.ScaleCaption;
    QCOMPARE(Captions(w), computed);
    QCOMPARE(w.notationButton->text(), QStringLiteral("#+b"));
    QCOMPARE(w.majorNames[18]->text(), QStringLiteral("Fis"));
    QCOMPARE(w.majorNames[19]->text(), QStringLiteral("Cis"));  // until SetNoteNames ran
  }

  // Selector numbers count semitones from C: 5 is F, 6 is Fis or Ges, 11 is H. Key 6 takes its
  // spelling from the key selected before it: after F, a key with flats, it is Ges; after H, a key
  // with sharps, it is Fis.
  void clickingSelectors() {
    MainWindow w;
    w.show();
    QTest::mouseClick(w.keySelectors[5], Qt::LeftButton);
    QVERIFY(w.keySelectors[5]->isChecked());
    QVERIFY(!w.keySelectors[0]->isChecked());
    QCOMPARE(Captions(w), Expected("F A C Es D F A C F G A B C D E", "F"));
    QCOMPARE(w.majorNames[18]->text(), QStringLiteral("Ges"));
    QCOMPARE(w.minorNames[6]->text(), QStringLiteral("es"));
    QCOMPARE(w.majorNames[19]->text(), QStringLiteral("Des"));
    QTest::mouseClick(w.keySelectors[6], Qt::LeftButton);
    QCOMPARE(Captions(w), Expected("Ges B Des E Es Ges B Des Ges As B H Des Es F", "Ges"));
    // H has to come in between, since it is the step from H that turns key 6 from Ges into Fis.
    QTest::mouseClick(w.keySelectors[11], Qt::LeftButton);
    QTest::mouseClick(w.keySelectors[6], Qt::LeftButton);
    QCOMPARE(Captions(w), Expected("Fis Ais Cis E Dis Fis Ais Cis Fis Gis Ais H Cis Dis F", "Fis"));
    QCOMPARE(w.majorNames[18]->text(), QStringLiteral("Fis"));
    // The panels are read by screen readers through their accessible names.
    QCOMPARE(w.scaleTitle->accessibleName(), QStringLiteral("Fis - Dur :"));
    QCOMPARE(w.keySelectors[6]->accessibleName(), QStringLiteral("Fis / dis"));
  }

  // Each click on the notation button changes the spelling and also selects C again, so the test
  // first moves to another key: to 10 before the first click and to 3 before the second.
  void notationToggleReturnsToC() {
    MainWindow w;
    w.show();
    QTest::mouseClick(w.keySelectors[10], Qt::LeftButton);
    QCOMPARE(Captions(w), Expected("B D F As G B D F B C D Es F G A", "B"));
    QTest::mouseClick(w.notationButton, Qt::LeftButton);
    QCOMPARE(w.notationButton->text(), QStringLiteral("#"));
    QVERIFY(w.keySelectors[0]->isChecked());
    QCOMPARE(Captions(w), Expected("C E G B A C E G C D E F G A H", "C"));
    const QStringList plain = {w.majorNames[18]->text(), w.majorNames[19]->text(),
                               w.majorNames[20]->text(), w.majorNames[21]->text(),
                               w.majorNames[22]->text(), w.minorNames[6]->text()};
    QCOMPARE(plain, QStringList({"Fis", "Cis", "Gis", "Dis", "B", "dis"}));
    // In "#" every key is spelled with sharps.
    QTest::mouseClick(w.keySelectors[3], Qt::LeftButton);
    QCOMPARE(Captions(w), Expected("Dis G B Cis C Dis G B Dis F G Gis B C D", "Dis"));
    QTest::mouseClick(w.notationButton, Qt::LeftButton);
    QCOMPARE(w.notationButton->text(), QStringLiteral("#+b"));
    QCOMPARE(w.notationButton->accessibleName(), QStringLiteral("#+b"));
    QVERIFY(w.keySelectors[0]->isChecked());
    QCOMPARE(Captions(w), Expected("C E G Ais A C E G C D E F G A H", "C"));
    QCOMPARE(w.majorNames[19]->text(), QStringLiteral("Des"));
  }

  // Rows with scan code 0 can be decided by the Qt key alone; the others carry the X key code as
  // well. Letters open the piano window, with or without a modifier, while digits, function keys,
  // the comma and the umlaut do not.
  void keys_data() {
    QTest::addColumn<int>("qtKey");
    QTest::addColumn<uint>("scanCode");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("opensPiano");
    QTest::newRow("A by label") << int(Qt::Key_A) << 0u << 0 << true;
    QTest::newRow("Z with Shift") << int(Qt::Key_Z) << 0u << int(Qt::ShiftModifier) << true;
    QTest::newRow("Q with Ctrl") << int(Qt::Key_Q) << 0u << int(Qt::ControlModifier) << true;
    QTest::newRow("T by scan code") << int(Qt::Key_T) << 28u << 0 << true;
    // On a US layout the key at Z's German place reports Y; by position it is still a letter.
    QTest::newRow("Y position") << int(Qt::Key_Y) << 29u << 0 << true;
    QTest::newRow("digit 5") << int(Qt::Key_5) << 0u << 0 << false;
    QTest::newRow("digit by scan code") << int(Qt::Key_2) << 11u << 0 << false;
    QTest::newRow("F1") << int(Qt::Key_F1) << 0u << 0 << false;
    QTest::newRow("F5 by scan code") << int(Qt::Key_F5) << 71u << 0 << false;
    QTest::newRow("comma") << int(Qt::Key_Comma) << 59u << 0 << false;
    QTest::newRow("umlaut") << int(Qt::Key_Odiaeresis) << 47u << 0 << false;
  }

  void keys() {
    QFETCH(int, qtKey);
    QFETCH(uint, scanCode);
    QFETCH(int, modifiers);
    QFETCH(bool, opensPiano);
    // Each row runs twice, once on a push button and once on a key selector, because the key must
    // work whichever control has the keyboard.
    for (int target = 0; target < 2; ++target) {
      MainWindow w;
      w.show();
      // This flag is global and outlives the window, so it is cleared before each press; otherwise
      // a value from an earlier pass could satisfy the comparison.
      PianoWindowShown = false;
      endCalls = 0;
      QWidget *focus = target == 0 ? static_cast<QWidget *>(w.minimizeButton) : w.keySelectors[7];
      QKeyEvent press(QEvent::KeyPress, qtKey, Qt::KeyboardModifiers(modifiers), scanCode, 0, 0,
                      QString());
      QApplication::sendEvent(focus, &press);
      // Let go again, wherever the keyboard went: a key still down would press only once.
      QKeyEvent release(QEvent::KeyRelease, qtKey, Qt::KeyboardModifiers(modifiers), scanCode, 0, 0,
                        QString());
      // If the press opened the piano window, the keyboard may have moved there. The release goes
      // to the widget that has the focus now, or to the first one if none has it.
      QWidget *now = QApplication::focusWidget();
      QApplication::sendEvent(now ? now : focus, &release);
      QCOMPARE(PianoWindowShown, opensPiano);
      QCOMPARE(PianoWindowLoaded(), opensPiano);
      QCOMPARE(endCalls, 0);
      if (PianoWindowLoaded()) UnloadPianoWindow();
      QVERIFY(w.keySelectors[0]->isChecked());  // nothing else changed
    }
    PianoWindowShown = false;
  }

  // Three ways to end the program, each on a window of its own: Escape with a scan code, Escape
  // without one, and the exit button. The count is not reset in between, so it has to read 1, 2
  // and 3; a way that ended the program twice would show.
  void escapeCloses() {
    MainWindow w;
    w.show();
    endCalls = 0;
    PressNative(w.keySelectors[4], Qt::Key_Escape, 9);
    QCOMPARE(endCalls, 1);
    MainWindow w2;
    w2.show();
    QTest::keyClick(w2.pianoButton, Qt::Key_Escape);
    QCOMPARE(endCalls, 2);
    MainWindow w3;
    w3.show();
    QTest::mouseClick(w3.exitButton, Qt::LeftButton);
    QCOMPARE(endCalls, 3);
  }

  // Closing the main window unloads an open piano window first, so its settings are
  // saved; with the piano window closed again, closing saves nothing.
  void closeSequence() {
    QTemporaryDir dir;
    const QString saved = ProgramDir;
    ProgramDir = dir.path();
    auto restore = qScopeGuard([&] { ProgramDir = saved; });
    const QString ini = dir.filePath(QStringLiteral("ZANPiano.ini"));
    {
      MainWindow w;
      w.show();
      endCalls = 0;
      QTest::keyClick(w.notationButton, Qt::Key_P);
      QVERIFY(PianoWindowLoaded());
      QVERIFY(PianoWindowShown);
      // No settings file may exist yet, so that finding it after close() proves that closing wrote
      // it.
      QVERIFY(!QFile::exists(ini));
      w.close();
      QCOMPARE(endCalls, 1);
      QVERIFY(!PianoWindowLoaded());
      QVERIFY(!PianoWindowShown);
      QVERIFY(QFile::exists(ini));
    }
    QVERIFY(QFile::remove(ini));
    {
      MainWindow w;
      w.show();
      QTest::keyClick(w.notationButton, Qt::Key_P);
      // This unloading writes the file. It is then removed, so that a file found after close()
      // could only come from a second save.
      UnloadPianoWindow();  // the piano window closed by itself
      QVERIFY(QFile::exists(ini));
      QVERIFY(QFile::remove(ini));
      w.close();
      // The count goes on from the first block, where it was 1. Reading 2 here also shows that
      // destroying the first window did not end the program once more.
      QCOMPARE(endCalls, 2);
      QVERIFY(!QFile::exists(ini));
    }
  }

  void pressFeedback() {
    MainWindow w;
    w.show();
    // Kept so that the test can tell that the picture really changes; comparing with
    // exitPressedPicture alone would also pass if both pictures were the same.
    const QImage before = w.exitButton->picture().toImage();
    QTest::mousePress(w.exitButton, Qt::LeftButton);
    QCOMPARE(w.exitButton->picture().toImage(), w.exitPressedPicture.toImage());
    QVERIFY(w.exitButton->picture().toImage() != before);
    // Released outside: no click, the changed picture stays.
    QTest::mouseRelease(w.exitButton, Qt::LeftButton, {}, QPoint(-20, -20));
    endCalls = 0;
    QCOMPARE(endCalls, 0);
    QCOMPARE(w.exitButton->picture().toImage(), w.exitPressedPicture.toImage());
    QTest::mousePress(w.helpButton, Qt::LeftButton);
    QCOMPARE(w.helpButton->text(), QStringLiteral("!"));
    // The click pops up the help menu; the button reads "?" again while it is open.
    QString captionWhileOpen;
    bool menuShown = false;
    drivingDialogs = true;
    auto quietAgain = qScopeGuard([] { drivingDialogs = false; });
    // Must be set before the mouse button is released: the menu runs its own event loop inside
    // that call, which returns only when the menu closes. After 50 ms the timer fires in that
    // loop, notes the caption and closes the menu.
    QTimer::singleShot(50, [&] {
      captionWhileOpen = w.helpButton->text();
      if (QWidget *popup = QApplication::activePopupWidget()) {
        menuShown = true;
        popup->close();
      }
    });
    QTest::mouseRelease(w.helpButton, Qt::LeftButton);
    // Without this check a menu that did not open would go unnoticed, since the button's text
    // afterwards would still be "?".
    QVERIFY(menuShown);
    QCOMPARE(captionWhileOpen, QStringLiteral("?"));
    QCOMPARE(w.helpButton->text(), QStringLiteral("?"));
  }

  void sizeLock() {
    MainWindow w;
    w.show();
    const QSize start = w.size();
    // The divisions give a client area of at least 417 by 353 pixels.
    QVERIFY(start.width() >= 6255 / 15 && start.height() >= 5295 / 15);
    // Every control lies whole inside the client area.
    for (QWidget *child : w.findChildren<QWidget *>()) {
      // findChildren also returns grandchildren, whose geometry is relative to their own parent
      // and cannot be compared with the window's rectangle.
      if (child->parentWidget() != &w) continue;
      QVERIFY2(w.rect().contains(child->geometry()), qPrintable(child->objectName()));
    }
    w.resize(start.width() + 80, start.height() + 50);
    QCOMPARE(w.size(), start);
    w.setWindowState(Qt::WindowMaximized);
    QTRY_VERIFY(!(w.windowState() & Qt::WindowMaximized));
    // The window leaves the maximized state some time after the request. Looking again 50 ms later
    // makes sure that it stays out of it and did not only pass through.
    QTest::qWait(50);
    QVERIFY(!(w.windowState() & Qt::WindowMaximized));
    QTRY_COMPARE(w.size(), start);
    QTest::mouseClick(w.minimizeButton, Qt::LeftButton);
    QVERIFY(w.windowState() & Qt::WindowMinimized);
  }

  void companionProgram() {
    QTemporaryDir dir;
    const QString saved = ProgramDir;
    ProgramDir = dir.path();
    auto restore = qScopeGuard([&] { ProgramDir = saved; });
    MainWindow w;
    w.show();
    // The recorder only notes which program would be started, so the path can be checked though no
    // such file exists. It is a local object and is taken out right after the click; the later
    // clicks use the real service.
    desktop::Recorder rec;
    desktop::InstallServices(&rec);
    QTest::mouseClick(w.instrumentListImage, Qt::LeftButton, {}, QPoint(5, 5));
    desktop::InstallServices(nullptr);
    QCOMPARE(rec.started, QStringList{dir.path() + QStringLiteral("/MidiList")});
    // Missing companion program: nothing happens, nothing is reported.
    QVERIFY(!desktop::StartProgram(dir.filePath(QStringLiteral("MidiList"))));
    // A present one is started as a program with an argument list (no shell).
    const QString marker = dir.filePath(QStringLiteral("started"));
    QFile script(dir.filePath(QStringLiteral("MidiList")));
    QVERIFY(script.open(QIODevice::WriteOnly));
    // The script creates its marker beside itself, so the marker appears in the temporary folder
    // whatever the working directory is.
    script.write("#!/bin/sh\ntouch \"$(dirname \"$0\")/started\"\n");
    script.close();
    script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
    QTest::mouseClick(w.instrumentListImage, Qt::LeftButton, {}, QPoint(5, 5));
    // The script runs as a process of its own, so its marker may appear only after the click has
    // returned.
    QTRY_VERIFY(QFile::exists(marker));
  }

  // The start-up: terms only while there is no settings file, About at every start,
  // after the main window has been shown.
  void startUpOrder_data() {
    QTest::addColumn<bool>("settingsFile");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("first start") << false << QStringList{"AGB main hidden", "About main visible"};
    QTest::newRow("later start") << true << QStringList{"About main visible"};
  }
  // Load() blocks in each start-up dialog, so a timer answers the dialogs from their nested event
  // loops and notes whether the main window was visible at that moment.
  void startUpOrder() {
    QFETCH(bool, settingsFile);
    QFETCH(QStringList, expected);
    QTemporaryDir dir;
    const QString saved = ProgramDir;
    ProgramDir = dir.path();
    auto restore = qScopeGuard([&] {
      ProgramDir = saved;
      drivingDialogs = false;
    });
    if (settingsFile) {
      QFile f(dir.filePath(QStringLiteral("zanpiano.ini")));  // any letter case counts
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write("[ZAN Piano Einstellungen]\r\n");
    }
    MainWindow w;
    QStringList seen;
    drivingDialogs = true;
    QTimer driver;
    connect(&driver, &QTimer::timeout, this, [&] {
      QWidget *modal = QApplication::activeModalWidget();
      const QString main =
          w.isVisible() ? QStringLiteral("main visible") : QStringLiteral("main hidden");
      if (auto *terms = qobject_cast<TermsDialog *>(modal)) {
        seen << QStringLiteral("AGB ") + main;
        // The click lands 4 pixels from the left edge at half height, on the box itself, and not
        // in the middle of a widget that may be wider than its text.
        QTest::mouseClick(terms->acceptBox, Qt::LeftButton, {},
                          QPoint(4, terms->acceptBox->height() / 2));
        QTest::mouseClick(terms->okButton, Qt::LeftButton);
      } else if (auto *about = qobject_cast<AboutWindow *>(modal)) {
        seen << QStringLiteral("About ") + main;
        // This key has to close the window: if it were still open at the next tick, 30 ms later, a
        // second "About" entry would make the list differ from the expected one.
        QTest::keyClick(about->webSiteButton, Qt::Key_Space);
      }
    });
    driver.start(30);
    QVERIFY(w.Load());
    driver.stop();
    QCOMPARE(seen, expected);
    QVERIFY(w.isVisible());
    // Accepting the terms writes nothing: the dialog comes back at the next start.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), settingsFile ? 1 : 0);
    // Centred on the screen.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    QVERIFY(qAbs(w.frameGeometry().center().x() - screen.center().x()) <= 2);
    QVERIFY(qAbs(w.frameGeometry().center().y() - screen.center().y()) <= 2);
  }

  void secondInstanceIsRefused() {
    QTemporaryDir programDir;
    // Starts this same test program in a child mode and waits up to 20 seconds. A crash is
    // returned as -1, so it cannot be taken for an ordinary exit code. The child inherits
    // XDG_RUNTIME_DIR, so both processes look for the lock in the same place.
    auto child = [&](const QString &mode) {
      QProcess p;
      QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
      env.insert(QStringLiteral("ZAN_TEST_PROGRAM_DIR"), programDir.path());
      p.setProcessEnvironment(env);
      p.start(QCoreApplication::applicationFilePath(), {mode});
      p.waitForFinished(20000);
      return std::make_pair(p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
                            QString::fromUtf8(p.readAllStandardOutput()));
    };
    // A crashed instance leaves its lock behind; it must not block the next start.
    child(QStringLiteral("--crash-holding-lock"));
    // This process now holds the lock, which the second start below depends on.
    QVERIFY(desktop::ClaimInstanceLock());
    // While this process holds the lock, a second start only shows its message.
    const auto [code, out] = child(QStringLiteral("--second-start"));
    QCOMPARE(code, 0);
    QVERIFY2(out.contains(QStringLiteral("BOX[ZAN Quintenzirkel][Das Programm läuft schon !]")),
             qPrintable(out));
    QVERIFY2(out.contains(QStringLiteral("LOAD 0 VISIBLE 0")), qPrintable(out));
    // The second start must leave nothing in its program folder, neither settings nor a lock file.
    QCOMPARE(QDir(programDir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
             QStringList());
  }
};

int main(int argc, char **argv) {
  // Keep the instance lock away from any program running on this machine.
  static QTemporaryDir runtime;
  // A child mode must keep the XDG_RUNTIME_DIR it inherited. With a new folder of its own it would
  // not see the lock of the process that started it, and the second start would not be refused.
  if (argc < 2 || QByteArray(argv[1]).startsWith("--") == false)
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
  if (argc >= 2 && QByteArray(argv[1]).startsWith("--") &&
      QByteArray(argv[1]) != "--crash-holding-lock" && QByteArray(argv[1]) != "--second-start") {
    // not a child mode: fall through to the test runner
  } else if (argc >= 2 && QByteArray(argv[1]).startsWith("--")) {
    // Has to return before the QApplication below is made, because RunChild makes its own and a
    // process may have only one.
    return RunChild(argc, argv);
  }
  QApplication app(argc, argv);
  TestMainWindow t;
  return QTest::qExec(&t, argc, argv);
}
#include "test_main_window.moc"
