// Every window in both languages: one table of the German and English texts of each window's
// controls, read from the real widgets built in either language and switched while open; a walk
// over every widget, menu item and message box in English that reads each text and accessible
// name and finds no German left; the language submenu of the right-click menus.
#include <QAbstractButton>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

#include "about/about_window.h"
#include "german_words.h"
#include "instrument_list/instrument_menus.h"
#include "main_window/main_window.h"
#include "midi_recorder.h"
#include "piano/key_face.h"
#include "piano/piano_window.h"
#include "program_state.h"
#include "shared/forms.h"
#include "shared/language.h"
#include "shared/midi_open.h"
#include "shared/note_spelling.h"
#include "shared/paths.h"
#include "shared/settings.h"
#include "shared/shared_widgets.h"
#include "shared/view_choices.h"
#include "terms/terms_dialog.h"
#include "threed/threed.h"

using namespace zan;

namespace {

// A window of the program, built for a test; the instrument list window is the program's
// one, the piano the loaded one (unloaded again when this goes).
struct Window {
  QWidget *widget = nullptr;
  std::unique_ptr<QWidget> owned;
  bool piano = false;
  Window() = default;
  Window(Window &&) = default;
  ~Window() {
    if (!piano) return;
    UnloadPianoWindow();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
};

Window Make(const QString &name) {
  Window w;
  if (name == "About") w.owned = std::make_unique<AboutWindow>();
  if (name == "Terms") w.owned = std::make_unique<TermsDialog>();
  if (name == "Main") w.owned = std::make_unique<MainWindow>();
  w.widget = w.owned ? w.owned.get() : nullptr;
  if (name == "MidiList") w.widget = InstrumentMenusWindow();
  if (name == "Piano") {
    // One piano at a time: a second Make gives the same window.
    w.piano = !PianoWindowLoaded();
    ShowPianoWindow();
    w.widget = LoadedPianoWindow();
  }
  return w;
}

// The text of `what` of the control named `control` in `window` ("" the window itself).
QString Read(QWidget *window, const QString &control, const QString &what) {
  QObject *o = control.isEmpty() ? window : window->findChild<QObject *>(control);
  if (!o) return QStringLiteral("<no %1>").arg(control);
  if (what == "title") {
    if (auto *menu = qobject_cast<QMenu *>(o)) return menu->title();
    return static_cast<QWidget *>(o)->windowTitle();
  }
  if (what == "accessibleName") return static_cast<QWidget *>(o)->accessibleName();
  if (what == "accessibleDescription") return static_cast<QWidget *>(o)->accessibleDescription();
  if (auto *key = qobject_cast<PianoKeyFace *>(o); key && what == "label") return key->noteLabel();
  if (auto *action = qobject_cast<QAction *>(o)) return action->text();
  if (auto *panel = qobject_cast<SSPanel *>(o)) return panel->caption();
  if (auto *frame = qobject_cast<QGroupBox *>(o)) return frame->title();
  if (auto *button = qobject_cast<QAbstractButton *>(o)) return button->text();
  if (auto *label = qobject_cast<QLabel *>(o)) return label->text();
  if (auto *edit = qobject_cast<QPlainTextEdit *>(o)) return edit->toPlainText();
  return QStringLiteral("<unread %1>").arg(control);
}

// Every text a user or a screen reader meets in `root` and below: window titles, captions,
// labels, button and menu texts, list entries, text boxes, tool tips, and each widget's
// accessible name and description as the accessibility interface reports them.
QList<std::pair<QString, QString>> Texts(QWidget *root) {
  QList<std::pair<QString, QString>> texts;
  auto add = [&](const QObject *o, const char *what, const QString &text) {
    if (!text.isEmpty()) texts.push_back({o->objectName() + u'.' + QLatin1String(what), text});
  };
  QList<QWidget *> widgets = root->findChildren<QWidget *>();
  widgets.prepend(root);
  for (QWidget *w : widgets) {
    if (w->isWindow()) add(w, "title", w->windowTitle());
    add(w, "toolTip", w->toolTip());
    add(w, "whatsThis", w->whatsThis());
    if (auto *panel = qobject_cast<SSPanel *>(w)) add(w, "caption", panel->caption());
    if (auto *key = qobject_cast<PianoKeyFace *>(w)) add(w, "label", key->noteLabel());
    if (auto *frame = qobject_cast<QGroupBox *>(w)) add(w, "title", frame->title());
    if (auto *button = qobject_cast<QAbstractButton *>(w)) add(w, "text", button->text());
    if (auto *label = qobject_cast<QLabel *>(w)) add(w, "text", label->text());
    if (auto *edit = qobject_cast<QPlainTextEdit *>(w)) add(w, "text", edit->toPlainText());
    if (auto *combo = qobject_cast<QComboBox *>(w))
      for (int i = 0; i < combo->count(); ++i) add(w, "item", combo->itemText(i));
    if (auto *box = qobject_cast<QMessageBox *>(w)) {
      add(w, "text", box->text());
      add(w, "informativeText", box->informativeText());
      add(w, "detailedText", box->detailedText());
    }
    if (auto *menu = qobject_cast<QMenu *>(w)) {
      add(w, "title", menu->title());
      for (const QAction *a : menu->actions()) {
        add(a, "text", a->text());
        add(a, "toolTip",
            a->toolTip() == QString(a->text()).remove(u'&') ? QString() : a->toolTip());
        add(a, "statusTip", a->statusTip());
      }
    }
    if (QAccessibleInterface *acc = QAccessible::queryAccessibleInterface(w)) {
      add(w, "accessible name", acc->text(QAccessible::Name));
      add(w, "accessible description", acc->text(QAccessible::Description));
      add(w, "accessible help", acc->text(QAccessible::Help));
    }
  }
  return texts;
}

// The German found in `texts`, one line per text that holds some.
QStringList GermanLeft(const QList<std::pair<QString, QString>> &texts) {
  QStringList left;
  for (const auto &[where, text] : texts)
    if (const QStringList german = test::GermanIn(text); !german.isEmpty())
      left << where + ": " + german.join(u' ') + " in \"" + text.left(80) + '"';
  return left;
}

// Runs `open`, which shows a modal box; reads the box's texts while it is up, then closes it.
// A box that does not come leaves the list empty.
QList<std::pair<QString, QString>> BoxTexts(const std::function<void()> &open) {
  QList<std::pair<QString, QString>> texts;
  QTimer poll;
  poll.setInterval(10);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
    if (!box || !box->isVisible()) return;
    poll.stop();
    texts = Texts(box);
    box->done(0);
  });
  poll.start();
  QTimer guard;
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, [] {
    if (QWidget *w = QApplication::activeModalWidget()) w->close();
  });
  guard.start(5000);
  open();
  return texts;
}

// The message boxes of the program that need no main window or piano.
const QStringList BoxNames = {"program information", "notation note", "keyboard help",
                              "settings not saved", "MIDI output not open"};

// `recorder` is the MIDI device the test case runs with, put back afterwards.
void OpenBox(const QString &name, midi::Recorder *recorder) {
  if (name == "program information") ShowInfoMessage(0);
  if (name == "notation note") ShowInfoMessage(1);
  if (name == "keyboard help") ShowInfoMessage(2);
  if (name == "settings not saved") {
    // Nowhere to write: a directory at the file's name beside the program, a file in place of
    // the configuration directory.
    const QString config = SettingsConfigDir();
    QDir(config).removeRecursively();
    QTemporaryDir dir;
    const QString programDir = ProgramDir;
    ProgramDir = dir.path();
    QDir(dir.path()).mkpath("ZANPiano.ini/inside");
    QDir().mkpath(QFileInfo(config).path());
    QFile(config).open(QIODevice::WriteOnly);
    SaveSettingsOrSay();
    QFile::remove(config);
    ProgramDir = programDir;
  }
  if (name == "MIDI output not open") {
    midi::Recorder failing;
    failing.failOpen = true;
    midi::InstallRecorder(&failing);
    OpenMidiOut();
    CloseMidiOut();
    midi::InstallRecorder(recorder);
  }
}

}  // namespace

class TestLanguageWindows : public QObject {
  Q_OBJECT
  QTemporaryDir programDir_;
  midi::Recorder recorder_;

 private slots:
  void initTestCase() {
    QStandardPaths::setTestModeEnabled(true);
    qputenv("ZAN_AUDIO", "none");
    QVERIFY(programDir_.isValid());
    ProgramDir = programDir_.path();
    midi::InstallRecorder(&recorder_);
  }
  void cleanupTestCase() { midi::InstallRecorder(nullptr); }
  void init() { ResetProgramState(); }
  void cleanup() {
    InstallLanguage(Language::German);
    if (PianoWindowLoaded()) UnloadPianoWindow();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  // The table: each text of each window, German and English.
  void windowTexts_data() {
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("control");  // objectName; empty: the window itself
    QTest::addColumn<QString>("what");     // "title", "accessibleName" or the control's text
    QTest::addColumn<QString>("german");
    QTest::addColumn<QString>("english");
    auto row = [](const char *window, const char *control, const char *what, const QString &de,
                  const QString &en) {
      QTest::addRow("%s %s %s", window, *control ? control : "window", what)
          << window << control << what << de << en;
    };
    const QString email = QString::fromUtf8(MakerEmail);
    row("About", "", "title", "Über ZAN Quintenzirkel", "About ZAN Circle of Fifths");
    row("About", "Panel_1", "text", "Z A N  Quintenzirkel Vers. 3.0",
        "Z A N  Circle of Fifths Ver. 3.0");
    row("About", "Panel_1", "accessibleName", "Z A N  Quintenzirkel Vers. 3.0",
        "Z A N  Circle of Fifths Ver. 3.0");
    row("About", "Panel_9", "text", " E-Mail : " + email, " E-mail: " + email);
    row("Terms", "", "title", "Copyright, Garantie- und Haftungsausschluss",
        "Copyright, Disclaimer of Warranty and Liability");
    row("Terms", "Check1", "text", "Ich akzeptiere die Bedingungen", "I accept the terms");
    row("Terms", "Command1_0", "text", "O.K.", "OK");
    row("Terms", "Command1_1", "text", "Abbrechen", "Cancel");
    row("MidiList", "", "title", "ZAN Liste der Midi Instrumente", "ZAN List of Midi Instruments");
    row("MidiList", "Main_0", "title", "&Instrumente", "&Instruments");
    row("MidiList", "Main_1", "title", "Hilfe", "Help");
    row("MidiList", "MnuHelp_0", "text", "&Über", "&About");
    row("MidiList", "MnuHelp_2", "text", "&Quintenzirkel", "&Circle of Fifths");
    row("MidiList", "MnuHelp_3", "text", "&#+b", "&#+b");
    row("MidiList", "MnuHelp_5", "text", "&Piano", "&Piano");
    row("MidiList", "Instr1_1", "title", "Percussion", "Percussion");
    row("MidiList", "Piano1_6", "text", "Harpsicord", "Harpsicord");
    // The main window as built (C major in "#+b" before the first selection).
    row("Main", "", "title", "ZAN Quintenzirkel", "ZAN Circle of Fifths");
    row("Main", "", "accessibleName", "ZAN Quintenzirkel", "ZAN Circle of Fifths");
    row("Main", "Panel3D3", "accessibleName", "Quintenzirkel", "Circle of fifths");
    row("Main", "Command1_0", "accessibleName", "Beenden", "Exit");
    row("Main", "Command1_1", "accessibleName", "Minimieren", "Minimize");
    row("Main", "Command1_2", "accessibleName", "Hilfe", "Help");
    row("Main", "Command1_3", "accessibleName", "Piano", "Piano");
    row("Main", "Command1_4", "accessibleName", "#+b", "#+b");
    row("Main", "Panel3D4_0", "text", "Dur Akkord", "Major chord");
    row("Main", "Panel3D4_5", "text", "Moll Akkord", "Minor chord");
    row("Main", "Panel3D4_1", "text", "Grundton", "Root");
    row("Main", "Panel3D4_7", "text", "Terz", "Third");
    row("Main", "Panel3D4_3", "text", "Quint", "Fifth");
    row("Main", "Panel3D4_9", "text", "Septime", "Seventh");
    row("Main", "Panel3D4_9", "accessibleName", "Septime", "Seventh");
    row("Main", "Panel3D8", "text", "C - Dur :", "C major:");
    row("Main", "Panel3D9_6", "text", "H", "B");
    row("Main", "Panel3D5_3", "text", "Ais", "A♯");
    row("Main", "Panel3D5_4", "text", "A", "A");
    row("Main", "Label1_12", "text", "H", "B");
    row("Main", "Label1_18", "text", "Fis", "F♯");
    row("Main", "Label1_22", "text", "B", "B♭");
    row("Main", "Label4_2", "text", "h", "b");
    row("Main", "Label4_3", "text", "fis", "f♯");
    row("Main", "Label4_7", "text", "b", "b♭");
    row("Main", "Option3D1_11", "accessibleName", "H / gis", "B / g♯");
    row("Main", "Option3D1_10", "accessibleName", "B / g", "B♭ / g");
    row("Main", "chordMenu_0", "text", "Dreiklang", "Triad");
    row("Main", "chordMenu_1", "text", "Vierklang", "Four notes");
    row("Main", "chordMenu_2", "text", "Gebrochen", "Broken");
    row("Main", "scaleRowMenu_2", "text", "Auf und ab", "Up and down");
    row("Main", "chordCadenceAction", "text", "Kadenz spielen", "Play cadence");
    row("Main", "rowCadenceAction", "text", "Kadenz spielen", "Play cadence");
    row("Main", "languageMenu", "title", "Sprache / Language", "Sprache / Language");
    // The piano window, loaded at channel 1 with the defaults.
    row("Piano", "", "title", "ZAN Midi Piano", "ZAN Midi Piano");
    row("Piano", "Frame1_5", "text", "Midi Piano Einstellungen", "Midi Piano Settings");
    row("Piano", "Frame1_0", "text", "Instrument Nr. 0", "Instrument No. 0");
    row("Piano", "Frame1_0", "accessibleName", "Instrument Nr. 0", "Instrument No. 0");
    row("Piano", "Frame1_1", "text", "Lautstärke  100", "Volume  100");
    row("Piano", "Frame1_2", "text", "Midi Kanal  1", "Midi Channel  1");
    row("Piano", "Frame1_3", "text", "L - Pan - R", "L - Pan - R");
    row("Piano", "Frame1_4", "text", "Oktave", "Octave");
    row("Piano", "instrumentSelector", "accessibleName", "Instrument", "Instrument");
    row("Piano", "HScroll_0", "accessibleName", "Lautstärke", "Volume");
    row("Piano", "HScroll_1", "accessibleName", "MIDI Kanal", "MIDI Channel");
    row("Piano", "HScroll_2", "accessibleName", "Pan", "Pan");
    row("Piano", "HScroll_3", "accessibleName", "Oktave", "Octave");
    row("Piano", "Command1_0", "accessibleName", "Minimieren", "Minimize");
    row("Piano", "Command1_1", "accessibleName", "Schließen", "Close");
    row("Piano", "Command1_2", "accessibleName", "Hilfe", "Help");
    row("Piano", "Command1_3", "accessibleName", "Instrumente", "Instruments");
    row("Piano", "Panel3D3", "accessibleName", "Tastatur", "Keyboard");
    row("Piano", "Shape1", "accessibleName", "Markierung", "Marker");
    row("Piano", "PianoKey_0", "accessibleName", "C 1", "C 1");
    row("Piano", "PianoKey_1", "accessibleName", "Cis 1", "C♯ 1");
    row("Piano", "PianoKey_11", "accessibleName", "H 1", "B 1");
    row("Piano", "PianoKey_0", "accessibleDescription", "nicht gedrückt, Tonleiter, Grundton",
        "not pressed, scale, tonic");
    row("Piano", "PianoKey_1", "accessibleDescription", "nicht gedrückt", "not pressed");
    row("Piano", "scaleMarksAction", "text", "Tonleiter anzeigen", "Show scale");
    row("Piano", "scaleMenu", "title", "Tonleiter", "Scale");
    row("Piano", "scaleAction_0", "text", "Dur", "Major");
    row("Piano", "scaleAction_2", "text", "Harmonisches Moll", "Harmonic minor");
    row("Piano", "scaleAction_8", "text", "Lokrisch", "Locrian");
    row("Piano", "noteNamesAction", "text", "Notennamen anzeigen", "Show note names");
    row("Piano", "blackKeyNamesAction", "text", "Auch schwarze Tasten", "Black keys too");
    row("Piano", "languageGerman", "text", "Deutsch", "Deutsch");
    row("Piano", "languageEnglish", "text", "English", "English");
  }
  void windowTexts() {
    QFETCH(QString, window);
    QFETCH(QString, control);
    QFETCH(QString, what);
    QFETCH(QString, german);
    QFETCH(QString, english);
    // Built in German, switched to English and back while open.
    Window w = Make(window);
    QCOMPARE(Read(w.widget, control, what), german);
    QVERIFY(InstallLanguage(Language::English));
    QCOMPARE(Read(w.widget, control, what), english);
    // Built in English.
    Window fresh = Make(window);
    QCOMPARE(Read(fresh.widget, control, what), english);
    QVERIFY(InstallLanguage(Language::German));
    QCOMPARE(Read(w.widget, control, what), german);
    QCOMPARE(Read(fresh.widget, control, what), german);
  }

  // The terms text in the dialog follows the language too.
  void termsTextFollows() {
    TermsDialog dialog;
    const QString german = dialog.termsText->toPlainText();
    QVERIFY(german.contains("GARANTIE- UND HAFTUNGSAUSSCHLUSS"));
    QVERIFY(InstallLanguage(Language::English));
    QVERIFY(dialog.termsText->toPlainText().contains("DISCLAIMER OF WARRANTY AND LIABILITY"));
    QVERIFY(!dialog.termsText->toPlainText().contains("\r"));
    QVERIFY(InstallLanguage(Language::German));
    QCOMPARE(dialog.termsText->toPlainText(), german);
  }

  // No German left: every text of every window in English, switched while open and built anew.
  void noGermanInWindows_data() {
    QTest::addColumn<QString>("window");
    for (const char *name : {"About", "Terms", "MidiList", "Main", "Piano"})
      QTest::newRow(name) << name;
  }
  void noGermanInWindows() {
    QFETCH(QString, window);
    Window open = Make(window);
    const auto german = Texts(open.widget);
    QVERIFY2(!GermanLeft(german).isEmpty(), "the walk finds no German in German");
    QVERIFY(InstallLanguage(Language::English));
    const auto switched = Texts(open.widget);
    QVERIFY(switched.size() >= german.size() - 1);
    QStringList left = GermanLeft(switched);
    QVERIFY2(left.isEmpty(), qPrintable(left.join(u'\n')));
    Window fresh = Make(window);
    left = GermanLeft(Texts(fresh.widget));
    QVERIFY2(left.isEmpty(), qPrintable(left.join(u'\n')));
  }

  void noGermanInMessageBoxes_data() {
    QTest::addColumn<QString>("box");
    for (const QString &name : BoxNames) QTest::newRow(qPrintable(name)) << name;
  }
  void noGermanInMessageBoxes() {
    QFETCH(QString, box);
    const auto german = BoxTexts([&] { OpenBox(box, &recorder_); });
    QVERIFY2(!german.isEmpty(), "no box came");
    QVERIFY2(!GermanLeft(german).isEmpty(), "the walk finds no German in German");
    QVERIFY(InstallLanguage(Language::English));
    const auto english = BoxTexts([&] { OpenBox(box, &recorder_); });
    QVERIFY2(!english.isEmpty(), "no box came");
    const QStringList left = GermanLeft(english);
    QVERIFY2(left.isEmpty(), qPrintable(left.join(u'\n')));
  }

  // A right click on the main window's free area (its frames) opens the window's menu with the
  // language; on a control it does not (the chord blocks open their own menu).
  void mainWindowMenu_data() {
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("opens");
    QTest::newRow("circle panel corner") << "Panel3D3" << true;
    QTest::newRow("button panel") << "Panel3D6" << true;
    QTest::newRow("frame around the picture") << "Panel3D7" << true;
    QTest::newRow("ring name") << "Label1_17" << false;
    QTest::newRow("key selector") << "Option3D1_0" << false;
    QTest::newRow("centre") << "soundingName" << false;
    QTest::newRow("chord cell") << "Panel3D5_0" << false;
    QTest::newRow("scale title") << "Panel3D8" << false;
    QTest::newRow("picture") << "Image1" << false;
    QTest::newRow("exit button") << "Command1_0" << false;
  }
  void mainWindowMenu() {
    QFETCH(QString, target);
    QFETCH(bool, opens);
    MainWindow w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    auto *widget = w.findChild<QWidget *>(target);
    QVERIFY(widget);
    // A point of the widget where none of its children lies.
    QPoint at(2, 2);
    if (target == "Panel3D3") at = QPoint(widget->width() - 8, 8);
    if (target == "Panel3D6") at = QPoint(widget->width() / 2, widget->height() - 3);
    if (target != "Panel3D3" && target != "Panel3D6" && target != "Panel3D7")
      at = widget->rect().center();
    QCOMPARE(widget->childAt(at), nullptr);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, widget->mapToGlobal(at));
    QApplication::sendEvent(widget, &event);
    QCOMPARE(w.windowMenu->isVisible(), opens);
    if (opens) {
      const QList<QAction *> items = w.windowMenu->actions();
      QCOMPARE(items.size(), 1);
      QCOMPARE(items[0]->text(), QStringLiteral("Sprache / Language"));
      QVERIFY(items[0]->menu());
      QStringList choices;
      for (QAction *a : items[0]->menu()->actions()) choices << a->text();
      QCOMPARE(choices, (QStringList{"Deutsch", "English"}));
      w.windowMenu->hide();
    }
  }

  // Every ring name fits its box in English, around the box's own centre; German keeps the
  // design's boxes.
  void ringNamesFit() {
    Window main = Make("Main");
    auto *m = static_cast<MainWindow *>(main.widget);
    for (const QString &notation : {SharpsAndFlatsCaption, SharpsOnlyCaption}) {
      if (m->notationButton->text() != notation) m->notationButton->click();
      for (int key = 0; key < 12; ++key) {
        m->keySelectors[std::size_t(key)]->click();
        std::vector<QRect> german;
        for (QLabel *l : m->majorNames)
          if (l) german.push_back(l->geometry());
        for (QLabel *l : m->minorNames) german.push_back(l->geometry());
        QVERIFY(InstallLanguage(Language::English));
        std::size_t i = 0;
        auto check = [&](QLabel *l) {
          const QRect was = german[i++];
          const QString at = QStringLiteral("%1 key %2: %3").arg(notation).arg(key).arg(l->text());
          QVERIFY2(l->fontMetrics().horizontalAdvance(l->text()) <= l->width(), qPrintable(at));
          QVERIFY2(std::abs(l->geometry().center().x() - was.center().x()) <= 1, qPrintable(at));
          QVERIFY2(l->geometry().top() == was.top() && l->height() == was.height(), qPrintable(at));
        };
        for (QLabel *l : m->majorNames)
          if (l) check(l);
        for (QLabel *l : m->minorNames) check(l);
        QVERIFY(InstallLanguage(Language::German));
        i = 0;
        for (QLabel *l : m->majorNames)
          if (l) QCOMPARE(l->geometry(), german[i++]);
        for (QLabel *l : m->minorNames) QCOMPARE(l->geometry(), german[i++]);
      }
    }
  }

  // Chosen in the piano's menu, English is in force at once in the main window and the piano,
  // and German again from the main window's menu; the choice is kept each time.
  void switchingThroughTheMenus() {
    QFile::remove(LanguageFilePath());
    Window main = Make("Main"), piano = Make("Piano");
    auto *p = static_cast<PianoWindow *>(piano.widget);
    auto *m = static_cast<MainWindow *>(main.widget);
    p->keyMenu->findChild<QAction *>("languageEnglish")->trigger();
    QCOMPARE(m->windowTitle(), QStringLiteral("ZAN Circle of Fifths"));
    QCOMPARE(m->chordTitles[0]->caption(), QStringLiteral("Major chord"));
    QCOMPARE(p->volumeFrame->title(), QStringLiteral("Volume  100"));
    QCOMPARE(ReadLanguageChoice(LanguageFilePath()), Language::English);
    m->windowMenu->findChild<QAction *>("languageGerman")->trigger();
    QCOMPARE(m->windowTitle(), QStringLiteral("ZAN Quintenzirkel"));
    QCOMPARE(p->volumeFrame->title(), QStringLiteral("Lautstärke  100"));
    QCOMPARE(p->keyBed->accessibleName(), QStringLiteral("Tastatur"));
    QFile f(LanguageFilePath());
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("de\n"));
    // The settings file and the view choices are written in German either way.
    QFile::remove(LanguageFilePath());
  }

  // The centre names what sounds in the language in force, and changes with it.
  void centreFollows() {
    Window main = Make("Main"), piano = Make("Piano");
    auto *m = static_cast<MainWindow *>(main.widget);
    m->onKeySelected(0);
    const int keys[] = {9 + 12, 12 + 12, 16 + 12, 19 + 12};  // A C E G above the keys' C1
    PianoPlayChord(keys);
    m->UpdateSoundingName();
    QCOMPARE(m->soundingName->text(), QStringLiteral("a7"));
    QCOMPARE(m->soundingFunction->text(), QStringLiteral("vi7 · Tp"));
    QCOMPARE(m->soundingName->accessibleDescription(),
             QStringLiteral("a-Moll-Septakkord; in C-Dur: sechste Stufe, Tonikaparallele"));
    QVERIFY(InstallLanguage(Language::English));
    QCOMPARE(m->soundingName->text(), QStringLiteral("Am7"));
    QCOMPARE(m->soundingFunction->text(), QStringLiteral("vi7 · Tr"));
    QCOMPARE(m->soundingName->accessibleDescription(),
             QStringLiteral("A minor seventh chord; in C major: sixth degree, tonic relative"));
    QCOMPARE(m->soundingFunction->accessibleName(), QStringLiteral("sixth degree, tonic relative"));
    QVERIFY(m->keySelectors[0]->accessibleDescription() == QStringLiteral("fits the notes played"));
    QVERIFY(InstallLanguage(Language::German));
    QCOMPARE(m->soundingName->text(), QStringLiteral("a7"));
    QCOMPARE(m->keySelectors[0]->accessibleDescription(),
             QStringLiteral("passt zu den gespielten Tönen"));
    PianoStopPlaying();
  }

  // The names written on the piano's keys, from the scale the main window sends, in English.
  void keyLabelsFollow() {
    CurrentViewChoices().NoteNames = true;
    CurrentViewChoices().BlackKeyNames = true;
    Window main = Make("Main"), piano = Make("Piano");
    auto *m = static_cast<MainWindow *>(main.widget);
    auto *p = static_cast<PianoWindow *>(piano.widget);
    m->onKeySelected(5);  // F major: B flat
    auto labels = [p] {
      QStringList out;
      for (int i : {0, 1, 3, 10, 11}) out << p->keys[std::size_t(i)]->noteLabel();
      return out;
    };
    const QStringList german = labels();
    QCOMPARE(german, (QStringList{"C1", "Des", "Es", "B", "H"}));
    QVERIFY(InstallLanguage(Language::English));
    QCOMPARE(labels(), (QStringList{"C1", "D♭", "E♭", "B♭", "B"}));
    QVERIFY(p->keys[10]->accessibleDescription().endsWith(QStringLiteral(", labelled B♭")));
    QVERIFY(InstallLanguage(Language::German));
    QCOMPARE(labels(), german);
  }

  // Over random sequences of key selections, notation toggles and language switches, the
  // main window shows at every step the naming's notes in the language in force, and its texts
  // in that language; back in German it is what it would have been without English.
  void randomSwitchesKeepTheDisplay() {
    Window main = Make("Main");
    auto *m = static_cast<MainWindow *>(main.widget);
    m->onKeySelected(0);
    QRandomGenerator random(20270103);
    NoteNaming expected;
    QString notation = SharpsAndFlatsCaption;
    SetNoteNames(expected, notation, 0);
    int key = 0;
    for (int step = 0; step < 300; ++step) {
      const int action = random.bounded(10);
      if (action < 6) {
        key = random.bounded(12);
        m->keySelectors[std::size_t(key)]->click();
        SetNoteNames(expected, notation, key);
      } else if (action < 8) {
        m->notationButton->click();
        notation = ToggledNotation(notation);
        key = 0;
        SetNoteNames(expected, notation, 0);
      } else {
        QVERIFY(InstallLanguage(CurrentLanguage() == Language::German ? Language::English
                                                                      : Language::German));
      }
      const bool english = CurrentLanguage() == Language::English;
      const QString at = QStringLiteral("step %1, key %2, %3, %4")
                             .arg(step)
                             .arg(key)
                             .arg(notation, english ? "en" : "de");
      const KeyDisplay d = ComputeKeyDisplay(expected, key);
      for (std::size_t i = 0; i < 8; ++i)
        QVERIFY2(m->chordCells[i]->caption() == NoteNameIn(CurrentLanguage(), d.Chord[i]),
                 qPrintable(at));
      for (std::size_t i = 0; i < 7; ++i)
        QVERIFY2(m->scaleCells[i]->caption() == NoteNameIn(CurrentLanguage(), d.Scale[i]),
                 qPrintable(at));
      QVERIFY2(
          m->scaleTitle->caption() ==
              (english ? NoteNameIn(Language::English, d.Scale[0]) + " major:" : d.ScaleCaption),
          qPrintable(at));
      for (int i = 12; i < 24; ++i)
        QVERIFY2(m->majorNames[std::size_t(i)]->text() ==
                     NoteNameIn(CurrentLanguage(), expected.MajorNames[std::size_t(i)]),
                 qPrintable(at));
      for (int i = 0; i < 12; ++i)
        QVERIFY2(m->minorNames[std::size_t(i)]->text() ==
                     NoteNameIn(CurrentLanguage(), expected.MinorNames[std::size_t(i)]),
                 qPrintable(at));
      QVERIFY2(m->chordTitles[5]->caption() == (english ? "Minor chord" : "Moll Akkord"),
               qPrintable(at));
      QCOMPARE(m->notationButton->text(), notation);
      if (english) {
        const QStringList left = GermanLeft(Texts(m));
        QVERIFY2(left.isEmpty(), qPrintable(at + ": " + left.join(u'\n')));
      }
    }
  }

  // The submenu of the right-click menus: the same captions in both languages, a choice in
  // force at once in every open window and kept, the tick on the language in force.
  void languageMenu() {
    QFile::remove(LanguageFilePath());
    QMenu menu;
    QMenu *languages = AddLanguageMenu(&menu);
    QCOMPARE(menu.actions().size(), 1);
    QCOMPARE(languages->title(), QStringLiteral("Sprache / Language"));
    auto *german = languages->findChild<QAction *>("languageGerman");
    auto *english = languages->findChild<QAction *>("languageEnglish");
    QVERIFY(german && english);
    QCOMPARE(german->text(), QStringLiteral("Deutsch"));
    QCOMPARE(english->text(), QStringLiteral("English"));
    QVERIFY(german->isChecked() && !english->isChecked());

    Window about = Make("About"), terms = Make("Terms"), list = Make("MidiList");
    english->trigger();
    QCOMPARE(CurrentLanguage(), Language::English);
    QCOMPARE(about.widget->windowTitle(), QStringLiteral("About ZAN Circle of Fifths"));
    QCOMPARE(terms.widget->windowTitle(),
             QStringLiteral("Copyright, Disclaimer of Warranty and Liability"));
    QCOMPARE(InstrumentMenusWindow()->helpMenu->title(), QStringLiteral("Help"));
    QFile kept(LanguageFilePath());
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("en\n"));
    kept.close();
    // The captions stay, and the tick moves when the menu opens.
    QCOMPARE(languages->title(), QStringLiteral("Sprache / Language"));
    QCOMPARE(german->text(), QStringLiteral("Deutsch"));
    emit languages->aboutToShow();
    QVERIFY(english->isChecked() && !german->isChecked());

    // A language chosen elsewhere shows in this menu's tick when it opens.
    InstallLanguage(Language::German);
    emit languages->aboutToShow();
    QVERIFY(german->isChecked() && !english->isChecked());
    english->trigger();
    german->trigger();
    QCOMPARE(CurrentLanguage(), Language::German);
    QCOMPARE(about.widget->windowTitle(), QStringLiteral("Über ZAN Quintenzirkel"));
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("de\n"));
    QFile::remove(LanguageFilePath());
  }
};

QTEST_MAIN(TestLanguageWindows)
#include "test_language_windows.moc"
