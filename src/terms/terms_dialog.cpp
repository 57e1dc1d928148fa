#include "terms/terms_dialog.h"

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
namespace {

struct ButtonInit {
  QPushButton *TermsDialog::*button;
  QRect place;
  void (TermsDialog::*clicked)();
};

}  // namespace

TermsDialog::TermsDialog(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setObjectName(QStringLiteral("AGB"));  // the design name of this dialog
  setModal(true);

  termsText = new QPlainTextEdit(this);
  termsText->setObjectName(QStringLiteral("Text1"));
  termsText->setGeometry(TwipRect(60, 60, 6252, 3552));
  termsText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  termsText->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  // The terms are read, not edited; the box still takes the focus so that it scrolls by keys.
  termsText->setReadOnly(true);
  termsText->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
  termsText->setTabChangesFocus(true);

  acceptBox = new QCheckBox(this);
  acceptBox->setObjectName(QStringLiteral("Check1"));
  acceptBox->setGeometry(TwipRect(60, 3660, 6192, 252));

  const ButtonInit buttons[2] = {
      {&TermsDialog::okButton, TwipRect(600, 4020, 2472, 312), &TermsDialog::onOkClicked},
      {&TermsDialog::cancelButton, TwipRect(3360, 4020, 2472, 312), &TermsDialog::onCancelClicked}};
  for (int i = 0; i < 2; ++i) {
    const ButtonInit &init = buttons[i];
    auto *button = new QPushButton(this);
    button->setObjectName(QStringLiteral("Command1_%1").arg(i));
    button->setGeometry(init.place);
    // Neither button is the default one, so Enter does not act on the dialog.
    button->setAutoDefault(false);
    button->setDefault(false);
    this->*init.button = button;
    connect(button, &QPushButton::clicked, this, init.clicked);
  }
  okButton->setEnabled(false);
  connect(acceptBox, &QCheckBox::clicked, this, &TermsDialog::onAcceptClicked);

  setTabOrder(termsText, acceptBox);
  setTabOrder(acceptBox, okButton);
  setTabOrder(okButton, cancelButton);

  // Fixed client area, opened at a fixed place on the screen (not centred).
  const QSize client = TwipRect(0, 0, 6372, 4428).size();
  setFixedSize(client);
  const QScreen *screen = QGuiApplication::primaryScreen();
  const QPoint origin = screen ? screen->geometry().topLeft() : QPoint();
  setGeometry(QRect(origin + QPoint(Twips(1596), Twips(1536)), client));

  // Load step: the texts, then the focus in the text box.
  RetranslateUi();
  termsText->setFocus();
}

void TermsDialog::RetranslateUi() {
  setWindowTitle(tr("Copyright, Garantie- und Haftungsausschluss"));
  acceptBox->setText(tr("Ich akzeptiere die Bedingungen"));
  okButton->setText(tr("O.K."));
  cancelButton->setText(tr("Abbrechen"));
  // The text box shows line breaks as paragraphs, so CR LF becomes one break.
  QString text = BuildTermsText();
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  termsText->setPlainText(text);
}

void TermsDialog::changeEvent(QEvent *event) {
  QDialog::changeEvent(event);
  if (event->type() == QEvent::LanguageChange) RetranslateUi();
}

void TermsDialog::onAcceptClicked() { okButton->setEnabled(acceptBox->isChecked()); }

void TermsDialog::onOkClicked() { accept(); }

void TermsDialog::onCancelClicked() {
  // Declining ends the program at once: no further start-up step, no close handler, no
  // saving, no flushing of buffered output.
  EndProgram(0);
}

void TermsDialog::keyPressEvent(QKeyEvent *event) {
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

void TermsDialog::closeEvent(QCloseEvent *event) { event->ignore(); }

void ShowTermsDialog() {
  TermsDialog dialog;
  dialog.exec();
}

}  // namespace zan
