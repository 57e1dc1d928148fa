/*
 * Gives the chord and scale blocks of the circle their context menus, starts and stops their
 * playback on the piano, and plays a cadence that a key or mouse press ends. A chosen play mode or
 * scale goes into the shared view choices and is saved at once, and the next press of a block
 * reads it from there. While a cadence runs, an event filter on the whole application feeds the
 * events to this class, which consumes the press that stops the cadence together with its release.
 * The filter stays until that release has come, so it can outlast the sound.
 */
#include "main_window/circle_menus.h"

#include <QActionGroup>
#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>

#include "main_window/main_window.h"
#include "main_window/scales.h"
#include "shared/forms.h"

namespace zan {
namespace {

// The latest instance, through which the free function at the end reaches the menus; null before
// construction and after destruction.
CircleMenus *gMenus = nullptr;

// Fills a menu with one exclusive, checkable entry per mode. The index is at once the enum value,
// the action's data and its place in the array, so the enums must count up from 0 without gaps.
// The menu needs its object name beforehand, since the entries derive theirs from it
// ("chordMenu_0").
template <std::size_t N>
void AddChoices(QMenu *menu, std::array<QAction *, N> &actions, QString (*text)(int), int chosen) {
  auto *group = new QActionGroup(menu);
  group->setExclusive(true);
  for (std::size_t i = 0; i < N; ++i) {
    QAction *a = menu->addAction(text(static_cast<int>(i)));
    a->setObjectName(menu->objectName() + u'_' + QString::number(i));
    a->setCheckable(true);
    a->setChecked(static_cast<int>(i) == chosen);
    a->setData(static_cast<int>(i));
    group->addAction(a);
    actions[i] = a;
  }
}

QString ChordText(int i) { return ChordPlayModeMenuText(static_cast<ChordPlayMode>(i)); }
QString RowText(int i) { return ScaleRowModeMenuText(static_cast<ScaleRowMode>(i)); }

}  // namespace

// Sees every event of the program while the cadence plays.
class CircleMenus::CadenceWatcher : public QObject {
 public:
  explicit CadenceWatcher(CircleMenus *menus) : QObject(menus), menus_(menus) {}

 protected:
  bool eventFilter(QObject *, QEvent *event) override { return menus_->CadenceEvent(event); }

 private:
  CircleMenus *menus_;
};

CircleMenus::CircleMenus(MainWindow *window)
    : QObject(window), window_(window), watcher_(new CadenceWatcher(this)) {
  const ViewChoices &c = CurrentViewChoices();
  chordMenu = new QMenu(window);
  chordMenu->setObjectName(QStringLiteral("chordMenu"));
  AddChoices(chordMenu, chordModeActions, &ChordText, static_cast<int>(c.Chord));
  chordMenu->addSeparator();
  chordCadenceAction = chordMenu->addAction(CadenceMenuLabel());
  chordCadenceAction->setObjectName(QStringLiteral("chordCadenceAction"));
  scaleRowMenu = new QMenu(window);
  scaleRowMenu->setObjectName(QStringLiteral("scaleRowMenu"));
  AddChoices(scaleRowMenu, scaleRowModeActions, &RowText, static_cast<int>(c.Row));
  scaleRowMenu->addSeparator();
  rowCadenceAction = scaleRowMenu->addAction(CadenceMenuLabel());
  rowCadenceAction->setObjectName(QStringLiteral("rowCadenceAction"));
  // The group's triggered signal comes from the user's choice only, not from setChecked, so the
  // Choose methods can tick an entry without being called again.
  connect(chordModeActions[0]->actionGroup(), &QActionGroup::triggered, this,
          &CircleMenus::onChordModeTriggered);
  connect(scaleRowModeActions[0]->actionGroup(), &QActionGroup::triggered, this,
          &CircleMenus::onScaleRowModeTriggered);
  connect(chordCadenceAction, &QAction::triggered, this, &CircleMenus::PlayCadence);
  connect(rowCadenceAction, &QAction::triggered, this, &CircleMenus::PlayCadence);

  for (SSPanel *p : window->chordTitles) p->installEventFilter(this);
  for (SSPanel *p : window->chordCells) p->installEventFilter(this);
  window->scaleTitle->installEventFilter(this);
  for (SSPanel *p : window->scaleCells) p->installEventFilter(this);
  gMenus = this;
}

void CircleMenus::RetranslateUi() {
  for (std::size_t i = 0; i < chordModeActions.size(); ++i)
    chordModeActions[i]->setText(ChordText(static_cast<int>(i)));
  for (std::size_t i = 0; i < scaleRowModeActions.size(); ++i)
    scaleRowModeActions[i]->setText(RowText(static_cast<int>(i)));
  chordCadenceAction->setText(CadenceMenuLabel());
  rowCadenceAction->setText(CadenceMenuLabel());
}

CircleMenus::~CircleMenus() {
  // The watcher is a child object, deleted only after this class's own members are gone; unhooked
  // here, it can no longer pass events to them.
  WatchProgram(false);
  if (gMenus == this) gMenus = nullptr;
}

bool CircleMenus::eventFilter(QObject *watched, QEvent *event) {
  if (event->type() != QEvent::ContextMenu) return false;
  // The filter sits only on the chord and scale panels, so whatever is not the scale title or a
  // scale cell belongs to the chords.
  const bool row = watched == window_->scaleTitle ||
                   std::find(window_->scaleCells.begin(), window_->scaleCells.end(), watched) !=
                       window_->scaleCells.end();
  QMenu *menu = row ? scaleRowMenu : chordMenu;
  menu->popup(static_cast<QContextMenuEvent *>(event)->globalPos());
  return true;
}

void CircleMenus::BlockPressed(CircleBlock block) {
  // The block's playback replaces the cadence. With the flag left set, CadencePlaying would take
  // the block's notes for the cadence and the next key press would stop them.
  cadence_ = false;
  if (!PianoWindowLoaded()) window_->onPianoClicked();  // as the piano button does
  const int key = window_->selectedKey();
  const ViewChoices &c = CurrentViewChoices();
  const PlayPlan plan =
      block == CircleBlock::ScaleRow
          ? ScaleRowPlan(key, c.Row, window_->scalePaceMs)
          : ChordBlockPlan(
                key,
                block == CircleBlock::MajorChord ? PlayBlock::MajorChord : PlayBlock::MinorChord,
                c.Chord);
  PianoPlaySteps(plan.Steps, plan.PaceMs, plan.Hold);
}

void CircleMenus::BlockReleased() { PianoStopPlaying(); }

void CircleMenus::ShowScale() {
  const Spelling spelling = SpellingOf(window_->notationButton->text(), window_->naming());
  const SpelledScale s = SpellScale(CurrentViewChoices().Scale, window_->selectedKey(), spelling);
  PianoShowScale(ScaleOnKeys{s.Mask, s.Tonic, s.KeyNames});
}

void CircleMenus::ChooseScale(ScaleKind kind) {
  CurrentViewChoices().Scale = kind;
  SaveViewChoices();
  ShowScale();
}

void CircleMenus::ChooseChordMode(ChordPlayMode mode) {
  CurrentViewChoices().Chord = mode;
  SaveViewChoices();
  QAction *a = chordModeActions[static_cast<std::size_t>(mode)];
  // Needed when the mode was not picked in the menu; the exclusive group unticks the previous
  // entry.
  if (!a->isChecked()) a->setChecked(true);
}

void CircleMenus::ChooseScaleRowMode(ScaleRowMode mode) {
  CurrentViewChoices().Row = mode;
  SaveViewChoices();
  QAction *a = scaleRowModeActions[static_cast<std::size_t>(mode)];
  if (!a->isChecked()) a->setChecked(true);
}

void CircleMenus::onChordModeTriggered(QAction *action) {
  ChooseChordMode(static_cast<ChordPlayMode>(action->data().toInt()));
}

void CircleMenus::onScaleRowModeTriggered(QAction *action) {
  ChooseScaleRowMode(static_cast<ScaleRowMode>(action->data().toInt()));
}

// Works as a toggle: a second call during the cadence stops it.
void CircleMenus::PlayCadence() {
  if (CadencePlaying()) {
    StopCadence();
    return;
  }
  if (!PianoWindowLoaded()) window_->onPianoClicked();
  const PlayPlan plan = CadencePlan(window_->selectedKey());
  PianoPlaySteps(plan.Steps, plan.PaceMs, plan.Hold);
  // Asked after the start, so that a playback that did not begin leaves no cadence marked and no
  // filter installed.
  cadence_ = PianoPlaybackRunning();
  WatchProgram(cadence_);
}

// Leaves the filter in place, because the release of the stopping key or button is still to come;
// CadenceEvent removes it.
void CircleMenus::StopCadence() {
  if (!cadence_) return;
  cadence_ = false;
  if (PianoPlaybackRunning()) PianoStopPlaying();
}

// The flag alone is not enough: it stays set when the cadence runs out by itself.
bool CircleMenus::CadencePlaying() const { return cadence_ && PianoPlaybackRunning(); }

void CircleMenus::WatchProgram(bool on) {
  if (on == watching_) return;
  watching_ = on;
  if (on)
    qApp->installEventFilter(watcher_);
  else
    qApp->removeEventFilter(watcher_);
}

// Returns true for events to be consumed. For example, Space pressed during the cadence stops it
// and enters the set; its repeats and its release are consumed too, and the release empties the
// set, which lets the filter go.
bool CircleMenus::CadenceEvent(QEvent *event) {
  bool ours = false;
  switch (event->type()) {
    case QEvent::KeyPress: {
      const auto *ke = static_cast<QKeyEvent *>(event);
      if (CadencePlaying()) {
        StopCadence();
        swallowedKeys_.insert(ke->key());
        ours = true;
      } else if (swallowedKeys_.contains(ke->key())) {
        // Its auto-repeat goes too. A fresh press of it means its release never came here
        // (the release may reach another window): the key is free again.
        ours = ke->isAutoRepeat();
        if (!ours) swallowedKeys_.remove(ke->key());
      }
      break;
    }
    case QEvent::KeyRelease: {
      const auto *ke = static_cast<QKeyEvent *>(event);
      ours = swallowedKeys_.contains(ke->key());
      if (ours && !ke->isAutoRepeat()) swallowedKeys_.remove(ke->key());
      break;
    }
    case QEvent::MouseButtonPress:
    // Qt sends a double click in place of the second press, so it has to stop the cadence as well.
    case QEvent::MouseButtonDblClick: {
      const auto *me = static_cast<QMouseEvent *>(event);
      if (CadencePlaying()) {
        StopCadence();
        swallowedButtons_ |= me->button();
        ours = true;
      }
      break;
    }
    case QEvent::MouseButtonRelease: {
      const auto *me = static_cast<QMouseEvent *>(event);
      // Tested before the bit is cleared, otherwise the release would get through to the widget.
      ours = (swallowedButtons_ & me->button()) != 0;
      swallowedButtons_ &= ~me->button();
      break;
    }
    default:
      break;
  }
  // Runs on every event, so a cadence that ended by itself also drops the filter at the next one.
  if (!CadencePlaying() && swallowedKeys_.isEmpty() && !swallowedButtons_) WatchProgram(false);
  return ours;
}

// The piano's scale menu.
void ChooseScaleOnKeys(int scaleKind) {
  if (scaleKind < 0 || scaleKind >= ScaleKindCount) return;
  const auto kind = static_cast<ScaleKind>(scaleKind);
  // With the menus present the piano shows the new scale at once; without them the choice is only
  // stored.
  if (gMenus) {
    gMenus->ChooseScale(kind);
    return;
  }
  CurrentViewChoices().Scale = kind;
  SaveViewChoices();
}

}  // namespace zan
