#pragma once
// The master soft limiter. Below kLimiterThreshold the mix passes unchanged
// (bit for bit); above it the level is bent smoothly towards full scale with
// a tanh curve that joins the straight line with the same slope, so loud
// sums saturate gently instead of clipping and never exceed 1.0. It is
// stateless: no look-ahead, no latency, no pumping.
//
// The mixer reads the curve from a table (linear interpolation between
// tanh values 1/64 apart); it stays within 1e-5 of the exact curve, a third
// of a 16-bit step, and rises monotonically like it.

#include <cstddef>

namespace audio::engine {

constexpr float kLimiterThreshold = 0.8f;

// The curve as the mixer applies it.
float SoftLimit(float x);
void SoftLimit(float* samples, std::size_t count);

// The curve computed with std::tanh (reference for the table).
float SoftLimitExact(float x);

} // namespace audio::engine
