/*
 * Turns an output choice into the ordered list of outputs to try, and creates the sink for those
 * kinds that are the program's own streams.
 */
#include "audio/audio_outputs.h"

#include "audio/pipewire_stream.h"
#include "audio/pulse_stream.h"

namespace zan::audio {

std::vector<AudioOutput> OutputsFor(std::string_view choice) {
  if (choice.empty()) return {kAutomaticOutputs.begin(), kAutomaticOutputs.end()};
  if (choice == "none") return {};
  // Must precede the table search, or "pulse" would fall through to a FluidSynth driver of that
  // name.
  if (choice == "pulse") choice = "pulseaudio";
  for (const AudioOutput &output : kAutomaticOutputs)
    if (output.choice == choice) return {output};
  constexpr std::string_view prefix = "fluidsynth:";
  if (choice.substr(0, prefix.size()) == prefix) choice.remove_prefix(prefix.size());
  // Both views point into the caller's text ("fluidsynth:oss" leaves "oss"), which must outlive
  // the result.
  return {AudioOutput{OutputKind::FluidDriver, choice, choice}};
}

std::unique_ptr<AudioSink> NewOwnStream(OutputKind kind, double targetLatencyMs,
                                        double connectSeconds) {
  switch (kind) {
    case OutputKind::PipeWireStream:
      return NewPipeWireStream(connectSeconds);
    case OutputKind::PulseStream:
      return std::make_unique<PulseStream>(targetLatencyMs, connectSeconds);
    case OutputKind::FluidDriver:
      break;
  }
  return nullptr;
}

}  // namespace zan::audio
