/*
 * Measures how far a player's taps fall behind a fixed click track and turns the median lag into
 * milliseconds. It also synthesizes that click track. Tap stores lags, OffsetMilliseconds reads
 * them, and ClickTrack needs no instance.
 */
#include "frontend/audio_calibration.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace frontend {

void AudioCalibration::Tap(double time) {
  // Takes the nearest click: a tap at 3.2 s gives (3.2 - 1.0) / 0.5 = 4.4, so click 4 at 3.0 s.
  // That is the first measured click, and the lag of +0.2 s is kept because it is under 0.25.
  const int nearest = static_cast<int>(std::lround((time - kFirstClick) / kBeatSeconds));
  if (nearest < kLeadInClicks || nearest >= kClicks) return;
  const double lag = time - ClickTime(nearest);
  if (std::fabs(lag) < kMaxLag) lags_.push_back(lag);
}

std::optional<int> AudioCalibration::OffsetMilliseconds() const {
  if (MeasuredTaps() < kMinTaps) return std::nullopt;
  std::vector<double> sorted = lags_;
  std::sort(sorted.begin(), sorted.end());
  const std::size_t middle = sorted.size() / 2;
  // With an even count the two middle lags are averaged: {0.01, 0.03, 0.05, 0.07} gives 0.04,
  // returned as 40 ms.
  const double median = sorted.size() % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2.0;
  return static_cast<int>(std::lround(median * 1000.0));
}

std::vector<float> AudioCalibration::ClickTrack(int sampleRate) {
  // The buffer holds the whole track: (1.0 + 19 * 0.5 + 1.0) = 11.5 s, times the rate.
  std::vector<float> samples(static_cast<std::size_t>(Length() * sampleRate), 0.0f);
  constexpr double kClickSeconds = 0.04;
  for (int i = 0; i < kClicks; ++i) {
    const double pitch = i % 4 == 0 ? 1760.0 : 1320.0;
    const auto start = static_cast<std::size_t>(std::lround(ClickTime(i) * sampleRate));
    const auto length = static_cast<std::size_t>(kClickSeconds * sampleRate);
    for (std::size_t n = 0; n < length && start + n < samples.size(); ++n) {
      const double t = static_cast<double>(n) / sampleRate;
      const double envelope = std::exp(-t * 90.0);
      samples[start + n] = static_cast<float>(0.7 * envelope * std::sin(2.0 * std::numbers::pi * pitch * t));
    }
  }
  return samples;
}

} // namespace frontend
