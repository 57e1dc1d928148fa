/*
 * Tests the About window from its captions and layout to its keys, its picture button and its
 * window states. Tests of captions, geometry and window states build a Ueber directly, while those
 * that need the real modal run go through ShowAboutAnd, which acts on the window from a timer
 * while ShowAboutWindow blocks. Page openings and pointer moves are read back from recorder_,
 * which init clears and installs before each test function and data row. ProgramDir decides where
 * the page is written, so it must be set before the window is shown.
 */
#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>

#include "about/about.h"
#include "about/web_link_page.h"
#include "platform/desktop.h"
#include "shared/forms.h"
#include "shared/info_texts.h"
#include "shared/paths.h"
#include "shared/shared.h"
#include "shared/twips.h"
#include "threed/threed.h"

using namespace zan;

namespace {

// Gives null both when no modal window is up and when the active one is of another class, so
// callers need just one check.
Ueber *OpenAbout() { return qobject_cast<Ueber *>(QApplication::activeModalWidget()); }

// Runs `step` on the About window once the modal window is up, then returns from
// ShowAboutWindow. A window still open after a while is closed so that a fault cannot hang.
bool ShowAboutAnd(const std::function<void(Ueber *)> &step) {
  bool ran = false;
  // ShowAboutWindow does not return until the window closes, so the step has to run from a timer
  // inside its event loop. Both timers must therefore be started before that call.
  QTimer poll;
  poll.setInterval(10);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    Ueber *w = OpenAbout();
    if (!w || !w->isVisible()) return;
    // Stopped before the step runs, since a step that processes events could otherwise let the
    // timer fire again and run it twice.
    poll.stop();
    ran = true;
    step(w);
  });
  poll.start();
  QTimer safety;
  safety.setSingleShot(true);
  QObject::connect(&safety, &QTimer::timeout, [] {
    if (Ueber *w = OpenAbout()) w->reject();
  });
  safety.start(10000);
  ShowAboutWindow();
  // True says only that the step was started. A step that leaves the window open still yields true
  // after the 10 second timer has rejected the window, so tests check the closing themselves.
  return ran;
}

QByteArray ReadAll(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

class TestAbout : public QObject {
  Q_OBJECT
 private slots:
  void init();
  void cleanup();
  void textsFromMakerSettings();
  void layout();
  void modalCentredPointerOverButton();
  void anyKeyClosesWithoutPage_data();
  void anyKeyClosesWithoutPage();
  void pictureButtonWritesOpensCloses_data();
  void pictureButtonWritesOpensCloses();
  void minimiseAndMaximiseUndone();

 private:
  // Shared by all tests of this object and not emptied between them. The key test relies on no
  // page ever being written here, which is why the picture button test uses a directory of its
  // own.
  QTemporaryDir dir_;
  desktop::Recorder recorder_;
};

void TestAbout::init() {
  recorder_ = {};
  desktop::InstallRecorder(&recorder_);
  ProgramDir = dir_.path();
}

// The recorder is a member of the test object, so the installed pointer is withdrawn before it can
// outlive it.
void TestAbout::cleanup() { desktop::InstallRecorder(nullptr); }

void TestAbout::textsFromMakerSettings() {
  Ueber w;
  QCOMPARE(w.windowTitle(), QStringLiteral("Über ZAN Quintenzirkel"));
  QCOMPARE(w.Panel[1]->caption(), QStringLiteral("Z A N  Quintenzirkel Vers. 3.0"));
  QCOMPARE(w.Panel[2]->caption(), RightsLine());
  QVERIFY(w.Panel[2]->caption().contains(QString::fromUtf8(AuthorName)));
  QCOMPARE(w.Panel[3]->caption(), QString::fromUtf8(AuthorName));
  QCOMPARE(w.Panel[4]->caption(), QString::fromUtf8(AuthorStreet));
  QCOMPARE(w.Panel[5]->caption(), QString::fromUtf8(AuthorCity));
  QCOMPARE(w.Panel[8]->caption(), QStringLiteral("http://") + QString::fromUtf8(MakerDomain));
  QCOMPARE(w.Panel[9]->caption(), QStringLiteral(" E-Mail : ") + QString::fromUtf8(MakerEmail));
  QCOMPARE(w.Panel[9]->accessibleName(), w.Panel[9]->caption());
  QCOMPARE(w.Command3D1->picture().size(), QSize(64, 48));
  QVERIFY(w.Command3D1->text().isEmpty());
}

void TestAbout::layout() {
  Ueber w;
  w.show();
  QVERIFY(QTest::qWaitForWindowExposed(&w));
  // The client area is the container exactly, and fixed.
  QCOMPARE(w.Panel[0]->geometry(), TwipRect(0, 0, 3912, 3732));
  QCOMPARE(w.size(), w.Panel[0]->size());
  QCOMPARE(w.minimumSize(), w.maximumSize());
  QCOMPARE(w.Command3D1->geometry(), TwipRect(1260, 2520, 1455, 1095));
  QCOMPARE(w.Command3D1->parentWidget(), w.Panel[0]);
  QCOMPARE(w.Panel[5]->parentWidget(), &w);
  QCOMPARE(w.Panel[9]->parentWidget(), &w);
  QCOMPARE(w.Panel[6]->geometry(), TwipRect(120, 3000, 615, 615));
  QCOMPARE(w.Panel[7]->geometry(), TwipRect(3180, 3000, 615, 615));
  // Top to bottom: title, rights, name, street, city, web address, e-mail, button row.
  int lastTop = -1;
  // The indexes follow the visual order, not the numbering: 8 and 9 lie above 6. Starting from -1
  // lets the first panel sit at 0, and two panels with equal tops fail.
  for (int i : {1, 2, 3, 4, 5, 8, 9, 6}) {
    QVERIFY2(w.Panel[i]->geometry().top() > lastTop, qPrintable(QString::number(i)));
    lastTop = w.Panel[i]->geometry().top();
  }
  // Panels 5 and 9 stay visible in front of the container.
  QCOMPARE(w.childAt(w.Panel[5]->geometry().center()), w.Panel[5]);
  QCOMPARE(w.childAt(w.Panel[9]->geometry().center()), w.Panel[9]);
  // The picture button is the only control that takes the focus.
  for (QWidget *child : w.findChildren<QWidget *>()) {
    if (child != w.Command3D1) QCOMPARE(child->focusPolicy(), Qt::NoFocus);
  }
  QCOMPARE(w.focusWidget(), w.Command3D1);
  QVERIFY(!(w.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
}

void TestAbout::modalCentredPointerOverButton() {
  // Filled in by the step and checked afterwards, because a failing QVERIFY inside the lambda
  // would leave only the lambda and not the test.
  QRect frame, button;
  bool modal = false;
  QVERIFY(ShowAboutAnd([&](Ueber *w) {
    modal = w->isModal();
    frame = w->frameGeometry();
    button = QRect(w->Command3D1->mapToGlobal(QPoint(0, 0)), w->Command3D1->size());
    QTest::keyClick(w->Command3D1, Qt::Key_Escape);
  }));
  QVERIFY(modal);
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  // One pixel of slack covers rounding: a 261 pixel frame on a 1024 pixel screen leaves 763
  // pixels, which cannot be split evenly.
  QVERIFY(qAbs(frame.center().x() - screen.center().x()) <= 1);
  QVERIFY(qAbs(frame.center().y() - screen.center().y()) <= 1);
  QCOMPARE(recorder_.cursor.size(), 1);
  const QPoint pointer(recorder_.cursor[0].first, recorder_.cursor[0].second);
  // The frame corner goes in as twips, 15 to the pixel, and a pixel comes out. A frame at (100,
  // 80) gives x = (1500 + 2520) / 15 = 268 and y = (1200 + 3528) / 15 = 315.2, so 315.
  QCOMPARE(pointer, AboutPointerPixel(frame.x() * 15, frame.y() * 15, 1260, 2520, 15, 15));
  QVERIFY2(button.contains(pointer), "pointer not over the picture button");
}

void TestAbout::anyKeyClosesWithoutPage_data() {
  QTest::addColumn<int>("key");
  QTest::addColumn<int>("modifiers");
  QTest::newRow("Enter") << int(Qt::Key_Return) << 0;
  QTest::newRow("Space") << int(Qt::Key_Space) << 0;
  QTest::newRow("Esc") << int(Qt::Key_Escape) << 0;
  QTest::newRow("letter") << int(Qt::Key_A) << 0;
  QTest::newRow("Ctrl+F5") << int(Qt::Key_F5) << int(Qt::ControlModifier);
  QTest::newRow("Shift alone") << int(Qt::Key_Shift) << int(Qt::ShiftModifier);
}

void TestAbout::anyKeyClosesWithoutPage() {
  QFETCH(int, key);
  QFETCH(int, modifiers);
  bool closedAtOnce = false;
  QVERIFY(ShowAboutAnd([&](Ueber *w) {
    // Press and release are sent separately so that visibility can be read between them: the press
    // alone must close the window. The release still follows, because a Qt button turns Space into
    // a click on release, and that must not open the page.
    QKeyEvent press(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers));
    QApplication::sendEvent(w->Command3D1, &press);
    closedAtOnce = !w->isVisible();
    QKeyEvent release(QEvent::KeyRelease, key, Qt::KeyboardModifiers(modifiers));
    QApplication::sendEvent(w->Command3D1, &release);
  }));
  QVERIFY(closedAtOnce);
  QVERIFY(recorder_.opened.isEmpty());
  QVERIFY(!QFile::exists(WebLinkPagePath(dir_.path())));
  QVERIFY(!OpenAbout());
}

void TestAbout::pictureButtonWritesOpensCloses_data() {
  QTest::addColumn<bool>("trailingSeparator");
  QTest::newRow("directory") << false;
  QTest::newRow("directory with separator") << true;
}

// Each click writes the page beside the program, hands it to the desktop and closes the
// window; a later showing writes the same bytes again.
void TestAbout::pictureButtonWritesOpensCloses() {
  QFETCH(bool, trailingSeparator);
  QTemporaryDir dir;
  ProgramDir = dir.path() + (trailingSeparator ? QStringLiteral("/") : QString());
  const QString page = dir.path() + QStringLiteral("/ZAN-Prod.htm");
  QByteArray first;
  for (int showing = 1; showing <= 2; ++showing) {
    bool closed = false;
    QVERIFY(ShowAboutAnd([&](Ueber *w) {
      QTest::mouseClick(w->Command3D1, Qt::LeftButton);
      closed = !w->isVisible();
    }));
    QVERIFY(closed);
    // init runs once per data row, not per showing, so the count grows from 1 to 2 within the
    // loop.
    QCOMPARE(recorder_.opened.size(), showing);
    QCOMPARE(recorder_.opened.last(), page);
    const QByteArray bytes = ReadAll(page);
    QCOMPARE(bytes, WebLinkPageBytes(QString::fromUtf8(MakerDomain)));
    if (showing == 1) first = bytes;
    QCOMPARE(bytes, first);
  }
  QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList({"ZAN-Prod.htm"}));
}

void TestAbout::minimiseAndMaximiseUndone() {
  Ueber w;
  w.show();
  QVERIFY(QTest::qWaitForWindowExposed(&w));
  for (Qt::WindowState state : {Qt::WindowMinimized, Qt::WindowMaximized}) {
    w.setWindowState(state);
    // The window state may be restored only after further events, so this keeps the event loop
    // running until it is back to normal or the time limit passes.
    QTRY_COMPARE(w.windowState(), Qt::WindowNoState);
    QVERIFY(w.isVisible());
  }
}

QTEST_MAIN(TestAbout)
#include "test_about.moc"
