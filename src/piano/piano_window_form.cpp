// The form of the piano window: each control in its place (in twips), with its caption, its
// name in the form design (objectName, "Name_index" for an element of a control array) and
// the name a screen reader announces, connected to its handler.
#include <QActionGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QMenu>
#include <QScrollBar>

#include "piano/keys_shown.h"
#include "piano/piano_window.h"
#include "shared/shared_widgets.h"
#include "shared/twips.h"
#include "shared/view_choices.h"
#include "threed/palette.h"
#include "threed/pictures.h"
#include "threed/scroll_style.h"

namespace zan {

using namespace piano;

// Being nested in PianoWindow, its static functions may reach the window's private handlers and
// fields. The tables name controls by pointers to members: a builder creates the control and
// stores it through the pointer, and SetTexts later finds it again the same way.
struct PianoWindow::Form {
  // Client area: the settings strip and the key bed reach 9312 x 1872 twips; the frame
  // around it is the platform's.
  static constexpr int ClientWidth = 9312;
  static constexpr int ClientHeight = 1872;

  struct Place {
    int left, top, width, height;  // twips
    QRect rect() const { return TwipRect(left, top, width, height); }
  };

  // The settings strip (Frame1(5)) and the five captioned frames inside it.
  struct FrameInit {
    QGroupBox *PianoWindow::*frame;
    QGroupBox *PianoWindow::*parent;  // nullptr: the window
    int index;
    Place place;
    const char *caption;
  };
  // settingsFrame must stay first: BuildSettingsStrip reads the parent pointers as it walks the
  // table, and a parent not yet built is still nullptr, which would leave the frame outside the
  // window. The captions are only marked for translation here; Text looks them up in SetTexts.
  static constexpr FrameInit Frames[] = {
      {&PianoWindow::settingsFrame,
       nullptr,
       5,
       {0, 0, 9312, 852},
       QT_TRANSLATE_NOOP("zan::PianoWindow", "Midi Piano Einstellungen")},
      {&PianoWindow::instrumentFrame,
       &PianoWindow::settingsFrame,
       0,
       {60, 240, 2712, 552},
       QT_TRANSLATE_NOOP("zan::PianoWindow", "Instrument")},
      {&PianoWindow::volumeFrame,
       &PianoWindow::settingsFrame,
       1,
       {2820, 240, 1992, 552},
       QT_TRANSLATE_NOOP("zan::PianoWindow", "Lautstärke")},
      {&PianoWindow::channelFrame,
       &PianoWindow::settingsFrame,
       2,
       {4860, 240, 1812, 552},
       QT_TRANSLATE_NOOP("zan::PianoWindow", "MIDI Kanal")},
      {&PianoWindow::panFrame,
       &PianoWindow::settingsFrame,
       3,
       {6720, 240, 1152, 552},
       QT_TRANSLATE_NOOP("zan::PianoWindow", "L - Pan - R")},
      {&PianoWindow::octaveFrame,
       &PianoWindow::settingsFrame,
       4,
       {7920, 240, 1032, 552},
       QT_TRANSLATE_NOOP("zan::PianoWindow", "Oktave")}};

  // The four sliders HScroll(0..3), each alone in its frame at (60, 240), 240 twips high.
  struct SliderInit {
    QScrollBar *PianoWindow::*slider;
    QGroupBox *PianoWindow::*frame;
    // The width in twips is the frame's width less 60 on either side (volume: 1992 - 120 = 1872).
    // The range runs from 0 to maximum, and value is the starting position.
    int width, maximum, value, pageStep;
    const char *name;
    void (PianoWindow::*changed)();
  };
  // The order gives the names HScroll_0 to HScroll_3 and matches sliders() in the header, so it
  // has to stay in step with the key map's slider numbers. The octave's page step of 10 exceeds
  // its range: a page up from 2 is held at the maximum, 4.
  static constexpr SliderInit Sliders[4] = {
      {&PianoWindow::volumeSlider, &PianoWindow::volumeFrame, 1872, 127, 50, 10,
       QT_TRANSLATE_NOOP("zan::PianoWindow", "Lautstärke"), &PianoWindow::onVolumeChanged},
      {&PianoWindow::channelSlider, &PianoWindow::channelFrame, 1692, 15, 1, 2,
       QT_TRANSLATE_NOOP("zan::PianoWindow", "MIDI Kanal"), &PianoWindow::onChannelChanged},
      {&PianoWindow::panSlider, &PianoWindow::panFrame, 1032, 127, 0, 10,
       QT_TRANSLATE_NOOP("zan::PianoWindow", "Pan"), &PianoWindow::onPanChanged},
      {&PianoWindow::octaveSlider, &PianoWindow::octaveFrame, 912, 4, 2, 10,
       QT_TRANSLATE_NOOP("zan::PianoWindow", "Oktave"), &PianoWindow::onOctaveChanged}};

  // The four buttons Command1(0..3), on top of the frames.
  struct ButtonInit {
    SSCommand *PianoWindow::*button;
    Place place;
    const char *caption;
    const char *name;  // what a screen reader announces
    void (PianoWindow::*clicked)();
  };
  // Places are in window coordinates, even for "...", which appears inside the instrument frame:
  // it ends at 120 + 252 = 372, left of the selector's edge at 60 + 360 = 420. On the right, "X"
  // ends at 372, "-" runs from 360 to 552 and "?" starts at 540, so neighbours overlap by 12 twips
  // and the order of this table decides which lies on top.
  static constexpr ButtonInit Buttons[4] = {{&PianoWindow::minimizeButton,
                                             {9000, 360, 252, 192},
                                             "-",
                                             QT_TRANSLATE_NOOP("zan::PianoWindow", "Minimieren"),
                                             &PianoWindow::onMinimizeClicked},
                                            {&PianoWindow::closeButton,
                                             {9000, 135, 252, 237},
                                             "X",
                                             QT_TRANSLATE_NOOP("zan::PianoWindow", "Schließen"),
                                             &PianoWindow::onCloseClicked},
                                            {&PianoWindow::helpButton,
                                             {9000, 540, 252, 252},
                                             "?",
                                             QT_TRANSLATE_NOOP("zan::PianoWindow", "Hilfe"),
                                             &PianoWindow::onHelpClicked},
                                            {&PianoWindow::instrumentMenuButton,
                                             {120, 480, 252, 237},
                                             "...",
                                             QT_TRANSLATE_NOOP("zan::PianoWindow", "Instrumente"),
                                             &PianoWindow::onInstrumentMenuClicked}};

  static constexpr Place SelectorPlace{360, 216, 2292, 288};  // in the instrument frame
  // Starts 12 twips above the strip's lower edge at 852; the bed is created after the frames and
  // so covers them there.
  static constexpr Place KeyBedPlace{0, 840, 9312, 1032};
  static constexpr int KeyBedColour = 0x00C0C0C0;
  static constexpr int MarkerStartLeft = 180;

  static void Build(PianoWindow &w);
  static void SetUpWindow(PianoWindow &w);
  static void BuildSettingsStrip(PianoWindow &w);
  static void BuildKeyBed(PianoWindow &w);
  static void BuildKeyMenu(PianoWindow &w);
  static void BuildPortMenus(PianoWindow &w);
  static void BuildButtons(PianoWindow &w);
  static void SetFocusOrder(PianoWindow &w);
  // Every text of the form in the language in force; the frames get their plain captions.
  static void SetTexts(PianoWindow &w);
};

namespace {

// Looks a marked text up at run time. The context given to QT_TRANSLATE_NOOP must be the one tr
// uses, zan::PianoWindow; with a mismatch the lookup fails and the German source text appears.
QString Text(const char *text) { return PianoWindow::tr(text); }

}  // namespace

void PianoWindow::BuildForm() { Form::Build(*this); }

void PianoWindow::SetFormTexts() { Form::SetTexts(*this); }

// The order counts. The strip needs the slider style made by SetUpWindow, the buttons must come
// after the frames they cover, and SetFocusOrder and SetTexts follow pointers that stay nullptr
// until the builders have run.
void PianoWindow::Form::Build(PianoWindow &w) {
  SetUpWindow(w);
  BuildSettingsStrip(w);
  BuildKeyBed(w);
  BuildKeyMenu(w);
  BuildButtons(w);
  SetFocusOrder(w);
  SetTexts(w);
}

// Can run again after Build, since it creates nothing and only overwrites texts. A frame showing a
// value, such as "Lautstärke  100", gets its plain caption back, so the value has to be put in
// again afterwards.
void PianoWindow::Form::SetTexts(PianoWindow &w) {
  const QString title = Text(QT_TRANSLATE_NOOP("zan::PianoWindow", "ZAN Midi Piano"));
  w.setWindowTitle(title);
  w.setAccessibleName(title);
  for (const FrameInit &f : Frames) SetFrameCaption(w.*f.frame, Text(f.caption));
  w.instrumentSelector->setAccessibleName(
      Text(QT_TRANSLATE_NOOP("zan::PianoWindow", "Instrument")));
  for (const SliderInit &s : Sliders) (w.*s.slider)->setAccessibleName(Text(s.name));
  for (const ButtonInit &b : Buttons) (w.*b.button)->setAccessibleName(Text(b.name));
  w.keyBed->setAccessibleName(Text(QT_TRANSLATE_NOOP("zan::PianoWindow", "Tastatur")));
  w.playMarker->setAccessibleName(Text(QT_TRANSLATE_NOOP("zan::PianoWindow", "Markierung")));
  w.scaleMarksAction->setText(Text(QT_TRANSLATE_NOOP("zan::PianoWindow", "Tonleiter anzeigen")));
  w.scaleMenu->setTitle(Text(QT_TRANSLATE_NOOP("zan::PianoWindow", "Tonleiter")));
  for (int i = 0; i < ScaleKindCount; ++i)
    w.scaleActions[static_cast<std::size_t>(i)]->setText(
        ScaleKindMenuText(static_cast<ScaleKind>(i)));
  w.noteNamesAction->setText(Text(QT_TRANSLATE_NOOP("zan::PianoWindow", "Notennamen anzeigen")));
  w.blackKeyNamesAction->setText(
      Text(QT_TRANSLATE_NOOP("zan::PianoWindow", "Auch schwarze Tasten")));
  w.midiInMenu->setTitle(Text(QT_TRANSLATE_NOOP("zan::PianoWindow", "MIDI-Eingang")));
  w.midiOutMenu->setTitle(Text(QT_TRANSLATE_NOOP("zan::PianoWindow", "MIDI-Ausgang")));
}

void PianoWindow::Form::SetUpWindow(PianoWindow &w) {
  w.setObjectName(QStringLiteral("Piano"));  // the design name of this window
  w.setFixedSize(TwipRect(0, 0, ClientWidth, ClientHeight).size());
  w.setAutoFillBackground(true);
  // Child controls take over the window's palette and font unless they set their own, so both are
  // set once here.
  QPalette pal = w.palette();
  pal.setColor(QPalette::Window, WindowGrey);
  pal.setColor(QPalette::Button, WindowGrey);
  w.setPalette(pal);
  QFont small = w.font();
  small.setPixelSize(11);
  w.setFont(small);

  // One style serves the four sliders. QWidget::setStyle does not take ownership, so the window
  // becomes the parent and deletes it.
  w.sliderStyle_ = new ClassicScrollBarStyle();
  w.sliderStyle_->setParent(&w);
}

void PianoWindow::Form::BuildSettingsStrip(PianoWindow &w) {
  for (const FrameInit &f : Frames) {
    auto *frame = new QGroupBox(f.parent ? w.*f.parent : static_cast<QWidget *>(&w));
    frame->setObjectName(QStringLiteral("Frame1_%1").arg(f.index));
    frame->setGeometry(f.place.rect());
    w.*f.frame = frame;
  }

  QComboBox *selector = new QComboBox(w.instrumentFrame);
  selector->setObjectName(QStringLiteral("instrumentSelector"));
  selector->setGeometry(SelectorPlace.rect());
  selector->setEditable(false);
  selector->setMaxVisibleItems(16);
  // A click opens its list without taking the keyboard from the keys; Tab reaches it.
  selector->setFocusPolicy(Qt::TabFocus);
  w.instrumentSelector = selector;

  for (int i = 0; i < 4; ++i) {
    const SliderInit &s = Sliders[i];
    auto *bar = new QScrollBar(Qt::Horizontal, w.*s.frame);
    bar->setObjectName(QStringLiteral("HScroll_%1").arg(i));
    bar->setStyle(w.sliderStyle_);
    bar->setGeometry(TwipRect(60, 240, s.width, 240));
    // The range comes before the value: setValue clamps to the range in force, which is 0 to 99 on
    // a new scroll bar, so a start of 100 set first would end as 99.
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
    w.*s.slider = bar;
  }

  // Connected only now, after the starting values are set, so that building the strip calls none
  // of the handlers.
  connect(selector, &QComboBox::currentIndexChanged, &w, [&w] { w.onInstrumentSelected(); });
  for (const SliderInit &s : Sliders)
    connect(w.*s.slider, &QScrollBar::valueChanged, &w, s.changed);
}

void PianoWindow::Form::BuildKeyBed(PianoWindow &w) {
  // Key bed with the keys; black keys lie on top of the white ones.
  auto *bed = new PianoKeyBed(&w, &w);
  bed->setObjectName(QStringLiteral("Panel3D3"));
  bed->setGeometry(KeyBedPlace.rect());
  bed->setBackground(FromBgr(KeyBedColour));
  w.keyBed = bed;
  for (int i = 0; i < KeyCount; ++i) {
    auto *key = new PianoKeyFace(IsBlackKey(i), bed);
    key->setObjectName(QStringLiteral("PianoKey_%1").arg(i));
    key->setGeometry(TwipRect(KeyLeft(i), KeyTop, KeyWidth(i), KeyHeight(i)));
    key->setBackground(FromBgr(KeyColour(i)));
    // Mouse events pass through the keys to the bed, so one widget receives the whole gesture and
    // a drag can cross from key to key.
    key->setAttribute(Qt::WA_TransparentForMouseEvents);
    w.keys[static_cast<std::size_t>(i)] = key;
  }
  // Needs its own pass after the keys exist: a widget created later lies above its earlier
  // siblings, so a white key would otherwise cover the edge of the black key before it.
  for (int i = 0; i < KeyCount; ++i)
    if (IsBlackKey(i)) w.keys[static_cast<std::size_t>(i)]->raise();
  // Both run before BuildKeyMenu, while the menu's actions are still nullptr, so neither may
  // depend on them.
  w.UpdateKeyNames();
  w.UpdateScaleMarks();

  // The playing marker lies on top of the keys.
  QWidget *marker = new MarkerShape(bed);
  marker->setObjectName(QStringLiteral("Shape1"));
  marker->setGeometry(TwipRect(MarkerStartLeft, MarkerTop, MarkerSize, MarkerSize));
  marker->setAttribute(Qt::WA_TransparentForMouseEvents);
  // An explicit hide is needed: a child that was merely never shown would appear together with its
  // window.
  marker->hide();
  w.playMarker = marker;
}

void PianoWindow::Form::BuildKeyMenu(PianoWindow &w) {
  // The check marks start from the choices in force. The entries are created without text;
  // SetTexts fills it in at the end of Build.
  const ViewChoices &c = CurrentViewChoices();
  w.keyMenu = new QMenu(&w);
  w.keyMenu->setObjectName(QStringLiteral("keyMenu"));
  w.scaleMarksAction = w.keyMenu->addAction(QString());
  w.scaleMarksAction->setObjectName(QStringLiteral("scaleMarksAction"));
  w.scaleMarksAction->setCheckable(true);
  w.scaleMarksAction->setChecked(c.ScaleMarks);
  w.scaleMenu = w.keyMenu->addMenu(QString());
  w.scaleMenu->setObjectName(QStringLiteral("scaleMenu"));
  auto *scales = new QActionGroup(w.scaleMenu);
  scales->setExclusive(true);
  for (int i = 0; i < ScaleKindCount; ++i) {
    QAction *a = w.scaleMenu->addAction(QString());
    a->setObjectName(QStringLiteral("scaleAction_%1").arg(i));
    a->setCheckable(true);
    // Compares numbers: if c.Scale has the value 3, scaleAction_3 gets the check mark, and the
    // group removes it when another scale is chosen.
    a->setChecked(static_cast<int>(c.Scale) == i);
    a->setData(i);
    scales->addAction(a);
    w.scaleActions[static_cast<std::size_t>(i)] = a;
  }
  w.keyMenu->addSeparator();
  w.noteNamesAction = w.keyMenu->addAction(QString());
  w.noteNamesAction->setObjectName(QStringLiteral("noteNamesAction"));
  w.noteNamesAction->setCheckable(true);
  w.noteNamesAction->setChecked(c.NoteNames);
  w.blackKeyNamesAction = w.keyMenu->addAction(QString());
  w.blackKeyNamesAction->setObjectName(QStringLiteral("blackKeyNamesAction"));
  w.blackKeyNamesAction->setCheckable(true);
  w.blackKeyNamesAction->setChecked(c.BlackKeyNames);
  // Connected after setChecked, so taking over the current choices runs no handler. toggled also
  // fires when code changes a check mark, while the group's triggered fires only when an entry is
  // activated, so setChecked on a scale action does not reach onScaleActionTriggered.
  connect(w.scaleMarksAction, &QAction::toggled, &w, &PianoWindow::SetScaleMarksShown);
  connect(w.noteNamesAction, &QAction::toggled, &w, &PianoWindow::SetNoteNamesShown);
  connect(w.blackKeyNamesAction, &QAction::toggled, &w, &PianoWindow::SetBlackKeyNamesShown);
  connect(scales, &QActionGroup::triggered, &w, &PianoWindow::onScaleActionTriggered);
  BuildPortMenus(w);
  // The language, as in the main window's menu.
  w.keyMenu->addSeparator();
  AddLanguageMenu(w.keyMenu);
}

void PianoWindow::Form::BuildPortMenus(PianoWindow &w) {
  // Filled when each opens (piano_ports.cpp).
  w.keyMenu->addSeparator();
  w.midiInMenu = w.keyMenu->addMenu(MidiInMenuText);
  w.midiInMenu->setObjectName(QStringLiteral("midiInMenu"));
  w.midiOutMenu = w.keyMenu->addMenu(MidiOutMenuText);
  w.midiOutMenu->setObjectName(QStringLiteral("midiOutMenu"));
  connect(w.midiInMenu, &QMenu::aboutToShow, &w, &PianoWindow::onMidiInMenuShown);
  connect(w.midiOutMenu, &QMenu::aboutToShow, &w, &PianoWindow::onMidiOutMenuShown);
  // The menu's own signal covers entries added later, so filling the menu anew needs no new
  // connections.
  connect(w.midiInMenu, &QMenu::triggered, &w, &PianoWindow::onMidiInTriggered);
  connect(w.midiOutMenu, &QMenu::triggered, &w, &PianoWindow::onMidiOutTriggered);
}

void PianoWindow::Form::BuildButtons(PianoWindow &w) {
  for (int i = 0; i < 4; ++i) {
    const ButtonInit &b = Buttons[i];
    auto *button = new SSCommand(&w, QString::fromUtf8(b.caption));
    button->setObjectName(QStringLiteral("Command1_%1").arg(i));
    button->setGeometry(b.place.rect());
    // Raised in table order, so a button lies above the frames, the key bed and the buttons built
    // before it.
    button->raise();
    w.*b.button = button;
    connect(button, &QAbstractButton::clicked, &w, b.clicked);
  }
}

void PianoWindow::Form::SetFocusOrder(PianoWindow &w) {
  // Focus order: "?", "...", the selector, the four sliders, "X", "-".
  QWidget *order[] = {w.helpButton,   w.instrumentMenuButton, w.instrumentSelector,
                      w.volumeSlider, w.channelSlider,        w.panSlider,
                      w.octaveSlider, w.closeButton,          w.minimizeButton};
  // Links nine widgets with eight calls, from front to back. setTabOrder puts its second widget
  // directly behind the first, so the pairs must be given in sequence; out of order, a later call
  // could tear an earlier link apart.
  for (std::size_t i = 0; i + 1 < std::size(order); ++i) setTabOrder(order[i], order[i + 1]);
}

}  // namespace zan
