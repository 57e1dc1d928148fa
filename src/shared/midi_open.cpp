// Opening the MIDI output, with the one failure the user is told about.
#include "shared/midi_open.h"

#include <QApplication>
#include <QCoreApplication>
#include <QMessageBox>
#include <cstdio>
#include <cstdlib>

#include "midi/midi_input_selection.h"
#include "midi/midi_service.h"
#include "shared/shared.h"

namespace zan {

namespace {

// Style 48: exclamation icon and a single OK button.
void ShowOpenFailure() {
  const QString text = QCoreApplication::translate(
      "MidiOpen",
      "  Der MIDI Mapper öffnet nicht. Er wird entweder gerade von einem anderen Programm "
      "benötigt, oder er wurde nicht korrekt installiert.\n"
      "\n"
      "  Das Midi Piano kann nur dann Töne abspielen, wenn sich der MIDI Mapper öffnen läßt.");
  QMessageBox box(
      QMessageBox::Warning,
      QCoreApplication::translate("MidiOpen", "ZAN Midi Piano : Initialisierungsfehler"), text,
      QMessageBox::Ok, QApplication::activeWindow());
  box.exec();
}

// ZAN_MIDI_OUT when it is set and not empty, else nullptr.
const char *MidiOutSelection() {
  const char *selection = std::getenv("ZAN_MIDI_OUT");
  return selection && *selection ? selection : nullptr;
}

}  // namespace

bool MidiOutFromEnvironment() { return MidiOutSelection() != nullptr; }

void OpenMidiOut() {
  // ZAN_MIDI_OUT picks another device than 0: a device number or part of a port name.
  const char *selection = MidiOutSelection();
  if (selection) {
    const std::vector<std::string> names = midi::ListDeviceNames();
    const auto device = midi::ResolveDeviceSelection(selection, names);
    if (!device) {
      std::fprintf(stderr, "zan: ZAN_MIDI_OUT \"%s\" names no MIDI output; the outputs are: %s\n",
                   selection, midi::NumberedNames(names, 0).c_str());
      CloseMidiOut();
      ShowOpenFailure();
      return;
    }
    MidiDeviceId = *device;
  }
  midi::MidiOutput &output = SharedMidiOutput();
  const midi::ErrorCode result = output.open(MidiDeviceId);
  if (result == midi::NoError) return;
  if (selection)
    std::fprintf(stderr, "zan: ZAN_MIDI_OUT \"%s\": MIDI output %d %s\n", selection,
                 int(MidiDeviceId),
                 result == midi::ErrBadDeviceId ? "is not there" : "did not open");
  ShowOpenFailure();
}

bool OpenMidiOutDevice(std::int16_t device) {
  MidiDeviceId = device;
  if (SharedMidiOutput().open(device) == midi::NoError) return true;
  ShowOpenFailure();
  return false;
}

}  // namespace zan
