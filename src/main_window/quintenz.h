#pragma once
// The main window: circle of fifths, chord and scale display, five buttons.
#include <QLabel>
#include <QWidget>
#include <array>

#include "main_window/note_names.h"
#include "threed/threed.h"

namespace zan {

// An image that reports a click.
class ClickImage : public QLabel {
  Q_OBJECT
 public:
  using QLabel::QLabel;
 signals:
  void clicked();

 protected:
  void mouseReleaseEvent(QMouseEvent *event) override;
};

class Quintzir : public QWidget {
  Q_OBJECT
 public:
  explicit Quintzir(QWidget *parent = nullptr);
  ~Quintzir() override;

  // The start-up sequence. False when this instance must end (another one runs).
  bool Load();

  // Key selection with key index 0..11: names, chords, scale and caption.
  void Option3D1Click(int index);
  void Command1Click(int index);
  // True when the key was handled (and is not passed on).
  bool Command1KeyDown(int index, int keyCode, int shift);

  // Controls, named as the window's controls are.
  std::array<SSCommand *, 5> Command1{};
  std::array<SSOption *, 12> Option3D1{};
  std::array<QLabel *, 24> Label1{};  // 12..23 used
  std::array<QLabel *, 12> Label4{};
  std::array<SSPanel *, 10> Panel3D4{};
  std::array<SSPanel *, 8> Panel3D5{};
  std::array<SSPanel *, 7> Panel3D9{};
  SSPanel *Panel3D1 = nullptr, *Panel3D2 = nullptr, *Panel3D3 = nullptr, *Panel3D6 = nullptr,
          *Panel3D7 = nullptr, *Panel3D8 = nullptr;
  ClickImage *Image1 = nullptr;
  QPixmap Picture1;  // the exit button's pressed picture

  const NoteNaming &naming() const { return naming_; }
  QSize savedSize() const { return {SavedWidth, SavedHeight}; }

 protected:
  void closeEvent(QCloseEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;
  void changeEvent(QEvent *event) override;
  void paintEvent(QPaintEvent *event) override;

 private:
  void SetNoteNames(int key);
  void Command1MouseDown(int index);
  void Command1MouseUp(int index);
  void Image1Click();
  void SizeLock();

  NoteNaming naming_;
  int SavedWidth = 0;
  int SavedHeight = 0;
  bool closing_ = false;
  bool painted_ = false;
};

}  // namespace zan
