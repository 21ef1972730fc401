/*
 * Measures the level and pitch of blocks of float samples. ExtractChannel takes one channel out of
 * interleaved frames, and Rms and Peak measure its level. ZeroCrossingFrequency times the rising
 * crossings between samples. DominantFrequency windows the largest power-of-two prefix, runs it
 * through the in-place radix-2 Fft and then refines the strongest bin. No function keeps state
 * between calls.
 */
#include "audio/engine/analysis.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

namespace audio::engine {
namespace {

// In-place iterative Cooley-Tukey transform, and the size must be a power of two
// (DominantFrequency makes sure of this). The first loop moves each element to its bit-reversed
// index. Butterflies of length 2, 4, 8 and so on then combine the two halves, and the twiddle w is
// multiplied by root at each step.
void Fft(std::vector<std::complex<double>>& a) {
  const std::size_t n = a.size();
  for (std::size_t i = 1, j = 0; i < n; ++i) {
    std::size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  for (std::size_t len = 2; len <= n; len <<= 1) {
    double angle = -2.0 * std::numbers::pi / static_cast<double>(len);
    std::complex<double> root(std::cos(angle), std::sin(angle));
    for (std::size_t i = 0; i < n; i += len) {
      std::complex<double> w(1.0);
      for (std::size_t k = 0; k < len / 2; ++k) {
        std::complex<double> u = a[i + k];
        std::complex<double> v = a[i + k + len / 2] * w;
        a[i + k] = u + v;
        a[i + k + len / 2] = u - v;
        w *= root;
      }
    }
  }
}

} // namespace

std::vector<float> ExtractChannel(std::span<const float> interleaved, int channels, int channel) {
  std::vector<float> out;
  if (channels <= 0) return out;
  out.reserve(interleaved.size() / static_cast<std::size_t>(channels));
  // Starts at the channel's value in the first frame and steps one frame at a time; with 2
  // channels, channel 1 of 6 values gives indices 1, 3 and 5.
  for (std::size_t i = static_cast<std::size_t>(channel); i < interleaved.size();
       i += static_cast<std::size_t>(channels)) {
    out.push_back(interleaved[i]);
  }
  return out;
}

float Rms(std::span<const float> samples) {
  if (samples.empty()) return 0.0f;
  double sum = 0;
  // Squares are summed in double so that long blocks of small values keep their precision.
  for (float s : samples) sum += static_cast<double>(s) * s;
  return static_cast<float>(std::sqrt(sum / static_cast<double>(samples.size())));
}

float Peak(std::span<const float> samples) {
  float peak = 0;
  for (float s : samples) peak = std::max(peak, std::fabs(s));
  return peak;
}

double ZeroCrossingFrequency(std::span<const float> samples, int sampleRate) {
  double first = -1, last = -1;
  int crossings = 0;
  for (std::size_t i = 1; i < samples.size(); ++i) {
    if (samples[i - 1] < 0.0f && samples[i] >= 0.0f) {
      // Linear interpolation of the crossing point: -0.25 followed by 0.75 places it at (i-1) +
      // 0.25.
      double t = static_cast<double>(i - 1) + samples[i - 1] / static_cast<double>(samples[i - 1] - samples[i]);
      if (crossings == 0) first = t;
      last = t;
      ++crossings;
    }
  }
  if (crossings < 2 || last <= first) return 0.0;
  // crossings-1 whole periods span last-first samples; 11 crossings over 1000 samples at 48000 Hz
  // give 10 periods of 100 samples each, which is 480 Hz.
  return (crossings - 1) * static_cast<double>(sampleRate) / (last - first);
}

double DominantFrequency(std::span<const float> samples, int sampleRate) {
  std::size_t n = 1;
  while (n * 2 <= samples.size()) n *= 2;
  if (n < 64) return 0.0;
  std::vector<std::complex<double>> bins(n);
  for (std::size_t i = 0; i < n; ++i) {
    // A Hann window tapers the cut edges to lower spectral leakage.
    double window = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(n - 1));
    bins[i] = samples[i] * window;
  }
  Fft(bins);
  std::size_t best = 1;
  // Bin 0 (DC) and the bins from n/2 up, which mirror the lower half for real input, are not
  // searched.
  for (std::size_t k = 1; k < n / 2; ++k) {
    if (std::abs(bins[k]) > std::abs(bins[best])) best = k;
  }
  if (std::abs(bins[best]) < 1e-9) return 0.0;
  double offset = 0.0;
  // A parabola through the log magnitudes of the peak and its two neighbours gives a fractional
  // bin offset; this is skipped when a neighbour lies outside the searched range.
  if (best > 1 && best + 1 < n / 2) {
    double a = std::log(std::abs(bins[best - 1]) + 1e-30);
    double b = std::log(std::abs(bins[best]) + 1e-30);
    double c = std::log(std::abs(bins[best + 1]) + 1e-30);
    double denominator = a - 2 * b + c;
    if (denominator != 0.0) offset = 0.5 * (a - c) / denominator;
  }
  // Bin k stands for k * sampleRate / n Hz, so bin 10.2 of 1024 at 48000 Hz is about 478 Hz.
  return (static_cast<double>(best) + offset) * sampleRate / static_cast<double>(n);
}

} // namespace audio::engine
