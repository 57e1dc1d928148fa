/*
 * Checks the instrument and help menus in two ways: the captions and program numbers are read
 * straight from the menus' actions, and the choices are made by sending keys and clicks to open
 * pop-ups. A pop-up call holds the test until the menu closes, so whatever operates the menu is
 * set up before that call and works from timers inside its event loop. Chosen programs are
 * gathered through the menu's triggered signal and compared once the call has returned. The tests
 * share one menu window, so connections made to it for a single test are cut again before that
 * test ends.
 */
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "about/about_window.h"
#include "desktop/desktop.h"
#include "desktop_recorder.h"
#include "instrument_list/instrument_menus.h"
#include "midi/midi_service.h"
#include "midi_recorder.h"
#include "piano/piano_window.h"
#include "shared/forms.h"
#include "shared/info_texts.h"
#include "shared/paths.h"
#include "shared/shared.h"
#include "threed/threed.h"

using namespace zan;

namespace {

// Drives the menus like a user: each tick sends the next key to the pop-up that is open, and
// closes (recording what it saw) a message box or About window that a help item showed.
class MenuDriver : public QObject {
 public:
  // Both timers start here but fire only once an event loop runs, which is normally the one inside
  // the pop-up call that follows.
  explicit MenuDriver(QList<int> keys) : keys_(std::move(keys)) {
    connect(&timer_, &QTimer::timeout, this, &MenuDriver::tick);
    timer_.start(15);
    safety_.setSingleShot(true);
    // After 10 s, closes the open pop-up and modal window so that the blocked call can return; the
    // test then fails on timedOut instead of hanging.
    connect(&safety_, &QTimer::timeout, [this] {
      timedOut = true;
      if (QWidget *p = QApplication::activePopupWidget()) p->close();
      if (QWidget *m = QApplication::activeModalWidget()) m->close();
    });
    safety_.start(10000);
  }
  // One entry for each window closed, in order: "box|title|text" for a message box, "about|title"
  // for the About window.
  QStringList seen;
  bool timedOut = false;

 private:
  // Modal windows are looked at before pop-ups, and a tick handles one thing at most. While
  // neither is open the remaining keys simply wait.
  void tick() {
    if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
      seen << QStringLiteral("box|") + box->windowTitle() + u'|' + box->text();
      box->done(0);
      return;
    }
    if (auto *about = qobject_cast<AboutWindow *>(QApplication::activeModalWidget())) {
      // A window that is not on screen yet is left for a later tick.
      if (!about->isVisible()) return;
      seen << QStringLiteral("about|") + about->windowTitle();
      // The key goes to a child of the window, as it would if that button had the focus.
      QTest::keyClick(about->webSiteButton, Qt::Key_Escape);
      return;
    }
    QWidget *popup = QApplication::activePopupWidget();
    if (!popup || keys_.isEmpty()) return;
    // Taken off the list before it is sent, so that a tick in a nested event loop cannot send the
    // same key twice. The pop-up is the context of the timer below: if it is destroyed first, the
    // key is dropped.
    const int key = keys_.takeFirst();
    // Sent from a timer of its own: an item that opens a modal window runs a nested event
    // loop, in which this ticking timer must go on firing.
    QTimer::singleShot(0, popup, [popup, key] { QTest::keyClick(popup, Qt::Key(key)); });
  }
  QList<int> keys_;
  QTimer timer_, safety_;
};

// The list constructor takes the count first, the reverse of this function's order. Round brackets
// matter: braces would make a list of the two numbers.
QList<int> Repeat(int key, int n) { return QList<int>(n, key); }

}  // namespace

// Qt Test runs these slots in the order declared, with initTestCase before and cleanupTestCase
// after all others. A slot ending in _data supplies the rows for the slot of the same name without
// it.
class TestInstrumentMenus : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase();
  void cleanupTestCase();
  void windowIsHidden();
  void familyCaptions();
  void itemCaptionsAndPrograms_data();
  void itemCaptionsAndPrograms();
  void helpItems();
  void choosingPicksTheProgram_data();
  void choosingPicksTheProgram();
  void mouseChoiceInReopenedFamily();
  void choiceReachesThePiano();
  void helpMenuActions_data();
  void helpMenuActions();

 private:
  // Installed by address for the whole test case and taken out again before this object goes away.
  desktop::Recorder recorder_;
};

void TestInstrumentMenus::initTestCase() { desktop::InstallServices(&recorder_); }
void TestInstrumentMenus::cleanupTestCase() { desktop::InstallServices(nullptr); }

void TestInstrumentMenus::windowIsHidden() {
  InstrumentMenus *w = InstrumentMenusWindow();
  QCOMPARE(InstrumentMenusWindow(), w);  // one window for the whole run
  QCOMPARE(w->windowTitle(), QStringLiteral("ZAN Liste der Midi Instrumente"));
  QVERIFY(!w->isVisible());
  QCOMPARE(w->instrumentMenu->title(), QStringLiteral("&Instrumente"));
  QCOMPARE(w->helpMenu->title(), QStringLiteral("Hilfe"));
}

// The order counts as much as the names, since a family's position determines its program numbers.
void TestInstrumentMenus::familyCaptions() {
  const QStringList expected = {"Pianos",        "Percussion", "Organ",      "Guitar",
                                "Bass",          "Strings",    "Ensemble",   "Brass",
                                "Reed",          "Pipe",       "Synth Lead", "Synth Pad",
                                "Synth Effects", "Ethnic",     "Percussive", "Sound Effects"};
  const QList<QAction *> families = InstrumentMenusWindow()->instrumentMenu->actions();
  QStringList captions;
  for (QAction *a : families) {
    // Each entry at the top level must open a submenu rather than be a choice itself.
    QVERIFY(a->menu());
    captions << a->text();
  }
  QCOMPARE(captions, expected);
}

void TestInstrumentMenus::itemCaptionsAndPrograms_data() {
  QTest::addColumn<int>("family");
  QTest::addColumn<QStringList>("items");
  const QList<QStringList> table = {
      {"Ac. Grand", "Bright Ac.", "El. Grand", "Honky Tonk", "Rhodes", "Chorused", "Harpsicord",
       "Clavinet"},
      {"Celesta", "Glockenspiel", "Musicbox", "Vibraphone", "Marimba", "Xylophone", "Tubular Bells",
       "Dulcimer"},
      {"Hammond", "Percussive", "Rock", "Church", "Reed", "Accordion", "Harmonica", "Tango Acc."},
      {"Ac. Nylon", "Ac. Steel", "El. Jazz", "El.. Clean", "El. Mutet", "Overdriven", "Distortion",
       "Harmonics"},
      {"Acoustic", "El. Finger", "El. Pick", "Fretless", "Slap 1", "Slap 2", "Synth 1", "Synth 2"},
      {"Violin", "Viola", "Cello", "Contrabass", "Tremolo", "Pizzicato", "Harp", "Timpani"},
      {"String 1", "String 2", "Syntstring 1", "Synthstring 2", "Choir Aahs", "Voice Oohs",
       "Synth Voice", "Orchestra Hit"},
      {"Trumpet", "Trombone", "Tuba", "Mutet Trumpet", "French Horn", "Brass Section", "Synth 1",
       "Synth 2"},
      {"Sopan Sax", "Alto Sax", "Tenor Sax", "Baritone Sax", "Oboe", "English Horn", "Bassoon",
       "Clarinet"},
      {"Piccolo", "Flute", "Recorder", "Pan Flute", "Bottle Blow", "Shakuhachi", "Whistle",
       "Ocarina"},
      {"Square", "Sawtooth", "Caliope Lead", "Chiff Lead", "Charang", "Voice", "Fifth",
       "Brass + Lead"},
      {"New Age", "Warm", "Polysynth", "Choir", "Bowed", "Metallic", "Halo", "Sweep"},
      {"Rain", "Soundtrack", "Crystal", "Atmosphere", "Brightness", "Goblins", "Echoes", "Sci Fi"},
      {"Sitar", "Banjo", "Shamisen", "Koto", "Kalimba", "Bagpipe", "Fiddle", "Shanai"},
      {"Tinkle Bell", "Agogo", "Steeldrum", "Woodblock", "Taiko Drum", "Melodic Tom", "Synth Drum",
       "Reverse Cymbal"},
      {"Guit. Fret Noise", "Breath Noise", "Seashore", "Bird Tweet", "Telephone", "Helicopter",
       "Applause", "Gunshot"},
  };
  // The row is named after the family's index, which is also the index into familyMenus.
  for (int k = 0; k < table.size(); ++k)
    QTest::newRow(qPrintable(QString::number(k))) << k << table[k];
}

void TestInstrumentMenus::itemCaptionsAndPrograms() {
  QFETCH(int, family);
  QFETCH(QStringList, items);
  const QList<QAction *> actions = InstrumentMenusWindow()->familyMenus[family]->actions();
  // A failed comparison leaves the function, so the loop below never indexes past a shorter menu.
  QCOMPARE(actions.size(), 8);
  for (int i = 0; i < 8; ++i) {
    QCOMPARE(actions[i]->text(), items[i]);
    // Eight programs to a family: item 6 of family 4 is 8 * 4 + 6 = 38, and the last item of the
    // last family is 127.
    QCOMPARE(actions[i]->data().toInt(), 8 * family + i);
  }
}

// Separators are actions too, so they count towards the six and carry an empty text.
void TestInstrumentMenus::helpItems() {
  const QList<QAction *> items = InstrumentMenusWindow()->helpMenu->actions();
  QCOMPARE(items.size(), 6);
  const QStringList captions = {"&Über", "", "&Quintenzirkel", "&#+b", "", "&Piano"};
  for (int i = 0; i < 6; ++i) {
    QCOMPARE(items[i]->isSeparator(), i == 1 || i == 4);
    QCOMPARE(items[i]->text(), captions[i]);
  }
}

// The first Down selects the first family, so n Downs reach family n - 1. Right opens it with its
// first item selected, and m more Downs reach item m. Charang is 11 and 4: 8 * 10 + 4 = 84.
void TestInstrumentMenus::choosingPicksTheProgram_data() {
  QTest::addColumn<QList<int>>("keys");
  QTest::addColumn<int>("program");
  const int down = Qt::Key_Down, up = Qt::Key_Up, right = Qt::Key_Right, left = Qt::Key_Left,
            enter = Qt::Key_Return;
  QTest::newRow("Ac. Grand") << QList<int>{down, right, enter} << 0;
  QTest::newRow("Gunshot") << Repeat(down, 16) + QList<int>{right} + Repeat(down, 7) +
                                  QList<int>{enter}
                           << 127;
  QTest::newRow("Charang") << Repeat(down, 11) + QList<int>{right} + Repeat(down, 4) +
                                  QList<int>{enter}
                           << 84;
  // Five Downs reach Bass (family 4), which is opened, moved in and left again; Up then selects
  // Guitar (family 3). Seven Downs must count from Guitar's first item, whatever was selected in
  // Bass: 8 * 3 + 7 = 31.
  QTest::newRow("Harmonics in Guitar after Bass")
      << Repeat(down, 5) + QList<int>{right, down, left, up, right} + Repeat(down, 7) +
             QList<int>{enter}
      << 31;
  // This row and the next choose items with the same caption, so only the program number tells
  // them apart.
  QTest::newRow("Synth 1 in Bass")
      << Repeat(down, 5) + QList<int>{right} + Repeat(down, 6) + QList<int>{enter} << 38;
  QTest::newRow("Synth 1 in Brass")
      << Repeat(down, 8) + QList<int>{right} + Repeat(down, 6) + QList<int>{enter} << 62;
}

// The instrument pop-up driven by keys; the chosen item's program is what the piano gets.
void TestInstrumentMenus::choosingPicksTheProgram() {
  QFETCH(QList<int>, keys);
  QFETCH(int, program);
  InstrumentMenus *w = InstrumentMenusWindow();
  // A list rather than a single number, so that a choice reported twice, or not at all, fails the
  // comparison.
  QList<int> chosen;
  QString caption;
  // A menu's triggered signal also fires for actions in its submenus, so one connection covers all
  // families. The lambda refers to locals, hence the disconnect before they go out of scope.
  auto c = connect(w->instrumentMenu, &QMenu::triggered, [&](QAction *a) {
    chosen << a->data().toInt();
    caption = a->text();
  });
  MenuDriver driver(keys);
  PopupInstrumentMenu();
  disconnect(c);
  QVERIFY(!driver.timedOut);
  QCOMPARE(chosen, QList<int>{program});
  QVERIFY(!w->isVisible());
  QVERIFY(!QApplication::activePopupWidget());
  Q_UNUSED(caption);
}

// Open "Bass", move to "Guitar" and click "Harmonics" with the mouse.
void TestInstrumentMenus::mouseChoiceInReopenedFamily() {
  InstrumentMenus *w = InstrumentMenusWindow();
  QList<int> chosen;
  auto c = connect(w->instrumentMenu, &QMenu::triggered,
                   [&](QAction *a) { chosen << a->data().toInt(); });
  const int down = Qt::Key_Down;
  // The keys end with Guitar open and nothing chosen; the click timer makes the choice.
  MenuDriver driver(Repeat(down, 5) +
                    QList<int>{Qt::Key_Right, Qt::Key_Left, Qt::Key_Up, Qt::Key_Right});
  QTimer click;
  connect(&click, &QTimer::timeout, [&] {
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    // Bass is the active pop-up for a while on the way, so the click waits until Guitar is.
    if (menu != w->familyMenus[3]) return;
    // Stopped first, so that no further timeout can click again.
    click.stop();
    QAction *harmonics = menu->actions().at(7);
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(harmonics).center());
  });
  click.start(20);
  PopupInstrumentMenu();
  disconnect(c);
  QVERIFY(!driver.timedOut);
  QCOMPARE(chosen, QList<int>{31});
}

// "Charang" from the piano's "..." button: the selector, the frame caption and the program
// change on the current channel.
void TestInstrumentMenus::choiceReachesThePiano() {
  QTemporaryDir dir;
  ProgramDir = dir.path();
  midi::Recorder midiRecorder;
  // In place before the piano window opens, so that messages sent while it opens reach the
  // recorder too.
  midi::InstallRecorder(&midiRecorder);
  ShowPianoWindow();
  PianoWindow *piano = nullptr;
  for (QWidget *w : QApplication::topLevelWidgets()) {
    if (auto *p = qobject_cast<PianoWindow *>(w)) piano = p;
  }
  QVERIFY(piano);
  // A channel other than 0 shows that the choice follows the current channel: the program change
  // is then 0xC0 + 2 = 0xC2.
  CurrentChannel = 2;
  // Drops what was recorded up to here, so that a program change found below comes from the menu
  // choice.
  midiRecorder.clear();
  MenuDriver driver(Repeat(Qt::Key_Down, 11) + QList<int>{Qt::Key_Right} + Repeat(Qt::Key_Down, 4) +
                    QList<int>{Qt::Key_Return});
  PopupInstrumentMenu();
  QVERIFY(!driver.timedOut);
  QCOMPARE(piano->instrumentSelector->currentIndex(), 84);
  QVERIFY(piano->instrumentFrame->title().contains(QStringLiteral("Instrument Nr. 84")));
  QCOMPARE(ChannelInstrument[2], 84);
  const std::vector<MidiMessage> sent = midiRecorder.messages();
  // Searched for anywhere in the list, since other messages may be sent around it.
  QVERIFY(std::find(sent.begin(), sent.end(), MidiMessage{0xC2, 84, 0}) != sent.end());
  // The window goes before the recorder, so that anything it sends while closing still has a
  // recorder to go to.
  UnloadPianoWindow();
  midi::InstallRecorder(nullptr);
}

void TestInstrumentMenus::helpMenuActions_data() {
  QTest::addColumn<QList<int>>("keys");
  QTest::addColumn<QString>("seen");
  const int down = Qt::Key_Down, enter = Qt::Key_Return;
  // The same form that MenuDriver records for a message box. Giving arg both strings in one call
  // keeps a % sign in the title from being taken as a place marker.
  const QString info = QStringLiteral("box|%1|%2");
  QTest::newRow("Über") << QList<int>{down, enter}
                        << QStringLiteral("about|Über ZAN Quintenzirkel");
  // Down skips separators: the second press goes from action 0 to action 2. Four presses reach
  // action 5, past both separators.
  QTest::newRow("Quintenzirkel past the separator")
      << QList<int>{down, down, enter} << info.arg(InfoMessageTitle(0), InfoMessageText(0));
  QTest::newRow("#+b") << QList<int>{down, down, down, enter}
                       << info.arg(InfoMessageTitle(1), InfoMessageText(1));
  QTest::newRow("Piano past the second separator")
      << QList<int>{down, down, down, down, enter}
      << info.arg(InfoMessageTitle(2), InfoMessageText(2));
  // An access key chooses its item at once, without Return.
  QTest::newRow("access key P") << QList<int>{int(Qt::Key_P)}
                                << info.arg(InfoMessageTitle(2), InfoMessageText(2));
  QTest::newRow("access key Q") << QList<int>{int(Qt::Key_Q)}
                                << info.arg(InfoMessageTitle(0), InfoMessageText(0));
  // The empty string stands for no window seen at all.
  QTest::newRow("Esc chooses nothing") << QList<int>{int(Qt::Key_Escape)} << QString();
}

void TestInstrumentMenus::helpMenuActions() {
  QFETCH(QList<int>, keys);
  QFETCH(QString, seen);
  MenuDriver driver(keys);
  PopupHelpMenu();
  // Whatever the item showed was closed before the pop-up call returned.
  QVERIFY(!driver.timedOut);
  // An empty expectation must become an empty list; a list holding one empty string would not
  // equal it.
  QCOMPARE(driver.seen, seen.isEmpty() ? QStringList() : QStringList{seen});
  QVERIFY(!QApplication::activeModalWidget());
  // Never cleared here, so it covers the earlier rows as well: Escape on the About window's web
  // site button must not open anything.
  QVERIFY(recorder_.opened.isEmpty());
}

QTEST_MAIN(TestInstrumentMenus)
#include "test_instrument_menus.moc"
