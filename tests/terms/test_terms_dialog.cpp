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
#include "terms/terms_dialog.h"
#include "terms/terms_text.h"

using namespace zan;

namespace {

TermsDialog *OpenDialog() {
  for (QWidget *w : QApplication::topLevelWidgets()) {
    if (auto *dialog = qobject_cast<TermsDialog *>(w); dialog && dialog->isVisible()) return dialog;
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
    TermsDialog *dialog = OpenDialog();
    if (!dialog) {
      WriteMarker("no-dialog");
      return;
    }
    if (tick) QTest::mouseClick(dialog->acceptBox, Qt::LeftButton);
    QTest::mouseClick(dialog->cancelButton, Qt::LeftButton);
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

class TestTermsDialog : public QObject {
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

void TestTermsDialog::opensWithTextAndLayout() {
  TermsDialog dialog;
  dialog.show();
  QVERIFY(QTest::qWaitForWindowExposed(&dialog));
  QCOMPARE(dialog.windowTitle(), QStringLiteral("Copyright, Garantie- und Haftungsausschluss"));
  QCOMPARE(dialog.acceptBox->text(), QStringLiteral("Ich akzeptiere die Bedingungen"));
  QCOMPARE(dialog.okButton->text(), QStringLiteral("O.K."));
  QCOMPARE(dialog.cancelButton->text(), QStringLiteral("Abbrechen"));
  QVERIFY(!dialog.acceptBox->isChecked());
  QVERIFY(!dialog.okButton->isEnabled());
  QVERIFY(dialog.cancelButton->isEnabled());
  QVERIFY(!dialog.okButton->isDefault() && !dialog.okButton->autoDefault());
  QVERIFY(!dialog.cancelButton->isDefault() && !dialog.cancelButton->autoDefault());
  QCOMPARE(dialog.focusWidget(), dialog.termsText);
  // The box shows the terms text, its CR LF pairs as line breaks.
  QCOMPARE(dialog.termsText->toPlainText(),
           BuildTermsText().replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
  QCOMPARE(dialog.termsText->toPlainText().split(u'\n')[1],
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
  QCOMPARE(dialog.okButton->geometry(), TwipRect(600, 4020, 2472, 312));
  // Tab order: text, box, O.K. (once enabled), Abbrechen, and round again.
  dialog.activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&dialog));
  QCOMPARE(QApplication::focusWidget(), dialog.termsText);
  QTest::mouseClick(dialog.acceptBox, Qt::LeftButton);
  dialog.termsText->setFocus();
  for (QWidget *next :
       {static_cast<QWidget *>(dialog.acceptBox), static_cast<QWidget *>(dialog.okButton),
        static_cast<QWidget *>(dialog.cancelButton), static_cast<QWidget *>(dialog.termsText)}) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), next);
  }
}

void TestTermsDialog::okFollowsTheBox_data() {
  QTest::addColumn<int>("clicks");
  for (int n = 0; n <= 5; ++n) QTest::newRow(qPrintable(QString::number(n))) << n;
}

// Odd numbers of clicks leave the box ticked and O.K. enabled, even numbers neither.
void TestTermsDialog::okFollowsTheBox() {
  QFETCH(int, clicks);
  TermsDialog dialog;
  dialog.show();
  QVERIFY(QTest::qWaitForWindowExposed(&dialog));
  for (int i = 0; i < clicks; ++i) {
    QTest::mouseClick(dialog.acceptBox, Qt::LeftButton);
    QCOMPARE(dialog.okButton->isEnabled(), i % 2 == 0);
  }
  QCOMPARE(dialog.acceptBox->isChecked(), clicks % 2 == 1);
  QCOMPARE(dialog.okButton->isEnabled(), clicks % 2 == 1);
  // The space bar on the focused box ticks it as well.
  dialog.acceptBox->setFocus();
  QTest::keyClick(dialog.acceptBox, Qt::Key_Space);
  QCOMPARE(dialog.okButton->isEnabled(), clicks % 2 == 0);
}

void TestTermsDialog::enterAndEscDoNothing() {
  TermsDialog dialog;
  bool finished = false;
  connect(&dialog, &QDialog::finished, [&] { finished = true; });
  dialog.open();
  QVERIFY(QTest::qWaitForWindowExposed(&dialog));
  QTest::mouseClick(dialog.acceptBox, Qt::LeftButton);
  QVERIFY(dialog.okButton->isEnabled());
  for (QWidget *target :
       {static_cast<QWidget *>(dialog.termsText), static_cast<QWidget *>(dialog.acceptBox),
        static_cast<QWidget *>(dialog.okButton), static_cast<QWidget *>(&dialog)}) {
    target->setFocus();
    for (Qt::Key key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter}) {
      QTest::keyClick(target, key);
      QVERIFY(dialog.isVisible());
      QVERIFY(!finished);
    }
  }
  QCOMPARE(dialog.result(), 0);
}

void TestTermsDialog::frameCloseIsRefused() {
  TermsDialog dialog;
  dialog.show();
  QVERIFY(QTest::qWaitForWindowExposed(&dialog));
  QVERIFY(!dialog.close());
  QVERIFY(dialog.isVisible());
}

// The start-up goes on after O.K., and only then; the dialog is gone by that time.
void TestTermsDialog::okContinuesAndDestroys() {
  QStringList steps;
  QTimer::singleShot(0, [&] {
    TermsDialog *dialog = OpenDialog();
    if (!dialog) return;
    steps << QStringLiteral("shown");
    QTest::mouseClick(dialog->okButton, Qt::LeftButton);  // disabled: nothing happens
    QTest::mouseClick(dialog->acceptBox, Qt::LeftButton);
    QTest::mouseClick(dialog->acceptBox, Qt::LeftButton);
    QTest::mouseClick(dialog->okButton, Qt::LeftButton);  // disabled again
    if (OpenDialog()) steps << QStringLiteral("still open");
    QTest::mouseClick(dialog->acceptBox, Qt::LeftButton);
    QTest::mouseClick(dialog->okButton, Qt::LeftButton);
  });
  QTimer safety;
  safety.setSingleShot(true);
  connect(&safety, &QTimer::timeout, [] {
    if (TermsDialog *d = OpenDialog()) d->accept();
  });
  safety.start(5000);
  ShowTermsDialog();
  steps << QStringLiteral("returned");
  QCOMPARE(steps, QStringList({"shown", "still open", "returned"}));
  QCoreApplication::processEvents();
  for (QWidget *w : QApplication::topLevelWidgets()) QVERIFY(!qobject_cast<TermsDialog *>(w));
}

void TestTermsDialog::abbrechenEndsTheProcess_data() {
  QTest::addColumn<bool>("tick");
  QTest::newRow("box not ticked") << false;
  QTest::newRow("box ticked") << true;
}

// "Abbrechen" in a real process: the program ends with status 0 through an ordinary return,
// nothing after the dialog runs and no file is written.
void TestTermsDialog::abbrechenEndsTheProcess() {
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
  TestTermsDialog test;
  return QTest::qExec(&test, argc, argv);
}

#include "test_terms_dialog.moc"
