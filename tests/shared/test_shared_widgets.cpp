// The shared procedures with widgets: filling an instrument selector and the information box.
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include "shared/info_texts.h"
#include "shared/shared_widgets.h"

using namespace zan;

class TestSharedWidgets : public QObject {
  Q_OBJECT

 private slots:
  void fillEmptySelector() {
    QComboBox combo;
    FillInstrumentList(&combo);
    QCOMPARE(combo.count(), 128);
    QCOMPARE(combo.itemText(0), QStringLiteral("Acoustic Grand Piano"));
    QCOMPARE(combo.itemText(76), QStringLiteral("Bottle Blow"));
    QCOMPARE(combo.itemText(127), QStringLiteral("Gunshot"));
  }

  void fillAppendsWithoutClearingOrSelecting() {
    QComboBox combo;
    combo.addItem("erstes");
    combo.addItem("zweites");
    combo.setCurrentIndex(1);
    FillInstrumentList(&combo);
    QCOMPARE(combo.count(), 130);
    QCOMPARE(combo.itemText(0), QStringLiteral("erstes"));
    QCOMPARE(combo.itemText(2), QStringLiteral("Acoustic Grand Piano"));
    QCOMPARE(combo.itemText(2 + 127), QStringLiteral("Gunshot"));
    QCOMPARE(combo.currentIndex(), 1);
  }

  void infoMessage_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("title");
    QTest::newRow("0") << 0 << "ZAN Quintenzirkel";
    QTest::newRow("1") << 1 << "ZAN Quintenzirkel";
    for (int kind : {2, 3, -1, 99}) QTest::addRow("%d", kind) << kind << "ZAN Midi Piano";
  }
  void infoMessage() {
    QFETCH(int, kind);
    QFETCH(QString, title);
    QString seenTitle, seenText;
    QMessageBox::Icon seenIcon = QMessageBox::Critical;
    QMessageBox::StandardButtons seenButtons;
    int seenButtonCount = -1;
    bool seenModal = false;
    Qt::TextFormat seenFormat = Qt::RichText;
    bool found = false;
    // The box runs its own event loop; inspect it from there and press its OK button.
    QTimer poll;
    poll.setInterval(10);
    connect(&poll, &QTimer::timeout, this, [&] {
      auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
      if (!box || !box->isVisible()) return;
      poll.stop();
      found = true;
      seenTitle = box->windowTitle();
      seenText = box->text();
      seenIcon = box->icon();
      seenButtons = box->standardButtons();
      seenButtonCount = int(box->buttons().size());
      seenModal = box->isModal();
      seenFormat = box->textFormat();
      box->button(QMessageBox::Ok)->click();
    });
    poll.start();
    QTimer guard;  // never hang the suite if the box does not show
    guard.setSingleShot(true);
    connect(&guard, &QTimer::timeout, [] {
      if (QWidget *w = QApplication::activeModalWidget()) w->close();
    });
    guard.start(10000);
    ShowInfoMessage(kind);
    QVERIFY(found);
    QCOMPARE(seenTitle, title);
    QCOMPARE(seenText, InfoMessageText(kind));
    QCOMPARE(seenIcon, QMessageBox::NoIcon);
    QCOMPARE(seenButtons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QCOMPARE(seenButtonCount, 1);
    QVERIFY(seenModal);
    QCOMPARE(seenFormat, Qt::PlainText);
    QVERIFY(!QApplication::activeModalWidget());
  }
};

QTEST_MAIN(TestSharedWidgets)
#include "test_shared_widgets.moc"
