#pragma once
// A peak limiter for the synthesizer's output. The synthesizer's gain is set so that a
// single note sounds as loud as other players' notes; ten loud keys at once would then go
// far over full scale, and this brings such peaks under the ceiling. It looks no sample
// ahead: the gain drops at once to what the loudest sample of a frame allows (so no sample
// ever passes the ceiling, at no added latency) and recovers smoothly afterwards. Below the
// ceiling the sound passes unchanged.
namespace zan::audio {

class Limiter {
 public:
  // ceiling: the largest magnitude let through (full scale is 1). releaseMs: the time the
  // gain takes to recover most of the way after a peak.
  explicit Limiter(int sampleRate = 48000, float ceiling = 0.89f, double releaseMs = 150);

  // In place; both channels are limited together, so the stereo image stays.
  void processInterleaved(float *samples, int frames);
  void processPlanar(float *left, float *right, int frames);

  // The gain applied to the last frame (1 when nothing was limited).
  float gain() const { return gain_; }

 private:
  float limitFrame(float peak);

  float ceiling_;
  float recovery_;
  float gain_ = 1.0f;
};

}  // namespace zan::audio
