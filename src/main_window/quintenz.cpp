/*
 * Builds the fixed-size main window, fills it for the selected key and ends the program when it
 * closes. A key selector's toggled signal leads to Option3D1Click, which respells the names and
 * then refills the chord and scale panels from them. The caption of Command1[4] is the only store
 * of the notation, so toggling changes that text and selects C again. Load follows construction,
 * and its result tells whether the program may go on. PianoWindowShown, kept outside the class,
 * decides whether closeEvent unloads the piano window before EndProgram.
 */
#include "main_window/quintenz.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QMessageBox>
#include <QMouseEvent>
#include <QScreen>
#include <cstdio>
#include <cstdlib>

#include "platform/desktop.h"
#include "platform/keycodes.h"
#include "shared/forms.h"
#include "shared/paths.h"
#include "shared/settings.h"
#include "shared/shared.h"
#include "shared/twips.h"

namespace zan {
namespace {

const QString Caption = QStringLiteral("ZAN Quintenzirkel");

struct Rect {
  int l, t, w, h;
};

// Key selectors, by key index; twips in the circle panel.
constexpr Rect kOptionRects[12] = {
    {2340, 852, 200, 255},  {1590, 3675, 200, 255}, {3645, 1605, 200, 255}, {855, 2385, 200, 255},
    {3675, 3150, 200, 255}, {1605, 1080, 200, 255}, {2370, 3885, 200, 255}, {3105, 1080, 200, 255},
    {1080, 3120, 200, 255}, {3870, 2385, 200, 255}, {1080, 1605, 200, 255}, {3120, 3675, 200, 255}};
// Major names Label1(12..23).
constexpr Rect kLabel1Rects[12] = {
    {3285, 3825, 390, 420}, {3885, 3195, 390, 420}, {4125, 2265, 390, 420}, {3900, 1365, 390, 420},
    {3300, 675, 390, 420},  {2280, 450, 390, 420},  {2205, 4065, 810, 420}, {1230, 3900, 705, 420},
    {480, 3195, 570, 420},  {255, 2295, 600, 420},  {705, 1335, 390, 420},  {1395, 630, 390, 420}};
// Minor names Label4(0..11).
constexpr Rect kLabel4Rects[12] = {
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

SSPanel *Panel(QWidget *parent, const Rect &r, const QString &caption = {}) {
  auto *p = new SSPanel(parent, caption);
  Place(p, r);
  return p;
}

QPixmap Picture(const char *name) {
  return LoadPicture(QStringLiteral(":/main_window/%1.png").arg(QLatin1String(name)));
}

}  // namespace

void ClickImage::mouseReleaseEvent(QMouseEvent *event) {
  QLabel::mouseReleaseEvent(event);
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
    emit clicked();
}

// _Exit runs no destructors and no atexit handlers, so whatever must be saved or shut down has to
// be done before this call. With an override set the function returns, and callers must cope with
// that.
void EndProgram(int code) {
  if (EndProgramOverride) {
    EndProgramOverride(code);
    return;
  }
  std::_Exit(code);
}

// The child widgets belong to their Qt parents, so the member pointers must not be deleted. The
// window flags leave out the maximize button because the layout has one fixed size.
Quintzir::Quintzir(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("Quintzir"));
  setWindowTitle(Caption);
  setAccessibleName(Caption);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, WindowGrey);
  setPalette(pal);
  setAutoFillBackground(true);
  setFont(SansFont(8));

  // The circle area: three nested frames, the innermost holds the circle.
  Panel3D1 = Panel(this, {0, 0, 4830, 4935});
  Panel3D2 = Panel(Panel3D1, {0, 0, 4800, 4935});
  Panel3D3 = Panel(Panel3D2, {0, 0, 4815, 4935});
  Panel3D1->setBevelWidth(2);
  Panel3D2->setBevel(BevelInset);
  Panel3D3->setBevelWidth(2);
  Panel3D3->setAccessibleName(QStringLiteral("Quintenzirkel"));
  Panel3D7 = Panel(Panel3D3, {120, 120, 855, 735});
  Image1 = new ClickImage(Panel3D7);
  Place(Image1, {120, 120, 384, 384});
  Image1->setScaledContents(true);
  Image1->setPixmap(QPixmap(QStringLiteral(":/icon/64.png")));
  Image1->setAccessibleName(QStringLiteral("MidiList"));
  Image1->setCursor(Qt::PointingHandCursor);

  // The loop runs over circle positions while each label array keeps its own index: position 1
  // creates Label1[16] (G) and Label4[1] (e). Subtracting 12 maps 12..23 onto the twelve
  // rectangles.
  for (int p = 0; p < 12; ++p) {
    const int major = MajorLabelAtPosition(p);
    auto *l1 = new QLabel(naming_.Label1[static_cast<std::size_t>(major)], Panel3D3);
    Place(l1, kLabel1Rects[major - 12]);
    Label1[static_cast<std::size_t>(major)] = l1;
    const int minor = MinorLabelAtPosition(p);
    auto *l4 = new QLabel(naming_.Label4[static_cast<std::size_t>(minor)], Panel3D3);
    Place(l4, kLabel4Rects[minor]);
    Label4[static_cast<std::size_t>(minor)] = l4;
    for (QLabel *l : {l1, l4}) {
      l->setFont(SansFont(18));
      l->setAlignment(Qt::AlignCenter);
    }
  }
  for (int i = 0; i < 12; ++i) {
    auto *o = new SSOption(Panel3D3);
    Place(o, kOptionRects[i]);
    Option3D1[static_cast<std::size_t>(i)] = o;
    // toggled also fires for a selector being switched off, so only the one switched on may
    // refresh the display.
    connect(o, &SSOption::toggled, this, [this, i](bool on) {
      if (on) Option3D1Click(i);
    });
    connect(o, &SSOption::keyPressed, this, [this](QKeyEvent *e) {
      if (Command1KeyDown(0, KeyCodeOf(e), ShiftOf(e))) e->accept();
    });
  }

  // The button panel.
  Panel3D6 = Panel(this, {4800, 0, 1455, 1335});
  const Rect buttonRects[5] = {{120, 120, 735, 735},
                               {840, 120, 495, 375},
                               {840, 480, 495, 375},
                               {120, 840, 732, 372},
                               {840, 840, 492, 372}};
  const char *names[5] = {"Beenden", "Minimieren", "Hilfe", "Piano", ""};
  for (int i = 0; i < 5; ++i) {
    auto *b = new SSCommand(Panel3D6);
    Place(b, buttonRects[i]);
    b->setAccessibleName(QString::fromUtf8(names[i]));
    Command1[static_cast<std::size_t>(i)] = b;
    connect(b, &SSCommand::clicked, this, [this, i] { Command1Click(i); });
    connect(b, &SSCommand::pressed, this, [this, i] { Command1MouseDown(i); });
    connect(b, &SSCommand::released, this, [this, i] { Command1MouseUp(i); });
    connect(b, &SSCommand::keyPressed, this, [this, i](QKeyEvent *e) {
      if (Command1KeyDown(i, KeyCodeOf(e), ShiftOf(e))) e->accept();
    });
  }
  Command1[0]->setPicture(Picture("door_open"));
  Picture1 = Picture("door_closed");
  Command1[1]->setText(QStringLiteral("-"));
  Command1[1]->setFont(SansFont(24));
  Command1[2]->setText(QStringLiteral("?"));
  Command1[2]->setFont(SansFont(12));
  Command1[3]->setPicture(Picture("piano"));
  Command1[4]->setText(SharpsAndFlatsCaption);
  Command1[4]->setAccessibleName(SharpsAndFlatsCaption);

  // The chord table. Its initial captions are C major in notation "#+b".
  const char *rowTitles[4] = {"Grundton", "Terz", "Quint", "Septime"};
  // These texts must match what ComputeKeyDisplay returns for key 0 with TableA, since Load
  // refreshes only the names. Ais is entry 10 of that table.
  const char *initialChords[8] = {"C", "E", "G", "Ais", "A", "C", "E", "G"};
  for (int block = 0; block < 2; ++block) {
    // Rows follow every 360 twips but are 375 high, so neighbouring frames overlap by 15. Row 2 of
    // the minor block lands at 3120 + 360 + 720 = 4200 and fills Panel3D5[6].
    const int top = block == 0 ? 1320 : 3120;
    auto *head = Panel(this, {4800, top, 1455, 405},
                       QString::fromUtf8(block == 0 ? "Dur Akkord" : "Moll Akkord"));
    head->setFont(SansFont(9.6, true));
    Panel3D4[static_cast<std::size_t>(block * 5)] = head;
    for (int row = 0; row < 4; ++row) {
      const int y = top + 360 + 360 * row;
      Panel3D4[static_cast<std::size_t>(block * 5 + 1 + row)] =
          Panel(this, {4800, y, 975, 375}, QString::fromUtf8(rowTitles[row]));
      Panel3D5[static_cast<std::size_t>(block * 4 + row)] =
          Panel(this, {5760, y, 495, 375}, QString::fromUtf8(initialChords[block * 4 + row]));
    }
  }
  // The scale row.
  Panel3D8 = Panel(this, {0, 4920, 1215, 375}, QStringLiteral("C - Dur :"));
  const char *initialScale[7] = {"C", "D", "E", "F", "G", "A", "H"};
  for (int i = 0; i < 7; ++i)
    Panel3D9[static_cast<std::size_t>(i)] =
        Panel(this, {1200 + 720 * i, 4920, 735, 375}, QString::fromUtf8(initialScale[i]));
  // The first chord heading, created later, starts at 1320, above the button panel's lower edge at
  // 1335; raising the button panel keeps its border in front.
  Panel3D6->raise();

  connect(Image1, &ClickImage::clicked, this, &Quintzir::Image1Click);
  {
    // C starts selected; this is the design state, not a selection.
    const QSignalBlocker quiet(Option3D1[0]);
    // With its signals blocked, checking C does not run Option3D1Click. The enclosing braces end
    // the block, so later selections are heard.
    Option3D1[0]->setChecked(true);
  }

  // The client area is the controls' extent: the circle frame and the bottom row.
  setFixedSize(TwipRect(0, 0, 6255, 5295).size());
  SavedWidth = width();
  SavedHeight = height();
  QuintzirWindow = this;
}

Quintzir::~Quintzir() {
  if (QuintzirWindow == this) QuintzirWindow = nullptr;
}

bool Quintzir::Load() {
  // 1. One instance per user.
  if (!desktop::ClaimInstanceLock()) {
    QMessageBox box(QMessageBox::NoIcon, Caption, QStringLiteral("Das Programm läuft schon !"),
                    QMessageBox::Ok);
    box.exec();
    return false;
  }
  // 2. First start: the terms of use, while there is no settings file.
  if (!SettingsFileExists()) ShowTermsDialog();
  // 3. Names for C; the display already shows C major.
  SetNoteNames(0);
  // 4. Centre on the screen.
  if (QScreen *screen = QGuiApplication::primaryScreen()) {
    const QRect avail = screen->geometry();
    // Before the first show the frame may not be known yet; expandedTo guarantees at least the
    // client size.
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
  // Delivers the pending show and paint events now, so the main window can be painted before the
  // About window opens.
  QApplication::processEvents();
  // 8. The About window, at every start.
  ShowAboutWindow();
  return true;
}

void Quintzir::SetNoteNames(int key) {
  zan::SetNoteNames(naming_, Command1[4]->text(), key);
  for (int p = 0; p < 12; ++p) {
    const auto major = static_cast<std::size_t>(MajorLabelAtPosition(p));
    const auto minor = static_cast<std::size_t>(MinorLabelAtPosition(p));
    Label1[major]->setText(naming_.Label1[major]);
    Label4[minor]->setText(naming_.Label4[minor]);
    // Selectors are indexed by key, labels by ring position. At p = 1 the key is 7, so
    // Option3D1[7] is announced as "G / e".
    Option3D1[static_cast<std::size_t>(KeyAtPosition(p))]->setAccessibleName(
        naming_.Label1[major] + QStringLiteral(" / ") + naming_.Label4[minor]);
  }
}

// SetNoteNames must come first, as the display copies from the name table it fills. With sharps
// and flats, key 6 leaves that table alone and so shows the spelling of the key before it: after
// key 5 the caption reads "Ges - Dur :", after key 7 "Fis - Dur :".
void Quintzir::Option3D1Click(int index) {
  SetNoteNames(index);
  const KeyDisplay d = ComputeKeyDisplay(naming_, index);
  for (std::size_t i = 0; i < 8; ++i) Panel3D5[i]->setCaption(d.Chord[i]);
  Panel3D9[0]->setCaption(d.Scale[0]);
  Panel3D8->setCaption(d.ScaleCaption);
  for (std::size_t i = 1; i < 7; ++i) Panel3D9[i]->setCaption(d.Scale[i]);
}

void Quintzir::Command1Click(int index) {
  switch (index) {
    case 0:
      close();
      break;
    case 1:
      setWindowState((windowState() & ~Qt::WindowMaximized) | Qt::WindowMinimized);
      break;
    case 2:
      PopupHelpMenu();
      break;
    case 3:
      ShowPianoWindow();
      PianoWindowShown = true;
      break;
    case 4: {
      const QString caption = ToggledNotation(Command1[4]->text());
      Command1[4]->setText(caption);
      Command1[4]->setAccessibleName(caption);
      // Refreshes the display for C even when C is already selected and setChecked would change
      // nothing. Starting from C also matters for the table: key 6 would leave the other
      // notation's note names in place.
      Option3D1Click(0);
      Option3D1[0]->setChecked(true);
      break;
    }
    default:
      break;
  }
}

void Quintzir::Command1MouseDown(int index) {
  if (index == 0) Command1[0]->setPicture(Picture1);
  if (index == 2) Command1[2]->setText(QStringLiteral("!"));
  // repaint draws at once instead of waiting for the event loop, so the pressed look appears
  // before the click is handled.
  Command1[static_cast<std::size_t>(index)]->repaint();
}

void Quintzir::Command1MouseUp(int index) {
  if (index == 2) Command1[2]->setText(QStringLiteral("?"));
}

// Index and shift play no part: 'A' to 'Z' opens the piano window from whichever button or
// selector has the focus, and Escape ends the program through closeEvent.
bool Quintzir::Command1KeyDown(int, int keyCode, int) {
  if (keyCode >= 'A' && keyCode <= 'Z') {
    Command1Click(3);
    return true;
  }
  if (keyCode == keys::Escape) {
    close();
    return true;
  }
  return false;
}

void Quintzir::Image1Click() {
#ifdef Q_OS_WIN
  const QString name = QStringLiteral("MidiList.exe");
#else
  const QString name = QStringLiteral("MidiList");
#endif
  desktop::StartProgram(ProgramPath(name));
}

// resize leads back here through resizeEvent, and the recursion ends because the size then
// matches. A minimized window is left alone, so that it stays minimized. The state is read again
// after the maximized flag is removed, so that the same call can also restore the size.
void Quintzir::SizeLock() {
  if (windowState() & Qt::WindowMaximized) setWindowState(windowState() & ~Qt::WindowMaximized);
  if (!(windowState() & (Qt::WindowMinimized | Qt::WindowMaximized)) &&
      size() != QSize(SavedWidth, SavedHeight))
    resize(SavedWidth, SavedHeight);
}

void Quintzir::resizeEvent(QResizeEvent *event) {
  QWidget::resizeEvent(event);
  SizeLock();
}

void Quintzir::changeEvent(QEvent *event) {
  QWidget::changeEvent(event);
  // After the platform has applied the state change: undoing it from inside the
  // notification would be overtaken by the platform's own report of the new state.
  if (event->type() == QEvent::WindowStateChange)
    QMetaObject::invokeMethod(this, &Quintzir::SizeLock, Qt::QueuedConnection);
}

void Quintzir::paintEvent(QPaintEvent *event) {
  QWidget::paintEvent(event);
  if (!painted_) {
    painted_ = true;
    if (qEnvironmentVariableIsSet("ZAN_TRACE_STARTUP"))
      std::fprintf(stderr, "zan: first paint %lld ms since epoch\n",
                   static_cast<long long>(QDateTime::currentMSecsSinceEpoch()));
  }
}

void Quintzir::closeEvent(QCloseEvent *event) {
  // The close is never cancelled, and it ends the program.
  event->accept();
  // Unloading the piano window and processing events can deliver another close to this window; the
  // flag makes that nested call accept and return without ending the program twice.
  if (closing_) return;
  closing_ = true;
  // Must precede EndProgram, since _Exit would skip the piano window's destructor.
  if (PianoWindowShown) UnloadPianoWindow();
  QApplication::processEvents();
  EndProgram(0);
  // Reached only when an override made EndProgram return; clearing the flag lets the window be
  // closed again.
  closing_ = false;
}

}  // namespace zan
