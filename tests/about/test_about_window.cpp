/*
 * Checks the About window's captions, layout, placement and ways of closing. Tests of static
 * properties build the window directly, while those of closing and placement go through
 * ShowAboutAnd, which acts from a timer inside the modal loop and carries results out in captured
 * variables. A recorder installed before each test collects pointer moves and opened pages, and
 * ProgramDir points to a temporary folder, so the tests can examine both effects.
 */
#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>

#include "about/about_window.h"
#include "about/web_link_page.h"
#include "desktop/desktop.h"
#include "desktop_recorder.h"
#include "shared/forms.h"
#include "shared/info_texts.h"
#include "shared/paths.h"
#include "shared/shared.h"
#include "shared/twips.h"
#include "threed/threed.h"

using namespace zan;

namespace {

// Null when no modal widget is active or when it is of another type.
AboutWindow *OpenAbout() { return qobject_cast<AboutWindow *>(QApplication::activeModalWidget()); }

// Runs `step` on the About window once the modal window is up, then returns from
// ShowAboutWindow. A window still open after a while is closed so that a fault cannot hang.
bool ShowAboutAnd(const std::function<void(AboutWindow *)> &step) {
  // Stays false if the window never became visible, so a caller's QVERIFY fails instead of passing
  // with its step skipped.
  bool ran = false;
  QTimer poll;
  poll.setInterval(10);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    AboutWindow *w = OpenAbout();
    // A tick may come before the window is up; the timer then simply tries again 10 ms later.
    if (!w || !w->isVisible()) return;
    // Stopped before the step, because a step that processes events could otherwise let the timer
    // start it a second time.
    poll.stop();
    ran = true;
    step(w);
  });
  poll.start();
  QTimer safety;
  safety.setSingleShot(true);
  QObject::connect(&safety, &QTimer::timeout, [] {
    // Both timers are locals of this function, so this one cannot fire into a later test once the
    // window has closed.
    if (AboutWindow *w = OpenAbout()) w->reject();
  });
  safety.start(10000);
  // Blocks until the window closes, so both timers must already be running; its event loop
  // delivers their ticks.
  ShowAboutWindow();
  return ran;
}

QByteArray ReadAll(const QString &path) {
  QFile f(path);
  // A file that cannot be opened gives the same empty result as an empty file.
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

// Qt Test calls init and cleanup around each test function, and again for each row that a _data
// function supplies.
class TestAboutWindow : public QObject {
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
  QTemporaryDir dir_;
  desktop::Recorder recorder_;
};

void TestAboutWindow::init() {
  // The counts of recorded calls below are exact, so records from the previous test or row must
  // go.
  recorder_ = {};
  desktop::InstallServices(&recorder_);
  ProgramDir = dir_.path();
}

void TestAboutWindow::cleanup() { desktop::InstallServices(nullptr); }

void TestAboutWindow::textsFromMakerSettings() {
  AboutWindow w;
  QCOMPARE(w.windowTitle(), QStringLiteral("Über ZAN Quintenzirkel"));
  QCOMPARE(w.titleText->caption(), QStringLiteral("Z A N  Quintenzirkel Vers. 3.0"));
  QCOMPARE(w.rightsText->caption(), RightsLine());
  QVERIFY(w.rightsText->caption().contains(QString::fromUtf8(AuthorName)));
  QCOMPARE(w.authorText->caption(), QString::fromUtf8(AuthorName));
  QCOMPARE(w.streetText->caption(), QString::fromUtf8(AuthorStreet));
  QCOMPARE(w.cityText->caption(), QString::fromUtf8(AuthorCity));
  QCOMPARE(w.webAddressText->caption(), QStringLiteral("http://") + QString::fromUtf8(MakerDomain));
  QCOMPARE(w.emailText->caption(), QStringLiteral(" E-Mail : ") + QString::fromUtf8(MakerEmail));
  QCOMPARE(w.emailText->accessibleName(), w.emailText->caption());
  QCOMPARE(w.webSiteButton->picture().size(), QSize(64, 48));
  QVERIFY(w.webSiteButton->text().isEmpty());
}

void TestAboutWindow::layout() {
  AboutWindow w;
  w.show();
  QVERIFY(QTest::qWaitForWindowExposed(&w));
  // The client area is the container exactly, and fixed.
  QCOMPARE(w.container->geometry(), TwipRect(0, 0, 3912, 3732));
  QCOMPARE(w.size(), w.container->size());
  // Equal minimum and maximum sizes mean that the user cannot resize the window.
  QCOMPARE(w.minimumSize(), w.maximumSize());
  QCOMPARE(w.webSiteButton->geometry(), TwipRect(1260, 2520, 1455, 1095));
  QCOMPARE(w.webSiteButton->parentWidget(), w.container);
  // These two lines are siblings of the container, not its children, so the stacking order decides
  // whether it hides them; the childAt checks below test that.
  QCOMPARE(w.cityText->parentWidget(), &w);
  QCOMPARE(w.emailText->parentWidget(), &w);
  QCOMPARE(w.leftOrnament->geometry(), TwipRect(120, 3000, 615, 615));
  QCOMPARE(w.rightOrnament->geometry(), TwipRect(3180, 3000, 615, 615));
  // Top to bottom: title, rights, name, street, city, web address, e-mail, button row.
  int lastTop = -1;
  // Tops must strictly increase, and starting from -1 lets the title sit at 0. Panels with
  // different parents compare directly because the container lies at the window's origin.
  for (SSPanel *panel : {w.titleText, w.rightsText, w.authorText, w.streetText, w.cityText,
                         w.webAddressText, w.emailText, w.leftOrnament}) {
    QVERIFY2(panel->geometry().top() > lastTop, qPrintable(panel->objectName()));
    lastTop = panel->geometry().top();
  }
  // The city and e-mail lines stay visible in front of the container.
  QCOMPARE(w.childAt(w.cityText->geometry().center()), w.cityText);
  QCOMPARE(w.childAt(w.emailText->geometry().center()), w.emailText);
  // The picture button is the only control that takes the focus.
  for (QWidget *child : w.findChildren<QWidget *>()) {
    if (child != w.webSiteButton) QCOMPARE(child->focusPolicy(), Qt::NoFocus);
  }
  QCOMPARE(w.focusWidget(), w.webSiteButton);
  QVERIFY(!(w.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
}

void TestAboutWindow::modalCentredPointerOverButton() {
  QRect frame, button;
  bool modal = false;
  QVERIFY(ShowAboutAnd([&](AboutWindow *w) {
    modal = w->isModal();
    frame = w->frameGeometry();
    // Taken in screen coordinates while the window is open, to be compared with the recorded
    // pointer after it has closed.
    button = QRect(w->webSiteButton->mapToGlobal(QPoint(0, 0)), w->webSiteButton->size());
    // The step has to close the window itself, or the test would wait for the 10 second timer.
    QTest::keyClick(w->webSiteButton, Qt::Key_Escape);
  }));
  QVERIFY(modal);
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  // One pixel of tolerance, since QRect::center() rounds to whole pixels: a width of 1920 from 0
  // has its centre at 959.
  QVERIFY(qAbs(frame.center().x() - screen.center().x()) <= 1);
  QVERIFY(qAbs(frame.center().y() - screen.center().y()) <= 1);
  QCOMPARE(recorder_.cursor.size(), 1);
  const QPoint pointer(recorder_.cursor[0].first, recorder_.cursor[0].second);
  // The frame position is turned from pixels into twips at 15 per pixel, so x = 100 becomes 1500;
  // 1260 and 2520 are the button's left and top in twips, as in layout().
  QCOMPARE(pointer, AboutPointerPixel(frame.x() * 15, frame.y() * 15, 1260, 2520, 15, 15));
  // Tests the result against the button's real place too, which the formula alone would not prove.
  QVERIFY2(button.contains(pointer), "pointer not over the picture button");
}

void TestAboutWindow::anyKeyClosesWithoutPage_data() {
  QTest::addColumn<int>("key");
  QTest::addColumn<int>("modifiers");
  QTest::newRow("Enter") << int(Qt::Key_Return) << 0;
  QTest::newRow("Space") << int(Qt::Key_Space) << 0;
  QTest::newRow("Esc") << int(Qt::Key_Escape) << 0;
  QTest::newRow("letter") << int(Qt::Key_A) << 0;
  QTest::newRow("Ctrl+F5") << int(Qt::Key_F5) << int(Qt::ControlModifier);
  // A modifier key pressed by itself counts as a key as well.
  QTest::newRow("Shift alone") << int(Qt::Key_Shift) << int(Qt::ShiftModifier);
}

void TestAboutWindow::anyKeyClosesWithoutPage() {
  QFETCH(int, key);
  QFETCH(int, modifiers);
  bool closedAtOnce = false;
  QVERIFY(ShowAboutAnd([&](AboutWindow *w) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers));
    // sendEvent delivers synchronously, so the next line sees the effect of the press alone,
    // before any release.
    QApplication::sendEvent(w->webSiteButton, &press);
    closedAtOnce = !w->isVisible();
    // The release reaches a button whose window has already closed, as it does when a user lets go
    // of the key; it must not open the page.
    QKeyEvent release(QEvent::KeyRelease, key, Qt::KeyboardModifiers(modifiers));
    QApplication::sendEvent(w->webSiteButton, &release);
  }));
  QVERIFY(closedAtOnce);
  QVERIFY(recorder_.opened.isEmpty());
  // Relies on no other test writing the page into dir_, which is why the picture button test uses
  // a folder of its own.
  QVERIFY(!QFile::exists(WebLinkPagePath(dir_.path())));
  QVERIFY(!OpenAbout());
}

void TestAboutWindow::pictureButtonWritesOpensCloses_data() {
  QTest::addColumn<bool>("trailingSeparator");
  QTest::newRow("directory") << false;
  QTest::newRow("directory with separator") << true;
}

// Each click writes the page beside the program, hands it to the desktop and closes the
// window; a later showing writes the same bytes again.
void TestAboutWindow::pictureButtonWritesOpensCloses() {
  QFETCH(bool, trailingSeparator);
  QTemporaryDir dir;
  ProgramDir = dir.path() + (trailingSeparator ? QStringLiteral("/") : QString());
  // Built with a single separator for both rows, so a doubled slash in the opened path would fail
  // the comparison.
  const QString page = dir.path() + QStringLiteral("/ZAN-Prod.htm");
  QByteArray first;
  for (int showing = 1; showing <= 2; ++showing) {
    bool closed = false;
    QVERIFY(ShowAboutAnd([&](AboutWindow *w) {
      QTest::mouseClick(w->webSiteButton, Qt::LeftButton);
      closed = !w->isVisible();
    }));
    QVERIFY(closed);
    // The recorder is not reset between the two showings, so the count equals the number of clicks
    // so far.
    QCOMPARE(recorder_.opened.size(), showing);
    QCOMPARE(recorder_.opened.last(), page);
    const QByteArray bytes = ReadAll(page);
    QCOMPARE(bytes, WebLinkPageBytes(QString::fromUtf8(MakerDomain)));
    if (showing == 1) first = bytes;
    // Trivial on the first showing; on the second it shows that the page was replaced, not
    // appended to.
    QCOMPARE(bytes, first);
  }
  // The page is the only file left in the folder, with no temporary or second copy beside it.
  QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList({"ZAN-Prod.htm"}));
}

void TestAboutWindow::minimiseAndMaximiseUndone() {
  AboutWindow w;
  w.show();
  QVERIFY(QTest::qWaitForWindowExposed(&w));
  for (Qt::WindowState state : {Qt::WindowMinimized, Qt::WindowMaximized}) {
    w.setWindowState(state);
    // The state may be restored only after events are processed, so this retries for a while
    // instead of comparing once.
    QTRY_COMPARE(w.windowState(), Qt::WindowNoState);
    QVERIFY(w.isVisible());
  }
}

// Supplies main() with a QApplication, which widgets need. The .moc include has to follow because
// the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestAboutWindow)
#include "test_about_window.moc"
