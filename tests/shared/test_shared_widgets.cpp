// The shared procedures with widgets: filling an instrument selector and the information box.
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "shared/info_texts.h"
#include "shared/paths.h"
#include "shared/settings.h"
#include "shared/shared_widgets.h"

using namespace zan;

// Drives the widget-facing procedures with real widgets and reads back what the user would see.
// The selector tests fill a combo box and check its entries directly. The message box tests cannot
// do that, because the call under test does not return until the box is closed. They therefore
// start a polling timer first, which copies the box's properties into locals and clicks OK, and
// compare those copies once the call has returned. A second, one-shot timer closes a box that the
// poll failed to answer.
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

  // The two entries added beforehand shift the list by two: 2 + 128 gives 130 entries, and the
  // last instrument sits at index 2 + 127 = 129.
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
    // The starting values here and below differ from the expected ones (Critical against NoIcon,
    // -1 against 1, RichText against PlainText), so a property that was never read cannot pass by
    // accident.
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
      // Until the box is up, the tick does nothing and the next one, 10 ms later, tries again.
      if (!box || !box->isVisible()) return;
      poll.stop();
      found = true;
      seenTitle = box->windowTitle();
      seenText = box->text();
      seenIcon = box->icon();
      seenButtons = box->standardButtons();
      // Counted separately because standardButtons() does not report buttons added with a custom
      // text.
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

  // Saving at the piano's unload: silent while some place takes the file, a modal box naming
  // every file tried and the reason when none does.
  void saveSettingsSpeaksUpOnlyWhenNothingWasSaved_data() {
    QTest::addColumn<bool>("programDirBlocked");
    QTest::addColumn<bool>("configBlocked");
    QTest::newRow("saved beside the program") << false << false;
    QTest::newRow("saved in the configuration directory") << true << false;
    QTest::newRow("saved nowhere") << true << true;
  }
  void saveSettingsSpeaksUpOnlyWhenNothingWasSaved() {
    QFETCH(bool, programDirBlocked);
    QFETCH(bool, configBlocked);
    // Has to precede the path lookup, so that locations taken from QStandardPaths are the test
    // ones before the directory is deleted below.
    QStandardPaths::setTestModeEnabled(true);
    const QString config = SettingsConfigDir();
    // Clears what an earlier run left; a directory remaining here would also make opening a plain
    // file under the same name fail further down.
    QDir(config).removeRecursively();
    QTemporaryDir dir;
    ProgramDir = dir.path();
    const QString programFile = dir.filePath("ZANPiano.ini");
    // A directory occupying the settings file's own name prevents the file from being written
    // there; its subdirectory lets the end of the test see that it was left alone.
    if (programDirBlocked) QVERIFY(QDir(dir.path()).mkpath("ZANPiano.ini/inside"));
    if (configBlocked) {
      // The parent must exist before a plain file can take the place of the configuration
      // directory.
      QVERIFY(QDir().mkpath(QFileInfo(config).path()));
      QFile f(config);
      QVERIFY(f.open(QIODevice::WriteOnly));
    }
    SetDefaultChannelSettings();
    ChannelVolume[3] = 77;

    QString seenText, seenTitle;
    bool seenModal = false;
    QMessageBox::Icon seenIcon = QMessageBox::NoIcon;
    QTimer poll;
    poll.setInterval(10);
    connect(&poll, &QTimer::timeout, this, [&] {
      auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
      if (!box || !box->isVisible()) return;
      poll.stop();
      seenText = box->text();
      seenTitle = box->windowTitle();
      seenModal = box->isModal();
      seenIcon = box->icon();
      box->button(QMessageBox::Ok)->click();
    });
    poll.start();
    QTimer guard;  // never hang the suite if the box does not go
    guard.setSingleShot(true);
    connect(&guard, &QTimer::timeout, this, [] {
      if (QWidget *w = QApplication::activeModalWidget()) w->close();
    });
    guard.start(5000);
    const bool saved = SaveSettingsOrSay();
    // In the silent rows no box ever stops the poll, so it is still running here.
    poll.stop();
    // Removed before the first check, since a failing check returns from the function at once and
    // would leave the file behind.
    if (configBlocked) QFile::remove(config);

    // Holds because the only row that blocks the configuration directory blocks the program
    // directory too.
    QCOMPARE(saved, !configBlocked);
    if (!configBlocked) {
      // The text starts empty and is filled only from a box, so empty means none was seen.
      QVERIFY(seenText.isEmpty());
      const QString written = programDirBlocked ? config + "/ZANPiano.ini" : programFile;
      QFile f(written);
      QVERIFY(f.open(QIODevice::ReadOnly));
      QCOMPARE(f.readAll(), SerializeSettings(CurrentChannelSettings()));
      return;
    }
    QVERIFY(seenModal);
    QCOMPARE(seenTitle, QStringLiteral("ZAN Quintenzirkel"));
    QCOMPARE(seenIcon, QMessageBox::Warning);
    QVERIFY2(seenText.startsWith("Die Einstellungen des Pianos konnten nicht gespeichert werden !"),
             qPrintable(seenText));
    QVERIFY2(seenText.contains("Datei: " + programFile +
                               "\nGrund: An dieser Stelle steht ein "
                               "Verzeichnis."),
             qPrintable(seenText));
    QVERIFY2(seenText.contains("Datei: " + config +
                               "/ZANPiano.ini\nGrund: Ein Teil des "
                               "Pfades ist kein Verzeichnis."),
             qPrintable(seenText));
    // Nothing was written anywhere, and what stood there is unchanged.
    QVERIFY(QFileInfo(programFile + "/inside").isDir());
  }
};

QTEST_MAIN(TestSharedWidgets)
#include "test_shared_widgets.moc"
