// The piano window's MIDI ports: the output and the input opened as chosen in the key bed's
// menu (or as ZAN_MIDI_OUT and ZAN_MIDI_IN say, where set), the two port menus, and a choice
// moving the output or the input at once.
//
// A choice made in a menu while ZAN_MIDI_OUT or ZAN_MIDI_IN is set takes effect for the run
// and is kept like any other; the variable still decides at the next load of the window.
#include <QActionGroup>
#include <QMenu>
#include <cstdio>
#include <cstdlib>

#include "midi/midi_input.h"
#include "midi/midi_service.h"
#include "piano/piano_window.h"
#include "piano/sound_controls.h"
#include "shared/midi_open.h"
#include "shared/midi_out.h"
#include "shared/shared.h"

namespace zan {

using namespace piano;

namespace {

// Whether ZAN_MIDI_IN chooses the sources (set and not empty).
bool MidiInFromEnvironment() {
  const char *selection = std::getenv("ZAN_MIDI_IN");
  return selection && *selection;
}

}  // namespace

void PianoWindow::OpenChosenMidiOut() {
  std::vector<std::string> names;
  if (MidiOutFromEnvironment()) {
    OpenMidiOut();
    names = midi::ListDeviceNames();
  } else {
    const QString &kept = CurrentViewChoices().MidiOut;
    OutputResolution resolved;
    // The synthesizer is device 0 whatever else there is: nothing to ask the MIDI systems.
    if (!kept.isEmpty()) {
      names = midi::ListDeviceNames();
      resolved = ResolveOutputChoice(kept, names);
      if (resolved.missing) std::fprintf(stderr, "%s\n", MissingOutputLine(kept).c_str());
    }
    MidiDeviceId = resolved.device;
    OpenMidiOut();
  }
  midiOutInEffect_ = OutputChoiceShown(MidiDeviceId, names);
}

void PianoWindow::OpenChosenMidiIn() {
  midi::InputSelection selection;
  if (MidiInFromEnvironment()) {
    selection = midi::ParseInputSelection(std::getenv("ZAN_MIDI_IN"));
  } else {
    const MidiInChoice &kept = CurrentViewChoices().MidiIn;
    const InputResolution resolved = kept.kind == MidiInChoice::Kind::Source
                                         ? ResolveInputChoice(kept, midi::InputSourceNames())
                                         : ResolveInputChoice(kept, {});
    if (resolved.missing) std::fprintf(stderr, "%s\n", MissingInputLine(kept.source).c_str());
    selection = resolved.selection;
  }
  midiInput->open(selection);
  midiInInEffect_ = InputChoiceShown(selection, midiInput->connectedSources());
}

void PianoWindow::ChooseMidiIn(const MidiInChoice &choice) {
  // The old sources' events still on their way are dropped with the old opening.
  midiInput->close();
  ReleaseEverything();
  midi::InputSelection selection;
  if (choice.kind == MidiInChoice::Kind::None) selection.mode = midi::InputSelection::Mode::None;
  if (choice.kind == MidiInChoice::Kind::Source)
    selection = {midi::InputSelection::Mode::Source, choice.source.toStdString()};
  midiInput->open(selection);
  midiInInEffect_ = choice;
  CurrentViewChoices().MidiIn = choice;
  SaveViewChoices();
}

void PianoWindow::ChooseMidiOut(const QString &port) {
  ReleaseEverything();
  CloseMidiOut();
  midiOutInEffect_ = port;
  CurrentViewChoices().MidiOut = port;
  SaveViewChoices();
  std::int16_t device = 0;
  if (!port.isEmpty()) {
    const OutputResolution resolved = ResolveOutputChoice(port, midi::ListDeviceNames());
    // A port gone since the menu opened does not open: the message box says so.
    device = resolved.missing ? -1 : resolved.device;
  }
  if (!OpenMidiOutDevice(device)) return;
  // A fresh device starts every channel at program 0 and centre pan, as at the load.
  for (const MidiMessage &m : StoredChannelMessages()) SendMidiMessage(m);
}

// An entry as the menu shows it: the fixed entries in the language in force, ports by their
// own names (which always hold a colon, so never read as a fixed entry).
static QString ShownText(const PortMenuEntry &e) {
  static const char *const fixed[] = {
      QT_TRANSLATE_NOOP("zan::PianoWindow", "Alle Hardware-Quellen"),
      QT_TRANSLATE_NOOP("zan::PianoWindow", "Keiner"),
      QT_TRANSLATE_NOOP("zan::PianoWindow", "Eingebauter Synthesizer")};
  for (const char *text : fixed)
    if (e.text == QString::fromUtf8(text)) return PianoWindow::tr(text);
  return e.text;
}

void PianoWindow::FillPortMenu(QMenu *menu, const std::vector<PortMenuEntry> &entries) {
  menu->clear();
  delete menu->findChild<QActionGroup *>();
  auto *group = new QActionGroup(menu);
  group->setExclusive(true);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const PortMenuEntry &e = entries[i];
    if (e.separatorBefore) menu->addSeparator();
    QAction *a = menu->addAction(ShownText(e));
    a->setCheckable(true);
    a->setChecked(e.checked);
    a->setEnabled(e.enabled);
    a->setData(static_cast<int>(i));
    group->addAction(a);
  }
}

void PianoWindow::onMidiInMenuShown() {
  midiInEntries_ = InputMenuEntries(midi::InputSourceNames(), midiInInEffect_);
  FillPortMenu(midiInMenu, midiInEntries_);
}

void PianoWindow::onMidiOutMenuShown() {
  midiOutEntries_ = OutputMenuEntries(midi::ListDeviceNames(), midiOutInEffect_);
  FillPortMenu(midiOutMenu, midiOutEntries_);
}

void PianoWindow::onMidiInTriggered(QAction *action) {
  const auto i = static_cast<std::size_t>(action->data().toInt());
  if (i < midiInEntries_.size()) ChooseMidiIn(midiInEntries_[i].in);
}

void PianoWindow::onMidiOutTriggered(QAction *action) {
  const auto i = static_cast<std::size_t>(action->data().toInt());
  if (i < midiOutEntries_.size()) ChooseMidiOut(midiOutEntries_[i].out);
}

}  // namespace zan
