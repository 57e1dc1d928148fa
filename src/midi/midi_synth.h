#pragma once
// The built-in General MIDI synthesizer, MIDI device 0: FluidSynth with a GM soundfont.
// Its audio goes to the desktop's sound server through a low-latency stream of its own: a
// native PipeWire stream where PipeWire runs, else a PulseAudio stream; without either, to
// JACK or another of FluidSynth's own drivers. The own streams pause while nothing sounds.
// Without an audio output it renders on request into a buffer, which is how tests hear it.
//
// Environment: ZAN_SOUNDFONT names the soundfont (.sf2/.sf3) to load instead of the
// distribution's default GM soundfont. ZAN_AUDIO chooses the output: unset or empty for the
// automatic choice, "none" for no audio output, "pipewire" or "pulseaudio" ("pulse") for
// the own stream on that server only, or one of FluidSynth's own drivers ("jack", "alsa",
// ...; "fluidsynth:pulseaudio" for its PulseAudio driver).
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "audio/audio_outputs.h"
#include "audio/audio_sink.h"
#include "midi/midi_service.h"

namespace zan::midi {

struct SynthOptions {
  // Empty: the first soundfont found by FindSoundFont().
  std::string soundFont;
  // As ZAN_AUDIO: "" automatic, "none", "pipewire", "pulseaudio", or a FluidSynth driver.
  std::string audio;
  // Target latency of the own PulseAudio stream, in milliseconds.
  double targetLatencyMs = 6.0;
  // How long nothing must sound before the own stream pauses.
  double idleSeconds = 2.0;
  // Read ZAN_SOUNDFONT and ZAN_AUDIO.
  static SynthOptions FromEnvironment();
};

// The soundfont paths tried, in order; existing or not.
std::vector<std::string> SoundFontCandidates();
// The first existing candidate, or "" when there is none.
std::string FindSoundFont();

class SynthDevice final : public Device {
 public:
  explicit SynthDevice(SynthOptions options = SynthOptions::FromEnvironment());
  ~SynthDevice() override;
  SynthDevice(const SynthDevice &) = delete;
  SynthDevice &operator=(const SynthDevice &) = delete;

  // Creates the synthesizer, loads the soundfont and starts the audio output; false when
  // the soundfont cannot be loaded or no audio output opens (unless the output is "none").
  // The audio open takes at most about 0.8 s, also against a server that never answers.
  // The own stream comes back by itself when its server ended and starts again. When the
  // server of an own stream takes the connection and does not answer (a stopped server) and
  // no other output opens, the device opens silent and sounds once that server answers.
  bool open() override;
  bool send(MidiMessage message) override;
  void close() override;

  // With the output "none": renders `frames` stereo frames into the two buffers.
  void render(float *left, float *right, int frames);

  int sampleRate() const { return sampleRate_; }
  // Which output plays: "pipewire-stream", "pulse-stream", "fluidsynth:<driver>" or "none".
  const std::string &output() const { return output_; }
  // The audio buffering the output was configured with, in milliseconds.
  double configuredLatencyMs() const;
  // Buffer underruns of the own PulseAudio stream since open (0 for other outputs).
  int underruns() const;
  // The own PulseAudio stream's present latency as its server reports it; -1 otherwise.
  double streamLatencyMs() const;
  const std::string &soundFontPath() const { return soundFontPath_; }
  // Whether the own stream is paused because nothing sounds.
  bool outputPaused() const;
  // Whether the device waits for a hung server to answer before a stream plays.
  bool awaitingServer() const;
  // Frames the synthesizer has rendered since open.
  long renderedFrames() const;

  struct Impl;

 private:
  bool startSink(std::unique_ptr<audio::AudioSink> sink);
  void noteHung(const audio::AudioSink *sink, audio::OutputKind kind);
  bool awaitServer();
  void startReconnecting();
  bool openFluidDriver(const std::string &driver, std::chrono::steady_clock::time_point deadline);

  SynthOptions options_;
  std::unique_ptr<Impl> impl_;
  int sampleRate_ = 48000;
  std::string output_;
  std::string soundFontPath_;
};

}  // namespace zan::midi
