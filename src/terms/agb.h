#pragma once
// The terms-of-use dialog `AGB`: shown at start while the settings file is missing. It must
// be accepted with "O.K."; "Abbrechen" ends the process on the spot.
#include <QDialog>

class QCheckBox;
class QPlainTextEdit;
class QPushButton;

namespace zan {

class AGB : public QDialog {
  Q_OBJECT
 public:
  explicit AGB(QWidget *parent = nullptr);

  QPlainTextEdit *Text1 = nullptr;
  QCheckBox *Check1 = nullptr;
  QPushButton *Command1[2] = {nullptr, nullptr};  // 0 "O.K.", 1 "Abbrechen"

 protected:
  // Enter and Esc belong to no button of this dialog; the frame offers no close.
  void keyPressEvent(QKeyEvent *event) override;
  void closeEvent(QCloseEvent *event) override;

 private:
  void Check1_Click();
  void Command1_Click(int index);
};

}  // namespace zan
