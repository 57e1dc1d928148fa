// The real piano window (offscreen, or under X11 when run so), its MIDI messages seen by the
// recording backend, and its settings file on disk.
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
#include "program_state.h"
#include "shared/forms.h"
#include "shared/paths.h"
#include "shared/settings.h"
#include "shared/shared.h"

using namespace zan;
using namespace zan::piano;
using namespace pianotest;

using Msgs = std::vector<MidiMessage>;

class PianoWindowTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;
  midi::Recorder rec_;
  QWidget mainWindow_;
  QPushButton *mainButton_ = nullptr;  // takes the keyboard in the main window

  PianoWindow *Open() {
    ShowPianoWindow();
    PianoWindow *p = LoadedPianoWindow();
    if (p && !QTest::qWaitForWindowExposed(p)) return nullptr;
    if (p) {
      p->activateWindow();
      if (!QTest::qWaitForWindowActive(p)) qWarning("piano window not active");
    }
    return p;
  }
  void Close() {
    UnloadPianoWindow();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  static QString Caption(QGroupBox *frame) { return frame->title(); }
  static int PressedKeys(PianoWindow *p) {
    int n = 0;
    for (SSPanel *k : p->keys) n += k->bevel() == BevelNone;
    return n;
  }
  void WriteSettings(const ChannelSettings &s) {
    QVERIFY(WriteSettingsFile(SettingsFilePath(), s));
  }
  // Messages since the last clear.
  Msgs Sent() const { return pianotest::Sent(rec_); }

 private slots:
  void initTestCase() {
    QVERIFY(dir_.isValid());
    ProgramDir = dir_.path();
    midi::InstallRecorder(&rec_);
    MainWindowWidget = &mainWindow_;
    mainButton_ = new QPushButton(QStringLiteral("main"), &mainWindow_);
    mainWindow_.resize(200, 100);
  }
  void cleanupTestCase() {
    midi::InstallRecorder(nullptr);
    MainWindowWidget = nullptr;
  }
  void init() {
    QFile::remove(SettingsFilePath());
    ResetProgramState();
    rec_.clear();
    rec_.failOpen = false;
  }
  void cleanup() {
    if (PianoWindowLoaded()) Close();
    QVERIFY(!QApplication::overrideCursor());
  }

  // --- Load sequence -------------------------------------------------------------------

  void loadSequence_data() {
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
    Msgs expected = {PanMessage(0, 64)};  // step 7, before the file is read
    // every channel's stored program, then its pan
    for (int c = 0; c < 16; ++c) expected.push_back(ProgramChangeMessage(c, 0));
    for (int c = 0; c < 16; ++c) expected.push_back(PanMessage(c, c == 0 ? ch0Pan : 64));
    if (ch0Pan != 64) expected.push_back(PanMessage(0, ch0Pan));  // channel switch to 0
    expected.push_back(ProgramChangeMessage(0, 0));               // the last step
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

  void reloadAfterChannelFive() {
    PianoWindow *p = Open();
    QVERIFY(p);
    p->channelSlider->setValue(5);
    Close();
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
      QCOMPARE(p->KeyAtPoint(p->keyBed->mapFrom(p, KeyPoint(p, i))), i);
    }
    // Black keys lie on top: later in the stacking order than both white neighbours.
    const QObjectList &kids = p->keyBed->children();
    QVERIFY(kids.indexOf(p->keys[1]) > kids.indexOf(p->keys[0]));
    QVERIFY(kids.indexOf(p->keys[1]) > kids.indexOf(p->keys[2]));
    // Buttons: "X" on top, "-" below, "?" at the bottom; "..." over the instrument frame.
    QVERIFY(p->closeButton->y() < p->minimizeButton->y());
    QVERIFY(p->minimizeButton->y() < p->helpButton->y());
    QCOMPARE(p->instrumentMenuButton->text(), QString("..."));
    QVERIFY(p->instrumentMenuButton->isVisible());
    QCOMPARE(p->childAt(p->instrumentMenuButton->geometry().center()), p->instrumentMenuButton);
    QVERIFY(!p->playMarker->isVisible());
    // Focus order from "?" onwards.
    QWidget *expected[] = {p->instrumentMenuButton, p->instrumentSelector, p->volumeSlider,
                           p->channelSlider,        p->panSlider,          p->octaveSlider,
                           p->closeButton,          p->minimizeButton};
    QWidget *w = p->helpButton;
    for (QWidget *next : expected) {
      w = w->nextInFocusChain();
      while (w->focusPolicy() == Qt::NoFocus) w = w->nextInFocusChain();
      QCOMPARE(w, next);
    }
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

  // --- Mouse ---------------------------------------------------------------------------

  void mousePressReleaseOnKey() {
    PianoWindow *p = Open();
    QVERIFY(p);
    rec_.clear();
    MousePress(p, Qt::LeftButton, {}, KeyPoint(p, 40));
    QCOMPARE(Fmt(Sent()), Fmt({NoteOnMessage(0, 64, 100)}));
    QCOMPARE(p->keys[40]->bevel(), int(BevelNone));
    QVERIFY(p->playMarker->isVisible());
    QCOMPARE(p->playMarker->x(), Twips(MarkerLeft(40)));
    QCOMPARE(p->playMarker->y(), Twips(MarkerTop));
    QVERIFY(QApplication::overrideCursor());
    QCOMPARE(QApplication::overrideCursor()->shape(), Qt::BitmapCursor);
    MouseMove(p, KeyPoint(p, 40) + QPoint(2, 1));  // moving inside the key: absorbed
    MouseRelease(p, Qt::LeftButton, {}, KeyPoint(p, 40) + QPoint(2, 1));
    QCOMPARE(Fmt(Sent()), Fmt({NoteOnMessage(0, 64, 100), NoteOffMessage({64, 0, 40})}));
    QCOMPARE(PressedKeys(p), 0);
    QVERIFY(!p->playMarker->isVisible());
    QVERIFY(!QApplication::overrideCursor());
  }

  void mouseDragBuildsCluster() {
    PianoWindow *p = Open();
    QVERIFY(p);
    rec_.clear();
    MousePress(p, Qt::LeftButton, {}, KeyPoint(p, 40));
    MouseMove(p, KeyPoint(p, 41));
    MouseMove(p, KeyPoint(p, 40));
    QCOMPARE(PressedKeys(p), 2);
    QCOMPARE(p->playMarker->x(), Twips(MarkerLeft(40)));
    MouseRelease(p, Qt::LeftButton, {}, KeyPoint(p, 40));
    QCOMPARE(Fmt(Sent()), Fmt({NoteOnMessage(0, 64, 100), NoteOnMessage(0, 65, 100),
                               NoteOnMessage(0, 64, 100), NoteOffMessage({64, 0, 40}),
                               NoteOffMessage({65, 0, 41}), NoteOffMessage({64, 0, 40})}));
    QCOMPARE(PressedKeys(p), 0);
  }

  void mouseBlackKeyWinsOverWhite() {
    PianoWindow *p = Open();
    QVERIFY(p);
    rec_.clear();
    // The upper part of the boundary between C (0) and D (2) belongs to C sharp.
    const QPoint onBoth = p->keyBed->mapTo(p, QPoint(Twips(340), Twips(200)));
    MousePress(p, Qt::LeftButton, {}, onBoth);
    MouseRelease(p, Qt::LeftButton, {}, onBoth);
    QCOMPARE(Fmt(Sent()), Fmt({NoteOnMessage(0, 25, 100), NoteOffMessage({25, 0, 1})}));
  }

  void mouseReleaseOutsideKeepsNotes() {
    PianoWindow *p = Open();
    QVERIFY(p);
    rec_.clear();
    MousePress(p, Qt::LeftButton, {}, KeyPoint(p, 40));
    MouseMove(p, QPoint(300, 20));  // over the settings strip
    MouseRelease(p, Qt::LeftButton, {}, QPoint(300, 20));
    QCOMPARE(Fmt(Sent()), Fmt({NoteOnMessage(0, 64, 100)}));
    QVERIFY(p->playMarker->isVisible());
    QVERIFY(!QApplication::overrideCursor());
    // A press on the key bed beside the keys starts nothing.
    MousePress(p, Qt::LeftButton, {}, p->keyBed->mapTo(p, QPoint(2, 2)));
    MouseRelease(p, Qt::LeftButton, {}, p->keyBed->mapTo(p, QPoint(2, 2)));
    QCOMPARE(Sent().size(), std::size_t(1));
    // Any key of the computer keyboard released without Shift releases them.
    Tap(D);
    QCOMPARE(Fmt(Sent()), Fmt({NoteOnMessage(0, 64, 100), NoteOffMessage({64, 0, 40})}));
    QCOMPARE(PressedKeys(p), 0);
  }

  void mouseKeyClickMovesFocusFromSelector() {
    PianoWindow *p = Open();
    QVERIFY(p);
    p->instrumentSelector->setFocus();
    QVERIFY(p->SelectorFocused);
    MousePress(p, Qt::LeftButton, {}, KeyPoint(p, 40));
    MouseRelease(p, Qt::LeftButton, {}, KeyPoint(p, 40));
    QCOMPARE(QApplication::focusWidget(), p->volumeSlider);
    QVERIFY(!p->SelectorFocused);
    rec_.clear();
    Tap(T);  // the keyboard plays again
    QCOMPARE(Fmt(Sent()), Fmt({NoteOnMessage(0, 72, 100), NoteOffMessage({72, 0, 48})}));
  }

  void selectorKeepsItsKeys() {
    PianoWindow *p = Open();
    QVERIFY(p);
    p->instrumentSelector->setFocus();
    rec_.clear();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_T, {}, 28, 0, 0, "t");
    QApplication::sendEvent(p->instrumentSelector, &press);
    QVERIFY(HeldCount == 0);
    for (const auto &m : Sent()) QVERIFY((m.status & 0xF0) != 0x90);
  }

  // --- Computer keyboard ---------------------------------------------------------------

  void keyboardCases_data() {
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("pressedAfter");
    // Script: +K / -K press / release; keys: T Z S(hift) C(trl) A(lt) + <; r = auto-repeat pair.
    QTest::newRow("T") << "+T -T"
                       << "90 72 100, 90 72 0" << 0;
    QTest::newRow("T then Z, release Z") << "+T +Z -Z"
                                         << "90 72 100, 90 74 100, 90 72 0, 90 74 0" << 0;
    QTest::newRow("Shift sustains") << "+S +T -T +Z -Z"
                                    << "90 72 100, 90 74 100" << 2;
    QTest::newRow("Shift released") << "+S +T -T +Z -Z -S"
                                    << "90 72 100, 90 74 100, 90 72 0, 90 74 0" << 0;
    QTest::newRow("Ctrl with +") << "+C ++"
                                 << "90 108 100" << 0;
    QTest::newRow("Alt with <") << "+A +<"
                                << "90 24 100" << 1;
    QTest::newRow("auto-repeat") << "+T r r r r -T"
                                 << "90 72 100, 90 72 0" << 0;
    QTest::newRow("Ctrl released releases") << "+C ++ -C"
                                            << "90 108 100, 90 108 0" << 0;
  }
  void keyboardCases() {
    QFETCH(QString, script);
    QFETCH(QString, expected);
    QFETCH(int, pressedAfter);
    PianoWindow *p = Open();
    QVERIFY(p);
    rec_.clear();
    bool shift = false, ctrl = false, alt = false;
    const Key *last = nullptr;
    for (const QString &step : script.split(' ')) {
      if (step == "r") {  // X11 repeats a held key as release-and-press pairs
        Release(*last, Mods(shift, ctrl, alt), true);
        Press(*last, Mods(shift, ctrl, alt), true);
        continue;
      }
      const bool down = step[0] == '+';
      const QChar c = step[1];
      const Key *k = c == 'T'   ? &T
                     : c == 'Z' ? &Z
                     : c == 'S' ? &ShiftKey
                     : c == 'C' ? &CtrlKey
                     : c == 'A' ? &AltKey
                     : c == '+' ? &Plus
                                : &Less;
      // The event of a modifier key carries the state before it.
      if (down)
        Press(*k, Mods(shift, ctrl, alt));
      else
        Release(*k, Mods(shift, ctrl, alt));
      if (k == &ShiftKey) shift = down;
      if (k == &CtrlKey) ctrl = down;
      if (k == &AltKey) alt = down;
      last = k;
    }
    const Msgs sent = Sent();
    QStringList got;
    for (const auto &m : sent)
      got << QStringLiteral("%1 %2 %3").arg(m.status, 0, 16).arg(m.data1).arg(m.data2);
    QCOMPARE(got.join(", "), expected);
    QCOMPARE(PressedKeys(p), pressedAfter);
    if (QTest::currentDataTag() == QLatin1String("Alt with <")) {
      QCOMPARE(p->keys[0]->bevel(), int(BevelNone));
    }
    if (QTest::currentDataTag() == QLatin1String("Ctrl with +")) {
      QVERIFY(!p->playMarker->isVisible());  // key 84 has no key on screen
      QCOMPARE(HeldCount, std::int16_t(1));
    }
  }

  void scanCodeDecidesOnX11() {
    // On a US layout the key right of T reports Y; its position plays D like the German Z.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
      QSKIP("native scan codes are read on X11 and Wayland only");
    PianoWindow *p = Open();
    QVERIFY(p);
    rec_.clear();
    const Key usY{Qt::Key_Y, 29, "y"};
    const Key usZ{Qt::Key_Z, 52, "z"};
    Tap(usY);
    Tap(usZ);
    QCOMPARE(Fmt(Sent()), Fmt({NoteOnMessage(0, 74, 100), NoteOffMessage({74, 0, 50}),
                               NoteOnMessage(0, 50, 100), NoteOffMessage({50, 0, 26})}));
  }

  void x11SendsRepeatedPressesOnly() {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
      QSKIP("detectable auto-repeat is an X11 setting");
    QVERIFY(keyboard::RequestDetectableAutoRepeat());
  }

  void silentKeys() {
    PianoWindow *p = Open();
    QVERIFY(p);
    rec_.clear();
    for (const Key &k :
         {D, Key{Qt::Key_J, 44, "j"}, Key{Qt::Key_5, 14, "5"}, Key{Qt::Key_8, 17, "8"}})
      Press(k);
    QVERIFY(rec_.messages().empty());
    QCOMPARE(PressedKeys(p), 0);
  }

  // --- Sound controls ------------------------------------------------------------------

  void channelSwitchSendsOnlyDifferences() {
    ChannelSettings s = DefaultChannelSettings();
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
    for (int i = 0; i < 20; ++i) Tap(Pad7);
    QCOMPARE(CurrentChannel, std::int16_t(15));
    QCOMPARE(Caption(p->channelFrame), QString("Midi Kanal  16"));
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
    QCOMPARE(Sent().size(), std::size_t(1));
    Tap(T);
    QCOMPARE(Sent()[1], NoteOnMessage(3, 72, 90));
  }

  void helpKey() {
    PianoWindow *p = Open();
    QVERIFY(p);
    QString text;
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
    ChannelSettings expected = DefaultChannelSettings();
    expected.Volume[0] = 77;
    QCOMPARE(f.readAll(), SerializeSettings(expected));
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
    QTRY_VERIFY(p->windowState() & Qt::WindowMinimized);
    ShowPianoWindow();  // shown again from the main window: restored, same window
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
    QVERIFY(menuSeen);
    QVERIFY(rec_.messages().empty());  // closed without a choice: nothing selected
  }

  void windowCloseRunsUnload() {
    PianoWindow *p = Open();
    QVERIFY(p);
    p->close();
    QVERIFY(!PianoWindowLoaded());
    QVERIFY(QFile::exists(SettingsFilePath()));
  }

  // --- Faults of the classic design, mended --------------------------------------------

  void noteOffGoesToItsOwnChannel() {
    PianoWindow *p = Open();
    QVERIFY(p);
    rec_.clear();
    Press(T);     // note on, channel 1 (internal 0)
    Press(Pad7);  // channel 2
    Release(Pad7);
    QCOMPARE(Fmt(Sent()), Fmt({NoteOnMessage(0, 72, 100), NoteOffMessage({72, 0, 48})}));
    QCOMPARE(CurrentChannel, std::int16_t(1));
  }

  void releaseRaisesKeysAfterOctaveChange() {
    PianoWindow *p = Open();
    QVERIFY(p);
    rec_.clear();
    const auto shift = Mods(true, false, false);
    Press(ShiftKey);
    Press(T, shift);  // key 48, note 72
    Release(T, shift);
    Press(Pad9, shift);  // octave 3
    Release(Pad9, shift);
    Press(Z, shift);  // key 50, note 86
    Release(Z, shift);
    QCOMPARE(PressedKeys(p), 2);
    Release(ShiftKey, shift);
    QCOMPARE(Fmt(Sent()), Fmt({NoteOnMessage(0, 72, 100), NoteOnMessage(0, 86, 100),
                               NoteOffMessage({72, 0, 48}), NoteOffMessage({86, 0, 50})}));
    // Both keys pressed are up again (not the keys 36 and 50 the new octave would give).
    QCOMPARE(PressedKeys(p), 0);
    QCOMPARE(p->keys[48]->bevel(), int(BevelRaised));
  }

  void fullListStartsNoNote() {
    PianoWindow *p = Open();
    QVERIFY(p);
    rec_.clear();
    const auto shift = Mods(true, false, false);
    Press(ShiftKey);
    for (int i = 0; i < HeldNotesSize; ++i) Tap(i % 2 ? Z : T, shift);
    QCOMPARE(int(HeldCount), HeldNotesSize);
    QCOMPARE(Sent().size(), std::size_t(HeldNotesSize));
    Press(Less, shift);  // no room left: not started, its key stays up
    QCOMPARE(Sent().size(), std::size_t(HeldNotesSize));
    QCOMPARE(p->keys[24]->bevel(), int(BevelRaised));
    Release(ShiftKey, shift);
    const Msgs sent = Sent();
    QCOMPARE(sent.size(), std::size_t(2 * HeldNotesSize));
    for (int i = 0; i < HeldNotesSize; ++i)
      QCOMPARE(sent[std::size_t(HeldNotesSize + i)],
               NoteOffMessage({std::int16_t(i % 2 ? 74 : 72), 0, 0}));
    QCOMPARE(PressedKeys(p), 0);
  }

  void notesAbove127AreNotSent() {
    PianoWindow *p = Open();
    QVERIFY(p);
    Tap(Pad9);
    Tap(Pad9);  // octave offset 48
    rec_.clear();
    const auto ctrl = Mods(false, true, false);
    Press(CtrlKey);
    Press(Plus, ctrl);  // 36 + 48 + 48 = 132
    Press(P, ctrl);     // 33 + 96 = 129
    Press(I, ctrl);     // 29 + 96 = 125
    QCOMPARE(HeldCount, std::int16_t(1));
    Release(CtrlKey, ctrl);
    QCOMPARE(Fmt(Sent()), Fmt({NoteOnMessage(0, 125, 100), NoteOffMessage({125, 0, 77})}));
  }

  void unloadReleasesHeldNotesFirst() {
    PianoWindow *p = Open();
    QVERIFY(p);
    rec_.clear();
    const auto shift = Mods(true, false, false);
    Press(ShiftKey);
    Press(T, shift);
    Release(T, shift);
    QTest::mouseClick(p->closeButton, Qt::LeftButton);  // "X"
    QVERIFY(!PianoWindowLoaded());
    // The note off reaches the output before it closes.
    QCOMPARE(rec_.events.size(), std::size_t(3));
    QVERIFY(rec_.events[0].message == (MidiMessage{0x90, 72, 100}));
    QVERIFY(rec_.events[1].message == (MidiMessage{0x90, 72, 0}));
    QCOMPARE(rec_.events[1].handle, rec_.events[0].handle);
    QCOMPARE(rec_.events[2].kind, midi::RecordedEvent::Close);
    QCOMPARE(HeldCount, std::int16_t(0));
  }

  void loadTellsEveryChannelItsSound() {
    // Two channels with the same instrument: the second one's program must go out too.
    ChannelSettings s = DefaultChannelSettings();
    s.Instrument[0] = 40;
    s.Instrument[1] = 40;
    s.Pan[1] = 10;
    s.Pan[9] = 100;
    WriteSettings(s);
    PianoWindow *p = Open();
    QVERIFY(p);
    Tap(Pad7);  // channel 2: same instrument, only pan differs
    std::map<int, int> program, pan;
    for (const auto &m : Sent()) {
      if ((m.status & 0xF0) == 0xC0) program[m.status & 0x0F] = m.data1;
      if ((m.status & 0xF0) == 0xB0 && m.data1 == 10) pan[m.status & 0x0F] = m.data2;
    }
    for (int c = 0; c < 16; ++c) {
      QCOMPARE(program[c], int(s.Instrument[std::size_t(c)]));
      QCOMPARE(pan[c], int(s.Pan[std::size_t(c)]));
    }
    QCOMPARE(p->instrumentSelector->currentIndex(), 40);
  }

  void outOfRangeSettingsAreClamped() {
    ChannelSettings s = DefaultChannelSettings();
    s.Instrument[0] = 200;
    s.Volume[0] = -5;
    s.Pan[0] = 500;
    s.Octave[0] = 30;  // halfway between positions 2 and 3
    WriteSettings(s);
    PianoWindow *p = Open();
    QVERIFY(p);
    QCOMPARE(p->instrumentSelector->currentIndex(), 127);
    QCOMPARE(p->volumeSlider->value(), 0);
    QCOMPARE(p->panSlider->value(), 127);
    QCOMPARE(p->octaveSlider->value(), 3);
    QCOMPARE(ChannelOctave[0], std::int16_t(36));
    for (const auto &m : Sent()) QVERIFY(m.data1 <= 127 && m.data2 <= 127);
    QCOMPARE(Sent().back(), ProgramChangeMessage(0, 127));
  }

  // --- The keyboard leaving the piano ---------------------------------------------------

  // Takes the keyboard away from the piano in one of the ways a user can, runs whileAway
  // there, and gives the keyboard back.
  void Away(PianoWindow *p, const QString &how, const std::function<void()> &whileAway) {
    if (!p->isActiveWindow()) p->activateWindow();
    QTRY_VERIFY(p->isActiveWindow());
    p->volumeSlider->setFocus();
    if (how == "other window") {
      mainWindow_.showNormal();
      mainWindow_.activateWindow();
      mainButton_->setFocus();
      QTRY_VERIFY(mainWindow_.isActiveWindow());
      whileAway();
      p->activateWindow();
      QTRY_VERIFY(p->isActiveWindow());
    } else if (how == "selector list") {
      p->instrumentSelector->showPopup();
      QTRY_VERIFY(QApplication::activePopupWidget());
      whileAway();
      p->instrumentSelector->hidePopup();
    } else if (how == "pop-up menu") {
      bool seen = false;
      QTimer::singleShot(0, [&] {
        QWidget *menu = QApplication::activePopupWidget();
        seen = menu != nullptr;
        whileAway();
        if (menu) menu->close();
      });
      QTest::mouseClick(p->helpButton, Qt::LeftButton);
      QVERIFY(seen);
    } else if (how == "message box") {
      bool seen = false;
      QTimer::singleShot(0, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        seen = box != nullptr;
        whileAway();
        if (box) box->accept();
      });
      Press(FKey(1));
      QVERIFY(seen);
      Release(FKey(1));
    } else if (how == "minimised") {
      p->showMinimized();
      QTRY_VERIFY(p->isMinimized());
      whileAway();
      ShowPianoWindow();
      p->activateWindow();
      QTRY_VERIFY(p->isActiveWindow());
    }
    p->volumeSlider->setFocus();
  }

  void keyboardLeaving_data() {
    QTest::addColumn<QString>("how");
    for (const char *how :
         {"other window", "selector list", "pop-up menu", "message box", "minimised"})
      QTest::newRow(how) << QString(how);
  }
  // A chord held as the keyboard leaves ends there; its keys, let go later, start nothing,
  // and the next press plays again.
  void keyboardLeaving() {
    QFETCH(QString, how);
    PianoWindow *p = Open();
    QVERIFY(p);
    rec_.clear();
    const Key U{Qt::Key_U, 30, "u"};
    Press(T);
    Press(U);
    QString whileAway;
    int pressedAway = -1;
    Away(p, how, [&] {
      whileAway = Fmt(Sent());
      pressedAway = PressedKeys(p);
      Press(T);  // auto-repeat of the held key, arriving elsewhere
    });
    QCOMPARE(whileAway, Fmt({NoteOnMessage(0, 72, 100), NoteOnMessage(0, 76, 100),
                             NoteOffMessage({72, 0, 0}), NoteOffMessage({76, 0, 0})}));
    QCOMPARE(pressedAway, 0);
    QVERIFY(!p->playMarker->isVisible());
    rec_.clear();
    Press(U);  // still held: a repeat, no note
    Release(T);
    Release(U);
    QCOMPARE(Fmt(Sent()), QString());
    Tap(T);
    QCOMPARE(Fmt(Sent()), Fmt({NoteOnMessage(0, 72, 100), NoteOffMessage({72, 0, 0})}));
  }

  // Nothing down as the keyboard leaves: notes left by a mouse release outside the keys
  // keep sounding.
  void keyboardLeavingWithNothingDown() {
    PianoWindow *p = Open();
    QVERIFY(p);
    rec_.clear();
    MousePress(p, Qt::LeftButton, {}, KeyPoint(p, 40));
    MouseRelease(p, Qt::LeftButton, {}, QPoint(200, 10));
    Away(p, "other window", [] {});
    QCOMPARE(Fmt(Sent()), Fmt({NoteOnMessage(0, 64, 100)}));
    Tap(D);
    QCOMPARE(Sent().size(), std::size_t(2));
  }

  // Shift held as the keyboard leaves goes on sustaining until it comes up, wherever.
  void shiftHeldAsTheKeyboardLeaves() {
    PianoWindow *p = Open();
    QVERIFY(p);
    rec_.clear();
    const auto shift = Mods(true, false, false);
    Press(ShiftKey);
    Tap(T, shift);
    QString sustained, afterShiftUp;
    Away(p, "message box", [&] {
      QTest::qWait(120);
      sustained = Fmt(Sent());
      Release(ShiftKey, shift);  // reaches the message box
      QTRY_COMPARE(Sent().size(), std::size_t(2));
      afterShiftUp = Fmt(Sent());
    });
    QCOMPARE(sustained, Fmt({NoteOnMessage(0, 72, 100)}));
    QCOMPARE(afterShiftUp, Fmt({NoteOnMessage(0, 72, 100), NoteOffMessage({72, 0, 0})}));
    QCOMPARE(PressedKeys(p), 0);
  }

  void eitherShiftKeySustains() {
    PianoWindow *p = Open();
    QVERIFY(p);
    rec_.clear();
    const auto shift = Mods(true, false, false);
    Press(ShiftKey);
    Press(RightShiftKey, shift);
    Tap(T, shift);
    Release(ShiftKey, shift);  // the other Shift key is still down
    QCOMPARE(Fmt(Sent()), Fmt({NoteOnMessage(0, 72, 100)}));
    Release(RightShiftKey, shift);
    QCOMPARE(Fmt(Sent()), Fmt({NoteOnMessage(0, 72, 100), NoteOffMessage({72, 0, 0})}));
    QCOMPARE(PressedKeys(p), 0);
  }

  void altGrPlaysTheAltRange_data() {
    QTest::addColumn<bool>("modifierReported");
    QTest::newRow("key down only") << false;
    QTest::newRow("group switch modifier") << true;
  }
  void altGrPlaysTheAltRange() {
    QFETCH(bool, modifierReported);
    PianoWindow *p = Open();
    QVERIFY(p);
    rec_.clear();
    const Qt::KeyboardModifiers mods =
        modifierReported ? Qt::KeyboardModifiers(Qt::GroupSwitchModifier) : Qt::NoModifier;
    Press(AltGrKey);
    Press(T, mods);  // map index 24 in the Alt range: key 24, note 48
    Press(Less, mods);
    QCOMPARE(Fmt(Sent()), Fmt({NoteOnMessage(0, 48, 100), NoteOnMessage(0, 24, 100)}));
    QCOMPARE(p->keys[0]->bevel(), int(BevelNone));
    Release(AltGrKey, mods);
    QCOMPARE(Sent().size(), std::size_t(4));
  }

  // F1 while the mouse button holds a key: the box takes over, the drag ends with its
  // pointer, and the next press on a key plays.
  void dragInterruptedByMessageBox() {
    PianoWindow *p = Open();
    QVERIFY(p);
    rec_.clear();
    MousePress(p, Qt::LeftButton, {}, KeyPoint(p, 40));
    QVERIFY(QApplication::overrideCursor());
    bool cursorDuringBox = true;
    QTimer::singleShot(0, [&] {
      cursorDuringBox = QApplication::overrideCursor() != nullptr;
      if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) box->accept();
    });
    Press(FKey(1));
    Release(FKey(1));
    QVERIFY(!cursorDuringBox);
    QVERIFY(!QApplication::overrideCursor());
    QVERIFY(!p->Dragging());
    QCOMPARE(Fmt(Sent()), Fmt({NoteOnMessage(0, 64, 100), NoteOffMessage({64, 0, 0})}));
    rec_.clear();
    p->activateWindow();
    QTRY_VERIFY(p->isActiveWindow());
    MousePress(p, Qt::LeftButton, {}, KeyPoint(p, 41));
    MouseRelease(p, Qt::LeftButton, {}, KeyPoint(p, 41));
    QCOMPARE(Fmt(Sent()), Fmt({NoteOnMessage(0, 65, 100), NoteOffMessage({65, 0, 0})}));
  }

  // A letter held in the main window opened the piano: its repeats there play nothing.
  void heldKeyFromAnotherWindowIsNoNewPress() {
    mainWindow_.showNormal();
    mainWindow_.activateWindow();
    mainButton_->setFocus();
    QTRY_VERIFY(mainWindow_.isActiveWindow());
    Press(N);  // reaches the main window
    PianoWindow *p = Open();
    QVERIFY(p);
    rec_.clear();
    for (int i = 0; i < 3; ++i) Press(N);
    QCOMPARE(Fmt(Sent()), QString());
    QCOMPARE(PressedKeys(p), 0);
    Release(N);
    Tap(N);
    QCOMPARE(Fmt(Sent()), Fmt({NoteOnMessage(0, 59, 100), NoteOffMessage({59, 0, 0})}));
  }

  // --- Sliders --------------------------------------------------------------------------

  void sliderDirections_data() {
    QTest::addColumn<int>("slider");
    QTest::addColumn<QString>("input");
    QTest::addColumn<int>("step");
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
    s->setValue(slider == 3 ? 2 : 5);
    const int before = s->value();
    s->setFocus();
    if (input == "Right" || input == "Left") {
      QTest::keyClick(s, input == "Right" ? Qt::Key_Right : Qt::Key_Left);
    } else {
      const int h = s->height();
      const QPoint at =
          input == "right arrow" ? QPoint(s->width() - h / 2, h / 2) : QPoint(h / 2, h / 2);
      QTest::mouseClick(s, Qt::LeftButton, {}, at);
    }
    QCOMPARE(s->value(), before + step);
  }

  // Drags the thumb of a slider from its value to another, through every value between.
  static void DragThumb(QScrollBar *s, int to) {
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
    const int span = groove.width() - thumb.width();
    const int from = s->value();
    for (int v = from; v != to; v += (to > from ? 1 : -1)) {
      const int x = start.x() + span * (v + (to > from ? 1 : -1) - from) / s->maximum();
      QMouseEvent move(QEvent::MouseMove, QPointF(x, start.y()),
                       s->mapToGlobal(QPointF(x, start.y())), Qt::NoButton, Qt::LeftButton, {});
      QApplication::sendEvent(s, &move);
    }
    const int x = start.x() + span * (to - from) / s->maximum();
    QTest::mouseRelease(s, Qt::LeftButton, {}, QPoint(x, start.y()));
  }

  void channelThumbDragSwitchesOnce() {
    ChannelSettings st = DefaultChannelSettings();
    st.Instrument[12] = 40;
    st.Pan[12] = 20;
    st.Instrument[5] = 7;  // passed on the way: never sent
    WriteSettings(st);
    PianoWindow *p = Open();
    QVERIFY(p);
    rec_.clear();
    DragThumb(p->channelSlider, 12);
    QCOMPARE(p->channelSlider->value(), 12);
    QCOMPARE(Fmt(Sent()), Fmt({ProgramChangeMessage(12, 40), PanMessage(12, 20)}));
    QCOMPARE(Caption(p->channelFrame), QString("Midi Kanal  13"));
  }

  void panThumbDragSendsOnce() {
    PianoWindow *p = Open();
    QVERIFY(p);
    rec_.clear();
    DragThumb(p->panSlider, 100);
    QVERIFY(std::abs(p->panSlider->value() - 100) <= 2);
    QCOMPARE(Fmt(Sent()), Fmt({PanMessage(0, p->panSlider->value())}));
  }

  // --- Random sequences ----------------------------------------------------------------

  void randomSequencesLeaveNothingSounding() {
    const char *aways[] = {"other window", "selector list", "pop-up menu", "message box"};
    for (unsigned seed = 1; seed <= 12; ++seed) {
      std::mt19937 rng(seed);
      auto pick = [&rng](int n) { return int(rng() % unsigned(n)); };
      PianoWindow *p = Open();
      QVERIFY(p);
      rec_.clear();
      // What the user holds down: note keys by their place in NoteKeys(), and modifiers.
      std::set<std::size_t> held;
      bool shift = false, ctrl = false, alt = false, mouse = false;
      auto mods = [&] { return Mods(shift, ctrl, alt); };
      // Lets go of a random held key (wherever the keyboard is).
      auto letGoOne = [&] {
        if (!held.empty()) {
          auto it = std::next(held.begin(), pick(int(held.size())));
          Release(NoteKeys()[*it].first, mods());
          held.erase(it);
        } else if (shift) {
          Release(ShiftKey, mods());
          shift = false;
        } else if (ctrl) {
          Release(CtrlKey, mods());
          ctrl = false;
        }
      };
      for (int step = 0; step < 600; ++step) {
        p = LoadedPianoWindow();
        if (!p) {
          p = Open();
          QVERIFY(p);
        }
        const int op = pick(100);
        if (op < 30) {
          const std::size_t k = std::size_t(pick(int(NoteKeys().size())));
          Press(NoteKeys()[k].first, mods());  // a held key presses again: auto-repeat
          held.insert(k);
        } else if (op < 42) {
          letGoOne();
        } else if (op < 48) {
          if (!shift)
            Press(ShiftKey, mods());
          else
            Release(ShiftKey, mods());
          shift = !shift;
        } else if (op < 53) {
          if (!ctrl)
            Press(CtrlKey, mods());
          else
            Release(CtrlKey, mods());
          ctrl = !ctrl;
        } else if (op < 57) {
          if (!alt)
            Press(AltKey, mods());
          else
            Release(AltKey, mods());
          alt = !alt;
        } else if (op < 68) {
          const Key pads[] = {Pad7, Pad1, Pad9, Pad3};
          Tap(pads[pick(4)], mods());
        } else if (op < 71) {
          Tap(FKey(2 + pick(11)), mods());
        } else if (op < 87) {
          const int key = pick(KeyCount);
          if (!mouse) {
            MousePress(p, Qt::LeftButton, {}, KeyPoint(p, key));
            mouse = true;
          } else if (pick(3)) {
            MouseMove(p, KeyPoint(p, key));
          } else {
            const QPoint at = pick(2) ? KeyPoint(p, key) : QPoint(200, 10);
            MouseRelease(p, Qt::LeftButton, {}, at);
            mouse = false;
          }
        } else if (op < 98) {
          // The keyboard goes elsewhere; some keys (or the mouse button, which a drag
          // then never sees) are let go there.
          const QString how = aways[pick(4)];
          const int letGo = pick(3);
          Away(p, how, [&] {
            if (how == "message box" || how == "other window") mouse = false;
            for (int i = 0; i < letGo; ++i) letGoOne();
          });
          if (mouse && how != "message box" && how != "other window") {
            MouseRelease(p, Qt::LeftButton, {}, KeyPoint(p, pick(KeyCount)));
            mouse = false;
          }
        } else {
          if (mouse) MouseRelease(p, Qt::LeftButton, {}, QPoint(200, 10));
          mouse = false;
          while (!held.empty() || shift || ctrl) letGoOne();
          if (alt) Release(AltKey, mods());
          alt = false;
          Close();
        }
      }
      p = LoadedPianoWindow();
      if (!p) p = Open();
      QVERIFY(p);
      // Everything is let go; the mouse over a key.
      if (mouse) MouseRelease(p, Qt::LeftButton, {}, KeyPoint(p, 40));
      while (!held.empty() || shift || ctrl) letGoOne();
      if (alt) Release(AltKey, mods());
      // Notes left on purpose by a mouse release outside the keys end with a key release.
      Tap(D);

      // Every note on has had exactly one note off, on its own channel and output.
      std::map<std::pair<int, int>, std::vector<std::int16_t>> sounding;  // (channel, note)
      int ons = 0;
      for (const auto &e : rec_.events) {
        if (e.kind != midi::RecordedEvent::Message) continue;
        QVERIFY(e.message.status >= 0 && e.message.status <= 0xFF);
        const int status = e.message.status, note = e.message.data1;
        const int velocity = e.message.data2;
        QVERIFY(note <= 127 && velocity <= 127);
        if ((status & 0xF0) != 0x90) continue;
        auto &open = sounding[{status & 0x0F, note}];
        if (velocity > 0) {
          open.push_back(e.handle);
          ++ons;
        } else {
          QVERIFY2(!open.empty(), qPrintable(QString("seed %1: stray note off %2 on channel %3")
                                                 .arg(seed)
                                                 .arg(note)
                                                 .arg(status & 0x0F)));
          QCOMPARE(open.front(), e.handle);
          open.erase(open.begin());
        }
      }
      QVERIFY2(ons > 20, qPrintable(QString::number(ons)));
      for (const auto &[key, open] : sounding)
        QVERIFY2(open.empty(), qPrintable(QString("seed %1: note %2 on channel %3 left sounding")
                                              .arg(seed)
                                              .arg(key.second)
                                              .arg(key.first)));
      QCOMPARE(PressedKeys(p), 0);
      QVERIFY(!p->playMarker->isVisible());
      QCOMPARE(HeldCount, std::int16_t(0));
      Close();
    }
  }
};

QTEST_MAIN(PianoWindowTest)
#include "test_piano_window.moc"
