// The real piano window (offscreen, or under X11 when run so) losing the keyboard while keys
// are down: another window, a menu, a message box, minimised.
#include <QAccessible>
#include <QComboBox>
#include <QGroupBox>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <map>
#include <random>
#include <set>

#include "keyboard/key_tracker.h"
#include "keyboard/program_keys.h"
#include "keyboard/x11_autorepeat.h"
#include "piano/held_notes.h"
#include "piano_test_support.h"
#include "piano_window_fixture.h"
#include "program_state.h"
#include "shared/forms.h"
#include "shared/paths.h"
#include "shared/settings.h"
#include "shared/shared.h"

using namespace zan;
using namespace zan::piano;
using namespace pianotest;

class PianoKeyboardFocusTest : public QObject, protected PianoWindowFixture {
  Q_OBJECT

 private slots:
  void initTestCase() { SetUpCase(); }
  void cleanupTestCase() { TearDownCase(); }
  void init() { SetUp(); }
  void cleanup() { TearDown(); }

  // --- The keyboard leaving the piano ---------------------------------------------------

  void keyboardLeaving_data() {
    QTest::addColumn<QString>("how");
    for (const char *how :
         {"other window", "selector list", "pop-up menu", "message box", "minimised"})
      QTest::newRow(how) << QString(how);
  }
  // A chord held as the keyboard leaves ends there; its keys, let go later, start nothing,
  // and the next press plays again.
  void keyboardLeaving() {
    QFETCH(QString, how);
    PianoWindow *p = Open();
    QVERIFY(p);
    rec_.clear();
    const Key U{Qt::Key_U, 30, "u"};
    Press(T);
    Press(U);
    QString whileAway;
    int pressedAway = -1;
    Away(p, how, [&] {
      whileAway = Fmt(Sent());
      pressedAway = PressedKeys(p);
      Press(T);  // auto-repeat of the held key, arriving elsewhere
    });
    QCOMPARE(whileAway, Fmt({NoteOnMessage(0, 72, 100), NoteOnMessage(0, 76, 100),
                             NoteOffMessage({72, 0, 0}), NoteOffMessage({76, 0, 0})}));
    QCOMPARE(pressedAway, 0);
    QVERIFY(!p->playMarker->isVisible());
    rec_.clear();
    Press(U);  // still held: a repeat, no note
    Release(T);
    Release(U);
    QCOMPARE(Fmt(Sent()), QString());
    Tap(T);
    QCOMPARE(Fmt(Sent()), Fmt({NoteOnMessage(0, 72, 100), NoteOffMessage({72, 0, 0})}));
  }

  // Nothing down as the keyboard leaves: notes left by a mouse release outside the keys
  // keep sounding.
  void keyboardLeavingWithNothingDown() {
    PianoWindow *p = Open();
    QVERIFY(p);
    rec_.clear();
    MousePress(p, Qt::LeftButton, {}, KeyPoint(p, 40));
    MouseRelease(p, Qt::LeftButton, {}, QPoint(200, 10));
    Away(p, "other window", [] {});
    QCOMPARE(Fmt(Sent()), Fmt({NoteOnMessage(0, 64, 100)}));
    Tap(D);
    QCOMPARE(Sent().size(), std::size_t(2));
  }

  // Shift held as the keyboard leaves goes on sustaining until it comes up, wherever.
  void shiftHeldAsTheKeyboardLeaves() {
    PianoWindow *p = Open();
    QVERIFY(p);
    rec_.clear();
    const auto shift = Mods(true, false, false);
    Press(ShiftKey);
    Tap(T, shift);
    QString sustained, afterShiftUp;
    Away(p, "message box", [&] {
      QTest::qWait(120);
      sustained = Fmt(Sent());
      Release(ShiftKey, shift);  // reaches the message box
      QTRY_COMPARE(Sent().size(), std::size_t(2));
      afterShiftUp = Fmt(Sent());
    });
    QCOMPARE(sustained, Fmt({NoteOnMessage(0, 72, 100)}));
    QCOMPARE(afterShiftUp, Fmt({NoteOnMessage(0, 72, 100), NoteOffMessage({72, 0, 0})}));
    QCOMPARE(PressedKeys(p), 0);
  }

  void eitherShiftKeySustains() {
    PianoWindow *p = Open();
    QVERIFY(p);
    rec_.clear();
    const auto shift = Mods(true, false, false);
    Press(ShiftKey);
    Press(RightShiftKey, shift);
    Tap(T, shift);
    Release(ShiftKey, shift);  // the other Shift key is still down
    QCOMPARE(Fmt(Sent()), Fmt({NoteOnMessage(0, 72, 100)}));
    Release(RightShiftKey, shift);
    QCOMPARE(Fmt(Sent()), Fmt({NoteOnMessage(0, 72, 100), NoteOffMessage({72, 0, 0})}));
    QCOMPARE(PressedKeys(p), 0);
  }

  void altGrPlaysTheAltRange_data() {
    QTest::addColumn<bool>("modifierReported");
    QTest::newRow("key down only") << false;
    QTest::newRow("group switch modifier") << true;
  }
  void altGrPlaysTheAltRange() {
    QFETCH(bool, modifierReported);
    PianoWindow *p = Open();
    QVERIFY(p);
    rec_.clear();
    const Qt::KeyboardModifiers mods =
        modifierReported ? Qt::KeyboardModifiers(Qt::GroupSwitchModifier) : Qt::NoModifier;
    Press(AltGrKey);
    Press(T, mods);  // map index 24 in the Alt range: key 24, note 48
    Press(Less, mods);
    QCOMPARE(Fmt(Sent()), Fmt({NoteOnMessage(0, 48, 100), NoteOnMessage(0, 24, 100)}));
    QCOMPARE(p->keys[0]->bevel(), int(BevelNone));
    Release(AltGrKey, mods);
    QCOMPARE(Sent().size(), std::size_t(4));
  }

  // F1 while the mouse button holds a key: the box takes over, the drag ends with its
  // pointer, and the next press on a key plays.
  void dragInterruptedByMessageBox() {
    PianoWindow *p = Open();
    QVERIFY(p);
    rec_.clear();
    MousePress(p, Qt::LeftButton, {}, KeyPoint(p, 40));
    QVERIFY(QApplication::overrideCursor());
    bool cursorDuringBox = true;
    QTimer::singleShot(0, [&] {
      cursorDuringBox = QApplication::overrideCursor() != nullptr;
      if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) box->accept();
    });
    Press(FKey(1));
    Release(FKey(1));
    QVERIFY(!cursorDuringBox);
    QVERIFY(!QApplication::overrideCursor());
    QVERIFY(!p->Dragging());
    QCOMPARE(Fmt(Sent()), Fmt({NoteOnMessage(0, 64, 100), NoteOffMessage({64, 0, 0})}));
    rec_.clear();
    p->activateWindow();
    QTRY_VERIFY(p->isActiveWindow());
    MousePress(p, Qt::LeftButton, {}, KeyPoint(p, 41));
    MouseRelease(p, Qt::LeftButton, {}, KeyPoint(p, 41));
    QCOMPARE(Fmt(Sent()), Fmt({NoteOnMessage(0, 65, 100), NoteOffMessage({65, 0, 0})}));
  }

  // A letter held in the main window opened the piano: its repeats there play nothing.
  void heldKeyFromAnotherWindowIsNoNewPress() {
    mainWindow_.showNormal();
    mainWindow_.activateWindow();
    mainButton_->setFocus();
    QTRY_VERIFY(mainWindow_.isActiveWindow());
    Press(N);  // reaches the main window
    PianoWindow *p = Open();
    QVERIFY(p);
    rec_.clear();
    for (int i = 0; i < 3; ++i) Press(N);
    QCOMPARE(Fmt(Sent()), QString());
    QCOMPARE(PressedKeys(p), 0);
    Release(N);
    Tap(N);
    QCOMPARE(Fmt(Sent()), Fmt({NoteOnMessage(0, 59, 100), NoteOffMessage({59, 0, 0})}));
  }
};

QTEST_MAIN(PianoKeyboardFocusTest)
#include "test_piano_keyboard_focus.moc"
