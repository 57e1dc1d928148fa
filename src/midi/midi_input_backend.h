#pragma once
// The seam of the MIDI input: one MIDI system's side of it, and the factory that gives an
// opening its backends. The program's factory makes one backend for each MIDI system present
// (ALSA sequencer, JACK); tests install their own (tests/common/midi_test_source.h).
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zan::midi {

class MidiInput;

// One MIDI system's side of the input: our port, the other ports that can feed it, and the
// connections. All calls come from the MidiInput's thread; received bytes go to
// MidiInput::deliver from the system's own thread.
class InputBackend {
 public:
  struct Source {
    std::string name;
    bool hardware;
  };
  virtual ~InputBackend() = default;
  virtual std::string portName() const = 0;
  // The source ports of others, never the program's own.
  virtual std::vector<Source> sources() = 0;
  virtual bool connect(const std::string &source) = 0;
  // Whether that source feeds our port now.
  virtual bool isConnected(const std::string &source) = 0;
  // Called now and then while open; reports sources that went away to the input.
  virtual void check() {}
  virtual bool needsChecks() const { return false; }
  // The MIDI system under the port ended (a JACK server that stopped): the port is gone and
  // a new one is wanted once the system is back.
  virtual bool ended() const { return false; }
  // After ended(): a new backend in this one's place once the system is back, else nullptr.
  virtual std::unique_ptr<InputBackend> reopen(MidiInput &) { return nullptr; }
};

// The backends an opening of `input` gets, in source-number order; none: the input stays
// closed.
using InputBackendFactory =
    std::function<std::vector<std::unique_ptr<InputBackend>>(MidiInput &input)>;

// Makes `factory` the one every opening asks; an empty function gives the MIDI systems'
// own back.
void InstallInputBackends(InputBackendFactory factory);

}  // namespace zan::midi
