#pragma once
// The terms-of-use dialog `AGB`: shown at start while the settings file is missing. It must
// be accepted with "O.K."; "Abbrechen" ends the process on the spot.
#include <QDialog>

class QCheckBox;
class QPlainTextEdit;
class QPushButton;

namespace zan {

class TermsDialog : public QDialog {
  Q_OBJECT
 public:
  explicit TermsDialog(QWidget *parent = nullptr);

  // Controls. Each carries its name in the form design as objectName, an element of an
  // indexed control array as "Name_index" (okButton is "Command1_0").
  QPlainTextEdit *termsText = nullptr;  // Text1
  QCheckBox *acceptBox = nullptr;       // Check1, enables okButton while ticked
  QPushButton *okButton = nullptr;      // Command1(0) "O.K."
  QPushButton *cancelButton = nullptr;  // Command1(1) "Abbrechen"

 protected:
  // Enter and Esc belong to no button of this dialog; the frame offers no close.
  void keyPressEvent(QKeyEvent *event) override;
  void closeEvent(QCloseEvent *event) override;
  // A change of language sets every text again.
  void changeEvent(QEvent *event) override;

 private:
  // Sets every text of the dialog in the language in force: the one place for them.
  void RetranslateUi();
  void onAcceptClicked();
  void onOkClicked();
  void onCancelClicked();
};

}  // namespace zan
