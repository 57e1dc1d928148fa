// The 3-D controls: captions read by accessibility, key handlers, option groups.
#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QTest>

#include "threed/threed.h"

using namespace zan;

// Checks accessible captions, key handling and option grouping of the 3-D controls. Tests build
// their own widgets, so nothing carries over between them, but steps inside one build on the
// caption, flag or selection left before.
class TestThreeD : public QObject {
  Q_OBJECT
 private slots:
  void panelReadsAsItsCaption() {
    SSPanel panel(nullptr, QStringLiteral("Dur Akkord"));
    QAccessibleInterface *a = QAccessible::queryAccessibleInterface(&panel);
    QVERIFY(a);
    QCOMPARE(a->text(QAccessible::Name), QStringLiteral("Dur Akkord"));
    QAccessibleTextInterface *t = a->textInterface();
    QVERIFY(t);
    QCOMPARE(t->text(0, t->characterCount()), QStringLiteral("Dur Akkord"));
    panel.setCaption(QStringLiteral("Fis - Dur :"));
    // The interface was fetched before the caption changed, so its name must follow the panel
    // live.
    QCOMPARE(a->text(QAccessible::Name), QStringLiteral("Fis - Dur :"));
    QCOMPARE(t->text(0, -1), QStringLiteral("Fis - Dur :"));
    // The end offset is exclusive: "D" sits at 6 and "r" at 8, so 6 to 9 yields "Dur".
    QCOMPARE(t->text(6, 9), QStringLiteral("Dur"));
  }

  void commandKeyHandlerConsumes() {
    SSCommand button(nullptr, QStringLiteral("x"));
    int clicks = 0;
    connect(&button, &SSCommand::clicked, [&] { ++clicks; });
    bool consume = false;
    // Captured by reference, so setting the flag later changes the handler without reconnecting
    // it.
    connect(&button, &SSCommand::keyPressed, [&](QKeyEvent *e) {
      if (consume) e->accept();
    });
    button.show();
    // Not consumed: Space clicks the button as usual.
    QTest::keyClick(&button, Qt::Key_Space);
    QCOMPARE(clicks, 1);
    consume = true;
    QTest::keyClick(&button, Qt::Key_Space);
    // Still 1, because accepting the press kept the second Space from clicking.
    QCOMPARE(clicks, 1);
  }

  void optionsFormOneGroup() {
    QWidget parent;
    // The common parent alone ties the three together; no button group is created.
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
};

QTEST_MAIN(TestThreeD)
#include "test_threed.moc"
