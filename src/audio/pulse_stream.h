#pragma once
// An own low-latency PulseAudio playback stream (PipeWire serves the same protocol).
#include <memory>

#include "audio/audio_sink.h"

namespace zan::audio {

class PulseStream final : public AudioSink {
 public:
  // The stream asks for `targetLatencyMs` of buffering between render and the speaker; the
  // server has `connectTimeoutSeconds` to answer each step of connect() and start().
  PulseStream(double targetLatencyMs, double connectTimeoutSeconds);
  ~PulseStream() override;
  PulseStream(const PulseStream &) = delete;
  PulseStream &operator=(const PulseStream &) = delete;

  // Connects to the default server (never spawns one) and learns its default sink's rate.
  bool connect() override;
  std::uint32_t sampleRate() const override;
  bool start(RenderFunction render, std::uint32_t rate) override;
  void stop() override;
  std::string name() const override { return "pulse-stream"; }
  double configuredLatencyMs() const override;
  int underruns() const override;
  double streamLatencyMs() const override;
  void wake() override;
  bool paused() const override;
  bool lost() const override;

  bool serverHung() const override;

  // Whether PulseAudio support is built in at all.
  static bool Available();

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace zan::audio
