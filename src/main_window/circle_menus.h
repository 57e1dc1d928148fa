#pragma once
// What the circle's chord blocks and scale row play, and their menus (right click): the play
// modes, the cadence of the selected key, and the scale of the selected key that the piano's
// keys mark (chosen in the piano's own menu).
#include <QObject>
#include <QPoint>
#include <QSet>
#include <array>

#include "shared/view_choices.h"

class QAction;
class QMenu;

namespace zan {

class MainWindow;

enum class CircleBlock { MajorChord, MinorChord, ScaleRow };

class CircleMenus : public QObject {
  Q_OBJECT
 public:
  // Watches the main window's chord blocks and scale row for right clicks.
  explicit CircleMenus(MainWindow *window);
  ~CircleMenus() override;

  // A press of the left button on a block plays it in the chosen mode until BlockReleased.
  void BlockPressed(CircleBlock block);
  void BlockReleased();

  // Sends the chosen scale of the selected key, spelled as the circle writes the key, to the
  // piano's keys. The main window calls it after each key selection.
  void ShowScale();
  void ChooseScale(ScaleKind kind);
  void ChooseChordMode(ChordPlayMode mode);
  void ChooseScaleRowMode(ScaleRowMode mode);
  // Sets the menus' texts in the language in force (the main window's RetranslateUi calls it).
  void RetranslateUi();

  // The cadence of the selected key. While it plays, a click, Escape or any other key stops
  // it (and does nothing else); so does choosing it again.
  void PlayCadence();
  void StopCadence();
  bool CadencePlaying() const;

  // The menus: the chord blocks' and the scale row's, each with its modes and the cadence.
  QMenu *chordMenu = nullptr;
  QMenu *scaleRowMenu = nullptr;
  std::array<QAction *, ChordPlayModeCount> chordModeActions{};
  std::array<QAction *, ScaleRowModeCount> scaleRowModeActions{};
  QAction *chordCadenceAction = nullptr;
  QAction *rowCadenceAction = nullptr;

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  class CadenceWatcher;
  void onChordModeTriggered(QAction *action);
  void onScaleRowModeTriggered(QAction *action);
  // An event anywhere in the program while the cadence plays (or its stopping press is not yet
  // released): true when it was the cadence's and goes no further.
  bool CadenceEvent(QEvent *event);
  void WatchProgram(bool on);

  MainWindow *window_;
  CadenceWatcher *watcher_ = nullptr;
  bool watching_ = false;
  bool cadence_ = false;
  // What stopped the cadence and is still down: its release is swallowed too.
  QSet<int> swallowedKeys_;
  Qt::MouseButtons swallowedButtons_;
};

}  // namespace zan
