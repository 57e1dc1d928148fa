#pragma once
// The About window `Über`: title, rights line, the author's address, the web address and a
// picture button that opens the maker's web site through the web link page.
#include <QDialog>

namespace zan {

class SSCommand;
class SSPanel;

class AboutWindow : public QDialog {
  Q_OBJECT
 public:
  explicit AboutWindow(QWidget *parent = nullptr);

  // Controls. Each carries its name in the form design as objectName, an element of an
  // indexed control array as "Name_index" (titleText is "Panel_1").
  SSPanel *container = nullptr;        // Panel(0), holds all but cityText and emailText
  SSPanel *titleText = nullptr;        // Panel(1)
  SSPanel *rightsText = nullptr;       // Panel(2)
  SSPanel *authorText = nullptr;       // Panel(3)
  SSPanel *streetText = nullptr;       // Panel(4)
  SSPanel *cityText = nullptr;         // Panel(5), on the window in front of the container
  SSPanel *leftOrnament = nullptr;     // Panel(6)
  SSPanel *rightOrnament = nullptr;    // Panel(7)
  SSPanel *webAddressText = nullptr;   // Panel(8)
  SSPanel *emailText = nullptr;        // Panel(9), on the window in front of the container
  SSCommand *webSiteButton = nullptr;  // Command3D1, opens the maker's web site

 protected:
  void showEvent(QShowEvent *event) override;
  void changeEvent(QEvent *event) override;
  void done(int result) override;

 private:
  // Sets every text of the window in the language in force: the one place for them.
  void RetranslateUi();
  void Load();
  void onWebSiteClicked();
  void onWebSiteKeyDown(QKeyEvent *event);

  bool loaded_ = false;
  bool closing_ = false;
};

}  // namespace zan
