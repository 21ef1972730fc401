#pragma once
// The master soft limiter. Below kLimiterThreshold the mix passes unchanged
// (bit for bit); above it the level is bent smoothly towards full scale with
// a tanh curve that joins the straight line with the same slope, so loud
// sums saturate gently instead of clipping and never exceed 1.0. It is
// stateless: no look-ahead, no latency, no pumping.

#include <cmath>
#include <cstddef>

namespace audio::engine {

constexpr float kLimiterThreshold = 0.8f;

inline float SoftLimit(float x) {
  float magnitude = std::fabs(x);
  if (magnitude <= kLimiterThreshold) return x;
  constexpr float kHeadroom = 1.0f - kLimiterThreshold;
  float bent = kLimiterThreshold + kHeadroom * std::tanh((magnitude - kLimiterThreshold) / kHeadroom);
  return std::copysign(bent, x);
}

inline void SoftLimit(float* samples, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) samples[i] = SoftLimit(samples[i]);
}

} // namespace audio::engine
