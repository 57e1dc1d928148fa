// Piano window timings, medians of repeated runs:
//  - key event reaching the window -> its MIDI message handed to the MIDI service (with the
//    recording device behind it, and with the built-in synthesizer);
//  - a full load of the piano window including opening the synthesizer, and its unload;
//  - naming a set of held notes as a chord, with its function in the selected key and the
//    keys that fit (what runs after every key event), alone and added to the key event.
// Runs offscreen unless QT_QPA_PLATFORM says otherwise; the synthesizer plays into the sound
// server when ZAN_AUDIO allows it (bench/private_pulse.sh gives a private one), else "none".
#include <QApplication>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "main_window/chord_names.h"
#include "main_window/harmony.h"
#include "main_window/main_window.h"
#include "midi/midi_service.h"
#include "midi/midi_synth.h"
#include "midi_recorder.h"
#include "piano/held_notes.h"
#include "piano/piano_window.h"
#include "shared/forms.h"
#include "shared/midi_out.h"
#include "shared/paths.h"
#include "shared/shared.h"

using namespace zan;
using Clock = std::chrono::steady_clock;

namespace {

struct Stats {
  double median, p90, min;
};
Stats Summarise(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return {v[v.size() / 2], v[v.size() * 9 / 10], v.front()};
}

void SendKey(QEvent::Type type, int qtKey, quint32 scan, const char *text) {
  QWidget *target = LoadedPianoWindow()->focusWidget();
  QKeyEvent ev(type, qtKey, Qt::NoModifier, scan, 0, 0, QString::fromLatin1(text));
  QApplication::sendEvent(target, &ev);
}

// Key press (T, note on) to message handed to the service, in microseconds.
// The message is handed over synchronously, before sendEvent returns.
std::vector<double> KeyToMessage(int rounds) {
  std::vector<double> out;
  out.reserve(std::size_t(rounds));
  for (int i = 0; i < rounds; ++i) {
    // Alternate keys so that no press is absorbed as a repeat.
    const bool t = i % 2 == 0;
    const auto start = Clock::now();
    SendKey(QEvent::KeyPress, t ? Qt::Key_T : Qt::Key_Z, t ? 28 : 29, t ? "t" : "z");
    const auto end = Clock::now();
    out.push_back(std::chrono::duration<double, std::micro>(end - start).count());
    SendKey(QEvent::KeyRelease, t ? Qt::Key_T : Qt::Key_Z, t ? 28 : 29, t ? "t" : "z");
    if (i % 200 == 0) QCoreApplication::processEvents();  // let repaints happen now and then
  }
  return out;
}

void Print(const char *what, const Stats &s, const char *unit) {
  std::printf("%-58s median %9.2f %s   p90 %9.2f   min %9.2f\n", what, s.median, unit, s.p90,
              s.min);
}

// Naming held notes (the set built from a note list, recognized, spelled, its function in
// the key and the fitting keys found, all texts made), in nanoseconds per naming, over
// chords, intervals, single notes and no-chords alike, in changing keys.
std::vector<double> NamingCost(int rounds) {
  static const std::vector<std::vector<int>> sets = {{60, 64, 67},
                                                     {64, 67, 72},
                                                     {55, 59, 62, 65},
                                                     {57, 60, 64, 67},
                                                     {59, 62, 65, 68},
                                                     {68, 72, 76},
                                                     {62, 67, 72},
                                                     {60},
                                                     {60, 61, 62},
                                                     {36, 48, 52, 55, 60},
                                                     {60, 64},
                                                     {},
                                                     {62, 66, 69, 72},
                                                     {60, 64, 67, 70, 74},
                                                     {63, 67, 70, 72, 74},
                                                     {59, 62, 65}};
  NoteNaming naming;
  SetNoteNames(naming, SharpsAndFlatsCaption, 0);
  constexpr int batch = 1000;
  std::vector<double> out;
  out.reserve(std::size_t(rounds));
  qsizetype sink = 0;
  for (int r = 0; r < rounds; ++r) {
    const auto start = Clock::now();
    for (int i = 0; i < batch; ++i) {
      SoundingNotes notes;
      for (int n : sets[std::size_t(i) % sets.size()]) notes.Add(n);
      const CentreText t = DescribeSounding(naming, notes, (i / 16) % 12);
      sink += t.Name.size() + t.Second.size() + t.Spoken.size() + t.FittingKeys;
    }
    out.push_back(std::chrono::duration<double, std::nano>(Clock::now() - start).count() / batch);
  }
  if (sink == 0) std::printf("naming produced nothing\n");
  return out;
}

}  // namespace

int main(int argc, char **argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  if (!qEnvironmentVariableIsSet("ZAN_AUDIO") && qEnvironmentVariableIsEmpty("PULSE_SERVER"))
    qputenv("ZAN_AUDIO", "none");
  QApplication app(argc, argv);
  QTemporaryDir dir;
  ProgramDir = dir.path();

  NamingCost(50);  // warm up
  Print("naming held notes, function in the key, fitting keys (ns)", Summarise(NamingCost(500)),
        "ns");

  // 1. Key event -> service, with the recording device behind the service.
  {
    midi::Recorder recorder;
    midi::InstallRecorder(&recorder);
    std::vector<double> loads;
    for (int i = 0; i < 15; ++i) {
      const auto start = Clock::now();
      ShowPianoWindow();
      QCoreApplication::processEvents();
      loads.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
      UnloadPianoWindow();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    Print("piano window load, recording device, first paint (ms)", Summarise(loads), "ms");
    ShowPianoWindow();
    KeyToMessage(500);  // warm up
    recorder.clear();
    Print("key press -> message recorded by the service (us)", Summarise(KeyToMessage(20000)),
          "us");
    if (recorder.messages().size() != 40000) std::printf("unexpected message count\n");
    {
      // With the circle listening to the held notes, scale marks and note names shown.
      MainWindow circle;
      circle.onKeySelected(0);
      circle.show();
      PianoWindow *piano = LoadedPianoWindow();
      piano->SetNoteNamesShown(true);
      piano->SetScaleMarksShown(true);
      KeyToMessage(500);
      recorder.clear();
      Print("the same, circle naming what sounds, marks and names on (us)",
            Summarise(KeyToMessage(20000)), "us");
      // The centre's name, done once after each change from the event loop: a triad named,
      // then silence.
      std::vector<double> naming;
      for (int i = 0; i < 2000; ++i) {
        for (int k : {48, 52, 55}) piano->PlayKey(k + (i % 2));
        const auto start = Clock::now();
        circle.UpdateSoundingName();
        naming.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
        piano->ReleaseAllNotes();
        circle.UpdateSoundingName();
        if (i % 200 == 0) QCoreApplication::processEvents();
      }
      Print("centre name after a change, deferred from the key event (us)", Summarise(naming),
            "us");
      // A key event and the naming it causes, one after the other: the press reaches the
      // service, then the centre is named (name, function, key marks) as the event loop
      // would do it right after.
      std::vector<double> both;
      for (int i = 0; i < 20000; ++i) {
        const bool t = i % 2 == 0;
        const auto start = Clock::now();
        SendKey(QEvent::KeyPress, t ? Qt::Key_T : Qt::Key_Z, t ? 28 : 29, t ? "t" : "z");
        circle.UpdateSoundingName();
        both.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
        SendKey(QEvent::KeyRelease, t ? Qt::Key_T : Qt::Key_Z, t ? 28 : 29, t ? "t" : "z");
        circle.UpdateSoundingName();
        if (i % 200 == 0) QCoreApplication::processEvents();
      }
      Print("key press -> message + centre named, function, marks (us)", Summarise(both), "us");
      piano->SetNoteNamesShown(false);
    }
    UnloadPianoWindow();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    midi::InstallRecorder(nullptr);
  }

  // 2. The same into the built-in synthesizer, and full loads including opening it.
  if (midi::FindSoundFont().empty()) {
    std::printf("no General MIDI soundfont installed: synthesizer timings skipped\n");
    return 0;
  }
  std::vector<double> loads, unloads;
  std::string output;
  for (int i = 0; i < 15; ++i) {
    const auto start = Clock::now();
    ShowPianoWindow();
    QCoreApplication::processEvents();  // the first paint
    loads.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    if (auto *synth = dynamic_cast<midi::SynthDevice *>(SharedMidiOutput().device()))
      output = synth->output();
    if (i == 14) {
      KeyToMessage(200);
      Print("key press -> note handed to the synthesizer (us)", Summarise(KeyToMessage(5000)),
            "us");
    }
    const auto u = Clock::now();
    UnloadPianoWindow();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    unloads.push_back(std::chrono::duration<double, std::milli>(Clock::now() - u).count());
  }
  std::printf("synthesizer output: %s\n", output.empty() ? "(open failed)" : output.c_str());
  Print("piano window load incl. synthesizer open, first paint (ms)", Summarise(loads), "ms");
  Print("piano window unload incl. settings write, close (ms)", Summarise(unloads), "ms");
  return 0;
}
