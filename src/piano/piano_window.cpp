#include "piano/piano_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>
#include <QWindow>

#include "desktop/window_withdraw.h"
#include "keyboard/program_keys.h"
#include "midi/midi_input.h"
#include "midi/midi_service.h"
#include "piano/held_notes.h"
#include "piano/input_notes.h"
#include "piano/keymap.h"
#include "piano/keys_shown.h"
#include "piano/sound_controls.h"
#include "shared/forms.h"
#include "shared/midi_open.h"
#include "shared/midi_out.h"
#include "shared/note_spelling.h"
#include "shared/settings.h"
#include "shared/shared.h"
#include "shared/shared_widgets.h"
#include "shared/twips.h"
#include "shared/view_choices.h"
#include "threed/pictures.h"

namespace zan {

using namespace piano;

PianoKeyBed::PianoKeyBed(PianoWindow *window, QWidget *parent) : SSPanel(parent), window_(window) {}

void PianoKeyBed::mousePressEvent(QMouseEvent *event) {
  window_->KeyBedPressed(event->position().toPoint(), event->button());
}
void PianoKeyBed::mouseMoveEvent(QMouseEvent *event) {
  window_->KeyBedMoved(event->position().toPoint());
}
void PianoKeyBed::mouseReleaseEvent(QMouseEvent *event) {
  window_->KeyBedReleased(event->position().toPoint(), event->button());
}
void PianoKeyBed::contextMenuEvent(QContextMenuEvent *event) {
  window_->PopupKeyMenu(event->globalPos());
  event->accept();
}

PianoWindow::PianoWindow(QWidget *parent) : QWidget(parent, Qt::Window) {
  BuildForm();
  connect(&sequenceTimer_, &QTimer::timeout, this, &PianoWindow::SequenceStep);

  // Keys reach the window while a button or slider has the focus; the selector keeps its own.
  for (SSCommand *b : {minimizeButton, closeButton, helpButton, instrumentMenuButton})
    b->installEventFilter(this);
  for (QScrollBar *s : sliders()) s->installEventFilter(this);
  instrumentSelector->installEventFilter(this);

  midiInput = new midi::MidiInput(this);
  connect(midiInput, &midi::MidiInput::eventReceived, this, &PianoWindow::onInputEvent);
  // What comes in from the MIDI input is named on the circle as the keyboard's notes are.
  IncomingNotes().changed = [] { emit HeldNotesChanged().changed(); };

  helpButton->setFocus();
  keyboard_ = new KeyboardFocus(this, instrumentSelector, KeyboardActions());
}

KeyboardFocus::Actions PianoWindow::KeyboardActions() {
  return {[this] { return unloading_; },
          [this] {
            const bool was = dragging_;
            EndDrag();
            return was;
          },
          [this] { ReleaseAllNotes(); }};
}

PianoWindow::~PianoWindow() {
  if (dragging_) QApplication::restoreOverrideCursor();
  ForgetLoadedPianoWindow(this);
}

void PianoWindow::Load() {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // Wayland places windows itself and ignores this; nothing reads the position back.
  move(0, 0);
  {
    // Filling an empty list selects its first entry; that selection is the next step.
    const QSignalBlocker block(instrumentSelector);
    FillInstrumentList(instrumentSelector);
  }
  instrumentSelector->setCurrentIndex(0);
  onInstrumentSelected();
  OpenChosenMidiOut();
  volumeSlider->setValue(100);
  panSlider->setValue(64);
  octaveSlider->setValue(2);
  SetDefaultChannelSettings();
  ReadWriteSettings(false);
  // Values the controls cannot show are limited to their ranges, and every channel is told
  // its stored program and pan once: a fresh output starts all channels at program 0 and
  // centre pan, and the channel switch below sends only what differs between channels.
  ClampChannelSettings();
  for (const MidiMessage &m : StoredChannelMessages()) SendMidiMessage(m);
  channelSlider->setValue(0);
  onInstrumentSelected();
  OpenChosenMidiIn();
  QApplication::restoreOverrideCursor();
}

void PianoWindow::Unload() {
  if (unloading_) return;
  unloading_ = true;
  EndDrag();
  // Nothing may keep sounding once the output is closed.
  midiInput->close();
  ReleaseEverything();
  CloseMidiOut();
  SaveSettingsOrSay();
  PianoWindowShown = false;
  if (MainWindowWidget) {
    MainWindowWidget->showNormal();
    MainWindowWidget->show();
  }
  // The main window takes the keyboard as this window goes (also under a fading compositor).
  desktop::WithdrawBeforeHide(windowHandle());
  hide();
  ForgetLoadedPianoWindow(this);
  deleteLater();
}

void PianoWindow::closeEvent(QCloseEvent *event) {
  Unload();
  event->accept();
}

void PianoWindow::PlayKey(int index) {
  if (SelectorFocused) volumeSlider->setFocus(Qt::OtherFocusReason);
  StartNote(index, NoteOwner::Keys);
}

void PianoWindow::StartNote(int index, NoteOwner owner) {
  const int channel = CurrentChannel;
  const auto c = static_cast<std::size_t>(channel);
  const int note = index + ChannelOctave[c];
  if (CheckNoteStart(note, owner) != NoteStart::Start) return;
  if (index >= 0 && index < KeyCount) {
    playMarker->move(TwipRect(MarkerLeft(index), MarkerTop, MarkerSize, MarkerSize).topLeft());
    playMarker->show();
    SetKeyPressed(index, true);
  }
  // The circle's playback does not strike again what a key or the MIDI keyboard holds; it
  // holds the note too, so that it sounds until the last of them lets go.
  if (owner == NoteOwner::Keys || !NoteSounds(note, channel))
    SendMidiMessage(NoteOnMessage(channel, note, ChannelVolume[c]));
  RecordHeldNote(note, channel, index, owner);
  emit HeldNotesChanged().changed();
}

void PianoWindow::ReleaseAllNotes() { ReleaseNotesOf(NoteOwner::Keys); }

void PianoWindow::ReleaseNotesOf(NoteOwner owner) {
  const HeldRelease release = ReleaseHeldNotes(owner);
  for (const MidiMessage &m : release.messages) SendMidiMessage(m);
  for (int key : release.raiseKeys) SetKeyPressed(key, false);
  if (HeldCount == 0) playMarker->hide();
  if (release.changed) emit HeldNotesChanged().changed();
}

void PianoWindow::ReleaseEverything() {
  sequenceTimer_.stop();
  ReleaseNotesOf(NoteOwner::Playback);
  ReleaseAllNotes();
  ApplyInputAction(IncomingNotes().ReleaseAll());
}

void PianoWindow::PlayChord(std::span<const int> keyIndices) {
  sequenceTimer_.stop();
  ReleaseNotesOf(NoteOwner::Playback);
  for (int index : keyIndices) StartNote(index, NoteOwner::Playback);
}

void PianoWindow::PlaySequence(std::span<const int> keyIndices, int paceMs) {
  std::vector<std::vector<int>> steps;
  for (int index : keyIndices) steps.push_back({index});
  PlaySteps(steps, paceMs, false);
}

void PianoWindow::PlaySteps(std::span<const std::vector<int>> steps, int paceMs, bool hold) {
  sequenceTimer_.stop();
  ReleaseNotesOf(NoteOwner::Playback);
  sequence_.assign(steps.begin(), steps.end());
  sequenceNext_ = 0;
  sequenceHold_ = hold;
  if (sequence_.empty()) return;
  // What is heard is measured against the pace: no coarse timer slack.
  sequenceTimer_.setTimerType(Qt::PreciseTimer);
  sequenceTimer_.start(paceMs);
  SequenceStep();
}

void PianoWindow::SequenceStep() {
  if (!sequenceHold_) ReleaseNotesOf(NoteOwner::Playback);
  if (unloading_ || sequenceNext_ >= sequence_.size()) {
    sequenceTimer_.stop();
    return;
  }
  for (int index : sequence_[sequenceNext_++]) StartNote(index, NoteOwner::Playback);
  // Held groups sound on until the stop; nothing is left to time.
  if (sequenceHold_ && sequenceNext_ >= sequence_.size()) sequenceTimer_.stop();
}

void PianoWindow::StopPlaying() {
  sequenceTimer_.stop();
  // Only what the playback started: notes played on the keys are released their own way.
  ReleaseNotesOf(NoteOwner::Playback);
}

void PianoWindow::PianoKeyDown(int keyCode, int shift) {
  const int keyIndex = MapIndexOf(keyCode);
  if (keyIndex < 0) {
    RunControlKey(keyCode);
    return;
  }
  PlayKey(keyIndex + RangeOffset(shift));
}

void PianoWindow::PianoKeyUp(int, int shift) {
  if (ShiftHeld(shift)) return;  // Shift sustains
  ReleaseAllNotes();
}

void PianoWindow::onInputEvent(const midi::InputEvent &event) {
  const auto c = static_cast<std::size_t>(CurrentChannel);
  ApplyInputAction(IncomingNotes().Handle(event, CurrentChannel, ChannelOctave[c]));
}

void PianoWindow::ApplyInputAction(const InputAction &action) {
  for (const MidiMessage &m : action.messages) SendMidiMessage(m);
  if (action.pressKey >= 0) SetKeyPressed(action.pressKey, true);
  for (int key : action.raiseKeys) SetKeyPressed(key, false);
  // As the instrument menu selects one: the selector's own handling sends the change.
  if (action.program >= 0 && action.program < instrumentSelector->count())
    instrumentSelector->setCurrentIndex(action.program);
}

void PianoWindow::RunControlKey(int keyCode) {
  const ControlAction a = ControlKeyOf(keyCode);
  switch (a.kind) {
    case ControlKind::None:
      break;
    case ControlKind::Unload:
      Unload();
      break;
    case ControlKind::SliderStep: {
      QScrollBar *s = sliders()[static_cast<std::size_t>(a.slider)];
      if (a.step > 0 && s->value() < s->maximum()) s->setValue(s->value() + 1);
      if (a.step < 0 && s->value() > s->minimum()) s->setValue(s->value() - 1);
      break;
    }
    case ControlKind::NextInstrument:
      // Past the last entry there is nothing to select.
      if (instrumentSelector->currentIndex() + 1 < instrumentSelector->count())
        instrumentSelector->setCurrentIndex(instrumentSelector->currentIndex() + 1);
      break;
    case ControlKind::PreviousInstrument:
      if (instrumentSelector->currentIndex() > 0)
        instrumentSelector->setCurrentIndex(instrumentSelector->currentIndex() - 1);
      break;
    case ControlKind::Help:
      ShowInfoMessage(2);
      break;
    case ControlKind::Preset:
      if (a.entry < instrumentSelector->count()) instrumentSelector->setCurrentIndex(a.entry);
      break;
  }
}

void PianoWindow::onInstrumentSelected() {
  const int entry = instrumentSelector->currentIndex();
  if (entry < 0) return;
  SetValueCaption(instrumentFrame, InstrumentCaption(entry));
  ChannelInstrument[static_cast<std::size_t>(CurrentChannel)] = static_cast<std::int16_t>(entry);
  SendMidiMessage(ProgramChangeMessage(CurrentChannel, entry));
}

void PianoWindow::onVolumeChanged() {
  const int value = volumeSlider->value();
  ChannelVolume[static_cast<std::size_t>(CurrentChannel)] = static_cast<std::int16_t>(value);
  SetValueCaption(volumeFrame, VolumeCaption(value));
}

void PianoWindow::onChannelChanged() {
  CurrentChannel = static_cast<std::int16_t>(channelSlider->value());
  SetValueCaption(channelFrame, ChannelCaption(CurrentChannel));
  // What the MIDI keyboard's wheels left on the old channel goes back to rest there.
  ApplyInputAction(IncomingNotes().ChannelChanged(CurrentChannel));
  // Each assignment runs that control's own procedure when the value differs.
  const ControlValues v = ClampForControls(CurrentChannel);
  instrumentSelector->setCurrentIndex(v.Instrument);
  volumeSlider->setValue(v.Volume);
  panSlider->setValue(v.Pan);
  octaveSlider->setValue(v.OctavePosition);
}

void PianoWindow::onPanChanged() {
  const int value = panSlider->value();
  ChannelPan[static_cast<std::size_t>(CurrentChannel)] = static_cast<std::int16_t>(value);
  SendMidiMessage(PanMessage(CurrentChannel, value));
}

void PianoWindow::onOctaveChanged() {
  const int value = octaveSlider->value();
  SetValueCaption(octaveFrame, OctaveCaption(value));
  ChannelOctave[static_cast<std::size_t>(CurrentChannel)] = static_cast<std::int16_t>(value * 12);
  UpdateKeyNames();
}

void PianoWindow::SetFrameCaption(QGroupBox *frame, const QString &caption) {
  frame->setTitle(caption);
  frame->setAccessibleName(caption);
}

void PianoWindow::SetValueCaption(QGroupBox *frame, const QString &caption) {
  valueCaptions_.insert(frame);
  SetFrameCaption(frame, caption);
}

void PianoWindow::RetranslateUi() {
  SetFormTexts();
  if (valueCaptions_.contains(instrumentFrame))
    SetFrameCaption(instrumentFrame, InstrumentCaption(instrumentSelector->currentIndex()));
  if (valueCaptions_.contains(volumeFrame))
    SetFrameCaption(volumeFrame, VolumeCaption(volumeSlider->value()));
  if (valueCaptions_.contains(channelFrame))
    SetFrameCaption(channelFrame, ChannelCaption(CurrentChannel));
  if (valueCaptions_.contains(octaveFrame))
    SetFrameCaption(octaveFrame, OctaveCaption(octaveSlider->value()));
  UpdateKeyNames();
}

void PianoWindow::changeEvent(QEvent *event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::LanguageChange) RetranslateUi();
}

void PianoWindow::SetKeyPressed(int index, bool pressed) {
  keys[static_cast<std::size_t>(index)]->setPressed(pressed);
}

void PianoWindow::UpdateKeyNames() {
  // A key is announced by the note it sounds with the octave shown. The names written on the
  // keys are those of the scale shown and of the key selected on the circle ("Eis" in Fis
  // major), a plain C with its octave ("C4" is middle C).
  const ViewChoices &c = CurrentViewChoices();
  const int offset = 12 * octaveSlider->value();
  for (int i = 0; i < KeyCount; ++i) {
    PianoKeyFace *key = keys[static_cast<std::size_t>(i)];
    const int note = i + offset;
    key->setAccessibleName(LocalNoteName(NoteName(note)));
    QString label;
    if (c.NoteNames && (!IsBlackKey(i) || c.BlackKeyNames)) {
      label = ShownScale.Names[static_cast<std::size_t>(note % 12)];
      if (label.isEmpty()) label = PitchClassName(note);
      if (label == QLatin1String("C")) label += QString::number(note / 12 - 1);
    }
    key->setNoteLabel(LocalNoteName(label));
  }
}

void PianoWindow::UpdateScaleMarks() {
  const ScaleOnKeys &scale = ShownScale;
  for (int i = 0; i < KeyCount; ++i) {
    // The octave offset moves whole octaves, so a key's pitch class is that of its index.
    const int pc = i % 12;
    const ScaleMark mark = pc == scale.Tonic         ? ScaleMark::Tonic
                           : (scale.Mask >> pc) & 1u ? ScaleMark::Scale
                                                     : ScaleMark::None;
    keys[static_cast<std::size_t>(i)]->setScaleMark(mark, CurrentViewChoices().ScaleMarks);
  }
}

void PianoWindow::ShowScale(const ScaleOnKeys &scale) {
  ShownScale = scale;
  UpdateScaleMarks();
  UpdateKeyNames();
  const auto chosen = static_cast<std::size_t>(CurrentViewChoices().Scale);
  if (!scaleActions[chosen]->isChecked()) scaleActions[chosen]->setChecked(true);
}

void PianoWindow::SetScaleMarksShown(bool shown) {
  CurrentViewChoices().ScaleMarks = shown;
  SaveViewChoices();
  if (scaleMarksAction->isChecked() != shown) scaleMarksAction->setChecked(shown);
  UpdateScaleMarks();
}

void PianoWindow::SetNoteNamesShown(bool shown) {
  CurrentViewChoices().NoteNames = shown;
  SaveViewChoices();
  if (noteNamesAction->isChecked() != shown) noteNamesAction->setChecked(shown);
  UpdateKeyNames();
}

void PianoWindow::SetBlackKeyNamesShown(bool shown) {
  CurrentViewChoices().BlackKeyNames = shown;
  SaveViewChoices();
  if (blackKeyNamesAction->isChecked() != shown) blackKeyNamesAction->setChecked(shown);
  // The black keys' names come in addition to the white keys'.
  if (shown && !CurrentViewChoices().NoteNames) SetNoteNamesShown(true);
  UpdateKeyNames();
}

void PianoWindow::ChooseScale(ScaleKind kind) {
  QAction *a = scaleActions[static_cast<std::size_t>(kind)];
  if (!a->isChecked()) a->setChecked(true);
  // The main window spells the scale for the selected key and sends it back (ShowScale).
  ChooseScaleOnKeys(static_cast<int>(kind));
}

void PianoWindow::onScaleActionTriggered(QAction *action) {
  ChooseScale(static_cast<ScaleKind>(action->data().toInt()));
}

void PianoWindow::PopupKeyMenu(const QPoint &globalPos) { keyMenu->popup(globalPos); }

int PianoWindow::KeyAtPoint(const QPoint &bedPos) const {
  for (int i = 0; i < KeyCount; ++i)
    if (IsBlackKey(i) && keys[static_cast<std::size_t>(i)]->geometry().contains(bedPos)) return i;
  // Where white keys overlap, the higher one lies on top.
  for (int i = KeyCount - 1; i >= 0; --i)
    if (!IsBlackKey(i) && keys[static_cast<std::size_t>(i)]->geometry().contains(bedPos)) return i;
  return -1;
}

void PianoWindow::KeyBedPressed(const QPoint &bedPos, Qt::MouseButton button) {
  if (button != Qt::LeftButton || dragging_) return;
  const int key = KeyAtPoint(bedPos);
  if (key < 0) return;
  dragging_ = true;
  static const QCursor dragCursor = PictureCursor(EighthNotePicture(), QPoint(12, 25));
  QApplication::setOverrideCursor(dragCursor);
  PlayKey(key);
}

void PianoWindow::KeyBedMoved(const QPoint &bedPos) {
  if (!dragging_) return;
  const int key = KeyAtPoint(bedPos);
  if (key >= 0) PlayKey(key);
}

void PianoWindow::KeyBedReleased(const QPoint &bedPos, Qt::MouseButton button) {
  if (!dragging_ || button != Qt::LeftButton) return;
  EndDrag();
  if (KeyAtPoint(bedPos) >= 0) ReleaseAllNotes();
}

void PianoWindow::EndDrag() {
  if (!dragging_) return;
  dragging_ = false;
  QApplication::restoreOverrideCursor();
}

void PianoWindow::onMinimizeClicked() { showMinimized(); }

void PianoWindow::onCloseClicked() { Unload(); }

void PianoWindow::onHelpClicked() {
  QPointer<SSCommand> help = helpButton;
  help->setText(QStringLiteral("!"));
  PopupHelpMenu();
  if (help) help->setText(QStringLiteral("?"));  // the menu may have closed this window
}

void PianoWindow::onInstrumentMenuClicked() { PopupInstrumentMenu(); }

bool PianoWindow::eventFilter(QObject *watched, QEvent *event) {
  switch (event->type()) {
    case QEvent::FocusIn:
      SelectorFocused = (watched == instrumentSelector);
      keyboard_->Check();
      break;
    case QEvent::FocusOut:  // also when a pop-up menu takes the keyboard
      keyboard_->Check();
      break;
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
      // The selector keeps its keys: its own list navigation handles them.
      if (watched != instrumentSelector)
        return OnKey(keyboard::ClassifyKey(static_cast<QKeyEvent *>(event)));
      break;
    default:
      break;
  }
  return QWidget::eventFilter(watched, event);
}

bool PianoWindow::OnKey(const keyboard::KeyStroke &key) {
  if (key.release) {
    // Held keys may repeat as release-and-press pairs: such a release is not a release.
    if (key.repeat) return true;
    PianoKeyUp(key.code, key.shift);
    return IsPianoKey(key.code);
  }
  if (!IsPianoKey(key.code)) return false;  // Tab, arrows, Space: the control's own
  // A held key, also one first pressed in another window, starts no note and does not
  // close the window or open the help again; the slider and instrument steps repeat.
  if (key.repeat && ActsOnce(key.code)) return true;
  PianoKeyDown(key.code, key.shift);
  return true;
}

bool PianoWindow::event(QEvent *event) {
  const bool result = QWidget::event(event);
  switch (event->type()) {
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate:
    case QEvent::WindowBlocked:
    case QEvent::WindowUnblocked:
    case QEvent::WindowStateChange:
    case QEvent::Show:
    case QEvent::Hide:
      keyboard_->Check();
      break;
    default:
      break;
  }
  return result;
}

}  // namespace zan
