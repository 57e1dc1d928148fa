#pragma once
// Where the built-in synthesizer's sound can go, as one ordered table: the automatic choice
// tries its entries from the top, and ZAN_AUDIO names one of them (or one of FluidSynth's
// own drivers) to take alone.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "audio/audio_sink.h"

namespace zan::audio {

enum class OutputKind : std::uint8_t {
  PipeWireStream,  // the program's own native PipeWire stream
  PulseStream,     // the program's own PulseAudio stream (also PipeWire's PulseAudio layer)
  FluidDriver,     // one of FluidSynth's own audio drivers
};

struct AudioOutput {
  OutputKind kind;
  std::string_view choice;  // the ZAN_AUDIO value that takes this output alone
  std::string_view driver;  // FluidSynth's driver name, for FluidDriver
  bool ownStream() const { return kind != OutputKind::FluidDriver; }
};

// The automatic order: the desktop's server through a stream of our own (native PipeWire
// where it runs, else PulseAudio), then JACK, FluidSynth's PulseAudio driver and ALSA.
inline constexpr std::array<AudioOutput, 5> kAutomaticOutputs = {{
    {OutputKind::PipeWireStream, "pipewire", ""},
    {OutputKind::PulseStream, "pulseaudio", ""},
    {OutputKind::FluidDriver, "jack", "jack"},
    {OutputKind::FluidDriver, "fluidsynth:pulseaudio", "pulseaudio"},
    {OutputKind::FluidDriver, "alsa", "alsa"},
}};

// The outputs to try, in order, for a ZAN_AUDIO value: "" the whole table; "none" nothing;
// an entry's choice ("pulse" is the older name of "pulseaudio") that entry alone;
// "fluidsynth:D" or any other name FluidSynth's driver of that name alone.
std::vector<AudioOutput> OutputsFor(std::string_view choice);

// A new, unconnected own stream of the kind; nullptr for FluidDriver and for a stream the
// program is built without. connectSeconds bounds each step of the server's answer.
std::unique_ptr<AudioSink> NewOwnStream(OutputKind kind, double targetLatencyMs,
                                        double connectSeconds);

}  // namespace zan::audio
