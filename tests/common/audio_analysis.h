#pragma once
// Small spectrum tools for tests that listen to the synthesizer's audio.
#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

namespace zan::test {

// Magnitude spectrum of a Hann-windowed signal, zero-padded to a power of two.
struct Spectrum {
  std::vector<double> magnitude;
  double binHz = 0;

  double at(double hz, double toleranceHz) const {
    const auto lo = static_cast<std::size_t>(std::max(0.0, (hz - toleranceHz) / binHz));
    const auto hi =
        std::min(magnitude.size() - 1, static_cast<std::size_t>((hz + toleranceHz) / binHz));
    double best = 0;
    for (std::size_t i = lo; i <= hi; ++i) best = std::max(best, magnitude[i]);
    return best;
  }

  // The median magnitude beside hz (from 5 % to 15 % away on either side): the level of
  // whatever broadband content surrounds a peak there.
  double floorAround(double hz) const {
    std::vector<double> around;
    for (double lo : {hz * 0.85, hz * 1.05}) {
      const auto from = static_cast<std::size_t>(lo / binHz);
      const auto to = std::min(magnitude.size(), static_cast<std::size_t>(lo * 1.1 / binHz) + 1);
      for (std::size_t i = from; i < to; ++i) around.push_back(magnitude[i]);
    }
    if (around.empty()) return 0;
    std::nth_element(around.begin(), around.begin() + around.size() / 2, around.end());
    return around[around.size() / 2];
  }
};

inline Spectrum SpectrumOf(const std::vector<float> &signal, int sampleRate) {
  std::size_t n = 1;
  while (n < signal.size()) n <<= 1;
  std::vector<std::complex<double>> data(n);
  for (std::size_t i = 0; i < signal.size(); ++i) {
    const double w = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * i / (signal.size() - 1));
    data[i] = signal[i] * w;
  }
  // Iterative radix-2 FFT.
  for (std::size_t i = 1, j = 0; i < n; ++i) {
    std::size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(data[i], data[j]);
  }
  for (std::size_t len = 2; len <= n; len <<= 1) {
    const std::complex<double> step = std::polar(1.0, -2 * std::numbers::pi / len);
    for (std::size_t i = 0; i < n; i += len) {
      std::complex<double> w = 1;
      for (std::size_t k = 0; k < len / 2; ++k, w *= step) {
        const auto u = data[i + k], v = data[i + k + len / 2] * w;
        data[i + k] = u + v;
        data[i + k + len / 2] = u - v;
      }
    }
  }
  Spectrum s;
  s.binHz = static_cast<double>(sampleRate) / n;
  s.magnitude.resize(n / 2);
  for (std::size_t i = 0; i < n / 2; ++i) s.magnitude[i] = std::abs(data[i]);
  return s;
}

// The fundamental: the lowest of the strongest peak's subharmonics (peak / k, k = 1..8)
// that still carries a tenth of the peak's magnitude and stands out of its surroundings,
// so that broadband noise (a click, a dropout) does not pass for a low fundamental.
// 0 for silence.
inline double Fundamental(const std::vector<float> &signal, int sampleRate) {
  const Spectrum s = SpectrumOf(signal, sampleRate);
  const auto first = static_cast<std::size_t>(50 / s.binHz);
  const auto last = std::min(s.magnitude.size(), static_cast<std::size_t>(6000 / s.binHz));
  std::size_t peak = first;
  for (std::size_t i = first; i < last; ++i)
    if (s.magnitude[i] > s.magnitude[peak]) peak = i;
  if (s.magnitude[peak] <= 0) return 0;
  const double peakHz = peak * s.binHz;
  for (int k = 8; k >= 1; --k) {
    const double hz = peakHz / k;
    if (hz < 50) continue;
    const double level = s.at(hz, std::max(2 * s.binHz, hz * 0.02));
    if (level >= 0.1 * s.magnitude[peak] && level >= 4 * s.floorAround(hz)) return hz;
  }
  return peakHz;
}

// Distance in semitones between two frequencies.
inline double Semitones(double hz, double referenceHz) { return 12 * std::log2(hz / referenceHz); }

inline double Rms(const std::vector<float> &signal, std::size_t from = 0,
                  std::size_t to = static_cast<std::size_t>(-1)) {
  to = std::min(to, signal.size());
  if (from >= to) return 0;
  double sum = 0;
  for (std::size_t i = from; i < to; ++i) sum += double(signal[i]) * signal[i];
  return std::sqrt(sum / (to - from));
}

// Magnitudes of the first `count` harmonics of f0, scaled so that they sum to 1: the
// tone colour, independent of loudness.
inline std::vector<double> HarmonicProfile(const std::vector<float> &signal, int sampleRate,
                                           double f0, int count = 8) {
  const Spectrum s = SpectrumOf(signal, sampleRate);
  std::vector<double> profile;
  double sum = 0;
  for (int k = 1; k <= count; ++k) {
    profile.push_back(s.at(k * f0, k * f0 * 0.03));
    sum += profile.back();
  }
  for (double &p : profile) p = sum > 0 ? p / sum : 0;
  return profile;
}

inline double ProfileDistance(const std::vector<double> &a, const std::vector<double> &b) {
  double d = 0;
  for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) d += std::abs(a[i] - b[i]);
  return d;
}

}  // namespace zan::test
