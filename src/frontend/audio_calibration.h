#pragma once
// The audio calibration: a click track at a steady beat, the player's taps
// along with it, and the median lag of the taps behind the clicks, which
// becomes the audio offset (AUDIOOFFSET). Pure logic on the click track's
// own clock, so it is tested with scripted taps.

#include <optional>
#include <vector>

namespace frontend {

class AudioCalibration {
public:
  static constexpr double kBeatSeconds = 0.5; // 120 beats per minute
  static constexpr double kFirstClick = 1.0;  // seconds of quiet before the first click
  static constexpr int kLeadInClicks = 4;     // heard, not measured: the player finds the beat
  static constexpr int kClicks = 20;          // all clicks, lead-in included
  static constexpr int kMinTaps = 8;          // measured taps needed for a result
  static constexpr double kMaxLag = kBeatSeconds / 2;

  // When click `index` (0-based) sounds, on the click track's clock.
  static double ClickTime(int index) { return kFirstClick + index * kBeatSeconds; }
  // The track is over a beat after its last click.
  static double Length() { return ClickTime(kClicks - 1) + kBeatSeconds * 2; }

  void Reset() { lags_.clear(); }
  // A tap at `time` on the click track's clock: its lag behind the nearest
  // measured click is kept when it is within half a beat of it.
  void Tap(double time);
  int MeasuredTaps() const { return static_cast<int>(lags_.size()); }
  // The median lag in whole milliseconds (positive: the taps come after the
  // clicks), or nothing before kMinTaps measured taps.
  std::optional<int> OffsetMilliseconds() const;

  // The click track: short wooden clicks, the first of each bar of four
  // higher; mono float samples at `sampleRate`.
  static std::vector<float> ClickTrack(int sampleRate);

private:
  std::vector<double> lags_;
};

} // namespace frontend
