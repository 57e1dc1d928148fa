// The piano's port menus "MIDI-Eingang" and "MIDI-Ausgang" on a JACK server of the test's
// own, driven through the real menu actions: two MIDI readers of the test's own stand for two
// output ports, a hardware keyboard and a software source for two sources. A choice moves the
// output or the input while notes sound: every note that sounds gets its note off on the old
// port before anything reaches the new one, and the built-in synthesizer its note offs before
// it is left. The choice is kept across a reload by name; a kept port that is gone falls back
// to the default with one line on standard error; ZAN_MIDI_OUT and ZAN_MIDI_IN still win.
//
// The test runs with a /dev/shm of its own where it may; its server has one fixed name and is
// ended with SIGTERM, also when the test process dies.
#include <jack/jack.h>
#include <signal.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <utility>

#include "audio_analysis.h"
#include "captured_stderr.h"
#include "jack_midi_clients.h"
#include "midi/midi_input.h"
#include "midi/midi_rtmidi.h"
#include "midi/midi_service.h"
#include "midi/midi_synth.h"
#include "piano/held_notes.h"
#include "piano/input_notes.h"
#include "piano/piano_window.h"
#include "piano/sound_controls.h"
#include "private_shm.h"
#include "shared/forms.h"
#include "shared/midi_out.h"
#include "shared/paths.h"
#include "shared/shared.h"
#include "shared/view_choices.h"
#include "test_jack_server.h"

using namespace zan;
using Bytes = zantest::MidiEvents;
using zantest::MidiReader;
using zantest::MidiSource;

namespace {

constexpr const char *kServerName = "zan-piano-ports-test";
const std::vector<unsigned char> kMarker = {0xBF, 102, 127};  // an undefined controller

QString Fmt(const Bytes &events) {
  QStringList out;
  for (const auto &e : events) {
    QStringList bytes;
    for (unsigned char b : e) bytes << QString::number(b, 16);
    out << bytes.join(' ');
  }
  return out.join(QStringLiteral(", "));
}

Bytes AsBytes(const std::vector<MidiMessage> &messages) {
  Bytes out;
  for (const MidiMessage &m : messages) {
    const auto status = static_cast<unsigned char>(m.status);
    if ((status & 0xF0) == 0xC0)
      out.push_back({status, static_cast<unsigned char>(m.data1)});
    else
      out.push_back(
          {status, static_cast<unsigned char>(m.data1), static_cast<unsigned char>(m.data2)});
  }
  return out;
}

bool Has(MidiReader &reader, const std::vector<unsigned char> &event) {
  const Bytes events = reader.events();
  return std::find(events.begin(), events.end(), event) != events.end();
}

// Watches for modal message boxes while it lives, notes their title and text and closes them.
struct BoxWatcher {
  QStringList seen;
  QTimer timer;
  BoxWatcher() {
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [this] {
      auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
      if (!box) return;
      seen << box->windowTitle() + u'|' + box->text();
      box->button(QMessageBox::Ok)->click();
    });
    timer.start();
  }
};

}  // namespace

class PianoPortsJackTest : public QObject {
  Q_OBJECT

  QProcess server_;
  MidiSource keyboard_;  // hardware, as the server's MIDI driver shows a keyboard
  MidiSource pad_;       // a program's source: not hardware
  MidiReader readerA_;
  MidiReader readerB_;
  QTemporaryDir dir_;
  QString choicesPath_;
  QWidget mainWindow_;
  bool haveSynth_ = false;
  // Every message box is seen and closed, so that none waits for a click; a test that expects
  // one takes it from here, any other fails the test.
  BoxWatcher *boxes_ = nullptr;

  void stopServer() {
    if (server_.state() == QProcess::NotRunning) return;
    server_.terminate();
    if (!server_.waitForFinished(5000)) server_.kill();
    server_.waitForFinished(1000);
  }
  // Waits until `done` holds; then a few periods more, so that anything sent by mistake is in.
  template <typename Done>
  bool waitUntil(Done done) {
    for (int i = 0; i < 1000 && !done(); ++i) QTest::qWait(10);
    QTest::qWait(60);
    return done();
  }
  // The output's messages so far are all in once a marker sent after them is.
  bool flushed(MidiReader &reader) {
    SendMidiMessage({kMarker[0], kMarker[1], kMarker[2]});
    return waitUntil([&] { return Has(reader, kMarker); });
  }
  // The piano as loaded by the next start: the choices read from their file first.
  PianoWindow *load() {
    CurrentViewChoices() = ViewChoices{};
    OpenViewChoices(choicesPath_);
    ShowPianoWindow();
    return LoadedPianoWindow();
  }
  void unload() {
    if (PianoWindowLoaded()) UnloadPianoWindow();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  void keep(const MidiInChoice &in, const QString &out) {
    ViewChoices c;
    c.MidiIn = in;
    c.MidiOut = out;
    QVERIFY(QDir().mkpath(QFileInfo(choicesPath_).absolutePath()));
    QFile f(choicesPath_);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(FormatViewChoices(c));
  }
  QByteArray keptFile() {
    QFile f(choicesPath_);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }

  // The submenu of the key bed's menu with this title, opened as the user opens it, which
  // reads its list.
  static QMenu *openSubmenu(PianoWindow *p, const QString &title) {
    for (QAction *a : p->keyMenu->actions()) {
      if (a->text() != title || !a->menu()) continue;
      p->keyMenu->popup(QPoint(0, 0));
      a->menu()->popup(QPoint(0, 0));
      return a->menu();
    }
    return nullptr;
  }
  static void closeMenus(PianoWindow *p) {
    for (QMenu *m : {p->midiInMenu, p->midiOutMenu, p->keyMenu}) m->close();
  }
  // The menu as "[x] text" for the checked entry, "(off)" for one that cannot be chosen.
  static QString shown(PianoWindow *p, const QString &title) {
    QMenu *menu = openSubmenu(p, title);
    if (!menu) return QStringLiteral("no submenu ") + title;
    QStringList out;
    for (QAction *a : menu->actions())
      if (!a->isSeparator())
        out << (a->isChecked() ? QStringLiteral("[x] ") : QString()) + a->text() +
                   (a->isEnabled() ? QString() : QStringLiteral(" (off)"));
    closeMenus(p);
    return out.join(QStringLiteral(", "));
  }
  // Opens the submenu and clicks the entry of this text, as a user does.
  static bool choose(PianoWindow *p, const QString &title, const QString &entry) {
    QMenu *menu = openSubmenu(p, title);
    if (!menu) return false;
    for (QAction *a : menu->actions()) {
      if (a->text() != entry || !a->isEnabled()) continue;
      a->trigger();
      closeMenus(p);
      return true;
    }
    closeMenus(p);
    return false;
  }

 private slots:
  void initTestCase() {
    const QString jackd = QStandardPaths::findExecutable("jackd");
    if (jackd.isEmpty()) QSKIP("jackd is not installed");
    qputenv("JACK_DEFAULT_SERVER", kServerName);
    qputenv("JACK_NO_START_SERVER", "1");
    qputenv("ZAN_AUDIO", "none");  // the synthesizer renders when the test asks
    qunsetenv("ZAN_MIDI_OUT");
    qunsetenv("ZAN_MIDI_IN");
    qunsetenv("ZAN_SOUNDFONT");
    haveSynth_ = !midi::FindSoundFont().empty();
    QVERIFY(dir_.isValid());
    ProgramDir = dir_.path();
    choicesPath_ = dir_.filePath(QStringLiteral("config/ZANAuswahl.ini"));
    MainWindowWidget = &mainWindow_;
    boxes_ = new BoxWatcher;
    QVERIFY2(!midi::JackServerRunning(), "a JACK server named zan-piano-ports-test already runs");
    QVERIFY2(zantest::StartTestJackServer(server_, jackd, kServerName),
             "the JACK server did not come up");
    QVERIFY(keyboard_.start("zankeys", true));
    QVERIFY(pad_.start("zanpad", false));
    QVERIFY(readerA_.start("zanA"));
    QVERIFY(readerB_.start("zanB"));
  }
  void cleanupTestCase() {
    unload();
    keyboard_.stop();
    pad_.stop();
    readerA_.stop();
    readerB_.stop();
    stopServer();
    MainWindowWidget = nullptr;
    delete boxes_;
  }
  void init() {
    readerA_.clear();
    readerB_.clear();
  }
  void cleanup() {
    unload();
    if (!readerA_.running()) QVERIFY(readerA_.start("zanA"));
    const QStringList boxes = std::exchange(boxes_->seen, {});
    QVERIFY2(boxes.isEmpty(), qPrintable(boxes.join(u'\n')));
    midi::ObserveDeviceClose({});
    qunsetenv("ZAN_MIDI_OUT");
    qunsetenv("ZAN_MIDI_IN");
    QVERIFY(piano::HeldCount == 0);
    QVERIFY(piano::IncomingNotes().Empty());
  }

  // The menus list every source and port there is, the fixed entries first, the choice in
  // effect checked.
  void menusListWhatThereIs() {
    keep({}, QStringLiteral("zanA:in"));
    PianoWindow *p = load();
    QVERIFY(p);
    QCOMPARE(shown(p, MidiInMenuText),
             QStringLiteral("[x] Alle Hardware-Quellen, Keiner, zankeys:out, zanpad:out"));
    QCOMPARE(shown(p, MidiOutMenuText),
             QStringLiteral("Eingebauter Synthesizer, [x] zanA:in, zanB:in"));
    // Read when the menu opens: a port that came meanwhile is there.
    MidiReader late;
    QVERIFY(late.start("zanC"));
    QCOMPARE(shown(p, MidiOutMenuText),
             QStringLiteral("Eingebauter Synthesizer, [x] zanA:in, zanB:in, zanC:in"));
    late.stop();
    QCOMPARE(shown(p, MidiOutMenuText),
             QStringLiteral("Eingebauter Synthesizer, [x] zanA:in, zanB:in"));
  }

  // The output moves from one port to another while the keys, the circle's playback and the
  // keyboard with its pedal hold notes: each gets its note off on the old port, before anything
  // reaches the new one, which is told every channel's program and pan.
  void outputMovesWithNothingLeftSounding() {
    keep({MidiInChoice::Kind::Source, QStringLiteral("zankeys:out")}, QStringLiteral("zanA:in"));
    PianoWindow *p = load();
    QVERIFY(p);
    p->channelSlider->setValue(3);
    p->instrumentSelector->setCurrentIndex(19);
    QVERIFY(flushed(readerA_));
    QCOMPARE(readerB_.events().size(), std::size_t(0));
    QCOMPARE(p->midiInput->connectedSources(), std::vector<std::string>{"zankeys:out"});
    readerA_.clear();

    const int octave = ChannelOctave[3];
    p->PlayKey(12);  // the keys
    const int chord[] = {16, 19};
    PianoPlayChord(chord);                              // the circle's playback
    keyboard_.send({{0x90, 50, 90}, {0xB0, 64, 127}});  // the keyboard and its pedal
    QVERIFY(waitUntil([&] { return readerA_.events().size() >= 5; }));
    QCOMPARE(Fmt(readerA_.events()), Fmt(Bytes{{0x93, static_cast<unsigned char>(12 + octave), 100},
                                               {0x93, static_cast<unsigned char>(16 + octave), 100},
                                               {0x93, static_cast<unsigned char>(19 + octave), 100},
                                               {0x93, 50, 90},
                                               {0xB3, 64, 127}}));
    readerA_.clear();

    QVERIFY(choose(p, MidiOutMenuText, QStringLiteral("zanB:in")));
    const Bytes settings = AsBytes(piano::StoredChannelMessages());
    QVERIFY(waitUntil([&] { return readerB_.events().size() >= settings.size(); }));
    QCOMPARE(Fmt(readerA_.events()), Fmt(Bytes{{0x93, static_cast<unsigned char>(16 + octave), 0},
                                               {0x93, static_cast<unsigned char>(19 + octave), 0},
                                               {0x93, static_cast<unsigned char>(12 + octave), 0},
                                               {0x93, 50, 0},
                                               {0xB3, 64, 0}}));
    QCOMPARE(Fmt(readerB_.events()), Fmt(settings));
    QVERIFY(std::find(settings.begin(), settings.end(), Bytes::value_type{0xC3, 19}) !=
            settings.end());
    const auto a = readerA_.times(), b = readerB_.times();
    QVERIFY2(a.back() < b.front(),
             qPrintable(
                 QStringLiteral("last on A at %1, first on B at %2").arg(a.back()).arg(b.front())));
    for (int key = 0; key < piano::KeyCount; ++key) QVERIFY(!p->keys[std::size_t(key)]->pressed());

    // From now on everything plays on B, nothing more on A; the keyboard's own note off for the
    // released note sends nothing.
    readerA_.clear();
    readerB_.clear();
    keyboard_.send({{0x80, 50, 0}, {0x90, 52, 70}});
    QVERIFY(waitUntil([&] { return !readerB_.events().empty(); }));
    QCOMPARE(Fmt(readerB_.events()), Fmt(Bytes{{0x93, 52, 70}}));
    QCOMPARE(readerA_.events().size(), std::size_t(0));
    keyboard_.send({{0x80, 52, 0}});
    QVERIFY(waitUntil([&] { return readerB_.events().size() >= 2; }));
    QCOMPARE(shown(p, MidiOutMenuText),
             QStringLiteral("Eingebauter Synthesizer, zanA:in, [x] zanB:in"));
    QVERIFY(keptFile().contains("\nMidiAusgang=zanB:in\n"));
  }

  // Leaving the built-in synthesizer (device 0): what it still sounds when it is closed is only
  // the release of notes that got their note offs.
  void synthesizerGetsItsNoteOffs() {
    if (!haveSynth_) QSKIP("no General MIDI soundfont installed");
    keep({MidiInChoice::Kind::Source, QStringLiteral("zankeys:out")}, QString());
    PianoWindow *p = load();
    QVERIFY(p);
    auto *synth = dynamic_cast<midi::SynthDevice *>(SharedMidiOutput().device());
    QVERIFY(synth);
    p->instrumentSelector->setCurrentIndex(19);  // a church organ sounds while held
    p->PlayKey(24);
    keyboard_.send({{0x90, 67, 100}, {0xB0, 64, 127}});
    QVERIFY(waitUntil([] { return !piano::IncomingNotes().Empty(); }));
    auto render = [synth](double seconds) {
      const auto n = static_cast<std::size_t>(seconds * synth->sampleRate());
      std::vector<float> l(n), r(n), m(n);
      synth->render(l.data(), r.data(), int(n));
      for (std::size_t i = 0; i < n; ++i) m[i] = 0.5f * (l[i] + r[i]);
      return m;
    };
    const double held = test::Rms(render(0.5));
    QVERIFY2(held > 1e-3, qPrintable(QString::number(held)));
    double tail = -1;
    midi::ObserveDeviceClose([&](midi::Device &device) {
      if (&device != synth) return;
      const std::vector<float> after = render(3.0);
      tail = test::Rms(after, std::size_t(synth->sampleRate() * 2.5));
    });
    QVERIFY(choose(p, MidiOutMenuText, QStringLiteral("zanA:in")));
    QVERIFY2(tail >= 0, "the synthesizer was not closed");
    QVERIFY2(tail < 1e-4, qPrintable(QString::number(tail)));
    QVERIFY(flushed(readerA_));
    // Choosing it again opens a new synthesizer.
    QVERIFY(choose(p, MidiOutMenuText, BuiltInSynthText));
    QVERIFY(dynamic_cast<midi::SynthDevice *>(SharedMidiOutput().device()));
    QCOMPARE(shown(p, MidiOutMenuText),
             QStringLiteral("[x] Eingebauter Synthesizer, zanA:in, zanB:in"));
  }

  // The input moves from one source to another while the old one holds a note with the pedal
  // down: they are released, the old source no longer plays, the new one does.
  void inputMovesLive() {
    keep({}, QStringLiteral("zanA:in"));
    PianoWindow *p = load();
    QVERIFY(p);
    // Every hardware source: the keyboard, not the program's source.
    QCOMPARE(p->midiInput->connectedSources(), std::vector<std::string>{"zankeys:out"});
    QVERIFY(flushed(readerA_));
    readerA_.clear();
    keyboard_.send({{0x90, 60, 100}, {0xB0, 64, 127}});
    QVERIFY(waitUntil([&] { return readerA_.events().size() >= 2; }));
    readerA_.clear();

    QVERIFY(choose(p, MidiInMenuText, QStringLiteral("zanpad:out")));
    QVERIFY(waitUntil([&] { return readerA_.events().size() >= 2; }));
    QCOMPARE(Fmt(readerA_.events()), Fmt(Bytes{{0x90, 60, 0}, {0xB0, 64, 0}}));
    QCOMPARE(p->midiInput->connectedSources(), std::vector<std::string>{"zanpad:out"});
    QVERIFY(!p->keys[36 - 24]->pressed());
    readerA_.clear();
    keyboard_.send({{0x80, 60, 0}, {0x90, 62, 100}});
    pad_.send({{0x90, 64, 80}, {0x80, 64, 0}});
    QVERIFY(waitUntil([&] { return readerA_.events().size() >= 2; }));
    QCOMPARE(Fmt(readerA_.events()), Fmt(Bytes{{0x90, 64, 80}, {0x90, 64, 0}}));
    QCOMPARE(shown(p, MidiInMenuText),
             QStringLiteral("Alle Hardware-Quellen, Keiner, zankeys:out, [x] zanpad:out"));
    QVERIFY(keptFile().contains("\nMidiEingang=zanpad:out\n"));

    QVERIFY(choose(p, MidiInMenuText, NoSourceText));
    QVERIFY(!p->midiInput->isOpen());
    QVERIFY(keptFile().contains("\nMidiEingang=Keiner\n"));
    QVERIFY(choose(p, MidiInMenuText, AllHardwareSourcesText));
    QCOMPARE(p->midiInput->connectedSources(), std::vector<std::string>{"zankeys:out"});
    keyboard_.send({{0x80, 62, 0}});  // held when the input left it: nothing
    readerA_.clear();
    keyboard_.send({{0x90, 65, 90}, {0x80, 65, 0}});
    QVERIFY(waitUntil([&] { return readerA_.events().size() >= 2; }));
    QCOMPARE(Fmt(readerA_.events()), Fmt(Bytes{{0x90, 65, 90}, {0x90, 65, 0}}));
  }

  // Kept by name for the next start: renumbered ports still find the chosen one.
  void keptAcrossReload() {
    keep({}, QString());
    PianoWindow *p = load();
    QVERIFY(p);
    QVERIFY(choose(p, MidiOutMenuText, QStringLiteral("zanB:in")));
    QVERIFY(choose(p, MidiInMenuText, QStringLiteral("zanpad:out")));
    unload();
    QVERIFY(keptFile().contains("\nMidiEingang=zanpad:out\nMidiAusgang=zanB:in\n"));
    // zanB:in becomes device 1 once zanA:in is gone.
    readerA_.stop();
    readerB_.clear();
    p = load();
    QVERIFY(p);
    QVERIFY(flushed(readerB_));
    QCOMPARE(p->midiInput->connectedSources(), std::vector<std::string>{"zanpad:out"});
    QCOMPARE(shown(p, MidiOutMenuText), QStringLiteral("Eingebauter Synthesizer, [x] zanB:in"));
    QCOMPARE(shown(p, MidiInMenuText),
             QStringLiteral("Alle Hardware-Quellen, Keiner, zankeys:out, [x] zanpad:out"));
  }

  // A kept port that is gone at the start: the default, said in one line each; the kept
  // choice stays for a start where the port is back.
  void missingKeptPortsFallBack() {
    if (!haveSynth_) QSKIP("no General MIDI soundfont installed: device 0 would not open");
    keep({MidiInChoice::Kind::Source, QStringLiteral("zangone:out")}, QStringLiteral("zangone:in"));
    const QByteArray before = keptFile();
    test::CapturedStderr err;
    PianoWindow *p = load();
    const QString said = err.take();
    QVERIFY(p);
    const QStringList lines = said.split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 2);
    QVERIFY2(lines.filter(QStringLiteral("\"zangone:in\"")).size() == 1, qPrintable(said));
    QVERIFY2(lines.filter(QStringLiteral("\"zangone:out\"")).size() == 1, qPrintable(said));
    QVERIFY(dynamic_cast<midi::SynthDevice *>(SharedMidiOutput().device()));
    QCOMPARE(p->midiInput->connectedSources(), std::vector<std::string>{"zankeys:out"});
    QCOMPARE(shown(p, MidiOutMenuText),
             QStringLiteral("[x] Eingebauter Synthesizer, zanA:in, zanB:in"));
    QCOMPARE(shown(p, MidiInMenuText),
             QStringLiteral("[x] Alle Hardware-Quellen, Keiner, zankeys:out, zanpad:out"));
    QCOMPARE(keptFile(), before);
  }

  // ZAN_MIDI_OUT and ZAN_MIDI_IN win over the kept choices at every load, and the menus show
  // what they chose. A menu choice still takes effect (and is kept); the variables decide
  // again at the next load.
  void environmentWins() {
    keep({MidiInChoice::Kind::None, {}}, QStringLiteral("zanB:in"));
    qputenv("ZAN_MIDI_OUT", "zanA");
    qputenv("ZAN_MIDI_IN", "zanpad");
    PianoWindow *p = load();
    QVERIFY(p);
    QVERIFY(flushed(readerA_));
    QCOMPARE(readerB_.events().size(), std::size_t(0));
    QCOMPARE(p->midiInput->connectedSources(), std::vector<std::string>{"zanpad:out"});
    QCOMPARE(shown(p, MidiOutMenuText),
             QStringLiteral("Eingebauter Synthesizer, [x] zanA:in, zanB:in"));
    QCOMPARE(shown(p, MidiInMenuText),
             QStringLiteral("Alle Hardware-Quellen, Keiner, zankeys:out, [x] zanpad:out"));
    QVERIFY(choose(p, MidiOutMenuText, QStringLiteral("zanB:in")));
    QVERIFY(flushed(readerB_));
    QVERIFY(choose(p, MidiInMenuText, QStringLiteral("zankeys:out")));
    QCOMPARE(p->midiInput->connectedSources(), std::vector<std::string>{"zankeys:out"});
    unload();
    readerA_.clear();
    readerB_.clear();
    p = load();
    QVERIFY(p);
    QVERIFY(flushed(readerA_));
    QVERIFY(!Has(readerB_, kMarker));
    QCOMPARE(p->midiInput->connectedSources(), std::vector<std::string>{"zanpad:out"});
  }

  // A port gone between the menu's opening and the click: the message of a failed open, and
  // the piano stays silent on it, the choice shown checked.
  void failedOpenOfAChosenPort() {
    keep({}, QStringLiteral("zanA:in"));
    PianoWindow *p = load();
    QVERIFY(p);
    MidiReader late;
    QVERIFY(late.start("zanC"));
    QMenu *menu = openSubmenu(p, MidiOutMenuText);
    QVERIFY(menu);
    QAction *entry = nullptr;
    for (QAction *a : menu->actions())
      if (a->text() == QLatin1String("zanC:in")) entry = a;
    QVERIFY(entry);
    late.stop();
    entry->trigger();
    closeMenus(p);
    const QStringList boxes = std::exchange(boxes_->seen, {});
    QCOMPARE(boxes.size(), 1);
    QVERIFY(boxes.front().startsWith(
        QStringLiteral("ZAN Midi Piano : Initialisierungsfehler|  Der MIDI Mapper öffnet nicht.")));
    QVERIFY(!SharedMidiOutput().isOpen());
    QCOMPARE(shown(p, MidiOutMenuText),
             QStringLiteral("Eingebauter Synthesizer, zanA:in, zanB:in, [x] zanC:in (off)"));
    // Another port plays again.
    QVERIFY(choose(p, MidiOutMenuText, QStringLiteral("zanA:in")));
    QVERIFY(flushed(readerA_));
  }
};

int main(int argc, char **argv) {
  zan::test::PrivateSharedMemory();
  QApplication app(argc, argv);
  PianoPortsJackTest test;
  return QTest::qExec(&test, argc, argv);
}
#include "test_piano_ports_jack.moc"
