// The 3-D controls and the key-code translation of the platform layer they hand to the windows.
#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QTest>

#include "keyboard/key_events.h"
#include "keyboard/keycodes.h"
#include "threed/threed.h"

using namespace zan;

class TestThreeD : public QObject {
  Q_OBJECT
 private slots:
  void x11KeyCodes_data() {
    QTest::addColumn<uint>("x11");
    QTest::addColumn<int>("code");
    // The German arrangement by position, whatever the layout labels the keys.
    QTest::newRow("key left of Y") << 94u << 226;
    QTest::newRow("Y position (Z on US)") << 52u << int('Y');
    QTest::newRow("Z position (Y on US)") << 29u << int('Z');
    QTest::newRow("T") << 28u << int('T');
    QTest::newRow("comma") << 59u << 188;
    QTest::newRow("full stop") << 60u << 190;
    QTest::newRow("minus") << 61u << 189;
    QTest::newRow("sz") << 20u << 219;
    QTest::newRow("U umlaut") << 34u << 186;
    QTest::newRow("plus") << 35u << 187;
    QTest::newRow("digit 2") << 11u << int('2');
    QTest::newRow("digit 0") << 19u << int('0');
    QTest::newRow("keypad 7") << 79u << 103;
    QTest::newRow("keypad 1") << 87u << 97;
    QTest::newRow("keypad 5") << 84u << 101;
    QTest::newRow("keypad plus") << 86u << 107;
    QTest::newRow("keypad minus") << 82u << 109;
    QTest::newRow("F1") << 67u << 112;
    QTest::newRow("F10") << 76u << 121;
    QTest::newRow("F11") << 95u << 122;
    QTest::newRow("F12") << 96u << 123;
    QTest::newRow("Escape") << 9u << 27;
    QTest::newRow("left Shift") << 50u << 16;
    QTest::newRow("right Ctrl") << 105u << 17;
    QTest::newRow("unknown") << 250u << 0;
  }
  void x11KeyCodes() {
    QFETCH(uint, x11);
    QFETCH(int, code);
    QCOMPARE(keyboard::FromX11KeyCode(x11), code);
  }

  void labelsWithoutScanCode_data() {
    QTest::addColumn<int>("qtKey");
    QTest::addColumn<bool>("keypad");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("code");
    QTest::newRow("<") << int(Qt::Key_Less) << false << "<" << 226;
    QTest::newRow("> (Shift+<)") << int(Qt::Key_Greater) << false << ">" << 226;
    QTest::newRow("Y") << int(Qt::Key_Y) << false << "y" << int('Y');
    QTest::newRow("ß") << int(Qt::Key_ssharp) << false << "ß" << 219;
    QTest::newRow("Ü") << int(Qt::Key_Udiaeresis) << false << "ü" << 186;
    QTest::newRow("+") << int(Qt::Key_Plus) << false << "+" << 187;
    QTest::newRow("keypad +") << int(Qt::Key_Plus) << true << "+" << 107;
    QTest::newRow("-") << int(Qt::Key_Minus) << false << "-" << 189;
    QTest::newRow("keypad -") << int(Qt::Key_Minus) << true << "-" << 109;
    QTest::newRow("keypad 8") << int(Qt::Key_8) << true << "8" << 104;
    QTest::newRow("digit 8") << int(Qt::Key_8) << false << "8" << int('8');
    QTest::newRow("\" (Shift+2)") << int(Qt::Key_QuoteDbl) << false << "\"" << int('2');
    QTest::newRow("F5") << int(Qt::Key_F5) << false << "" << 116;
    QTest::newRow("Escape") << int(Qt::Key_Escape) << false << "" << 27;
  }
  void labelsWithoutScanCode() {
    QFETCH(int, qtKey);
    QFETCH(bool, keypad);
    QFETCH(QString, text);
    QFETCH(int, code);
    QCOMPARE(keyboard::Translate(0, qtKey, keypad, text), code);
  }

  void scanCodeWins() {
    // On a US layout the key at the German Z place reports Y; its position decides.
    QCOMPARE(keyboard::Translate(29, Qt::Key_Y, false, QStringLiteral("y")), int('Z'));
    // An unknown scan code falls back to the label.
    QCOMPARE(keyboard::Translate(250, Qt::Key_T, false, QStringLiteral("t")), int('T'));
  }

  void shiftState_data() {
    QTest::addColumn<bool>("shift");
    QTest::addColumn<bool>("ctrl");
    QTest::addColumn<bool>("alt");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("release");
    QTest::addColumn<int>("state");
    QTest::newRow("plain") << false << false << false << int('T') << false << 0;
    QTest::newRow("Shift+Ctrl+Alt") << true << true << true << int('T') << false << 7;
    QTest::newRow("Ctrl") << false << true << false << int('T') << false << 2;
    // A modifier key itself: the state after the event.
    QTest::newRow("Shift pressed") << false << false << false << 16 << false << 1;
    QTest::newRow("Shift released") << true << false << false << 16 << true << 0;
    QTest::newRow("Shift released, Ctrl held") << true << true << false << 16 << true << 2;
    QTest::newRow("Alt released") << false << false << true << 18 << true << 0;
    QTest::newRow("AltGr pressed") << false << false << false << 165 << false << 6;
    QTest::newRow("AltGr released") << false << true << true << 165 << true << 0;
  }
  void shiftState() {
    QFETCH(bool, shift);
    QFETCH(bool, ctrl);
    QFETCH(bool, alt);
    QFETCH(int, key);
    QFETCH(bool, release);
    QFETCH(int, state);
    QCOMPARE(keyboard::ShiftState(shift, ctrl, alt, key, release), state);
  }

  void panelReadsAsItsCaption() {
    SSPanel panel(nullptr, QStringLiteral("Dur Akkord"));
    QAccessibleInterface *a = QAccessible::queryAccessibleInterface(&panel);
    QVERIFY(a);
    QCOMPARE(a->text(QAccessible::Name), QStringLiteral("Dur Akkord"));
    QAccessibleTextInterface *t = a->textInterface();
    QVERIFY(t);
    QCOMPARE(t->text(0, t->characterCount()), QStringLiteral("Dur Akkord"));
    panel.setCaption(QStringLiteral("Fis - Dur :"));
    QCOMPARE(a->text(QAccessible::Name), QStringLiteral("Fis - Dur :"));
    QCOMPARE(t->text(0, -1), QStringLiteral("Fis - Dur :"));
    QCOMPARE(t->text(6, 9), QStringLiteral("Dur"));
  }

  void commandKeyHandlerConsumes() {
    SSCommand button(nullptr, QStringLiteral("x"));
    int clicks = 0;
    connect(&button, &SSCommand::clicked, [&] { ++clicks; });
    bool consume = false;
    connect(&button, &SSCommand::keyPressed, [&](QKeyEvent *e) {
      if (consume) e->accept();
    });
    button.show();
    // Not consumed: Space clicks the button as usual.
    QTest::keyClick(&button, Qt::Key_Space);
    QCOMPARE(clicks, 1);
    consume = true;
    QTest::keyClick(&button, Qt::Key_Space);
    QCOMPARE(clicks, 1);
  }

  void optionsFormOneGroup() {
    QWidget parent;
    SSOption a(&parent), b(&parent), c(&parent);
    a.setChecked(true);
    QTest::mouseClick(&b, Qt::LeftButton);
    QVERIFY(b.isChecked());
    QVERIFY(!a.isChecked());
    QVERIFY(!c.isChecked());
    // Clicking the selected one keeps it selected.
    QTest::mouseClick(&b, Qt::LeftButton);
    QVERIFY(b.isChecked());
  }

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

QTEST_MAIN(TestThreeD)
#include "test_threed.moc"
