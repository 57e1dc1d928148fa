#include "terms/agb.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>

#include "shared/forms.h"
#include "shared/twips.h"
#include "terms/terms_text.h"

namespace zan {

AGB::AGB(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setObjectName(QStringLiteral("AGB"));
  setWindowTitle(QStringLiteral("Copyright, Garantie- und Haftungsausschluss"));
  setModal(true);

  Text1 = new QPlainTextEdit(this);
  Text1->setObjectName(QStringLiteral("Text1"));
  Text1->setGeometry(TwipRect(60, 60, 6252, 3552));
  Text1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Text1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  // The terms are read, not edited; the box still takes the focus so that it scrolls by keys.
  Text1->setReadOnly(true);
  Text1->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
  Text1->setTabChangesFocus(true);

  Check1 = new QCheckBox(QStringLiteral("Ich akzeptiere die Bedingungen"), this);
  Check1->setObjectName(QStringLiteral("Check1"));
  Check1->setGeometry(TwipRect(60, 3660, 6192, 252));

  const char *captions[2] = {"O.K.", "Abbrechen"};
  const QRect places[2] = {TwipRect(600, 4020, 2472, 312), TwipRect(3360, 4020, 2472, 312)};
  for (int i = 0; i < 2; ++i) {
    Command1[i] = new QPushButton(QString::fromUtf8(captions[i]), this);
    Command1[i]->setObjectName(QStringLiteral("Command1_%1").arg(i));
    Command1[i]->setGeometry(places[i]);
    // Neither button is the default one, so Enter does not act on the dialog.
    Command1[i]->setAutoDefault(false);
    Command1[i]->setDefault(false);
    connect(Command1[i], &QPushButton::clicked, this, [this, i] { Command1_Click(i); });
  }
  Command1[0]->setEnabled(false);
  connect(Check1, &QCheckBox::clicked, this, &AGB::Check1_Click);

  setTabOrder(Text1, Check1);
  setTabOrder(Check1, Command1[0]);
  setTabOrder(Command1[0], Command1[1]);

  // Fixed client area, opened at a fixed place on the screen (not centred).
  const QSize client = TwipRect(0, 0, 6372, 4428).size();
  setFixedSize(client);
  const QScreen *screen = QGuiApplication::primaryScreen();
  const QPoint origin = screen ? screen->geometry().topLeft() : QPoint();
  setGeometry(QRect(origin + QPoint(Twips(1596), Twips(1536)), client));

  // Load step. The text box shows line breaks as paragraphs, so CR LF becomes one break.
  QString text = BuildTermsText();
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  Text1->setPlainText(text);
  Text1->setFocus();
}

void AGB::Check1_Click() { Command1[0]->setEnabled(Check1->isChecked()); }

void AGB::Command1_Click(int index) {
  if (index == 0) {
    accept();
    return;
  }
  // Declining ends the program at once: no further start-up step, no close handler, no
  // saving, no flushing of buffered output.
  EndProgram(0);
}

void AGB::keyPressEvent(QKeyEvent *event) {
  switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
      event->accept();
      return;
    default:
      QDialog::keyPressEvent(event);
  }
}

void AGB::closeEvent(QCloseEvent *event) { event->ignore(); }

void ShowTermsDialog() {
  AGB dialog;
  dialog.exec();
}

}  // namespace zan
