#pragma once
// The synthesizer's own native PipeWire playback stream: it asks the graph for a small
// quantum (64 frames at 48 kHz, 1.3 ms), renders in PipeWire's real-time thread and pauses
// while the synthesizer is idle. A scheduler that wakes the audio thread late now and then
// makes the stream ask for a larger quantum, step by step.
#include <memory>

#include "audio/audio_sink.h"

namespace zan::audio {

// A native PipeWire stream, or nullptr when the program is built without libpipewire.
// connectSeconds bounds how long a server may take to take the stream.
std::unique_ptr<AudioSink> NewPipeWireStream(double connectSeconds = 0.5);

}  // namespace zan::audio
