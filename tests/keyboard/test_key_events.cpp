// Key codes and shift states of Qt key events as the windows receive them.
#include <QKeyEvent>
#include <QtTest>

#include "keyboard/key_events.h"
#include "keyboard/keycodes.h"

using namespace zan;

class KeyEventsTest : public QObject {
  Q_OBJECT
 private slots:
  void eventKeyCodes() {
    // Offscreen events carry no X key code: the label decides.
    QKeyEvent e(QEvent::KeyPress, Qt::Key_Less, Qt::NoModifier, QStringLiteral("<"));
    QCOMPARE(keyboard::KeyCodeOf(&e), 226);
    QKeyEvent shiftUp(QEvent::KeyRelease, Qt::Key_Shift, Qt::ShiftModifier);
    QCOMPARE(keyboard::ShiftOf(&shiftUp), 0);
    QKeyEvent ctrlT(QEvent::KeyPress, Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(keyboard::ShiftOf(&ctrlT), 3);
  }
};

QTEST_MAIN(KeyEventsTest)
#include "test_key_events.moc"
