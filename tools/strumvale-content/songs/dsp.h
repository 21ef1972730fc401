/*
 * Per-sample building blocks of the song synth: a seeded noise source, filters, a band-limited
 * saw, a plucked string and a stereo reverb. Each object holds its own running state and advances
 * one sample per Next, Process, LowPass or Tick call. A separate instance is therefore needed for
 * each voice or channel, and calls must come in sample order. All rates derive from kSampleRate.
 * PluckedString takes Noise by reference, so each pluck advances the caller's generator.
 */
#pragma once
// Small signal-processing pieces the song synth is built from. Everything
// runs at 44100 Hz and is deterministic (no clocks, own noise generator).

#include "score.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace content::songs {

inline constexpr double kTwoPi = 6.283185307179586;

// White noise in -1..1 from a xorshift32 generator.
class Noise {
public:
  // A zero seed becomes 1, since xorshift maps a zero state to zero forever.
  explicit Noise(std::uint32_t seed) : state_(seed ? seed : 1u) {}
  float Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    // The state, read as a signed 32-bit value and scaled by 2^-31, gives values in [-1, 1).
    return static_cast<float>(static_cast<std::int32_t>(state_)) * (1.0f / 2147483648.0f);
  }

private:
  std::uint32_t state_;
};

// Transposed direct form II biquad with the usual cookbook designs.
class Biquad {
public:
  static Biquad LowPass(float frequency, float q) { return Design(frequency, q, 0.0f, 0); }
  static Biquad HighPass(float frequency, float q) { return Design(frequency, q, 0.0f, 1); }
  static Biquad BandPass(float frequency, float q) { return Design(frequency, q, 0.0f, 2); }
  static Biquad Peak(float frequency, float q, float gainDb) { return Design(frequency, q, gainDb, 3); }

  float Process(float x) {
    const float y = b0_ * x + z1_;
    z1_ = b1_ * x - a1_ * y + z2_;
    z2_ = b2_ * x - a2_ * y;
    return y;
  }

private:
  // kind 0 to 3 selects low-pass, high-pass, band-pass or peak. Every coefficient is divided by
  // a0, so Process can leave it out.
  static Biquad Design(float frequency, float q, float gainDb, int kind) {
    const double w = kTwoPi * frequency / kSampleRate;
    const double cosw = std::cos(w), alpha = std::sin(w) / (2.0 * q);
    double b0 = 0, b1 = 0, b2 = 0, a0 = 1, a1 = 0, a2 = 0;
    if (kind == 0) {
      b0 = (1 - cosw) / 2, b1 = 1 - cosw, b2 = (1 - cosw) / 2;
      a0 = 1 + alpha, a1 = -2 * cosw, a2 = 1 - alpha;
    } else if (kind == 1) {
      b0 = (1 + cosw) / 2, b1 = -(1 + cosw), b2 = (1 + cosw) / 2;
      a0 = 1 + alpha, a1 = -2 * cosw, a2 = 1 - alpha;
    } else if (kind == 2) {
      b0 = alpha, b1 = 0, b2 = -alpha;
      a0 = 1 + alpha, a1 = -2 * cosw, a2 = 1 - alpha;
    } else {
      // Peak amplitude is 10^(gainDb/40); for example, 6 dB gives about 1.41.
      const double a = std::pow(10.0, gainDb / 40.0);
      b0 = 1 + alpha * a, b1 = -2 * cosw, b2 = 1 - alpha * a;
      a0 = 1 + alpha / a, a1 = -2 * cosw, a2 = 1 - alpha / a;
    }
    Biquad f;
    f.b0_ = static_cast<float>(b0 / a0);
    f.b1_ = static_cast<float>(b1 / a0);
    f.b2_ = static_cast<float>(b2 / a0);
    f.a1_ = static_cast<float>(a1 / a0);
    f.a2_ = static_cast<float>(a2 / a0);
    return f;
  }
  // Default coefficients pass the input through unchanged.
  float b0_ = 1, b1_ = 0, b2_ = 0, a1_ = 0, a2_ = 0;
  float z1_ = 0, z2_ = 0;
};

class OnePoleHighPass {
public:
  // The pole is exp(-2*pi*f/44100); at 20 Hz that is about 0.99715, so only very slow drift is
  // removed.
  explicit OnePoleHighPass(float frequency) : a_(static_cast<float>(std::exp(-kTwoPi * frequency / kSampleRate))) {}
  float Process(float x) {
    const float y = a_ * (y_ + x - x_);
    x_ = x;
    y_ = y;
    return y;
  }

private:
  float a_;
  float x_ = 0, y_ = 0;
};

// Sawtooth with polyBLEP corrections at the wrap, so high notes stay clean.
class BlepSaw {
public:
  // step_ is the phase advance per sample; for example, 441 Hz gives 0.01.
  explicit BlepSaw(double frequency) : step_(frequency / kSampleRate) {}
  float Next() {
    double value = 2.0 * phase_ - 1.0;
    // Within one step after the wrap and one step before it, a polynomial correction is subtracted
    // to round off the jump. At a step of 0.01, that is the first and last 1% of each cycle.
    if (phase_ < step_) {
      const double t = phase_ / step_;
      value -= t + t - t * t - 1.0;
    } else if (phase_ > 1.0 - step_) {
      const double t = (phase_ - 1.0) / step_;
      value -= t * t + t + t + 1.0;
    }
    phase_ += step_;
    if (phase_ >= 1.0) phase_ -= 1.0;
    return static_cast<float>(value);
  }

private:
  double phase_ = 0.0;
  double step_;
};

// Chamberlin state-variable filter (low-pass output), stable for cutoffs
// well below a sixth of the sample rate.
class StateVariableFilter {
public:
  void SetCutoff(float frequency, float damping) {
    // Sets f = 2*sin(pi*fc/fs) and q = 2*damping. LowPass updates low from the previous band value
    // before band itself changes.
    f_ = 2.0f * std::sin(static_cast<float>(3.14159265358979 * frequency / kSampleRate));
    q_ = damping * 2.0f;
  }
  float LowPass(float x) {
    low_ += f_ * band_;
    const float high = x - low_ - q_ * band_;
    band_ += f_ * high;
    return low_;
  }

private:
  float f_ = 0.1f, q_ = 1.0f;
  float low_ = 0, band_ = 0;
};

// Karplus-Strong string: a delay line one period long, filled with shaped
// noise at the pluck, fed back through a two-point average with the loss
// that gives the requested decay. The period is read with linear
// interpolation so the pitch can bend while the string rings.
class PluckedString {
public:
  PluckedString() : line_(kSize, 0.0f) {}

  void Pluck(double frequency, float amplitude, float brightness, float decaySeconds, Noise& noise) {
    // Period in samples, clamped so reads and writes fit the 4096-sample line; 110 Hz gives about
    // 400.9.
    period_ = std::clamp(kSampleRate / frequency, 4.0, static_cast<double>(kSize - 8));
    // Each period scales the signal by loss, and f*decay periods pass in decay seconds, so the
    // overall drop is 10^-3. For example, 110 Hz over 2 s gives about 0.969. Decay is floored at
    // 0.05 s.
    loss_ = static_cast<float>(std::pow(10.0, -3.0 / (frequency * std::max(0.05f, decaySeconds))));
    const int length = static_cast<int>(period_ + 1.0);
    // Low-passed noise (darker for a soft pluck), then a comb for the pick
    // position, then the mean removed and the peak set to `amplitude`.
    std::vector<float> burst(static_cast<std::size_t>(length));
    // Brightness 1 gives a smoothing of 0.05 (nearly raw noise); brightness 0 gives 0.85.
    const float smooth = 0.85f - 0.8f * std::clamp(brightness, 0.0f, 1.0f);
    float state = 0.0f;
    for (float& value : burst) {
      state = smooth * state + (1.0f - smooth) * noise.Next();
      value = state;
    }
    const int pick = std::max(1, static_cast<int>(period_ * 0.14));
    // Runs downward so each sample subtracts the not-yet-modified value pick samples back.
    for (int i = length - 1; i >= pick; --i)
      burst[static_cast<std::size_t>(i)] -= burst[static_cast<std::size_t>(i - pick)];
    // peak starts above zero so an all-silent burst never divides by zero.
    float mean = 0.0f, peak = 1e-6f;
    for (float value : burst) mean += value;
    mean /= static_cast<float>(length);
    for (float& value : burst) {
      value -= mean;
      peak = std::max(peak, std::fabs(value));
    }
    for (int i = 0; i < length; ++i) {
      // The burst fills the length samples just behind write_, which Tick reads next. The mask
      // wraps indices because the line size is a power of two.
      line_[static_cast<std::size_t>((write_ - length + i) & kMask)] =
          amplitude * burst[static_cast<std::size_t>(i)] / peak;
    }
  }

  float Tick(double pitchRatio) {
    // The -0.5 offsets the half-sample delay of the two-point average. A pitchRatio of 2 halves
    // the delay and raises the pitch an octave.
    const double delay = period_ / pitchRatio - 0.5;
    const double read = static_cast<double>(write_) - delay;
    const double floorRead = std::floor(read);
    const float frac = static_cast<float>(read - floorRead);
    const int i0 = static_cast<int>(floorRead);
    const float a = line_[static_cast<std::size_t>(i0 & kMask)];
    const float b = line_[static_cast<std::size_t>((i0 + 1) & kMask)];
    const float x = a + frac * (b - a);
    // The value written at write_ is read back about one period later: the mean of this and the
    // previous output, scaled by loss.
    line_[static_cast<std::size_t>(write_ & kMask)] = loss_ * 0.5f * (x + last_);
    last_ = x;
    ++write_;
    return x;
  }

private:
  static constexpr int kSize = 4096;
  static constexpr int kMask = kSize - 1;
  std::vector<float> line_;
  // Starts at kSize so that write_ minus a burst length is not negative on the first pluck.
  int write_ = kSize;
  double period_ = 100.0;
  float loss_ = 0.999f;
  float last_ = 0.0f;
};

// A small stereo room (Schroeder/Moorer: damped combs into all-passes).
class Reverb {
public:
  Reverb(float feedback, float damping) : feedback_(feedback), damping_(damping) {
    const std::array<int, 4> combs = {1116, 1188, 1277, 1356};
    const std::array<int, 2> allpasses = {556, 441};
    for (int side = 0; side < 2; ++side) {
      // The right side's lines are 23 samples longer than the left's, so the two channels do not
      // repeat each other.
      for (std::size_t i = 0; i < 4; ++i) comb_[side][i].assign(static_cast<std::size_t>(combs[i] + 23 * side), 0.0f);
      for (std::size_t i = 0; i < 2; ++i)
        allpass_[side][i].assign(static_cast<std::size_t>(allpasses[i] + 23 * side), 0.0f);
    }
  }

  void Process(float input, float& left, float& right) {
    float out[2];
    for (int side = 0; side < 2; ++side) {
      float sum = 0.0f;
      for (std::size_t i = 0; i < 4; ++i) {
        std::vector<float>& line = comb_[side][i];
        std::size_t& at = combAt_[side][i];
        const float y = line[at];
        // A one-pole low-pass sits in the comb feedback, so higher damping darkens the tail; the
        // input enters at 0.015.
        combStore_[side][i] = y * (1.0f - damping_) + combStore_[side][i] * damping_;
        line[at] = 0.015f * input + combStore_[side][i] * feedback_;
        if (++at == line.size()) at = 0;
        sum += y;
      }
      for (std::size_t i = 0; i < 2; ++i) {
        std::vector<float>& line = allpass_[side][i];
        std::size_t& at = allpassAt_[side][i];
        const float delayed = line[at];
        // All-pass stage with feedback 0.5; its output is the delayed sample minus the stage's
        // input.
        line[at] = sum + delayed * 0.5f;
        sum = delayed - sum;
        if (++at == line.size()) at = 0;
      }
      out[side] = sum;
    }
    left = out[0];
    right = out[1];
  }

private:
  float feedback_, damping_;
  std::array<std::array<std::vector<float>, 4>, 2> comb_;
  std::array<std::array<std::size_t, 4>, 2> combAt_{};
  std::array<std::array<float, 4>, 2> combStore_{};
  std::array<std::array<std::vector<float>, 2>, 2> allpass_;
  std::array<std::array<std::size_t, 2>, 2> allpassAt_{};
};

} // namespace content::songs
