#pragma once
// The system's MIDI output ports through RtMidi: the ALSA sequencer and JACK on Linux, the
// platform's own MIDI service elsewhere. Nothing here throws: an API that cannot start
// simply offers no ports, and a port that vanishes while open makes sends do nothing.
#include <memory>
#include <string>
#include <vector>

#include "midi/jack_probe.h"
#include "midi/midi_service.h"

namespace zan::midi {

// The client name of the program's MIDI output on the ALSA sequencer and JACK. It differs
// from the input's "ZAN Midi Piano", so that the input's JACK port keeps that name whichever
// opens first.
inline constexpr const char *OutputClientName = "ZAN Midi Piano Ausgang";

// RtMidi's API numbers (RtMidi::Api), kept out of this header.
enum class PortApi { Alsa, Jack, WindowsMM, CoreMidi };

// The APIs this platform lists ports of, in listing order.
std::vector<PortApi> PortApis();

// The output port names of one API; empty when the API cannot start here.
std::vector<std::string> PortNames(PortApi api);

// An output port opened by name on open(); open() fails when the port is not there.
std::unique_ptr<Device> MakePortDevice(PortApi api, std::string portName);

// Appends one device for every output port of every API until `out` holds `limit` entries.
// APIs with no chance to start (no sequencer device, no running JACK server) are skipped
// without asking RtMidi, which would print its complaints.
void AppendPortDevices(std::vector<DeviceEntry> &out, std::size_t limit);

}  // namespace zan::midi
