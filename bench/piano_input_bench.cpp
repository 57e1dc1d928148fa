// The piano window played from the MIDI input, median and p99 per message:
//  - from the input's callback on the MIDI system's thread (a test source's thread here) to
//    the translated message handed to the MIDI service, the recording device behind it;
//  - the same for a note into the built-in synthesizer, beside a computer-keyboard key press
//    into the synthesizer in the same run (key event reaching the window -> note handed over).
// Each message meets an idle window, as played notes do. Runs offscreen, ZAN_AUDIO=none
// unless set.
//   piano_input_bench [--messages N]
#include <QApplication>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "midi/midi_input.h"
#include "midi/midi_service.h"
#include "midi/midi_synth.h"
#include "midi_recorder.h"
#include "midi_test_source.h"
#include "piano/piano_window.h"
#include "shared/forms.h"
#include "shared/paths.h"
#include "shared/shared.h"

using namespace zan;
using Clock = std::chrono::steady_clock;

namespace {

double Us(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

double Quantile(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<std::size_t>(q * double(v.size() - 1) + 0.5))];
}

void Print(const char *what, const std::vector<double> &v) {
  std::printf("%-58s median %7.1f us   p99 %7.1f us   (%zu)\n", what, Quantile(v, 0.5),
              Quantile(v, 0.99), v.size());
}

// Incoming note on / note off pairs from a thread of its own; the time from handing the bytes
// to the input until the window has handed the message on (measured by a receiver connected
// after the window's, so it runs once the window's handler returned).
std::vector<double> InputToOutput(int messages, midi::TestInputSource &source) {
  PianoWindow *p = LoadedPianoWindow();
  std::vector<double> latency;
  latency.reserve(std::size_t(messages));
  std::atomic<int> handled{0};
  Clock::time_point sentAt;
  std::atomic<bool> done{false};
  const auto connection = QObject::connect(p->midiInput, &midi::MidiInput::eventReceived, p, [&] {
    latency.push_back(Us(Clock::now() - sentAt));
    if (handled.fetch_add(1, std::memory_order_acq_rel) + 1 == messages) done = true;
  });
  std::thread sender([&] {
    for (int i = 0; i < messages; ++i) {
      const std::uint8_t note = std::uint8_t(48 + (i / 2) % 24);
      const std::uint8_t bytes[3] = {0x90, note, std::uint8_t(i % 2 == 0 ? 100 : 0)};
      sentAt = Clock::now();
      source.send(bytes, 3);
      while (handled.load(std::memory_order_acquire) <= i) std::this_thread::yield();
      std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
  });
  while (!done) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
  sender.join();
  QObject::disconnect(connection);
  return latency;
}

void SendKey(QEvent::Type type, int qtKey, quint32 scan, const char *text) {
  QWidget *target = LoadedPianoWindow()->focusWidget();
  if (!target) target = LoadedPianoWindow()->helpButton;
  QKeyEvent ev(type, qtKey, Qt::NoModifier, scan, 0, 0, QString::fromLatin1(text));
  QApplication::sendEvent(target, &ev);
}

// Computer-keyboard presses (T and Z by turns): key event -> note handed over, synchronous.
std::vector<double> KeyToOutput(int rounds) {
  std::vector<double> out;
  for (int i = 0; i < rounds; ++i) {
    const bool t = i % 2 == 0;
    const auto start = Clock::now();
    SendKey(QEvent::KeyPress, t ? Qt::Key_T : Qt::Key_Z, t ? 28 : 29, t ? "t" : "z");
    out.push_back(Us(Clock::now() - start));
    SendKey(QEvent::KeyRelease, t ? Qt::Key_T : Qt::Key_Z, t ? 28 : 29, t ? "t" : "z");
    std::this_thread::sleep_for(std::chrono::microseconds(300));
  }
  return out;
}

void Unload() {
  UnloadPianoWindow();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace

int main(int argc, char **argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  if (!qEnvironmentVariableIsSet("ZAN_AUDIO")) qputenv("ZAN_AUDIO", "none");
  QApplication app(argc, argv);
  int messages = 4000;
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--messages") == 0) messages = std::atoi(argv[i + 1]);
  messages = std::max(messages, 10) / 2 * 2;
  QTemporaryDir dir;
  ProgramDir = dir.path();
  midi::TestInputSource source;
  midi::InstallTestInputSource(&source);

  {
    midi::Recorder recorder;
    midi::InstallRecorder(&recorder);
    ShowPianoWindow();
    InputToOutput(200, source);  // warm up
    recorder.clear();
    Print("input callback -> message recorded by the service", InputToOutput(messages, source));
    if (recorder.messages().size() != std::size_t(messages))
      std::printf("unexpected message count %zu\n", recorder.messages().size());
    Unload();
    midi::InstallRecorder(nullptr);
  }

  if (midi::FindSoundFont().empty()) {
    std::printf("no General MIDI soundfont installed: synthesizer timings skipped\n");
  } else {
    ShowPianoWindow();
    InputToOutput(200, source);
    KeyToOutput(200);
    // Interleaved in blocks, so both see the same machine state.
    std::vector<double> input, keys;
    for (int block = 0; block < 8; ++block) {
      auto i = InputToOutput(messages / 8 / 2 * 2, source);
      auto k = KeyToOutput(messages / 16);
      input.insert(input.end(), i.begin(), i.end());
      keys.insert(keys.end(), k.begin(), k.end());
    }
    Print("input callback -> note handed to the synthesizer", input);
    Print("computer key press -> note handed to the synthesizer", keys);
    Unload();
  }
  midi::InstallTestInputSource(nullptr);
  return 0;
}
