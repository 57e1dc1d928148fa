#pragma once
// MIDI input: the program's own input port "ZAN Midi Piano" on every MIDI system present
// (ALSA sequencer, JACK), connected by itself to the hardware sources present when it
// opens and to those that appear while it is open, or to the one source ZAN_MIDI_IN names.
// A JACK server that ends and starts again gets a new port, which takes its sources again. Incoming
// bytes are parsed on the MIDI system's thread and the events reach this object's thread through
// Qt's event queue. Nothing here throws; a MIDI system that cannot start offers no port.
// The backends come from one seam (midi/midi_input_backend.h).
#include <QObject>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "midi/midi_input_parser.h"
#include "midi/midi_input_selection.h"

class QTimer;

namespace zan::midi {

class InputBackend;

class MidiInput : public QObject {
  Q_OBJECT

 public:
  explicit MidiInput(QObject *parent = nullptr);
  ~MidiInput() override;

  // Opens with the selection from ZAN_MIDI_IN.
  bool open();
  // True when at least one input port is open; "none" opens nothing and answers false.
  // An open input is closed first.
  bool open(const InputSelection &selection);
  // Events still queued from before are dropped.
  void close();
  bool isOpen() const { return !backends_.empty(); }

  // Our own port on each MIDI system ("ZAN Midi Piano:in" on JACK).
  std::vector<std::string> portNames() const;
  // The sources connected to the input now (on opening, and as sources appear).
  const std::vector<std::string> &connectedSources() const { return connected_; }

  // Any thread. Parses bytes from one source (a whole message or any piece of a byte stream;
  // `parser` keeps that source's state) and queues the events for this object's thread.
  void deliver(InputParser &parser, const std::uint8_t *bytes, std::size_t count);
  // Any thread: a source went away (unplugged, its client ended, the server stopped).
  void deliverSourceLost();
  // Any thread: sources may have appeared; they are connected by the rule of the opening.
  void sourcesChanged();

 signals:
  // On this object's thread, in arrival order.
  void eventReceived(const zan::midi::InputEvent &event);

 private:
  void post(const InputEvent &event);
  void checkSources();
  // Connects what the selection wants and is not connected yet; `report` says on standard
  // error when a named source is not there.
  void connectSources(bool report);

  std::vector<std::unique_ptr<InputBackend>> backends_;
  std::vector<std::string> connected_;
  InputSelection selection_;
  QTimer *checkTimer_ = nullptr;
  std::atomic<unsigned> generation_{0};
};

// The source ports offered now, ALSA sequencer first, then JACK; ZAN_MIDI_IN's port
// numbers count from 1 in this order. The program's own ports are never listed.
std::vector<std::string> InputSourceNames();

}  // namespace zan::midi
