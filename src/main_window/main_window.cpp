#include "main_window/main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include "desktop/desktop.h"
#include "keyboard/key_events.h"
#include "keyboard/keycodes.h"
#include "keyboard/program_keys.h"
#include "main_window/chord_names.h"
#include "main_window/circle_menus.h"
#include "main_window/circle_playback.h"
#include "main_window/harmony.h"
#include "piano/held_notes.h"
#include "piano/input_notes.h"
#include "shared/forms.h"
#include "shared/note_spelling.h"
#include "shared/paths.h"
#include "shared/program_end.h"
#include "shared/settings.h"
#include "shared/shared.h"
#include "shared/shared_widgets.h"
#include "shared/twips.h"

namespace zan {
namespace {

// Left, top, width and height in twips, relative to the parent widget; Place converts them to
// pixels.
struct Rect {
  int l, t, w, h;
};

// Key selectors, by key index; twips in the circle panel.
constexpr Rect kOptionRects[12] = {
    {2340, 852, 200, 255},  {1590, 3675, 200, 255}, {3645, 1605, 200, 255}, {855, 2385, 200, 255},
    {3675, 3150, 200, 255}, {1605, 1080, 200, 255}, {2370, 3885, 200, 255}, {3105, 1080, 200, 255},
    {1080, 3120, 200, 255}, {3870, 2385, 200, 255}, {1080, 1605, 200, 255}, {3120, 3675, 200, 255}};
// Major names, indices 12..23.
constexpr Rect kMajorNameRects[12] = {
    {3285, 3825, 390, 420}, {3885, 3195, 390, 420}, {4125, 2265, 390, 420}, {3900, 1365, 390, 420},
    {3300, 675, 390, 420},  {2280, 450, 390, 420},  {2205, 4065, 810, 420}, {1230, 3900, 705, 420},
    {480, 3195, 570, 420},  {255, 2295, 600, 420},  {705, 1335, 390, 420},  {1395, 630, 390, 420}};
// Minor names, indices 0..11.
constexpr Rect kMinorNameRects[12] = {
    {2340, 1035, 285, 435}, {2880, 1275, 285, 435}, {3285, 1725, 285, 435}, {3345, 2280, 435, 435},
    {3135, 2790, 540, 375}, {2805, 3195, 510, 615}, {2205, 3465, 615, 435}, {1755, 3315, 285, 435},
    {1335, 2925, 285, 435}, {1140, 2265, 285, 435}, {1290, 1680, 285, 435}, {1755, 1215, 285, 435}};

void Place(QWidget *w, const Rect &r) { w->setGeometry(TwipRect(r.l, r.t, r.w, r.h)); }

QFont SansFont(double points, bool bold = false) {
  QFont f(QStringLiteral("Sans Serif"));
  f.setStyleHint(QFont::SansSerif);
  f.setPointSizeF(points);
  f.setBold(bold);
  return f;
}

// The rectangle is relative to the parent, so the nested circle panels each start again at 0, 0.
SSPanel *Panel(QWidget *parent, const QString &name, const Rect &r, const QString &caption = {}) {
  auto *p = new SSPanel(parent, caption);
  p->setObjectName(name);
  Place(p, r);
  return p;
}

// The objectName of element `index` of a control array of the form design.
QString ArrayName(const char *name, int index) {
  return QStringLiteral("%1_%2").arg(QLatin1String(name)).arg(index);
}

QPixmap Picture(const char *name) {
  return LoadPicture(QStringLiteral(":/main_window/%1.png").arg(QLatin1String(name)));
}

// The blocks that play on the piano while the mouse is pressed on them.
enum Block : int { MajorChordBlock, MinorChordBlock, ScaleRow };

// Reports presses and releases of the left mouse button on the panels of one block.
class BlockPressWatcher : public QObject {
 public:
  BlockPressWatcher(QObject *parent, std::function<void()> pressed, std::function<void()> released)
      : QObject(parent), pressed_(std::move(pressed)), released_(std::move(released)) {}

 protected:
  bool eventFilter(QObject *, QEvent *event) override {
    const auto type = event->type();
    // Qt sends a double-click event in place of the second press of a fast pair. Counting it as a
    // press keeps each release matched, so quick repeated clicks play every time.
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease &&
        type != QEvent::MouseButtonDblClick)
      return false;
    // The cast is valid only because the test above let nothing but mouse button events through.
    if (static_cast<QMouseEvent *>(event)->button() != Qt::LeftButton) return false;
    if (type == QEvent::MouseButtonRelease)
      released_();
    else
      pressed_();
    // Consumes the event, so the panel itself does not handle the left button; other buttons and
    // event types pass on to it.
    return true;
  }

 private:
  std::function<void()> pressed_, released_;
};

// The root of the sounding chord on the circle's rings.
const QColor RingHighlightText(0x00, 0x00, 0xA0);
const QColor RingHighlightBack(0xFF, 0xF0, 0x8C);
// The centre: name and function, inside the minor ring (twips in the circle panel).
const QColor SoundingNameColour(0x00, 0x00, 0x80);
constexpr double SoundingNamePoints = 16;
constexpr double SoundingFunctionPoints = 11;
constexpr Rect kSoundingNameRect = {1440, 1980, 1890, 555};
constexpr Rect kSoundingFunctionRect = {1440, 2535, 1890, 360};

// The keys that fit the sounding notes: a ring around their selector.
const QColor KeyFitColour(0x00, 0x90, 0x30);
constexpr int KeyFitMarkTwips = 450;

class KeyFitMark : public QWidget {
 public:
  explicit KeyFitMark(QWidget *parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setObjectName(QStringLiteral("keyFitMark"));
  }

 protected:
  void paintEvent(QPaintEvent *) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal pen = 3;
    p.setPen(QPen(KeyFitColour, pen));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(rect()).adjusted(pen / 2, pen / 2, -pen / 2, -pen / 2));
  }
};

}  // namespace

// Qt keeps sending mouse events to the pressed widget until the button is released, even outside
// it. The rectangle test therefore lets the user cancel a click by dragging off the image.
void ClickImage::mouseReleaseEvent(QMouseEvent *event) {
  QLabel::mouseReleaseEvent(event);
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
    emit clicked();
}

MainWindow::MainWindow(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint) {
  // The form design names this window Quintzir.
  setObjectName(QStringLiteral("Quintzir"));
  keyboard::WatchProgramKeys();
  QPalette pal = palette();
  pal.setColor(QPalette::Window, WindowGrey);
  setPalette(pal);
  setAutoFillBackground(true);
  setFont(SansFont(8));

  BuildCircle();
  BuildButtons();
  BuildChordTable();
  BuildScaleRow();
  buttonPanel->raise();
  WatchPlayBlocks();
  connect(&piano::HeldNotesChanged(), &piano::HeldNotesSignal::changed, this,
          &MainWindow::onHeldNotesChanged);
  connect(instrumentListImage, &ClickImage::clicked, this,
          &MainWindow::onInstrumentListImageClicked);
  {
    // C starts selected; this is the design state, not a selection.
    const QSignalBlocker quiet(keySelectors[0]);
    keySelectors[0]->setChecked(true);
  }

  // The client area is the controls' extent: the circle frame and the bottom row.
  setFixedSize(TwipRect(0, 0, 6255, 5295).size());
  SavedWidth = width();
  SavedHeight = height();
  BuildWindowMenu();
  RetranslateUi();
  MainWindowWidget = this;
}

// The right-click menu of the window's free area: the language.
void MainWindow::BuildWindowMenu() {
  windowMenu = new QMenu(this);
  windowMenu->setObjectName(QStringLiteral("windowMenu"));
  AddLanguageMenu(windowMenu);
}

void MainWindow::RetranslateUi() {
  const QString caption = tr("ZAN Quintenzirkel");
  setWindowTitle(caption);
  setAccessibleName(caption);
  circlePanel->setAccessibleName(tr("Quintenzirkel"));
  const std::pair<SSCommand *, QString> buttonNames[] = {{exitButton, tr("Beenden")},
                                                         {minimizeButton, tr("Minimieren")},
                                                         {helpButton, tr("Hilfe")},
                                                         {pianoButton, tr("Piano")}};
  for (const auto &[button, name] : buttonNames) button->setAccessibleName(name);
  const QString rowTitles[4] = {tr("Grundton"), tr("Terz"), tr("Quint"), tr("Septime")};
  chordTitles[0]->setCaption(tr("Dur Akkord"));
  chordTitles[5]->setCaption(tr("Moll Akkord"));
  for (std::size_t block = 0; block < 2; ++block)
    for (std::size_t row = 0; row < 4; ++row)
      chordTitles[block * 5 + 1 + row]->setCaption(rowTitles[row]);
  ShowNames();
  ShowDisplay();
  // What depends on the language and not only on the notes: set again.
  const std::uint16_t fitting = fittingKeys_;
  fittingKeys_ = static_cast<std::uint16_t>(~fitting);
  MarkFittingKeys(fitting);
  UpdateSoundingName();
  circleMenus->RetranslateUi();
}

void MainWindow::changeEvent(QEvent *event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::LanguageChange) RetranslateUi();
  // After the platform has applied the state change: undoing it from inside the
  // notification would be overtaken by the platform's own report of the new state.
  if (event->type() == QEvent::WindowStateChange)
    QMetaObject::invokeMethod(this, &MainWindow::SizeLock, Qt::QueuedConnection);
}

void MainWindow::contextMenuEvent(QContextMenuEvent *event) {
  // Controls that have no menu of their own pass the right click on: only the free area of
  // the window and its frames opens the window's menu.
  QWidget *at = childAt(event->pos());
  const bool free = !at || at == circleFrame || at == circleBevel || at == circlePanel ||
                    at == buttonPanel || at == instrumentListFrame;
  if (!free) {
    event->ignore();
    return;
  }
  event->accept();
  windowMenu->popup(event->globalPos());
}

// The circle area: three nested frames, the innermost holds the instrument list picture, the
// names, the centre and the key selectors.
void MainWindow::BuildCircle() {
  circleFrame = Panel(this, QStringLiteral("Panel3D1"), {0, 0, 4830, 4935});
  circleBevel = Panel(circleFrame, QStringLiteral("Panel3D2"), {0, 0, 4800, 4935});
  circlePanel = Panel(circleBevel, QStringLiteral("Panel3D3"), {0, 0, 4815, 4935});
  circleFrame->setBevelWidth(2);
  circleBevel->setBevel(BevelInset);
  circlePanel->setBevelWidth(2);
  instrumentListFrame = Panel(circlePanel, QStringLiteral("Panel3D7"), {120, 120, 855, 735});
  instrumentListImage = new ClickImage(instrumentListFrame);
  instrumentListImage->setObjectName(QStringLiteral("Image1"));
  Place(instrumentListImage, {120, 120, 384, 384});
  instrumentListImage->setScaledContents(true);
  instrumentListImage->setPixmap(QPixmap(QStringLiteral(":/icon/64.png")));
  instrumentListImage->setAccessibleName(QStringLiteral("MidiList"));
  instrumentListImage->setCursor(Qt::PointingHandCursor);
  BuildRingNames();
  BuildCentre();
  BuildKeySelectors();
}

void MainWindow::BuildRingNames() {
  for (int p = 0; p < 12; ++p) {
    const int major = MajorLabelAtPosition(p);
    auto *majorName = new QLabel(circlePanel);
    majorName->setObjectName(ArrayName("Label1", major));
    Place(majorName, kMajorNameRects[major - 12]);
    majorNames[static_cast<std::size_t>(major)] = majorName;
    const int minor = MinorLabelAtPosition(p);
    auto *minorName = new QLabel(circlePanel);
    minorName->setObjectName(ArrayName("Label4", minor));
    Place(minorName, kMinorNameRects[minor]);
    minorNames[static_cast<std::size_t>(minor)] = minorName;
    for (QLabel *l : {majorName, minorName}) {
      l->setFont(SansFont(18));
      l->setAlignment(Qt::AlignCenter);
    }
  }
}

// The free centre inside the minor ring: the name, and under it the function.
void MainWindow::BuildCentre() {
  soundingName = new QLabel(circlePanel);
  soundingName->setObjectName(QStringLiteral("soundingName"));
  Place(soundingName, kSoundingNameRect);
  soundingName->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
  soundingName->setFont(SansFont(SoundingNamePoints, true));
  soundingFunction = new QLabel(circlePanel);
  soundingFunction->setObjectName(QStringLiteral("soundingFunction"));
  Place(soundingFunction, kSoundingFunctionRect);
  soundingFunction->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  soundingFunction->setFont(SansFont(SoundingFunctionPoints));
  for (QLabel *l : {soundingName, soundingFunction}) {
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, SoundingNameColour);
    l->setPalette(pal);
  }
}

void MainWindow::BuildKeySelectors() {
  for (int i = 0; i < 12; ++i) {
    // The mark first, so that the selector lies on top of it.
    auto *mark = new KeyFitMark(circlePanel);
    const Rect &r = kOptionRects[i];
    Place(mark, {r.l + r.w / 2 - KeyFitMarkTwips / 2, r.t + r.h / 2 - KeyFitMarkTwips / 2,
                 KeyFitMarkTwips, KeyFitMarkTwips});
    mark->hide();
    keyFitMarks[static_cast<std::size_t>(i)] = mark;
    auto *o = new SSOption(circlePanel);
    o->setObjectName(ArrayName("Option3D1", i));
    Place(o, r);
    keySelectors[static_cast<std::size_t>(i)] = o;
    connect(o, &SSOption::toggled, this, [this, i](bool on) {
      if (on) onKeySelected(i);
    });
    connect(o, &SSOption::keyPressed, this, [this](QKeyEvent *e) {
      if (onKeyPress(e)) e->accept();
    });
  }
}

void MainWindow::BuildButtons() {
  buttonPanel = Panel(this, QStringLiteral("Panel3D6"), {4800, 0, 1455, 1335});
  // Their accessible names are texts (RetranslateUi); the notation button's is its caption.
  struct ButtonInit {
    SSCommand *MainWindow::*button;
    Rect place;
    void (MainWindow::*clicked)();
  };
  const ButtonInit buttons[5] = {
      {&MainWindow::exitButton, {120, 120, 735, 735}, &MainWindow::onExitClicked},
      {&MainWindow::minimizeButton, {840, 120, 495, 375}, &MainWindow::onMinimizeClicked},
      {&MainWindow::helpButton, {840, 480, 495, 375}, &MainWindow::onHelpClicked},
      {&MainWindow::pianoButton, {120, 840, 732, 372}, &MainWindow::onPianoClicked},
      {&MainWindow::notationButton, {840, 840, 492, 372}, &MainWindow::onNotationClicked}};
  for (int i = 0; i < 5; ++i) {
    const ButtonInit &init = buttons[i];
    auto *b = new SSCommand(buttonPanel);
    b->setObjectName(ArrayName("Command1", i));
    Place(b, init.place);
    this->*init.button = b;
    connect(b, &SSCommand::clicked, this, init.clicked);
    connect(b, &SSCommand::keyPressed, this, [this](QKeyEvent *e) {
      if (onKeyPress(e)) e->accept();
    });
  }
  connect(exitButton, &SSCommand::pressed, this, &MainWindow::onExitPressed);
  connect(helpButton, &SSCommand::pressed, this, &MainWindow::onHelpPressed);
  connect(helpButton, &SSCommand::released, this, &MainWindow::onHelpReleased);
  exitButton->setPicture(Picture("door_open"));
  exitPressedPicture = Picture("door_closed");
  minimizeButton->setText(QStringLiteral("-"));
  minimizeButton->setFont(SansFont(24));
  helpButton->setText(QStringLiteral("?"));
  helpButton->setFont(SansFont(12));
  pianoButton->setPicture(Picture("piano"));
  notationButton->setText(SharpsAndFlatsCaption);
  notationButton->setAccessibleName(SharpsAndFlatsCaption);
}

// The chord table. Its captions are texts (RetranslateUi) and notes (ShowDisplay).
void MainWindow::BuildChordTable() {
  for (int block = 0; block < 2; ++block) {
    const int top = block == 0 ? 1320 : 3120;
    auto *head = Panel(this, ArrayName("Panel3D4", block * 5), {4800, top, 1455, 405});
    head->setFont(SansFont(9.6, true));
    chordTitles[static_cast<std::size_t>(block) * 5] = head;
    for (int row = 0; row < 4; ++row) {
      const int y = top + 360 + 360 * row;
      const int title = block * 5 + 1 + row;
      const int cell = block * 4 + row;
      chordTitles[static_cast<std::size_t>(title)] =
          Panel(this, ArrayName("Panel3D4", title), {4800, y, 975, 375});
      chordCells[static_cast<std::size_t>(cell)] =
          Panel(this, ArrayName("Panel3D5", cell), {5760, y, 495, 375});
    }
  }
}

void MainWindow::BuildScaleRow() {
  scaleTitle = Panel(this, QStringLiteral("Panel3D8"), {0, 4920, 1215, 375});
  for (int i = 0; i < 7; ++i)
    scaleCells[static_cast<std::size_t>(i)] =
        Panel(this, ArrayName("Panel3D9", i), {1200 + 720 * i, 4920, 735, 375});
}

KeyDisplay MainWindow::InitialDisplay() {
  // C major in notation "#+b", as the form design shows it before any key is selected.
  KeyDisplay d;
  const char *chords[8] = {"C", "E", "G", "Ais", "A", "C", "E", "G"};
  const char *scale[7] = {"C", "D", "E", "F", "G", "A", "H"};
  for (std::size_t i = 0; i < 8; ++i) d.Chord[i] = QString::fromLatin1(chords[i]);
  for (std::size_t i = 0; i < 7; ++i) d.Scale[i] = QString::fromLatin1(scale[i]);
  d.ScaleCaption = QStringLiteral("C - Dur :");
  return d;
}

void MainWindow::ShowDisplay() {
  for (std::size_t i = 0; i < 8; ++i) chordCells[i]->setCaption(LocalNoteName(display_.Chord[i]));
  scaleCells[0]->setCaption(LocalNoteName(display_.Scale[0]));
  scaleTitle->setCaption(ScaleCaptionText(display_.Scale[0]));
  for (std::size_t i = 1; i < 7; ++i) scaleCells[i]->setCaption(LocalNoteName(display_.Scale[i]));
}

QString MainWindow::ScaleCaptionText(const QString &tonic) {
  return tr("%1 - Dur :").arg(LocalNoteName(tonic));
}

// Pressing a chord block or the scale row plays it on the piano until the mouse is released.
void MainWindow::WatchPlayBlocks() {
  // The watchers are owned by this window, their parent.
  // NOLINTBEGIN(clang-analyzer-cplusplus.NewDeleteLeaks)
  auto watch = [this](Block block, std::initializer_list<SSPanel *> panels) {
    auto *w = new BlockPressWatcher(
        this, [this, block] { onBlockPressed(block); }, [this] { onBlockReleased(); });
    for (SSPanel *p : panels) p->installEventFilter(w);
  };
  // NOLINTEND(clang-analyzer-cplusplus.NewDeleteLeaks)
  watch(MajorChordBlock,
        {chordTitles[0], chordTitles[1], chordTitles[2], chordTitles[3], chordTitles[4],
         chordCells[0], chordCells[1], chordCells[2], chordCells[3]});
  watch(MinorChordBlock,
        {chordTitles[5], chordTitles[6], chordTitles[7], chordTitles[8], chordTitles[9],
         chordCells[4], chordCells[5], chordCells[6], chordCells[7]});
  watch(ScaleRow, {scaleTitle, scaleCells[0], scaleCells[1], scaleCells[2], scaleCells[3],
                   scaleCells[4], scaleCells[5], scaleCells[6]});
  // Their right-click menus and the cadence.
  circleMenus = new CircleMenus(this);
}

MainWindow::~MainWindow() {
  // Cleared only while it still points here, so destroying this window does not wipe out the entry
  // of another one.
  if (MainWindowWidget == this) MainWindowWidget = nullptr;
}

bool MainWindow::Load() {
  // 1. One instance per user.
  if (!desktop::ClaimInstanceLock()) {
    QMessageBox box(QMessageBox::NoIcon, tr("ZAN Quintenzirkel"), tr("Das Programm läuft schon !"),
                    QMessageBox::Ok);
    box.exec();
    return false;
  }
  // 2. First start: the terms of use, while there is no settings file.
  if (!SettingsFileExists()) ShowTermsDialog();
  if (ProgramEnded()) return false;  // declined
  // 3. Names for C; the display already shows C major.
  SetNoteNames(0);
  circleMenus->ShowScale();
  // 4. Centre on the screen (on Wayland the compositor places the window instead).
  if (QScreen *screen = QGuiApplication::primaryScreen()) {
    const QRect avail = screen->geometry();
    const QSize outer = frameGeometry().size().expandedTo(size());
    move(avail.x() + (avail.width() - outer.width()) / 2,
         avail.y() + (avail.height() - outer.height()) / 2);
  }
  // 5., 6.
  SavedWidth = width();
  SavedHeight = height();
  PianoWindowShown = false;
  // 7. Show and let it paint.
  show();
  QApplication::processEvents();
  // 8. The About window, at every start.
  ShowAboutWindow();
  return true;
}

void MainWindow::SetNoteNames(int key) {
  zan::SetNoteNames(naming_, notationButton->text(), key);
  ShowNames();
}

void MainWindow::ShowNames() {
  for (int p = 0; p < 12; ++p) {
    const auto major = static_cast<std::size_t>(MajorLabelAtPosition(p));
    const auto minor = static_cast<std::size_t>(MinorLabelAtPosition(p));
    const QString majorName = LocalNoteName(naming_.MajorNames[major]);
    const QString minorName = LocalNoteName(naming_.MinorNames[minor]);
    const Rect &m = kMajorNameRects[major - 12], &n = kMinorNameRects[minor];
    ShowRingName(majorNames[major], TwipRect(m.l, m.t, m.w, m.h), majorName,
                 naming_.MajorNames[major]);
    ShowRingName(minorNames[minor], TwipRect(n.l, n.t, n.w, n.h), minorName,
                 naming_.MinorNames[minor]);
    keySelectors[static_cast<std::size_t>(KeyAtPosition(p))]->setAccessibleName(
        majorName + QStringLiteral(" / ") + minorName);
  }
}

void MainWindow::ShowRingName(QLabel *label, QRect box, const QString &shown,
                              const QString &german) {
  label->setText(shown);
  // The boxes fit the German names; a longer spelling ("b♭" for "b") gets a box as wide as it
  // needs, around the same centre. The key selectors lie above the names.
  const int need = label->fontMetrics().horizontalAdvance(shown) + 2;
  if (shown != german && need > box.width()) {
    const int grow = need - box.width();
    box.adjust(-grow / 2, 0, grow - grow / 2, 0);
  }
  if (label->geometry() != box) label->setGeometry(box);
}

void MainWindow::onKeySelected(int index) {
  selectedKey_ = index;
  SetNoteNames(index);
  circleMenus->ShowScale();  // spelled as the names just set write the key
  display_ = ComputeKeyDisplay(naming_, index);
  ShowDisplay();
  onHeldNotesChanged();  // the sounding name is spelled with the new names
}

void MainWindow::onHeldNotesChanged() {
  // Once after a burst of changes (a chord's notes, a release), from the event loop.
  if (namePending_) return;
  // If three notes of a chord are reported before the event loop runs, the first queues the update
  // and the other two return above. One update then sees all three.
  namePending_ = true;
  QMetaObject::invokeMethod(this, &MainWindow::UpdateSoundingName, Qt::QueuedConnection);
}

void MainWindow::UpdateSoundingName() {
  namePending_ = false;
  SoundingNotes notes;
  for (int k = 0; k < piano::HeldCount; ++k)
    notes.Add(piano::HeldNotes[static_cast<std::size_t>(k)].note);
  piano::IncomingNotes().AddSoundingNotes(notes);
  const CentreText text = DescribeSounding(naming_, notes, selectedKey_);
  ShowCentre(text);
  QLabel *ring = nullptr;
  const RingPlace place = RootOnCircle(text.Sounding);
  if (place.Position >= 0)
    ring = place.MinorRing
               ? minorNames[static_cast<std::size_t>(MinorLabelAtPosition(place.Position))]
               : majorNames[static_cast<std::size_t>(MajorLabelAtPosition(place.Position))];
  HighlightRoot(ring);
  MarkFittingKeys(text.FittingKeys);
}

void MainWindow::ShowCentre(const CentreText &text) {
  if (text.Name != soundingName->text()) {
    // Long names get a smaller font, so that they stay inside the minor ring.
    QFont f = SansFont(SoundingNamePoints, true);
    for (int i = 0; i < 6 && QFontMetrics(f).horizontalAdvance(text.Name) > soundingName->width();
         ++i)
      f.setPointSizeF(f.pointSizeF() * 0.88);
    soundingName->setFont(f);
    soundingName->setText(text.Name);
  }
  if (soundingName->accessibleDescription() != text.Spoken)
    soundingName->setAccessibleDescription(text.Spoken);
  if (text.Second != soundingFunction->text()) {
    QFont f = SansFont(SoundingFunctionPoints);
    for (int i = 0;
         i < 4 && QFontMetrics(f).horizontalAdvance(text.Second) > soundingFunction->width(); ++i)
      f.setPointSizeF(f.pointSizeF() * 0.9);
    soundingFunction->setFont(f);
    soundingFunction->setText(text.Second);
  }
  // The struck-through D and the arrows read badly aloud: the function in words, and the
  // line as written ("V7/V · (D7) → D") as its description, for braille and for
  // whoever wants the symbols the window shows.
  if (soundingFunction->accessibleName() != text.SecondWords)
    soundingFunction->setAccessibleName(text.SecondWords);
  const QString written = text.Second == text.SecondWords ? QString() : text.Second;
  if (soundingFunction->accessibleDescription() != written)
    soundingFunction->setAccessibleDescription(written);
}

void MainWindow::HighlightRoot(QLabel *ring) {
  if (ring == highlighted_) return;
  if (highlighted_) {
    highlighted_->setPalette(ringPalette_);
    highlighted_->setAutoFillBackground(false);
  }
  highlighted_ = ring;
  if (ring) {
    ringPalette_ = ring->palette();
    QPalette pal = ringPalette_;
    pal.setColor(QPalette::WindowText, RingHighlightText);
    pal.setColor(QPalette::Window, RingHighlightBack);
    ring->setPalette(pal);
    ring->setAutoFillBackground(true);
  }
}

void MainWindow::MarkFittingKeys(std::uint16_t keys) {
  if (keys == fittingKeys_) return;
  fittingKeys_ = keys;
  for (std::size_t k = 0; k < 12; ++k) {
    const bool fits = (keys >> k) & 1u;
    keyFitMarks[k]->setVisible(fits);
    keySelectors[k]->setAccessibleDescription(fits ? tr("passt zu den gespielten Tönen")
                                                   : QString());
  }
}

void MainWindow::onBlockPressed(int block) {
  circleMenus->BlockPressed(block == ScaleRow          ? CircleBlock::ScaleRow
                            : block == MajorChordBlock ? CircleBlock::MajorChord
                                                       : CircleBlock::MinorChord);
}

void MainWindow::onBlockReleased() { circleMenus->BlockReleased(); }

// The exit button, Escape and the window frame all lead to closeEvent, where the shutdown is done.
void MainWindow::onExitClicked() { close(); }

void MainWindow::onMinimizeClicked() {
  // Clears the maximized flag together with setting the minimized one, so the window does not come
  // back maximized when restored.
  setWindowState((windowState() & ~Qt::WindowMaximized) | Qt::WindowMinimized);
}

void MainWindow::onHelpClicked() { PopupHelpMenu(); }

void MainWindow::onPianoClicked() {
  ShowPianoWindow();
  // closeEvent reads this flag to decide whether the piano window has to be unloaded, so the
  // window should be opened through this method.
  PianoWindowShown = true;
}

void MainWindow::onNotationClicked() {
  const QString caption = ToggledNotation(notationButton->text());
  // Must come before onKeySelected, because SetNoteNames takes the notation from this caption.
  notationButton->setText(caption);
  notationButton->setAccessibleName(caption);
  // Changing the notation goes back to C. The direct call is needed because checking a selector
  // that is already checked emits no signal. If another key was selected, the next line runs
  // onKeySelected(0) once more with the same result.
  onKeySelected(0);
  keySelectors[0]->setChecked(true);
}

void MainWindow::onExitPressed() {
  exitButton->setPicture(exitPressedPicture);
  // Paints before returning, so the pressed picture does not have to wait for the event loop.
  exitButton->repaint();
}

void MainWindow::onHelpPressed() {
  helpButton->setText(QStringLiteral("!"));
  helpButton->repaint();
}

void MainWindow::onHelpReleased() { helpButton->setText(QStringLiteral("?")); }

bool MainWindow::onKeyPress(const QKeyEvent *event) {
  const keyboard::KeyStroke key = keyboard::ClassifyKey(event);
  // A held key, also one that closed the piano window or was pressed there, acts once.
  if (key.repeat) return key.code == keyboard::Escape || keyboard::IsLetter(key.code);
  return onKeyDown(key.code, key.shift);
}

bool MainWindow::onKeyDown(int keyCode, int) {
  if (keyboard::IsLetter(keyCode)) {
    onPianoClicked();
    return true;
  }
  if (keyCode == keyboard::Escape) {
    close();
    return true;
  }
  return false;
}

void MainWindow::onInstrumentListImageClicked() {
#ifdef Q_OS_WIN
  const QString name = QStringLiteral("MidiList.exe");
#else
  const QString name = QStringLiteral("MidiList");
#endif
  // The instrument list is started as a separate program; only its file name differs between the
  // platforms.
  desktop::StartProgram(ProgramPath(name));
}

// Undoes maximizing and any foreign change of size. Its own resize leads back here through
// resizeEvent, but the size then matches and the chain ends. A minimized window is left alone
// until it is restored.
void MainWindow::SizeLock() {
  if (windowState() & Qt::WindowMaximized) setWindowState(windowState() & ~Qt::WindowMaximized);
  if (!(windowState() & (Qt::WindowMinimized | Qt::WindowMaximized)) &&
      size() != QSize(SavedWidth, SavedHeight))
    resize(SavedWidth, SavedHeight);
}

void MainWindow::resizeEvent(QResizeEvent *event) {
  QWidget::resizeEvent(event);
  SizeLock();
}

void MainWindow::paintEvent(QPaintEvent *event) {
  QWidget::paintEvent(event);
  // Only the first paint is of interest, so the environment variable is looked up once and later
  // paints skip the block.
  if (!painted_) {
    painted_ = true;
    if (qEnvironmentVariableIsSet("ZAN_TRACE_STARTUP"))
      std::fprintf(stderr, "zan: first paint %lld ms since epoch\n",
                   static_cast<long long>(QDateTime::currentMSecsSinceEpoch()));
  }
}

void MainWindow::closeEvent(QCloseEvent *event) {
  // The close is never cancelled, and it ends the program.
  event->accept();
  // Unloading the piano window or processing events below can deliver another close event. It is
  // accepted but returns here, so the shutdown does not run twice at once.
  if (closing_) return;
  closing_ = true;
  if (PianoWindowShown) UnloadPianoWindow();
  // Handles events still pending after the piano window was unloaded, before the program is ended.
  QApplication::processEvents();
  EndProgram(0);
  closing_ = false;
}

}  // namespace zan
