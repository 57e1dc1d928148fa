#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "shared/forms.h"
#include "shared/paths.h"
#include "shared/twips.h"
#include "terms/agb.h"
#include "terms/terms_text.h"

using namespace zan;

namespace {

AGB *OpenDialog() {
  for (QWidget *w : QApplication::topLevelWidgets()) {
    if (auto *dialog = qobject_cast<AGB *>(w); dialog && dialog->isVisible()) return dialog;
  }
  return nullptr;
}

// Child mode: shows the dialog as the start-up does, presses "Abbrechen" and reports every
// way the process could go on or clean up by writing a file into the given directory.
const char *childDir = nullptr;
void WriteMarker(const char *name) {
  const QString path = QString::fromLocal8Bit(childDir) + u'/' + QString::fromLatin1(name);
  QFile f(path);
  if (f.open(QIODevice::WriteOnly)) f.write("x");
}

int RunAbbrechenChild(int argc, char **argv) {
  childDir = argv[2];
  const bool tick = argc > 3 && std::strcmp(argv[3], "tick") == 0;
  QApplication app(argc, argv);
  ProgramDir = QString::fromLocal8Bit(childDir);
  QObject::connect(&app, &QCoreApplication::aboutToQuit, [] { WriteMarker("aboutToQuit"); });
  QTimer::singleShot(0, [tick] {
    AGB *dialog = OpenDialog();
    if (!dialog) {
      WriteMarker("no-dialog");
      return;
    }
    if (tick) QTest::mouseClick(dialog->Check1, Qt::LeftButton);
    QTest::mouseClick(dialog->Command1[1], Qt::LeftButton);
  });
  ShowTermsDialog();
  // As the start-up does: a declined dialog ends the program, and no further step runs.
  if (ProgramEnded()) {
    // No loop runs any more: one started now returns at once.
    QTimer::singleShot(0, [] { WriteMarker("event-loop-ran"); });
    QEventLoop loop;
    loop.exec();
    return ProgramExitCode();
  }
  WriteMarker("after-dialog");
  return 3;
}

}  // namespace

class TestAgb : public QObject {
  Q_OBJECT
 private slots:
  void opensWithTextAndLayout();
  void okFollowsTheBox_data();
  void okFollowsTheBox();
  void enterAndEscDoNothing();
  void frameCloseIsRefused();
  void okContinuesAndDestroys();
  void abbrechenEndsTheProcess_data();
  void abbrechenEndsTheProcess();
};

void TestAgb::opensWithTextAndLayout() {
  AGB dialog;
  dialog.show();
  QVERIFY(QTest::qWaitForWindowExposed(&dialog));
  QCOMPARE(dialog.windowTitle(), QStringLiteral("Copyright, Garantie- und Haftungsausschluss"));
  QCOMPARE(dialog.Check1->text(), QStringLiteral("Ich akzeptiere die Bedingungen"));
  QCOMPARE(dialog.Command1[0]->text(), QStringLiteral("O.K."));
  QCOMPARE(dialog.Command1[1]->text(), QStringLiteral("Abbrechen"));
  QVERIFY(!dialog.Check1->isChecked());
  QVERIFY(!dialog.Command1[0]->isEnabled());
  QVERIFY(dialog.Command1[1]->isEnabled());
  QVERIFY(!dialog.Command1[0]->isDefault() && !dialog.Command1[0]->autoDefault());
  QVERIFY(!dialog.Command1[1]->isDefault() && !dialog.Command1[1]->autoDefault());
  QCOMPARE(dialog.focusWidget(), dialog.Text1);
  // The box shows the terms text, its CR LF pairs as line breaks.
  QCOMPARE(dialog.Text1->toPlainText(),
           BuildTermsText().replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
  QCOMPARE(dialog.Text1->toPlainText().split(u'\n')[1],
           QStringLiteral("  GARANTIE- UND HAFTUNGSAUSSCHLUSS"));
  // No close box, no minimise or maximise button; fixed size at a fixed place.
  const Qt::WindowFlags flags = dialog.windowFlags();
  QVERIFY(flags & Qt::CustomizeWindowHint);
  QVERIFY(!(flags & Qt::WindowCloseButtonHint));
  QVERIFY(!(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
  QCOMPARE(dialog.size(), TwipRect(0, 0, 6372, 4428).size());
  QCOMPARE(dialog.minimumSize(), dialog.maximumSize());
  QCOMPARE(dialog.geometry().topLeft() - dialog.screen()->geometry().topLeft(),
           QPoint(Twips(1596), Twips(1536)));
  QCOMPARE(dialog.Command1[0]->geometry(), TwipRect(600, 4020, 2472, 312));
  // Tab order: text, box, O.K. (once enabled), Abbrechen, and round again.
  dialog.activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&dialog));
  QCOMPARE(QApplication::focusWidget(), dialog.Text1);
  QTest::mouseClick(dialog.Check1, Qt::LeftButton);
  dialog.Text1->setFocus();
  for (QWidget *next :
       {static_cast<QWidget *>(dialog.Check1), static_cast<QWidget *>(dialog.Command1[0]),
        static_cast<QWidget *>(dialog.Command1[1]), static_cast<QWidget *>(dialog.Text1)}) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), next);
  }
}

void TestAgb::okFollowsTheBox_data() {
  QTest::addColumn<int>("clicks");
  for (int n = 0; n <= 5; ++n) QTest::newRow(qPrintable(QString::number(n))) << n;
}

// Odd numbers of clicks leave the box ticked and O.K. enabled, even numbers neither.
void TestAgb::okFollowsTheBox() {
  QFETCH(int, clicks);
  AGB dialog;
  dialog.show();
  QVERIFY(QTest::qWaitForWindowExposed(&dialog));
  for (int i = 0; i < clicks; ++i) {
    QTest::mouseClick(dialog.Check1, Qt::LeftButton);
    QCOMPARE(dialog.Command1[0]->isEnabled(), i % 2 == 0);
  }
  QCOMPARE(dialog.Check1->isChecked(), clicks % 2 == 1);
  QCOMPARE(dialog.Command1[0]->isEnabled(), clicks % 2 == 1);
  // The space bar on the focused box ticks it as well.
  dialog.Check1->setFocus();
  QTest::keyClick(dialog.Check1, Qt::Key_Space);
  QCOMPARE(dialog.Command1[0]->isEnabled(), clicks % 2 == 0);
}

void TestAgb::enterAndEscDoNothing() {
  AGB dialog;
  bool finished = false;
  connect(&dialog, &QDialog::finished, [&] { finished = true; });
  dialog.open();
  QVERIFY(QTest::qWaitForWindowExposed(&dialog));
  QTest::mouseClick(dialog.Check1, Qt::LeftButton);
  QVERIFY(dialog.Command1[0]->isEnabled());
  for (QWidget *target :
       {static_cast<QWidget *>(dialog.Text1), static_cast<QWidget *>(dialog.Check1),
        static_cast<QWidget *>(dialog.Command1[0]), static_cast<QWidget *>(&dialog)}) {
    target->setFocus();
    for (Qt::Key key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter}) {
      QTest::keyClick(target, key);
      QVERIFY(dialog.isVisible());
      QVERIFY(!finished);
    }
  }
  QCOMPARE(dialog.result(), 0);
}

void TestAgb::frameCloseIsRefused() {
  AGB dialog;
  dialog.show();
  QVERIFY(QTest::qWaitForWindowExposed(&dialog));
  QVERIFY(!dialog.close());
  QVERIFY(dialog.isVisible());
}

// The start-up goes on after O.K., and only then; the dialog is gone by that time.
void TestAgb::okContinuesAndDestroys() {
  QStringList steps;
  QTimer::singleShot(0, [&] {
    AGB *dialog = OpenDialog();
    if (!dialog) return;
    steps << QStringLiteral("shown");
    QTest::mouseClick(dialog->Command1[0], Qt::LeftButton);  // disabled: nothing happens
    QTest::mouseClick(dialog->Check1, Qt::LeftButton);
    QTest::mouseClick(dialog->Check1, Qt::LeftButton);
    QTest::mouseClick(dialog->Command1[0], Qt::LeftButton);  // disabled again
    if (OpenDialog()) steps << QStringLiteral("still open");
    QTest::mouseClick(dialog->Check1, Qt::LeftButton);
    QTest::mouseClick(dialog->Command1[0], Qt::LeftButton);
  });
  QTimer safety;
  safety.setSingleShot(true);
  connect(&safety, &QTimer::timeout, [] {
    if (AGB *d = OpenDialog()) d->accept();
  });
  safety.start(5000);
  ShowTermsDialog();
  steps << QStringLiteral("returned");
  QCOMPARE(steps, QStringList({"shown", "still open", "returned"}));
  QCoreApplication::processEvents();
  for (QWidget *w : QApplication::topLevelWidgets()) QVERIFY(!qobject_cast<AGB *>(w));
}

void TestAgb::abbrechenEndsTheProcess_data() {
  QTest::addColumn<bool>("tick");
  QTest::newRow("box not ticked") << false;
  QTest::newRow("box ticked") << true;
}

// "Abbrechen" in a real process: the program ends with status 0 through an ordinary return,
// nothing after the dialog runs and no file is written.
void TestAgb::abbrechenEndsTheProcess() {
  QFETCH(bool, tick);
  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  QProcess child;
  QStringList args = {QStringLiteral("--abbrechen-child"), dir.path()};
  if (tick) args << QStringLiteral("tick");
  child.start(QCoreApplication::applicationFilePath(), args);
  QVERIFY(child.waitForStarted());
  QVERIFY(child.waitForFinished(30000));
  QCOMPARE(child.exitStatus(), QProcess::NormalExit);
  QCOMPARE(child.exitCode(), 0);
  QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
           QStringList());
}

int main(int argc, char **argv) {
  if (argc >= 3 && std::strcmp(argv[1], "--abbrechen-child") == 0) {
    return RunAbbrechenChild(argc, argv);
  }
  QApplication app(argc, argv);
  TestAgb test;
  return QTest::qExec(&test, argc, argv);
}

#include "test_agb.moc"
