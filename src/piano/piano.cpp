/*
 * Builds and runs the piano window, turning key presses, mouse drags and control changes into MIDI
 * messages. Key events caught by eventFilter go through PianoKeyDown and mouse events on the key
 * bed through KeyAtPoint; both paths end in PlayKey, which sends the note on and records it in the
 * shared held list that ReleaseAllNotes empties. Control changes arrive by signal in
 * InstrumentSelected and SliderChanged, which store the value under CurrentChannel. Load has to
 * follow the constructor, and Unload ends the notes before it closes the output.
 */
#include "piano/piano.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QProxyStyle>
#include <QScrollBar>
#include <QStyleOptionSlider>

#include "piano/held_notes.h"
#include "piano/keymap.h"
#include "piano/sound_controls.h"
#include "piano/x11_autorepeat.h"
#include "platform/midi_service.h"
#include "shared/forms.h"
#include "shared/settings.h"
#include "shared/shared.h"
#include "shared/shared_widgets.h"
#include "shared/twips.h"

namespace zan {
namespace {

using namespace piano;

// A QPointer becomes null by itself when the window is deleted. Unload clears it earlier, while
// the deletion is still pending, so the entry points at the end of the file do not reach a closing
// window.
QPointer<Piano> gPiano;

// Client area: the settings strip and the key bed reach 9312 x 1872 twips; the frame around
// it is the platform's.
constexpr int ClientWidth = 9312;
constexpr int ClientHeight = 1872;

// The lowest byte is red: 0x000000FF gives QColor(255, 0, 0).
QColor FromBgr(int bgr) { return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF); }

// SendMidiMessage takes no arguments. The message travels in three shared variables, which
// therefore have to be filled in before the call.
void Send(const ShortMessage &m) {
  MidiStatus = m.status;
  MidiData1 = m.data1;
  MidiData2 = m.data2;
  SendMidiMessage();
}

// Scroll bars with the classic square thumb: the page step (10 on a range of 0..4) says how
// far a click beside the thumb moves, not how long the thumb is drawn.
class ClassicScrollBarStyle : public QProxyStyle {
 public:
  using QProxyStyle::QProxyStyle;
  // The cast relies on Qt passing a QStyleOptionSlider for CC_ScrollBar, so callers test the
  // control type and a null option first. The change is made on a copy, which leaves the bar's
  // real page step in force for clicks. In Qt's common style the thumb takes pageStep / (range +
  // pageStep) of the groove: the octave bar's 10 on a range of 4 would fill 10/14 of it, while 0
  // falls back to the minimum length from pixelMetric.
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
  // Drawing, rectangles and hit tests have to use the same altered option. If one of them kept the
  // real page step, the thumb would be drawn in one place and answer the mouse in another.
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
    // The minimum thumb length becomes the height of the bar, which makes the thumb of a
    // horizontal bar square. Without a widget there is no height to read, and the base style
    // answers.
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
  // With the origin moved to the centre of the head, the rotation tilts it in place. KeyBedPressed
  // puts the cursor's hot spot at (12, 25), next to this centre, so the head points at the key
  // being played.
  p.translate(12.5, 25.0);
  p.rotate(-25);
  p.drawEllipse(QRectF(-6.0, -4.2, 12.0, 8.4));
  // Stem and flag are given in plain picture coordinates, so the shift and tilt have to be undone
  // before they are drawn.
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

PianoKeyBed::PianoKeyBed(Piano *piano, QWidget *parent) : SSPanel(parent), piano_(piano) {}

void PianoKeyBed::mousePressEvent(QMouseEvent *event) {
  piano_->KeyBedPressed(event->position().toPoint(), event->button());
}
void PianoKeyBed::mouseMoveEvent(QMouseEvent *event) {
  piano_->KeyBedMoved(event->position().toPoint());
}
void PianoKeyBed::mouseReleaseEvent(QMouseEvent *event) {
  piano_->KeyBedReleased(event->position().toPoint(), event->button());
}

Piano::Piano(QWidget *parent) : QWidget(parent, Qt::Window) {
  setObjectName(QStringLiteral("Piano"));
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
  // QWidget::setStyle does not take ownership, so the window becomes the style's parent and
  // deletes it.
  sliderStyle_->setParent(this);

  // Settings strip.
  auto frame = [this](int i, QWidget *container, QRect r, const QString &caption) {
    auto *f = new QGroupBox(caption, container);
    f->setObjectName(QStringLiteral("Frame1_%1").arg(i));
    f->setGeometry(r);
    f->setAccessibleName(caption);
    Frame1[static_cast<std::size_t>(i)] = f;
  };
  // Frame 5 has to come first: the other five are its children, and their positions are relative
  // to it.
  frame(5, this, TwipRect(0, 0, 9312, 852), QStringLiteral("Midi Piano Einstellungen"));
  frame(0, Frame1[5], TwipRect(60, 240, 2712, 552), QStringLiteral("Instrument"));
  frame(1, Frame1[5], TwipRect(2820, 240, 1992, 552), QStringLiteral("Lautstärke"));
  frame(2, Frame1[5], TwipRect(4860, 240, 1812, 552), QStringLiteral("MIDI Kanal"));
  frame(3, Frame1[5], TwipRect(6720, 240, 1152, 552), QStringLiteral("L - Pan - R"));
  frame(4, Frame1[5], TwipRect(7920, 240, 1032, 552), QStringLiteral("Oktave"));

  ComboPatch = new QComboBox(Frame1[0]);
  ComboPatch->setObjectName(QStringLiteral("ComboPatch"));
  ComboPatch->setGeometry(TwipRect(360, 216, 2292, 288));
  ComboPatch->setEditable(false);
  ComboPatch->setMaxVisibleItems(16);
  ComboPatch->setAccessibleName(QStringLiteral("Instrument"));

  struct SliderInit {
    int frame, width, maximum, value, pageStep;
    const char *name;
  };
  const SliderInit sliders[4] = {{1, 1872, 127, 50, 10, "Lautstärke"},
                                 {2, 1692, 15, 1, 2, "MIDI Kanal"},
                                 {3, 1032, 127, 0, 10, "Pan"},
                                 {4, 912, 4, 2, 10, "Oktave"}};
  for (int i = 0; i < 4; ++i) {
    const SliderInit &s = sliders[i];
    auto *bar = new QScrollBar(Qt::Horizontal, Frame1[static_cast<std::size_t>(s.frame)]);
    bar->setObjectName(QStringLiteral("HScroll_%1").arg(i));
    bar->setStyle(sliderStyle_);
    bar->setGeometry(TwipRect(60, 240, s.width, 240));
    bar->setRange(0, s.maximum);
    bar->setSingleStep(1);
    bar->setPageStep(s.pageStep);
    // No signal is connected yet, so this stores and sends nothing. The starting values still
    // matter to Load, since a bar reports a change only when its value differs: with the channel
    // bar at 1, Load's setValue(0) runs SliderChanged(1).
    bar->setValue(s.value);
    bar->setFocusPolicy(Qt::StrongFocus);
    bar->setAccessibleName(QString::fromUtf8(s.name));
    HScroll[static_cast<std::size_t>(i)] = bar;
  }

  // Key bed with the keys; black keys lie on top of the white ones.
  Panel3D3 = new PianoKeyBed(this, this);
  Panel3D3->setObjectName(QStringLiteral("Panel3D3"));
  Panel3D3->setGeometry(TwipRect(0, 840, 9312, 1032));
  Panel3D3->setBackground(FromBgr(0x00C0C0C0));
  Panel3D3->setAccessibleName(QStringLiteral("Tastatur"));
  for (int i = 0; i < KeyCount; ++i) {
    auto *key = new SSPanel(Panel3D3);
    key->setObjectName(QStringLiteral("PianoKey_%1").arg(i));
    key->setGeometry(TwipRect(KeyLeft(i), KeyTop, KeyWidth(i), KeyHeight(i)));
    key->setBackground(FromBgr(KeyColour(i)));
    key->setBevel(BevelRaised);
    key->setBevelWidth(2);  // neighbouring white keys overlap by one pixel
    // Mouse events pass through the keys to the key bed, so one widget can follow a drag from key
    // to key. A key that took the press itself would also receive the moves that follow.
    key->setAttribute(Qt::WA_TransparentForMouseEvents);
    PianoKey[static_cast<std::size_t>(i)] = key;
  }
  // Siblings stack in the order of their creation, so key 2, which starts at 330, would otherwise
  // cover the right part of key 1, which reaches from 240 to 405.
  for (int i = 0; i < KeyCount; ++i)
    if (IsBlackKey(i)) PianoKey[static_cast<std::size_t>(i)]->raise();
  // This reads the octave slider, so it has to come after the sliders are built.
  UpdateKeyNames();
  for (SSPanel *key : PianoKey) key->setAccessibleDescription(QStringLiteral("nicht gedrückt"));

  Shape1 = new MarkerShape(Panel3D3);
  Shape1->setObjectName(QStringLiteral("Shape1"));
  // The white keys end at 90 + 855 = 945, so a marker at 960 lies below them and covers none.
  // PlayKey moves it under the right key before showing it.
  Shape1->setGeometry(TwipRect(180, MarkerTop, MarkerSize, MarkerSize));
  Shape1->setAttribute(Qt::WA_TransparentForMouseEvents);
  Shape1->setAccessibleName(QStringLiteral("Markierung"));
  Shape1->hide();

  // The four buttons, on top of the frames.
  struct ButtonInit {
    int left, top, width, height;
    const char *caption;
  };
  const ButtonInit buttons[4] = {{9000, 360, 252, 192, "-"},
                                 {9000, 135, 252, 237, "X"},
                                 {9000, 540, 252, 252, "?"},
                                 {120, 480, 252, 237, "..."}};
  for (int i = 0; i < 4; ++i) {
    const ButtonInit &b = buttons[i];
    auto *button = new SSCommand(this, QString::fromUtf8(b.caption));
    button->setObjectName(QStringLiteral("Command1_%1").arg(i));
    button->setGeometry(TwipRect(b.left, b.top, b.width, b.height));
    button->raise();
    Command1[static_cast<std::size_t>(i)] = button;
    connect(button, &QAbstractButton::clicked, this, [this, i] { CommandClicked(i); });
  }

  // Focus order: "?", "...", the selector, the four sliders, "X", "-".
  QWidget *order[] = {Command1[2], Command1[3], ComboPatch,  HScroll[0], HScroll[1],
                      HScroll[2],  HScroll[3],  Command1[1], Command1[0]};
  // The pairs have to be linked from first to last, because setTabOrder places the second widget
  // after the first one's present position in the chain.
  for (std::size_t i = 0; i + 1 < std::size(order); ++i) setTabOrder(order[i], order[i + 1]);

  // Keys reach the window while a button or slider has the focus; the selector keeps its own.
  for (SSCommand *b : Command1) b->installEventFilter(this);
  for (QScrollBar *s : HScroll) s->installEventFilter(this);
  ComboPatch->installEventFilter(this);

  // Connected after the controls have their starting values, so building the window writes no
  // channel settings and sends no messages.
  connect(ComboPatch, &QComboBox::currentIndexChanged, this, [this] { InstrumentSelected(); });
  for (int i = 0; i < 4; ++i)
    connect(HScroll[static_cast<std::size_t>(i)], &QScrollBar::valueChanged, this,
            [this, i] { SliderChanged(i); });

  Command1[2]->setFocus();
  // Held keys then repeat as presses only, which PlayKey absorbs; elsewhere the auto-repeat
  // mark on release events is relied on.
  static const bool detectableAutoRepeat = RequestDetectableAutoRepeat();
  Q_UNUSED(detectableAutoRepeat);
}

Piano::~Piano() {
  // The override cursor belongs to the whole application, so a window deleted in the middle of a
  // drag has to take its own back. After Unload, dragging_ is already false and nothing is
  // restored twice.
  if (dragging_) QApplication::restoreOverrideCursor();
  if (gPiano == this) gPiano = nullptr;
}

void Piano::Load() {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  move(0, 0);
  {
    // Filling an empty list selects its first entry; that selection is the next step.
    const QSignalBlocker block(ComboPatch);
    FillInstrumentList(ComboPatch);
  }
  ComboPatch->setCurrentIndex(0);
  // The list already stands at entry 0 after filling, so setCurrentIndex(0) reports no change and
  // the handler has to be called directly.
  InstrumentSelected();
  OpenMidiOut();
  // The volume and pan sliders were built at 50 and 0, so 100 and 64 are changes and run
  // SliderChanged for the current channel. The pan change also sends a message, which is why the
  // output is opened first.
  HScroll[0]->setValue(100);
  HScroll[2]->setValue(64);
  HScroll[3]->setValue(2);
  SetDefaultChannelSettings();
  ReadWriteSettings(false);
  // Values the controls cannot show are limited to their ranges, and every channel is told
  // its stored program and pan once: a fresh output starts all channels at program 0 and
  // centre pan, and the channel switch below sends only what differs between channels.
  ClampChannelSettings();
  for (const ShortMessage &m : StoredChannelMessages()) Send(m);
  // The change from 1 to 0 runs SliderChanged(1), which makes channel 0 current and loads its
  // stored values into the controls.
  HScroll[1]->setValue(0);
  // If channel 0 uses the entry already selected, the switch above reports no instrument change.
  // This call brings the caption up to date and sends the program in that case too.
  InstrumentSelected();
  QApplication::restoreOverrideCursor();
}

void Piano::Unload() {
  // Closing can be asked for again while the window is already on its way out, for example by a
  // close event after the X button. A second pass would close the output and save the settings
  // twice.
  if (unloading_) return;
  unloading_ = true;
  // This also clears dragging_, so a mouse move that still arrives plays nothing.
  EndDrag();
  // Nothing may keep sounding once the output is closed.
  ReleaseAllNotes();
  midi::MidiOutClose(hMidiOut);
  ReadWriteSettings(true);
  PianoWindowShown = false;
  if (QuintzirWindow) {
    QuintzirWindow->showNormal();
    QuintzirWindow->show();
  }
  hide();
  // With the pointer cleared at once, ShowPianoWindow can build a new window while this one waits
  // for deletion. The deletion itself is deferred because Unload can run inside a click or key
  // event of one of the window's own children, which must outlive that call.
  if (gPiano == this) gPiano = nullptr;
  deleteLater();
}

void Piano::closeEvent(QCloseEvent *event) {
  Unload();
  event->accept();
}

// The index counts from the left end of the on-screen keyboard and may lie beyond it. Key code 81
// without modifiers gives 17 + 24 = 41, and with a channel octave of 24 that is note 65. Map index
// 36 with Ctrl gives 84, past the last key 64: such a note can still sound, but neither key nor
// marker shows it.
void Piano::PlayKey(int index) {
  // While the selector has the focus, eventFilter leaves key presses to it. Moving the focus to
  // the volume slider lets the computer keyboard play again after a click on the key bed.
  if (SelectorFocused) HScroll[0]->setFocus(Qt::OtherFocusReason);
  const int channel = CurrentChannel;
  const auto c = static_cast<std::size_t>(channel);
  const int note = index + ChannelOctave[c];
  // Tested before anything is shown: a refused note gets no held entry, so a key pressed down for
  // it would not be raised by ReleaseAllNotes.
  if (CheckNoteStart(note) != NoteStart::Start) return;
  if (index >= 0 && index < KeyCount) {
    Shape1->move(TwipRect(MarkerLeft(index), MarkerTop, MarkerSize, MarkerSize).topLeft());
    Shape1->show();
    SetKeyPressed(index, true);
  }
  Send(NoteOnMessage(channel, note, ChannelVolume[c]));
  // The entry keeps note, channel and key as they were at the start, since channel and octave may
  // change before the release.
  RecordHeldNote(note, channel, index);
}

// Ends the whole held list at once. The note off is made from the held entry, not from
// CurrentChannel, so a note started on channel 3 ends there even after a switch to channel 5. With
// an empty list just the marker is hidden.
void Piano::ReleaseAllNotes() {
  for (int k = 0; k < HeldCount; ++k) {
    const HeldNote &held = HeldNotes[static_cast<std::size_t>(k)];
    Send(NoteOffMessage(held));
    if (held.keyIndex >= 0 && held.keyIndex < KeyCount) SetKeyPressed(held.keyIndex, false);
  }
  Shape1->hide();
  HeldCount = 0;
}

void Piano::PianoKeyDown(int keyCode, int shift) {
  const int keyIndex = MapIndexOf(keyCode);
  if (keyIndex < 0) {
    RunControlKey(keyCode);
    return;
  }
  PlayKey(keyIndex + RangeOffset(shift));
}

// The key code is ignored, so letting go of one key ends the whole chord. Notes sustained with
// Shift stay in the held list until a later release without Shift, a mouse release over a key, or
// Unload.
void Piano::PianoKeyUp(int, int shift) {
  if (ShiftHeld(shift)) return;  // Shift sustains
  ReleaseAllNotes();
}

void Piano::RunControlKey(int keyCode) {
  const ControlAction a = ControlKeyOf(keyCode);
  switch (a.kind) {
    case ControlKind::None:
      break;
    case ControlKind::Unload:
      Unload();
      break;
    case ControlKind::SliderStep: {
      // The step goes through setValue, so SliderChanged stores and sends the result as it does
      // for the mouse. At either end of the range nothing happens.
      QScrollBar *s = HScroll[static_cast<std::size_t>(a.slider)];
      if (a.step > 0 && s->value() < s->maximum()) s->setValue(s->value() + 1);
      if (a.step < 0 && s->value() > s->minimum()) s->setValue(s->value() - 1);
      break;
    }
    case ControlKind::NextInstrument:
      // Past the last entry there is nothing to select.
      if (ComboPatch->currentIndex() + 1 < ComboPatch->count())
        ComboPatch->setCurrentIndex(ComboPatch->currentIndex() + 1);
      break;
    case ControlKind::PreviousInstrument:
      if (ComboPatch->currentIndex() > 0)
        ComboPatch->setCurrentIndex(ComboPatch->currentIndex() - 1);
      break;
    case ControlKind::Help:
      ShowInfoMessage(2);
      break;
    case ControlKind::Preset:
      // Preset entries run up to 110; those beyond the end of a shorter list are ignored.
      if (a.entry < ComboPatch->count()) ComboPatch->setCurrentIndex(a.entry);
      break;
  }
}

void Piano::InstrumentSelected() {
  const int entry = ComboPatch->currentIndex();
  // An empty list reports -1, which must not reach the channel table or a program change.
  if (entry < 0) return;
  SetFrameCaption(0, InstrumentCaption(entry));
  ChannelInstrument[static_cast<std::size_t>(CurrentChannel)] = static_cast<std::int16_t>(entry);
  Send(ProgramChangeMessage(CurrentChannel, entry));
}

void Piano::SliderChanged(int index) {
  const int value = HScroll[static_cast<std::size_t>(index)]->value();
  switch (index) {
    case 0:
      ChannelVolume[static_cast<std::size_t>(CurrentChannel)] = static_cast<std::int16_t>(value);
      SetFrameCaption(1, VolumeCaption(value));
      break;
    case 1: {
      // The current channel has to change before the controls do, because their handlers write to
      // CurrentChannel's entries. Going from a channel with volume 100 to one with 50,
      // setValue(50) stores 50 back into the new channel; with the old channel still current it
      // would overwrite the 100.
      CurrentChannel = static_cast<std::int16_t>(value);
      SetFrameCaption(2, ChannelCaption(CurrentChannel));
      // Each assignment runs that control's own procedure when the value differs.
      const ControlValues v = ClampForControls(CurrentChannel);
      ComboPatch->setCurrentIndex(v.Instrument);
      HScroll[0]->setValue(v.Volume);
      HScroll[2]->setValue(v.Pan);
      HScroll[3]->setValue(v.OctavePosition);
      break;
    }
    case 2:
      ChannelPan[static_cast<std::size_t>(CurrentChannel)] = static_cast<std::int16_t>(value);
      Send(PanMessage(CurrentChannel, value));
      break;
    case 3:
      SetFrameCaption(4, OctaveCaption(value));
      // The offset is kept in semitones: position 2 stores 24, which makes key 36 sound note 60.
      // Notes already held are not affected, since their entries carry the note number.
      ChannelOctave[static_cast<std::size_t>(CurrentChannel)] =
          static_cast<std::int16_t>(value * 12);
      UpdateKeyNames();
      break;
    default:
      break;
  }
}

void Piano::SetFrameCaption(int index, const QString &caption) {
  QGroupBox *f = Frame1[static_cast<std::size_t>(index)];
  f->setTitle(caption);
  f->setAccessibleName(caption);
}

// The index must lie in 0..KeyCount-1 and is not tested here. PlayKey and ReleaseAllNotes test it
// first, because a held note's key can lie off the keyboard.
void Piano::SetKeyPressed(int index, bool pressed) {
  SSPanel *key = PianoKey[static_cast<std::size_t>(index)];
  key->setBevel(pressed ? BevelNone : BevelRaised);
  key->setAccessibleDescription(pressed ? QStringLiteral("gedrückt")
                                        : QStringLiteral("nicht gedrückt"));
}

// The offset comes from the slider and not from ChannelOctave, so the constructor can call this
// before Load has set up the channels. At position 2, key 36 is announced as NoteName(60), "C 4".
void Piano::UpdateKeyNames() {
  // A key is announced by the note it sounds with the octave shown.
  const int offset = 12 * HScroll[3]->value();
  for (int i = 0; i < KeyCount; ++i)
    PianoKey[static_cast<std::size_t>(i)]->setAccessibleName(NoteName(i + offset));
}

// Uses the key widgets' own pixel rectangles, so the answer matches what is on the screen. Black
// keys are tried first because they cover parts of the white ones.
int Piano::KeyAtPoint(const QPoint &bedPos) const {
  for (int i = 0; i < KeyCount; ++i)
    if (IsBlackKey(i) && PianoKey[static_cast<std::size_t>(i)]->geometry().contains(bedPos))
      return i;
  // Where white keys overlap, the higher one lies on top.
  for (int i = KeyCount - 1; i >= 0; --i)
    if (!IsBlackKey(i) && PianoKey[static_cast<std::size_t>(i)]->geometry().contains(bedPos))
      return i;
  return -1;
}

void Piano::KeyBedPressed(const QPoint &bedPos, Qt::MouseButton button) {
  if (button != Qt::LeftButton || dragging_) return;
  const int key = KeyAtPoint(bedPos);
  if (key < 0) return;
  // The flag and the override cursor are set together and undone together in EndDrag. The test of
  // dragging_ above keeps a second press from stacking another cursor.
  dragging_ = true;
  static const QCursor dragCursor = PictureCursor(EighthNotePicture(), QPoint(12, 25));
  QApplication::setOverrideCursor(dragCursor);
  PlayKey(key);
}

// Keys crossed earlier are not released here, so a drag gathers notes in the held list. Moves
// within one key call PlayKey again, and CheckNoteStart decides whether a note starts.
void Piano::KeyBedMoved(const QPoint &bedPos) {
  if (!dragging_) return;
  const int key = KeyAtPoint(bedPos);
  if (key >= 0) PlayKey(key);
}

void Piano::KeyBedReleased(const QPoint &bedPos, Qt::MouseButton button) {
  if (!dragging_ || button != Qt::LeftButton) return;
  // The drag ends before the key is looked up, so the cursor returns to normal wherever the button
  // is let go.
  EndDrag();
  if (KeyAtPoint(bedPos) >= 0) ReleaseAllNotes();
}

// May be called without a drag, as Unload does; the flag makes sure that no cursor set by someone
// else is taken off the stack.
void Piano::EndDrag() {
  if (!dragging_) return;
  dragging_ = false;
  QApplication::restoreOverrideCursor();
}

void Piano::CommandClicked(int index) {
  switch (index) {
    case 0:
      showMinimized();
      break;
    case 1:
      Unload();
      break;
    case 2: {
      // A local QPointer is needed because the window and its Command1 array may be gone when
      // PopupHelpMenu returns. Code after that call must not touch a member without this test.
      QPointer<SSCommand> help = Command1[2];
      help->setText(QStringLiteral("!"));
      help->setAccessibleName(QStringLiteral("!"));
      PopupHelpMenu();
      if (help) {  // the help menu may have closed this window meanwhile
        help->setText(QStringLiteral("?"));
        help->setAccessibleName(QStringLiteral("?"));
      }
      break;
    }
    case 3:
      PopupInstrumentMenu();
      break;
    default:
      break;
  }
}

bool Piano::eventFilter(QObject *watched, QEvent *event) {
  switch (event->type()) {
    case QEvent::FocusIn:
      // PlayKey reads this flag to decide whether to take the focus away from the selector. It
      // stays set until another of the watched controls gets the focus.
      SelectorFocused = (watched == ComboPatch);
      break;
    case QEvent::KeyPress: {
      if (watched == ComboPatch) break;
      auto *ke = static_cast<QKeyEvent *>(event);
      const int code = KeyCodeOf(ke);
      const bool ours = MapIndexOf(code) >= 0 || ControlKeyOf(code).kind != ControlKind::None;
      if (!ours) break;  // Tab, arrows, Space: the control's own
      // An auto-repeated press is absorbed by PlayKey (the note played last) and repeats
      // the slider and instrument steps, as holding the key should.
      PianoKeyDown(code, ShiftOf(ke));
      // Returning true keeps the key from the focused button or slider, which could otherwise act
      // on it as well.
      return true;
    }
    case QEvent::KeyRelease: {
      if (watched == ComboPatch) break;
      auto *ke = static_cast<QKeyEvent *>(event);
      // Held keys repeat as release-and-press pairs: such a release is not a release.
      if (ke->isAutoRepeat()) return true;
      const int code = KeyCodeOf(ke);
      // Called for keys the piano does not use, too; the return value below just decides whether
      // the focused control also sees the release.
      PianoKeyUp(code, ShiftOf(ke));
      return MapIndexOf(code) >= 0 || ControlKeyOf(code).kind != ControlKind::None;
    }
    default:
      break;
  }
  return QWidget::eventFilter(watched, event);
}

// Null before the first ShowPianoWindow and again once Unload has run.
Piano *PianoWindow() { return gPiano.data(); }

// Entry points for the other windows.
void ShowPianoWindow() {
  if (!gPiano) {
    // The pointer is set before Load runs, so code called from there can already find the window
    // through PianoWindow.
    gPiano = new Piano();
    gPiano->Load();
  }
  // Tested again because an Unload during Load would clear the pointer. A window that was already
  // open skips the loading and is just restored and brought to the front.
  if (!gPiano) return;
  gPiano->showNormal();
  gPiano->raise();
  gPiano->activateWindow();
}

void UnloadPianoWindow() {
  if (gPiano) gPiano->Unload();
}

bool PianoWindowLoaded() { return !gPiano.isNull(); }

// Setting the selector is enough, since its change signal runs InstrumentSelected, which stores
// and sends the program. Choosing the entry already selected sends nothing, and so does a number
// outside the list or a call while no piano is open.
void PianoSelectInstrument(int program) {
  if (!gPiano) return;
  if (program >= 0 && program < gPiano->ComboPatch->count())
    gPiano->ComboPatch->setCurrentIndex(program);
}

}  // namespace zan
