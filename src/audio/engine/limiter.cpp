/*
 * Applies the soft-limit curve. Limit interpolates linearly in a precomputed tanh table and is
 * what both SoftLimit overloads call. SoftLimitExact evaluates std::tanh directly as the reference
 * curve.
 */
#include "audio/engine/limiter.h"

#include <array>
#include <cmath>

namespace audio::engine {
namespace {

constexpr float kHeadroom = 1.0f - kLimiterThreshold;
// tanh(u) for u = i / kSteps; at kLast it is 1 within 3e-7.
constexpr int kSteps = 64;
constexpr int kLast = 8 * kSteps;

// Filled once during static initialisation; entry i holds tanh(i / 64).
const std::array<float, kLast + 2> kTanh = [] {
  std::array<float, kLast + 2> table{};
  for (int i = 0; i <= kLast + 1; ++i)
    table[static_cast<std::size_t>(i)] = static_cast<float>(std::tanh(double(i) / kSteps));
  return table;
}();

inline float Limit(float x) {
  const float magnitude = std::fabs(x);
  if (!(magnitude > kLimiterThreshold)) return x; // NaN passes too
  // Converts the excess above the threshold into table steps; a magnitude of 0.9 gives about (0.1
  // / 0.2) * 64 = 32, which is u = 0.5.
  const float position = (magnitude - kLimiterThreshold) / kHeadroom * kSteps;
  float bent = 1.0f;
  // From u = 8 on the output is exactly full scale; below that, entries i and i + 1 are blended by
  // f.
  if (position < static_cast<float>(kLast)) {
    const auto i = static_cast<std::size_t>(position);
    const float f = position - static_cast<float>(i);
    bent = kLimiterThreshold + kHeadroom * (kTanh[i] + f * (kTanh[i + 1] - kTanh[i]));
  }
  return std::copysign(bent, x);
}

} // namespace

float SoftLimit(float x) { return Limit(x); }

void SoftLimit(float* samples, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) samples[i] = Limit(samples[i]);
}

float SoftLimitExact(float x) {
  const float magnitude = std::fabs(x);
  if (magnitude <= kLimiterThreshold) return x;
  const float bent = kLimiterThreshold + kHeadroom * std::tanh((magnitude - kLimiterThreshold) / kHeadroom);
  return std::copysign(bent, x);
}

} // namespace audio::engine
