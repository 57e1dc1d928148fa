/*
 * Both process functions reduce a stereo frame to its louder magnitude and scale both samples by
 * the gain limitFrame returns, which carries over between calls, so blocks must arrive in playing
 * order.
 */
#include "audio/audio_limiter.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace zan::audio {

// Share of the remaining gap closed per frame: 150 ms at 48000 Hz gives 1 - exp(-1/7200), about
// 0.00014.
Limiter::Limiter(int sampleRate, float ceiling, double releaseMs)
    : ceiling_(ceiling),
      recovery_(static_cast<float>(1.0 - std::exp(-1000.0 / (releaseMs * sampleRate)))) {}

float Limiter::limitFrame(float peak) {
  const float allowed = peak > ceiling_ ? ceiling_ / peak : 1.0f;
  if (allowed < gain_)
    gain_ = allowed;
  else
    gain_ += (allowed - gain_) * recovery_;
  // Rounding must not let the recovering gain take a sample past the ceiling.
  return std::min(gain_, allowed);
}

void Limiter::processInterleaved(float *samples, int frames) {
  for (std::ptrdiff_t i = 0; i < frames; ++i) {
    float *frame = samples + 2 * i;
    const float g = limitFrame(std::max(std::fabs(frame[0]), std::fabs(frame[1])));
    frame[0] *= g;
    frame[1] *= g;
  }
}

void Limiter::processPlanar(float *left, float *right, int frames) {
  for (int i = 0; i < frames; ++i) {
    const float g = limitFrame(std::max(std::fabs(left[i]), std::fabs(right[i])));
    left[i] *= g;
    right[i] *= g;
  }
}

}  // namespace zan::audio
