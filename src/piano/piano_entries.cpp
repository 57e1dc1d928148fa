// The piano window's entry points for the other windows (shared/forms.h), over the one
// loaded window.
#include <QComboBox>
#include <QPointer>

#include "piano/keys_shown.h"
#include "piano/piano_window.h"

namespace zan {
namespace {

// Set by ShowPianoWindow; a window leaves it as soon as it unloads, though it is deleted later.
QPointer<PianoWindow> gPianoWindow;

}  // namespace

PianoWindow *LoadedPianoWindow() { return gPianoWindow.data(); }

void ForgetLoadedPianoWindow(const PianoWindow *window) {
  if (gPianoWindow == window) gPianoWindow = nullptr;
}

void ShowPianoWindow() {
  if (!gPianoWindow) {
    gPianoWindow = new PianoWindow();
    gPianoWindow->Load();
  }
  if (!gPianoWindow) return;
  gPianoWindow->showNormal();
  gPianoWindow->raise();
  gPianoWindow->activateWindow();
}

void UnloadPianoWindow() {
  if (gPianoWindow) gPianoWindow->Unload();
}

bool PianoWindowLoaded() { return !gPianoWindow.isNull(); }

void PianoShowScale(const ScaleOnKeys &scale) {
  if (gPianoWindow)
    gPianoWindow->ShowScale(scale);
  else
    piano::ShownScale = scale;
}

void PianoPlayChord(std::span<const int> keyIndices) {
  if (gPianoWindow) gPianoWindow->PlayChord(keyIndices);
}

void PianoPlaySequence(std::span<const int> keyIndices, int paceMs) {
  if (gPianoWindow) gPianoWindow->PlaySequence(keyIndices, paceMs);
}

void PianoPlaySteps(std::span<const std::vector<int>> steps, int paceMs, bool hold) {
  if (gPianoWindow) gPianoWindow->PlaySteps(steps, paceMs, hold);
}

bool PianoPlaybackRunning() { return gPianoWindow && gPianoWindow->SequenceRunning(); }

void PianoStopPlaying() {
  if (gPianoWindow) gPianoWindow->StopPlaying();
}

void PianoSelectInstrument(int program) {
  if (!gPianoWindow) return;
  if (program >= 0 && program < gPianoWindow->instrumentSelector->count())
    gPianoWindow->instrumentSelector->setCurrentIndex(program);
}

}  // namespace zan
