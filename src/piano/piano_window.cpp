#include "piano/piano_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QProxyStyle>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QTimer>
#include <QWindow>

#include "keyboard/key_events.h"
#include "keyboard/program_keys.h"
#include "midi/midi_input.h"
#include "midi/midi_service.h"
#include "piano/held_notes.h"
#include "piano/input_notes.h"
#include "piano/keymap.h"
#include "piano/sound_controls.h"
#include "shared/forms.h"
#include "shared/midi_open.h"
#include "shared/midi_out.h"
#include "shared/settings.h"
#include "shared/shared.h"
#include "shared/shared_widgets.h"
#include "shared/twips.h"

namespace zan {
namespace {

using namespace piano;

QPointer<PianoWindow> gPianoWindow;

// What the keys show, for the whole run: the key selected on the circle, whose scale is
// marked, and the two choices of the key bed's menu.
ScaleOnKeys gScale;
bool gScaleMarksShown = true;
bool gNoteNamesShown = false;

// Client area: the settings strip and the key bed reach 9312 x 1872 twips; the frame around
// it is the platform's.
constexpr int ClientWidth = 9312;
constexpr int ClientHeight = 1872;

QColor FromBgr(int bgr) { return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF); }

// Scroll bars with the classic square thumb: the page step (10 on a range of 0..4) says how
// far a click beside the thumb moves, not how long the thumb is drawn.
class ClassicScrollBarStyle : public QProxyStyle {
 public:
  using QProxyStyle::QProxyStyle;
  static QStyleOptionSlider Fixed(const QStyleOptionComplex *opt) {
    QStyleOptionSlider o = *static_cast<const QStyleOptionSlider *>(opt);
    o.pageStep = 0;
    return o;
  }
  void drawComplexControl(ComplexControl cc, const QStyleOptionComplex *opt, QPainter *p,
                          const QWidget *w) const override {
    if (cc == CC_ScrollBar && opt) {
      const QStyleOptionSlider o = Fixed(opt);
      QProxyStyle::drawComplexControl(cc, &o, p, w);
      return;
    }
    QProxyStyle::drawComplexControl(cc, opt, p, w);
  }
  QRect subControlRect(ComplexControl cc, const QStyleOptionComplex *opt, SubControl sc,
                       const QWidget *w) const override {
    if (cc == CC_ScrollBar && opt) {
      const QStyleOptionSlider o = Fixed(opt);
      return QProxyStyle::subControlRect(cc, &o, sc, w);
    }
    return QProxyStyle::subControlRect(cc, opt, sc, w);
  }
  SubControl hitTestComplexControl(ComplexControl cc, const QStyleOptionComplex *opt,
                                   const QPoint &pos, const QWidget *w) const override {
    if (cc == CC_ScrollBar && opt) {
      const QStyleOptionSlider o = Fixed(opt);
      return QProxyStyle::hitTestComplexControl(cc, &o, pos, w);
    }
    return QProxyStyle::hitTestComplexControl(cc, opt, pos, w);
  }
  int pixelMetric(PixelMetric m, const QStyleOption *opt, const QWidget *w) const override {
    if (m == PM_ScrollBarSliderMin && w) return w->height();
    return QProxyStyle::pixelMetric(m, opt, w);
  }
};

// The playing marker: a small red circle.
class MarkerShape : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent *) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(FromBgr(0x000000FF));
    p.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
  }
};

}  // namespace

QPixmap EighthNotePicture() {
  QPixmap pm = PictureCanvas(QSize(32, 32));
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::black);
  // Head, tilted like a printed note head.
  p.save();
  p.translate(12.5, 25.0);
  p.rotate(-25);
  p.drawEllipse(QRectF(-6.0, -4.2, 12.0, 8.4));
  p.restore();
  // Stem on the right of the head.
  p.drawRect(QRectF(16.8, 4.0, 2.0, 20.5));
  // Flag.
  QPainterPath flag;
  flag.moveTo(18.8, 4.0);
  flag.cubicTo(20.0, 9.0, 27.5, 11.0, 25.0, 20.0);
  flag.cubicTo(26.0, 14.0, 22.0, 11.5, 18.8, 10.5);
  flag.closeSubpath();
  p.drawPath(flag);
  return pm;
}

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
  setObjectName(QStringLiteral("Piano"));  // the design name of this window
  setWindowTitle(QStringLiteral("ZAN Midi Piano"));
  setAccessibleName(QStringLiteral("ZAN Midi Piano"));
  setFixedSize(TwipRect(0, 0, ClientWidth, ClientHeight).size());
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, WindowGrey);
  pal.setColor(QPalette::Button, WindowGrey);
  setPalette(pal);
  QFont small = font();
  small.setPixelSize(11);
  setFont(small);

  sliderStyle_ = new ClassicScrollBarStyle();
  sliderStyle_->setParent(this);

  // Settings strip.
  auto frame = [](QGroupBox *PianoWindow::*member, PianoWindow *window, int index,
                  QWidget *container, QRect r, const QString &caption) {
    auto *f = new QGroupBox(caption, container);
    f->setObjectName(QStringLiteral("Frame1_%1").arg(index));
    f->setGeometry(r);
    f->setAccessibleName(caption);
    window->*member = f;
  };
  frame(&PianoWindow::settingsFrame, this, 5, this, TwipRect(0, 0, 9312, 852),
        QStringLiteral("Midi Piano Einstellungen"));
  frame(&PianoWindow::instrumentFrame, this, 0, settingsFrame, TwipRect(60, 240, 2712, 552),
        QStringLiteral("Instrument"));
  frame(&PianoWindow::volumeFrame, this, 1, settingsFrame, TwipRect(2820, 240, 1992, 552),
        QStringLiteral("Lautstärke"));
  frame(&PianoWindow::channelFrame, this, 2, settingsFrame, TwipRect(4860, 240, 1812, 552),
        QStringLiteral("MIDI Kanal"));
  frame(&PianoWindow::panFrame, this, 3, settingsFrame, TwipRect(6720, 240, 1152, 552),
        QStringLiteral("L - Pan - R"));
  frame(&PianoWindow::octaveFrame, this, 4, settingsFrame, TwipRect(7920, 240, 1032, 552),
        QStringLiteral("Oktave"));

  instrumentSelector = new QComboBox(instrumentFrame);
  instrumentSelector->setObjectName(QStringLiteral("instrumentSelector"));
  instrumentSelector->setGeometry(TwipRect(360, 216, 2292, 288));
  instrumentSelector->setEditable(false);
  instrumentSelector->setMaxVisibleItems(16);
  instrumentSelector->setAccessibleName(QStringLiteral("Instrument"));

  struct SliderInit {
    QScrollBar *PianoWindow::*slider;
    QGroupBox *frame;
    int width, maximum, value, pageStep;
    const char *name;
    void (PianoWindow::*changed)();
  };
  const SliderInit sliderInits[4] = {
      {&PianoWindow::volumeSlider, volumeFrame, 1872, 127, 50, 10, "Lautstärke",
       &PianoWindow::onVolumeChanged},
      {&PianoWindow::channelSlider, channelFrame, 1692, 15, 1, 2, "MIDI Kanal",
       &PianoWindow::onChannelChanged},
      {&PianoWindow::panSlider, panFrame, 1032, 127, 0, 10, "Pan", &PianoWindow::onPanChanged},
      {&PianoWindow::octaveSlider, octaveFrame, 912, 4, 2, 10, "Oktave",
       &PianoWindow::onOctaveChanged}};
  for (int i = 0; i < 4; ++i) {
    const SliderInit &s = sliderInits[i];
    auto *bar = new QScrollBar(Qt::Horizontal, s.frame);
    bar->setObjectName(QStringLiteral("HScroll_%1").arg(i));
    bar->setStyle(sliderStyle_);
    bar->setGeometry(TwipRect(60, 240, s.width, 240));
    bar->setRange(0, s.maximum);
    bar->setSingleStep(1);
    bar->setPageStep(s.pageStep);
    bar->setValue(s.value);
    bar->setFocusPolicy(Qt::StrongFocus);
    // A scroll bar's keys scroll the view by default, Left raising the value; here Right
    // raises it, as the right arrow button does.
    bar->setInvertedControls(false);
    // A dragged thumb sets its value once, where it is let go.
    bar->setTracking(false);
    bar->setAccessibleName(QString::fromUtf8(s.name));
    this->*s.slider = bar;
  }

  // Key bed with the keys; black keys lie on top of the white ones.
  keyBed = new PianoKeyBed(this, this);
  keyBed->setObjectName(QStringLiteral("Panel3D3"));
  keyBed->setGeometry(TwipRect(0, 840, 9312, 1032));
  keyBed->setBackground(FromBgr(0x00C0C0C0));
  keyBed->setAccessibleName(QStringLiteral("Tastatur"));
  for (int i = 0; i < KeyCount; ++i) {
    auto *key = new PianoKeyFace(IsBlackKey(i), keyBed);
    key->setObjectName(QStringLiteral("PianoKey_%1").arg(i));
    key->setGeometry(TwipRect(KeyLeft(i), KeyTop, KeyWidth(i), KeyHeight(i)));
    key->setBackground(FromBgr(KeyColour(i)));
    key->setAttribute(Qt::WA_TransparentForMouseEvents);
    keys[static_cast<std::size_t>(i)] = key;
  }
  for (int i = 0; i < KeyCount; ++i)
    if (IsBlackKey(i)) keys[static_cast<std::size_t>(i)]->raise();
  UpdateKeyNames();
  UpdateScaleMarks();

  keyMenu = new QMenu(this);
  keyMenu->setObjectName(QStringLiteral("keyMenu"));
  scaleMarksAction = keyMenu->addAction(QStringLiteral("Tonleiter anzeigen"));
  scaleMarksAction->setCheckable(true);
  scaleMarksAction->setChecked(gScaleMarksShown);
  noteNamesAction = keyMenu->addAction(QStringLiteral("Notennamen anzeigen"));
  noteNamesAction->setCheckable(true);
  noteNamesAction->setChecked(gNoteNamesShown);
  connect(scaleMarksAction, &QAction::toggled, this, &PianoWindow::SetScaleMarksShown);
  connect(noteNamesAction, &QAction::toggled, this, &PianoWindow::SetNoteNamesShown);
  connect(&sequenceTimer_, &QTimer::timeout, this, &PianoWindow::SequenceStep);

  playMarker = new MarkerShape(keyBed);
  playMarker->setObjectName(QStringLiteral("Shape1"));
  playMarker->setGeometry(TwipRect(180, MarkerTop, MarkerSize, MarkerSize));
  playMarker->setAttribute(Qt::WA_TransparentForMouseEvents);
  playMarker->setAccessibleName(QStringLiteral("Markierung"));
  playMarker->hide();

  // The four buttons, on top of the frames.
  struct ButtonInit {
    SSCommand *PianoWindow::*button;
    int left, top, width, height;
    const char *caption;
    const char *name;  // what a screen reader announces
    void (PianoWindow::*clicked)();
  };
  const ButtonInit buttons[4] = {
      {&PianoWindow::minimizeButton, 9000, 360, 252, 192, "-", "Minimieren",
       &PianoWindow::onMinimizeClicked},
      {&PianoWindow::closeButton, 9000, 135, 252, 237, "X", "Schließen",
       &PianoWindow::onCloseClicked},
      {&PianoWindow::helpButton, 9000, 540, 252, 252, "?", "Hilfe", &PianoWindow::onHelpClicked},
      {&PianoWindow::instrumentMenuButton, 120, 480, 252, 237, "...", "Instrumente",
       &PianoWindow::onInstrumentMenuClicked}};
  for (int i = 0; i < 4; ++i) {
    const ButtonInit &b = buttons[i];
    auto *button = new SSCommand(this, QString::fromUtf8(b.caption));
    button->setAccessibleName(QString::fromUtf8(b.name));
    button->setObjectName(QStringLiteral("Command1_%1").arg(i));
    button->setGeometry(TwipRect(b.left, b.top, b.width, b.height));
    button->raise();
    this->*b.button = button;
    connect(button, &QAbstractButton::clicked, this, b.clicked);
  }

  // Focus order: "?", "...", the selector, the four sliders, "X", "-".
  QWidget *order[] = {helpButton,   instrumentMenuButton, instrumentSelector,
                      volumeSlider, channelSlider,        panSlider,
                      octaveSlider, closeButton,          minimizeButton};
  for (std::size_t i = 0; i + 1 < std::size(order); ++i) setTabOrder(order[i], order[i + 1]);

  // Keys reach the window while a button or slider has the focus; the selector keeps its own.
  for (SSCommand *b : {minimizeButton, closeButton, helpButton, instrumentMenuButton})
    b->installEventFilter(this);
  for (QScrollBar *s : sliders()) s->installEventFilter(this);
  instrumentSelector->installEventFilter(this);

  connect(instrumentSelector, &QComboBox::currentIndexChanged, this,
          [this] { onInstrumentSelected(); });
  for (const SliderInit &s : sliderInits)
    connect(this->*s.slider, &QScrollBar::valueChanged, this, s.changed);

  midiInput = new midi::MidiInput(this);
  connect(midiInput, &midi::MidiInput::eventReceived, this, &PianoWindow::onInputEvent);
  // What comes in from the MIDI input is named on the circle as the keyboard's notes are.
  IncomingNotes().changed = [] { emit HeldNotesChanged().changed(); };

  helpButton->setFocus();
  keyboard::WatchProgramKeys();
  shiftWatch_ = new QTimer(this);
  shiftWatch_->setInterval(50);
  connect(shiftWatch_, &QTimer::timeout, this, [this] {
    CheckKeyboard();
    CheckShiftUp();
  });
  connect(qApp, &QApplication::focusChanged, this, [this] { CheckKeyboard(); });
  connect(qApp, &QGuiApplication::focusWindowChanged, this, [this] { CheckKeyboard(); });
}

PianoWindow::~PianoWindow() {
  if (dragging_) QApplication::restoreOverrideCursor();
  if (gPianoWindow == this) gPianoWindow = nullptr;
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
  OpenMidiOut();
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
  midiInput->open();  // ZAN_MIDI_IN chooses the sources
  QApplication::restoreOverrideCursor();
}

void PianoWindow::Unload() {
  if (unloading_) return;
  unloading_ = true;
  EndDrag();
  // Nothing may keep sounding once the output is closed.
  ReleaseAllNotes();
  midiInput->close();
  ApplyInputAction(IncomingNotes().ReleaseAll());
  CloseMidiOut();
  SaveSettingsOrSay();
  PianoWindowShown = false;
  if (MainWindowWidget) {
    MainWindowWidget->showNormal();
    MainWindowWidget->show();
  }
  hide();
  if (gPianoWindow == this) gPianoWindow = nullptr;
  deleteLater();
}

void PianoWindow::closeEvent(QCloseEvent *event) {
  Unload();
  event->accept();
}

void PianoWindow::PlayKey(int index) {
  if (SelectorFocused) volumeSlider->setFocus(Qt::OtherFocusReason);
  const int channel = CurrentChannel;
  const auto c = static_cast<std::size_t>(channel);
  const int note = index + ChannelOctave[c];
  if (CheckNoteStart(note) != NoteStart::Start) return;
  if (index >= 0 && index < KeyCount) {
    playMarker->move(TwipRect(MarkerLeft(index), MarkerTop, MarkerSize, MarkerSize).topLeft());
    playMarker->show();
    SetKeyPressed(index, true);
  }
  SendMidiMessage(NoteOnMessage(channel, note, ChannelVolume[c]));
  RecordHeldNote(note, channel, index);
  emit HeldNotesChanged().changed();
}

void PianoWindow::ReleaseAllNotes() {
  for (int k = 0; k < HeldCount; ++k) {
    const HeldNote &held = HeldNotes[static_cast<std::size_t>(k)];
    // What the MIDI input still holds keeps sounding and stays down.
    if (!IncomingNotes().Sounds(held.note, held.channel)) SendMidiMessage(NoteOffMessage(held));
    if (held.keyIndex >= 0 && held.keyIndex < KeyCount && !IncomingNotes().HoldsKey(held.keyIndex))
      SetKeyPressed(held.keyIndex, false);
  }
  playMarker->hide();
  playbackSounding_ = false;
  if (HeldCount == 0) return;
  HeldCount = 0;
  emit HeldNotesChanged().changed();
}

void PianoWindow::PlayChord(std::span<const int> keyIndices) {
  sequenceTimer_.stop();
  ReleaseAllNotes();
  for (int index : keyIndices) PlayKey(index);
  playbackSounding_ = true;
}

void PianoWindow::PlaySequence(std::span<const int> keyIndices, int paceMs) {
  std::vector<std::vector<int>> steps;
  for (int index : keyIndices) steps.push_back({index});
  PlaySteps(steps, paceMs, false);
}

void PianoWindow::PlaySteps(std::span<const std::vector<int>> steps, int paceMs, bool hold) {
  sequenceTimer_.stop();
  ReleaseAllNotes();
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
  if (!sequenceHold_) ReleaseAllNotes();
  if (unloading_ || sequenceNext_ >= sequence_.size()) {
    sequenceTimer_.stop();
    return;
  }
  for (int index : sequence_[sequenceNext_++]) PlayKey(index);
  playbackSounding_ = true;
  // Held groups sound on until the stop; nothing is left to time.
  if (sequenceHold_ && sequenceNext_ >= sequence_.size()) sequenceTimer_.stop();
}

void PianoWindow::StopPlaying() {
  sequenceTimer_.stop();
  // Only what the playback started: notes played since on the keys are released their own way.
  if (playbackSounding_) ReleaseAllNotes();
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
  SetFrameCaption(instrumentFrame, InstrumentCaption(entry));
  ChannelInstrument[static_cast<std::size_t>(CurrentChannel)] = static_cast<std::int16_t>(entry);
  SendMidiMessage(ProgramChangeMessage(CurrentChannel, entry));
}

void PianoWindow::onVolumeChanged() {
  const int value = volumeSlider->value();
  ChannelVolume[static_cast<std::size_t>(CurrentChannel)] = static_cast<std::int16_t>(value);
  SetFrameCaption(volumeFrame, VolumeCaption(value));
}

void PianoWindow::onChannelChanged() {
  CurrentChannel = static_cast<std::int16_t>(channelSlider->value());
  SetFrameCaption(channelFrame, ChannelCaption(CurrentChannel));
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
  SetFrameCaption(octaveFrame, OctaveCaption(value));
  ChannelOctave[static_cast<std::size_t>(CurrentChannel)] = static_cast<std::int16_t>(value * 12);
  UpdateKeyNames();
}

void PianoWindow::SetFrameCaption(QGroupBox *frame, const QString &caption) {
  frame->setTitle(caption);
  frame->setAccessibleName(caption);
}

void PianoWindow::SetKeyPressed(int index, bool pressed) {
  keys[static_cast<std::size_t>(index)]->setPressed(pressed);
}

void PianoWindow::UpdateKeyNames() {
  // A key is announced by the note it sounds with the octave shown, and white keys are
  // written with the same name, the Cs with their octave ("C4" is middle C).
  const int offset = 12 * octaveSlider->value();
  for (int i = 0; i < KeyCount; ++i) {
    PianoKeyFace *key = keys[static_cast<std::size_t>(i)];
    const int note = i + offset;
    key->setAccessibleName(NoteName(note));
    QString label;
    if (gNoteNamesShown && !IsBlackKey(i)) {
      label = PitchClassName(note);
      if (note % 12 == 0) label += QString::number(note / 12 - 1);
    }
    key->setNoteLabel(label);
  }
}

void PianoWindow::UpdateScaleMarks() {
  const ScaleOnKeys &scale = gScale;
  for (int i = 0; i < KeyCount; ++i) {
    // The octave offset moves whole octaves, so a key's pitch class is that of its index.
    const int pc = i % 12;
    const ScaleMark mark = pc == scale.Tonic         ? ScaleMark::Tonic
                           : (scale.Mask >> pc) & 1u ? ScaleMark::Scale
                                                     : ScaleMark::None;
    keys[static_cast<std::size_t>(i)]->setScaleMark(mark, gScaleMarksShown);
  }
}

void PianoWindow::ShowScale(const ScaleOnKeys &scale) {
  gScale = scale;
  UpdateScaleMarks();
}

void PianoWindow::SetScaleMarksShown(bool shown) {
  gScaleMarksShown = shown;
  if (scaleMarksAction->isChecked() != shown) scaleMarksAction->setChecked(shown);
  UpdateScaleMarks();
}

void PianoWindow::SetNoteNamesShown(bool shown) {
  gNoteNamesShown = shown;
  if (noteNamesAction->isChecked() != shown) noteNamesAction->setChecked(shown);
  UpdateKeyNames();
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
      CheckKeyboard();
      break;
    case QEvent::FocusOut:  // also when a pop-up menu takes the keyboard
      CheckKeyboard();
      break;
    case QEvent::KeyPress: {
      if (watched == instrumentSelector) break;
      auto *ke = static_cast<QKeyEvent *>(event);
      const int code = keyboard::KeyCodeOf(ke);
      const ControlKind kind = ControlKeyOf(code).kind;
      const bool ours = MapIndexOf(code) >= 0 || kind != ControlKind::None;
      if (!ours) break;  // Tab, arrows, Space: the control's own
      // A held key, also one first pressed in another window, starts no note and does not
      // close the window or open the help again; the slider and instrument steps repeat,
      // as holding the key should.
      if (keyboard::IsRepeatKey(ke) &&
          (MapIndexOf(code) >= 0 || kind == ControlKind::Unload || kind == ControlKind::Help))
        return true;
      PianoKeyDown(code, keyboard::ShiftStateOf(ke));
      return true;
    }
    case QEvent::KeyRelease: {
      if (watched == instrumentSelector) break;
      auto *ke = static_cast<QKeyEvent *>(event);
      // Held keys repeat as release-and-press pairs: such a release is not a release.
      if (ke->isAutoRepeat()) return true;
      const int code = keyboard::KeyCodeOf(ke);
      PianoKeyUp(code, keyboard::ShiftStateOf(ke));
      return MapIndexOf(code) >= 0 || ControlKeyOf(code).kind != ControlKind::None;
    }
    default:
      break;
  }
  return QWidget::eventFilter(watched, event);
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
      CheckKeyboard();
      break;
    default:
      break;
  }
  return result;
}

bool PianoWindow::HasKeyboard() const {
  if (unloading_ || !isVisible() || isMinimized() || !isActiveWindow()) return false;
  if (QApplication::activePopupWidget()) return false;  // the selector's list, a pop-up menu
  if (QWidget *modal = QApplication::activeModalWidget(); modal && modal != this) return false;
  const QWidget *focus = QApplication::focusWidget();
  // The selector keeps its keys to itself.
  return focus && focus->window() == this && focus != instrumentSelector;
}

void PianoWindow::CheckKeyboard() {
  const bool now = HasKeyboard();
  if (now == hasKeyboard_) return;
  hasKeyboard_ = now;
  if (now)
    KeyboardBack();
  else
    KeyboardLost();
}

void PianoWindow::KeyboardLost() {
  // A drag whose button release will never arrive here (a message box took over) ends as a
  // release on a key.
  if (dragging_) {
    EndDrag();
    ReleaseAllNotes();
  }
  keyboard::RereadProgramKeys();
  if (!keyboard::ProgramKeys().AnyDown()) return;
  // The keys down are released here, as far as the piano is concerned; a Shift key still
  // down keeps sustaining until it comes up. Without a way to ask the platform, that is
  // learnt from this program's other windows while one of them has the keyboard.
  if (keyboard::ProgramKeys().ShiftDown() &&
      (keyboard::KeysDownOnServer() || QGuiApplication::focusWindow())) {
    awaitingShiftUp_ = true;
    shiftWatch_->start();
    return;
  }
  ReleaseAllNotes();
}

void PianoWindow::KeyboardBack() {
  keyboard::RereadProgramKeys();
  CheckShiftUp();
  // From now on a Shift release arrives here.
  awaitingShiftUp_ = false;
  shiftWatch_->stop();
}

void PianoWindow::CheckShiftUp() {
  if (!awaitingShiftUp_) return;
  const bool platformKnows = keyboard::KeysDownOnServer().has_value();
  if (platformKnows) keyboard::RereadProgramKeys();
  const bool shiftUp = !keyboard::ProgramKeys().ShiftDown() ||
                       (!platformKnows && !QGuiApplication::focusWindow() && !hasKeyboard_);
  if (!shiftUp) return;
  awaitingShiftUp_ = false;
  shiftWatch_->stop();
  ReleaseAllNotes();
}

PianoWindow *LoadedPianoWindow() { return gPianoWindow.data(); }

// Entry points for the other windows.
void ShowPianoWindow() {
  if (!gPianoWindow) {
    gPianoWindow = new PianoWindow();
    gPianoWindow->Load();
  }
  if (!gPianoWindow) return;
  gPianoWindow->showNormal();
  gPianoWindow->raise();
  gPianoWindow->activateWindow();
}

void UnloadPianoWindow() {
  if (gPianoWindow) gPianoWindow->Unload();
}

bool PianoWindowLoaded() { return !gPianoWindow.isNull(); }

void PianoShowScale(const ScaleOnKeys &scale) {
  if (gPianoWindow)
    gPianoWindow->ShowScale(scale);
  else
    gScale = scale;
}

void PianoPlayChord(std::span<const int> keyIndices) {
  if (gPianoWindow) gPianoWindow->PlayChord(keyIndices);
}

void PianoPlaySequence(std::span<const int> keyIndices, int paceMs) {
  if (gPianoWindow) gPianoWindow->PlaySequence(keyIndices, paceMs);
}

void PianoPlaySteps(std::span<const std::vector<int>> steps, int paceMs, bool hold) {
  if (gPianoWindow) gPianoWindow->PlaySteps(steps, paceMs, hold);
}

bool PianoPlaybackRunning() { return gPianoWindow && gPianoWindow->SequenceRunning(); }

void PianoStopPlaying() {
  if (gPianoWindow) gPianoWindow->StopPlaying();
}

void PianoSelectInstrument(int program) {
  if (!gPianoWindow) return;
  if (program >= 0 && program < gPianoWindow->instrumentSelector->count())
    gPianoWindow->instrumentSelector->setCurrentIndex(program);
}

}  // namespace zan
