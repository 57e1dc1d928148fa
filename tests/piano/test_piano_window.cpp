// The real piano window (offscreen, or under X11 when run so): its load and unload, its
// layout, its sound controls and sliders, the MIDI messages seen by the recording backend,
// and its settings file on disk.
#include <QAccessible>
#include <QComboBox>
#include <QGroupBox>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <map>
#include <random>
#include <set>

#include "keyboard/key_tracker.h"
#include "keyboard/program_keys.h"
#include "keyboard/x11_autorepeat.h"
#include "piano/held_notes.h"
#include "piano_test_support.h"
#include "piano_window_fixture.h"
#include "program_state.h"
#include "shared/forms.h"
#include "shared/paths.h"
#include "shared/settings.h"
#include "shared/shared.h"

using namespace zan;
using namespace zan::piano;
using namespace pianotest;

// Opens the real piano window through the fixture, works it by keys, mouse, sliders or direct
// calls, and compares what it shows with what reached the recording backend in rec_. A typical
// test opens the window, empties the record with rec_.clear() so that the load's own messages drop
// out, acts, and then checks Sent() and the captions. Settings a test wants loaded are written to
// disk before Open(). CurrentChannel and the Channel arrays are shared with the window's code and
// are read directly to check the state behind the controls.
class PianoWindowTest : public QObject, protected PianoWindowFixture {
  Q_OBJECT

 private slots:
  // Qt Test finds these four by name among the private slots. The first two run once around the
  // whole class, init and cleanup around each test function and each of its data rows.
  void initTestCase() { SetUpCase(); }
  void cleanupTestCase() { TearDownCase(); }
  void init() { SetUp(); }
  void cleanup() { TearDown(); }

  // --- Load sequence -------------------------------------------------------------------

  void loadSequence_data() {
    // The octave is stored in semitones and the slider counts in twelves: 24 gives 2 and 36 gives
    // 3. The caption carries a number only in the row whose slider leaves the starting value 2.
    QTest::addColumn<int>("ch0Octave");
    QTest::addColumn<int>("ch0Pan");
    QTest::addColumn<bool>("writeFile");
    QTest::addColumn<QString>("octaveCaption");
    QTest::addColumn<int>("octaveSlider");
    QTest::newRow("no settings file") << 24 << 64 << false << "Oktave" << 2;
    QTest::newRow("channel 0 octave 36") << 36 << 64 << true << "Oktave  3" << 3;
    QTest::newRow("channel 0 pan 30") << 24 << 30 << true << "Oktave" << 2;
  }
  void loadSequence() {
    QFETCH(int, ch0Octave);
    QFETCH(int, ch0Pan);
    QFETCH(bool, writeFile);
    QFETCH(QString, octaveCaption);
    QFETCH(int, octaveSlider);
    // The file has to exist before Open(), because the load reads it. The first row leaves it out
    // and so expects the default values.
    if (writeFile) {
      ChannelSettings s = DefaultChannelSettings();
      s.Octave[0] = std::int16_t(ch0Octave);
      s.Pan[0] = std::int16_t(ch0Pan);
      WriteSettings(s);
    }
    PianoWindow *p = Open();
    QVERIFY(p);
    // The output opens after the selector was filled: the first program change is lost.
    QVERIFY(!rec_.events.empty());
    QCOMPARE(rec_.events.front().kind, midi::RecordedEvent::Open);
    // The list holds 34 messages for pan 64: this one, 16 programs, 16 pans and the closing
    // program change. The order counts as well as the content.
    Msgs expected = {PanMessage(0, 64)};  // step 7, before the file is read
    // every channel's stored program, then its pan
    for (int c = 0; c < 16; ++c) expected.push_back(ProgramChangeMessage(c, 0));
    for (int c = 0; c < 16; ++c) expected.push_back(PanMessage(c, c == 0 ? ch0Pan : 64));
    // With pan 30, channel 0 is told its pan twice: once among the 16 stored pans and once more
    // here. With 64 the switch has nothing to change, so no message is added.
    if (ch0Pan != 64) expected.push_back(PanMessage(0, ch0Pan));  // channel switch to 0
    expected.push_back(ProgramChangeMessage(0, 0));               // the last step
    // Both lists are compared as text, so a mismatch prints the messages themselves.
    QCOMPARE(Fmt(Sent()), Fmt(expected));

    QCOMPARE(Caption(p->instrumentFrame), QString("Instrument Nr. 0"));
    QCOMPARE(Caption(p->volumeFrame), QStringLiteral("Lautstärke  100"));
    QCOMPARE(Caption(p->channelFrame), QString("Midi Kanal  1"));
    QCOMPARE(Caption(p->panFrame), QString("L - Pan - R"));
    QCOMPARE(Caption(p->octaveFrame), octaveCaption);
    QCOMPARE(Caption(p->settingsFrame), QString("Midi Piano Einstellungen"));
    QCOMPARE(p->panSlider->value(), ch0Pan);
    QCOMPARE(p->octaveSlider->value(), octaveSlider);
    QCOMPARE(p->instrumentSelector->count(), 128);
    QCOMPARE(p->instrumentSelector->itemText(76), QString("Bottle Blow"));
    QCOMPARE(CurrentChannel, std::int16_t(0));
    QVERIFY(!QApplication::overrideCursor());  // the wait pointer is gone
    QCOMPARE(p->pos(), QPoint(0, 0));
    QCOMPARE(QApplication::focusWidget(), p->helpButton);  // "?": keys play at once
  }

  // CurrentChannel outlives the window. Left at 5 by the first window, it decides which channel
  // gets the first message of the second load, before that load selects channel 0.
  void reloadAfterChannelFive() {
    PianoWindow *p = Open();
    QVERIFY(p);
    p->channelSlider->setValue(5);
    Close();
    // Without this, front() below would be a message of the first load.
    rec_.clear();
    p = Open();
    QVERIFY(p);
    const Msgs sent = Sent();
    QVERIFY(!sent.empty());
    QCOMPARE(sent.front(), PanMessage(5, 64));  // load step 7 acts on the channel left current
    QCOMPARE(CurrentChannel, std::int16_t(0));
    QCOMPARE(Caption(p->channelFrame), QString("Midi Kanal  1"));
  }

  void failedOpenStillPlays() {
    rec_.failOpen = true;
    QString boxTitle;
    // The message box runs an event loop of its own inside Open(), so the call that closes it must
    // be queued beforehand; otherwise Open() would wait for a click. If no box comes up, boxTitle
    // stays empty and the comparison below fails.
    QTimer::singleShot(0, [&] {
      if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
        boxTitle = box->windowTitle();
        box->accept();
      }
    });
    PianoWindow *p = Open();
    QVERIFY(p);
    QCOMPARE(boxTitle, QString("ZAN Midi Piano : Initialisierungsfehler"));
    Press(T);
    // T plays key 48. The key loses its raised edge and the marker appears although the output is
    // closed, while the record stays without a message.
    QCOMPARE(p->keys[48]->bevel(), int(BevelNone));
    QVERIFY(p->playMarker->isVisible());
    QVERIFY(rec_.messages().empty());
    Release(T);
  }

  // --- Layout --------------------------------------------------------------------------

  void layout() {
    PianoWindow *p = Open();
    QVERIFY(p);
    QCOMPARE(p->size(), QSize(Twips(9312), Twips(1872)));
    QCOMPARE(p->windowTitle(), QString("ZAN Midi Piano"));
    for (int i = 0; i < KeyCount; ++i) {
      SSPanel *k = p->keys[std::size_t(i)];
      QCOMPARE(k->geometry(), TwipRect(KeyLeft(i), KeyTop, KeyWidth(i), KeyHeight(i)));
      QCOMPARE(k->background(), IsBlackKey(i) ? QColor(Qt::black) : QColor(Qt::white));
      QCOMPARE(k->bevel(), int(BevelRaised));
      // A point on each key must lead back to the same key, also where black keys overlap white
      // ones. KeyPoint is in window coordinates, KeyAtPoint takes those of the key bed.
      QCOMPARE(p->KeyAtPoint(p->keyBed->mapFrom(p, KeyPoint(p, i))), i);
    }
    // Black keys lie on top: later in the stacking order than both white neighbours.
    const QObjectList &kids = p->keyBed->children();
    // Keys 0, 1 and 2 are C, Cis and D. Qt paints later siblings over earlier ones and gives them
    // the mouse first.
    QVERIFY(kids.indexOf(p->keys[1]) > kids.indexOf(p->keys[0]));
    QVERIFY(kids.indexOf(p->keys[1]) > kids.indexOf(p->keys[2]));
    // Buttons: "X" on top, "-" below, "?" at the bottom; "..." over the instrument frame.
    QVERIFY(p->closeButton->y() < p->minimizeButton->y());
    QVERIFY(p->minimizeButton->y() < p->helpButton->y());
    QCOMPARE(p->instrumentMenuButton->text(), QString("..."));
    QVERIFY(p->instrumentMenuButton->isVisible());
    // childAt returns the topmost visible child at the point, so this fails if the frame covers
    // the button.
    QCOMPARE(p->childAt(p->instrumentMenuButton->geometry().center()), p->instrumentMenuButton);
    QVERIFY(!p->playMarker->isVisible());
    // Focus order from "?" onwards.
    QWidget *expected[] = {p->instrumentMenuButton, p->instrumentSelector, p->volumeSlider,
                           p->channelSlider,        p->panSlider,          p->octaveSlider,
                           p->closeButton,          p->minimizeButton};
    QWidget *w = p->helpButton;
    // Qt's focus chain also contains widgets that take no focus, such as frames. They are stepped
    // over, so only the order of the real stops is compared.
    for (QWidget *next : expected) {
      w = w->nextInFocusChain();
      while (w->focusPolicy() == Qt::NoFocus) w = w->nextInFocusChain();
      QCOMPARE(w, next);
    }
    // Each row is maximum, page step and starting value, in the order of sliders(). The last
    // slider's page step of 10 exceeds its range of 4, so a page step runs straight to the end.
    const int steps[4][3] = {{127, 10, 100}, {15, 2, 0}, {127, 10, 64}, {4, 10, 2}};
    for (int i = 0; i < 4; ++i) {
      QCOMPARE(p->sliders()[std::size_t(i)]->maximum(), steps[i][0]);
      QCOMPARE(p->sliders()[std::size_t(i)]->pageStep(), steps[i][1]);
      QCOMPARE(p->sliders()[std::size_t(i)]->value(), steps[i][2]);
    }
  }

  void accessibility() {
    PianoWindow *p = Open();
    QVERIFY(p);
    // The interface is asked anew at each call, so the name is the current one. An object without
    // an interface gives an empty string, which fails the comparison instead of crashing.
    auto name = [](QObject *o) {
      QAccessibleInterface *a = QAccessible::queryAccessibleInterface(o);
      return a ? a->text(QAccessible::Name) : QString();
    };
    QCOMPARE(name(p->settingsFrame), QString("Midi Piano Einstellungen"));
    QCOMPARE(name(p->channelFrame), QString("Midi Kanal  1"));  // nested frame, current caption
    Tap(Pad7);
    QCOMPARE(name(p->channelFrame), QString("Midi Kanal  2"));
    QAccessibleInterface *slider = QAccessible::queryAccessibleInterface(p->volumeSlider);
    QVERIFY(slider && slider->valueInterface());
    QCOMPARE(slider->valueInterface()->currentValue().toInt(), 100);
    // The name comes from the sounding note, key index plus channel octave. Key 37 sounds 37 + 24
    // = 61, one semitone above the C of note 60, hence "Cis 4" below.
    QCOMPARE(name(p->keys[0]), QString("C 1"));  // key 0 sounds note 24
    QCOMPARE(name(p->keys[37]), QString("Cis 4"));
    // The buttons are named by what they do; their captions stay.
    const std::pair<SSCommand *, const char *> buttons[] = {
        {p->minimizeButton, "Minimieren"},
        {p->closeButton, "Schließen"},
        {p->helpButton, "Hilfe"},
        {p->instrumentMenuButton, "Instrumente"}};
    for (const auto &[button, buttonName] : buttons)
      QCOMPARE(name(button), QString::fromUtf8(buttonName));
    QCOMPARE(p->helpButton->text(), QString("?"));
    QCOMPARE(p->closeButton->text(), QString("X"));
    // Key 48 is a C, the tonic of C major, which is selected at start; 49 is outside it and
    // 50 a scale note.
    PianoShowScale(MajorOnKeys(0));
    // Reads the description afresh, since it combines the pressed state with the scale, and both
    // change during this test.
    auto description = [p](int i) {
      return QAccessible::queryAccessibleInterface(p->keys[std::size_t(i)])
          ->text(QAccessible::Description);
    };
    QCOMPARE(description(48), QStringLiteral("nicht gedrückt, Tonleiter, Grundton"));
    QCOMPARE(description(49), QStringLiteral("nicht gedrückt"));
    QCOMPARE(description(50), QStringLiteral("nicht gedrückt, Tonleiter"));
    Press(T);
    QCOMPARE(description(48), QStringLiteral("gedrückt, Tonleiter, Grundton"));
    Release(T);
    QCOMPARE(description(48), QStringLiteral("nicht gedrückt, Tonleiter, Grundton"));
    PianoShowScale(MajorOnKeys(2));  // D major: C is no longer in the scale, Cis is
    QCOMPARE(description(48), QStringLiteral("nicht gedrückt"));
    QCOMPARE(description(49), QStringLiteral("nicht gedrückt, Tonleiter"));
    QCOMPARE(description(50), QStringLiteral("nicht gedrückt, Tonleiter, Grundton"));
    PianoShowScale(MajorOnKeys(0));
    Tap(Pad9);  // octave up: the keys are announced by the notes they sound now
    QCOMPARE(name(p->keys[0]), QString("C 2"));
  }

  // --- Sound controls ------------------------------------------------------------------

  void channelSwitchSendsOnlyDifferences() {
    ChannelSettings s = DefaultChannelSettings();
    // Index 2 is the channel shown as 3: arrays and messages count from 0, captions from 1.
    s.Instrument[2] = 40;
    s.Pan[2] = 20;
    WriteSettings(s);
    PianoWindow *p = Open();
    QVERIFY(p);
    rec_.clear();
    Tap(Pad7);  // channel 1 -> 2: both at instrument 0, pan 64
    QCOMPARE(Fmt(Sent()), QString());
    QCOMPARE(Caption(p->channelFrame), QString("Midi Kanal  2"));
    Tap(Pad7);  // channel 2 -> 3: instrument 40, pan 20
    QCOMPARE(Fmt(Sent()), Fmt({ProgramChangeMessage(2, 40), PanMessage(2, 20)}));
    QCOMPARE(Caption(p->instrumentFrame), QString("Instrument Nr. 40"));
    QCOMPARE(p->instrumentSelector->currentText(), QString("Violin"));
    QCOMPARE(p->panSlider->value(), 20);
  }

  void sliderEnds() {
    PianoWindow *p = Open();
    QVERIFY(p);
    rec_.clear();
    Tap(Pad1);  // channel 1: nothing below
    QCOMPARE(CurrentChannel, std::int16_t(0));
    // More taps than there are channels: after 15 of them the slider is at its end, and the other
    // five must change nothing.
    for (int i = 0; i < 20; ++i) Tap(Pad7);
    QCOMPARE(CurrentChannel, std::int16_t(15));
    QCOMPARE(Caption(p->channelFrame), QString("Midi Kanal  16"));
    // The octave starts at 2, so the taps give 3, 4 and again 4. The stored value is then 4 * 12 =
    // 48 semitones.
    Tap(Pad9);
    Tap(Pad9);
    Tap(Pad9);
    QCOMPARE(p->octaveSlider->value(), 4);
    QCOMPARE(ChannelOctave[15], std::int16_t(48));
    QCOMPARE(Caption(p->octaveFrame), QString("Oktave  4"));
    QVERIFY(rec_.messages().empty());  // equal channels, octave sends nothing
  }

  void presetF5Twice() {
    PianoWindow *p = Open();
    QVERIFY(p);
    rec_.clear();
    Tap(FKey(5));
    QCOMPARE(Fmt(Sent()), Fmt({ProgramChangeMessage(0, 33)}));
    QCOMPARE(p->instrumentSelector->currentText(), QString("Electric Bass (finger)"));
    QCOMPARE(Caption(p->instrumentFrame), QString("Instrument Nr. 33"));
    Tap(FKey(5));
    // Still the one message from before: the second F5 picks the instrument that is already
    // selected.
    QCOMPARE(Sent().size(), std::size_t(1));
    Tap(FKey(12));
    QCOMPARE(Sent().back(), ProgramChangeMessage(0, 110));
  }

  void instrumentStepKeys() {
    PianoWindow *p = Open();
    QVERIFY(p);
    rec_.clear();
    Tap(PadMinus);  // at entry 0: nothing
    Tap(PadPlus);
    QCOMPARE(Fmt(Sent()), Fmt({ProgramChangeMessage(0, 1)}));
    p->instrumentSelector->setCurrentIndex(127);
    // Setting the selector to 127 sends a program change of its own, which must not count against
    // the key tested next.
    rec_.clear();
    Tap(PadPlus);  // at the last entry: nothing happens
    QCOMPARE(p->instrumentSelector->currentIndex(), 127);
    QVERIFY(rec_.messages().empty());
    Tap(PadMinus);
    QCOMPARE(Fmt(Sent()), Fmt({ProgramChangeMessage(0, 126)}));
  }

  void selectInstrumentFromMenu() {
    QVERIFY(!PianoWindowLoaded());
    PianoSelectInstrument(5);  // not loaded: nothing
    PianoWindow *p = Open();
    QVERIFY(p);
    rec_.clear();
    PianoSelectInstrument(76);
    // A choice from outside the window goes to the current channel and has to reach the output,
    // the caption and the stored instrument alike.
    QCOMPARE(Fmt(Sent()), Fmt({ProgramChangeMessage(0, 76)}));
    QCOMPARE(Caption(p->instrumentFrame), QString("Instrument Nr. 76"));
    QCOMPARE(ChannelInstrument[0], std::int16_t(76));
  }

  void volumeAndPanSliders() {
    PianoWindow *p = Open();
    QVERIFY(p);
    Tap(Pad7);
    Tap(Pad7);
    Tap(Pad7);  // channel 4 (internal 3)
    rec_.clear();
    p->panSlider->setValue(0);
    QCOMPARE(Fmt(Sent()), Fmt({PanMessage(3, 0)}));
    QCOMPARE(Caption(p->panFrame), QString("L - Pan - R"));
    p->volumeSlider->setValue(90);
    QCOMPARE(Caption(p->volumeFrame), QStringLiteral("Lautstärke  90"));
    // Moving the volume slider sends nothing; the one message is still the pan. The volume shows
    // up as the velocity of the next note: T sounds 48 + 24 = 72 with velocity 90.
    QCOMPARE(Sent().size(), std::size_t(1));
    Tap(T);
    QCOMPARE(Sent()[1], NoteOnMessage(3, 72, 90));
  }

  void helpKey() {
    PianoWindow *p = Open();
    QVERIFY(p);
    QString text;
    // Queued before the key press, because the help box blocks inside Press() until it is closed.
    QTimer::singleShot(0, [&] {
      if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
        text = box->text();
        box->accept();
      }
    });
    Press(FKey(1));
    QVERIFY(!text.isEmpty());
    Release(FKey(1));
  }

  void escapeUnloads() {
    // The main window starts minimized and PianoWindowShown is set to true below, so that the
    // unload has something to change in both.
    mainWindow_.showMinimized();
    PianoWindow *p = Open();
    QVERIFY(p);
    PianoWindowShown = true;
    Tap(T);
    p->volumeSlider->setValue(77);
    rec_.clear();
    Press(Escape);
    QVERIFY(!PianoWindowLoaded());
    QCOMPARE(PianoWindowShown, false);
    QVERIFY(mainWindow_.isVisible());
    QVERIFY(!(mainWindow_.windowState() & Qt::WindowMinimized));
    QVERIFY(!rec_.events.empty());
    QCOMPARE(rec_.events.back().kind, midi::RecordedEvent::Close);
    QFile f(SettingsFilePath());
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The whole file is compared, not just the volume, so any other setting altered by playing a
    // note or unloading would fail here too.
    ChannelSettings expected = DefaultChannelSettings();
    expected.Volume[0] = 77;
    QCOMPARE(f.readAll(), SerializeSettings(expected));
    // Objects handed to deleteLater would otherwise wait for the event loop. This destroys them
    // before the next window is opened.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The settings survive: the next load shows them.
    p = Open();
    QVERIFY(p);
    QCOMPARE(p->volumeSlider->value(), 77);
  }

  void buttons() {
    PianoWindow *p = Open();
    QVERIFY(p);
    QTest::mouseClick(p->minimizeButton, Qt::LeftButton);  // "-"
    // The window state may change only after some events have been handled, so the check is
    // repeated until it holds or times out.
    QTRY_VERIFY(p->windowState() & Qt::WindowMinimized);
    ShowPianoWindow();  // shown again from the main window: restored, same window
    // The pointer must be the same: showing a loaded piano restores it and does not build a second
    // one.
    QCOMPARE(LoadedPianoWindow(), p);
    QVERIFY(!(p->windowState() & Qt::WindowMinimized));
    QTest::mouseClick(p->closeButton, Qt::LeftButton);  // "X"
    QVERIFY(!PianoWindowLoaded());
  }

  void helpButtonShowsBangWhileMenuIsOpen() {
    PianoWindow *p = Open();
    QVERIFY(p);
    QString whileOpen;
    bool menuSeen = false;
    // The click below does not return while the menu is open, so the look at the button and the
    // closing of the menu are left to a timer started first.
    QTimer::singleShot(50, [&] {
      whileOpen = p->helpButton->text();
      if (QWidget *menu = QApplication::activePopupWidget()) {
        menuSeen = true;
        menu->close();
      }
    });
    QTest::mouseClick(p->helpButton, Qt::LeftButton);  // returns when the menu has closed
    QVERIFY(menuSeen);
    QCOMPARE(whileOpen, QString("!"));
    QCOMPARE(p->helpButton->text(), QString("?"));
  }

  void instrumentButtonPopsUpMenu() {
    PianoWindow *p = Open();
    QVERIFY(p);
    rec_.clear();
    bool menuSeen = false;
    QTimer::singleShot(50, [&] {
      if (QWidget *menu = QApplication::activePopupWidget()) {
        menuSeen = true;
        menu->close();
      }
    });
    QTest::mouseClick(p->instrumentMenuButton, Qt::LeftButton);
    // Proves that a menu really came up; without it, the empty record below would also pass if the
    // button did nothing.
    QVERIFY(menuSeen);
    QVERIFY(rec_.messages().empty());  // closed without a choice: nothing selected
  }

  void windowCloseRunsUnload() {
    PianoWindow *p = Open();
    QVERIFY(p);
    // Closing the window itself, with neither Escape nor the "X" button, must also unload the
    // piano and leave a settings file behind.
    p->close();
    QVERIFY(!PianoWindowLoaded());
    QVERIFY(QFile::exists(SettingsFilePath()));
  }

  // --- Sliders --------------------------------------------------------------------------

  void sliderDirections_data() {
    QTest::addColumn<int>("slider");
    QTest::addColumn<QString>("input");
    QTest::addColumn<int>("step");
    // Four inputs for each of four sliders give 16 rows, named by the slider's index in sliders().
    for (int i = 0; i < 4; ++i) {
      const QString n = QString::number(i);
      QTest::newRow(qPrintable(n + " Right")) << i << "Right" << 1;
      QTest::newRow(qPrintable(n + " Left")) << i << "Left" << -1;
      QTest::newRow(qPrintable(n + " right arrow")) << i << "right arrow" << 1;
      QTest::newRow(qPrintable(n + " left arrow")) << i << "left arrow" << -1;
    }
  }
  void sliderDirections() {
    QFETCH(int, slider);
    QFETCH(QString, input);
    QFETCH(int, step);
    PianoWindow *p = Open();
    QVERIFY(p);
    QScrollBar *s = p->sliders()[std::size_t(slider)];
    // The start leaves room for a step either way: the octave slider, index 3, ends at 4 and
    // starts at 2, the others start at 5.
    s->setValue(slider == 3 ? 2 : 5);
    const int before = s->value();
    s->setFocus();
    if (input == "Right" || input == "Left") {
      QTest::keyClick(s, input == "Right" ? Qt::Key_Right : Qt::Key_Left);
    } else {
      const int h = s->height();
      // Each arrow is taken as a square as wide as the bar is high, and is clicked in its middle.
      // On a bar of 200 by 20 that is x = 190 for the right arrow and x = 10 for the left one.
      const QPoint at =
          input == "right arrow" ? QPoint(s->width() - h / 2, h / 2) : QPoint(h / 2, h / 2);
      QTest::mouseClick(s, Qt::LeftButton, {}, at);
    }
    QCOMPARE(s->value(), before + step);
  }

  // Drags the thumb of a slider from its value to another, through every value between.
  static void DragThumb(QScrollBar *s, int to) {
    // The style needs the bar's state to work out where its parts lie. The option is filled by
    // hand because the bar's own initStyleOption is protected.
    QStyleOptionSlider opt;
    opt.initFrom(s);
    opt.orientation = s->orientation();
    opt.minimum = s->minimum();
    opt.maximum = s->maximum();
    opt.sliderPosition = opt.sliderValue = s->value();
    opt.singleStep = s->singleStep();
    opt.pageStep = s->pageStep();
    const QRect thumb =
        s->style()->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarSlider, s);
    const QRect groove =
        s->style()->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarGroove, s);
    const QPoint start = thumb.center();
    QTest::mousePress(s, Qt::LeftButton, {}, start);
    // The distance in pixels the thumb can travel, which stands for the whole range of values.
    const int span = groove.width() - thumb.width();
    const int from = s->value();
    for (int v = from; v != to; v += (to > from ? 1 : -1)) {
      // Gives the place of the next value, not of v. With a span of 150 and a maximum of 15, each
      // value is 10 pixels further on. Dividing by the maximum alone relies on a minimum of 0.
      const int x = start.x() + span * (v + (to > from ? 1 : -1) - from) / s->maximum();
      // The event reports the left button as held, since a scroll bar follows a move only while
      // the button is down.
      QMouseEvent move(QEvent::MouseMove, QPointF(x, start.y()),
                       s->mapToGlobal(QPointF(x, start.y())), Qt::NoButton, Qt::LeftButton, {});
      QApplication::sendEvent(s, &move);
    }
    // The same place as the last move, so the release does not shift the thumb again. If the
    // target equals the start, it is the point that was pressed.
    const int x = start.x() + span * (to - from) / s->maximum();
    QTest::mouseRelease(s, Qt::LeftButton, {}, QPoint(x, start.y()));
  }

  void channelThumbDragSwitchesOnce() {
    ChannelSettings st = DefaultChannelSettings();
    // Both values differ from those of channel 0, so the switch to index 12 has to send a program
    // and a pan message.
    st.Instrument[12] = 40;
    st.Pan[12] = 20;
    st.Instrument[5] = 7;  // passed on the way: never sent
    WriteSettings(st);
    PianoWindow *p = Open();
    QVERIFY(p);
    rec_.clear();
    DragThumb(p->channelSlider, 12);
    QCOMPARE(p->channelSlider->value(), 12);
    // The thumb passed every channel from 1 to 11, yet only the one it was let go on is heard: the
    // switch waits for the release.
    QCOMPARE(Fmt(Sent()), Fmt({ProgramChangeMessage(12, 40), PanMessage(12, 20)}));
    QCOMPARE(Caption(p->channelFrame), QString("Midi Kanal  13"));
  }

  void panThumbDragSendsOnce() {
    PianoWindow *p = Open();
    QVERIFY(p);
    rec_.clear();
    DragThumb(p->panSlider, 100);
    // A pixel may cover more than one of the 128 values, so the drag can miss 100 slightly. The
    // message expected below is therefore built from the value reached.
    QVERIFY(std::abs(p->panSlider->value() - 100) <= 2);
    QCOMPARE(Fmt(Sent()), Fmt({PanMessage(0, p->panSlider->value())}));
  }
};

// Supplies main() with a QApplication, which the widgets need, and runs the private slots above.
QTEST_MAIN(PianoWindowTest)
#include "test_piano_window.moc"
