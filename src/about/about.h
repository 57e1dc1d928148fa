#pragma once
// The About window `Über`: title, rights line, the author's address, the web address and a
// picture button that opens the maker's web site through the web link page.
#include <QDialog>

namespace zan {

class SSCommand;
class SSPanel;

class Ueber : public QDialog {
  Q_OBJECT
 public:
  explicit Ueber(QWidget *parent = nullptr);

  // Panel[0] is the container; Panel[1..9] the texts and the two ornaments.
  SSPanel *Panel[10] = {};
  SSCommand *Command3D1 = nullptr;

 protected:
  void showEvent(QShowEvent *event) override;
  void changeEvent(QEvent *event) override;

 private:
  void Form_Load();
  void Command3D1_Click();
  void Command3D1_KeyDown(QKeyEvent *event);

  bool loaded_ = false;
  bool closing_ = false;
};

}  // namespace zan
