#include "midi/midi_rtmidi.h"
#include "midi/midi_service.h"
#include "midi/midi_synth.h"

namespace zan::midi {

// Device 0 is the built-in synthesizer, so a note sounds with nothing else installed or
// connected; the system's output ports follow.
void CollectSystemDevices(std::vector<DeviceEntry> &out, std::size_t limit) {
  if (out.size() >= limit) return;
  out.push_back({"Eingebauter GM-Synthesizer (FluidSynth)",
                 [] { return std::make_unique<SynthDevice>(SynthOptions::FromEnvironment()); }});
  AppendPortDevices(out, limit);
}

}  // namespace zan::midi
