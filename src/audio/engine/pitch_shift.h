#pragma once
// The pitch-shift effect of a channel: SoundTouch changes the pitch by a
// ratio while keeping the tempo. It sits between a channel's source and its
// resampler, so it works on the sound's own frames and the channel's
// position stays the position of the frame being heard:
//  - SoundTouch needs input ahead of its output (its latency). The shifter
//    reads that much further from the source and keeps the raw frames it fed
//    but has not delivered yet in a queue, frame for frame in step with the
//    shifted output.
//  - A ratio of exactly 1.0 is a bypass: the queued raw frames are delivered
//    first, then the source directly, so the output is bit-identical to the
//    unshifted sound. Switching on or off cross-fades between the raw and
//    the shifted frames of the same positions over kFadeFrames.
//  - At the end of a sound that does not loop, silence is fed to flush the
//    effect; the frames after the end are reported as not real, so the
//    length does not change.

#include "audio/engine/sound.h"

#include <cstddef>
#include <memory>
#include <vector>

namespace soundtouch {
class SoundTouch;
}

namespace audio::engine {

class PitchShifter {
public:
  static constexpr float kMinRatio = 0.5f;
  static constexpr float kMaxRatio = 2.0f;
  static constexpr std::size_t kFadeFrames = 256;

  PitchShifter();
  ~PitchShifter();
  PitchShifter(const PitchShifter&) = delete;
  PitchShifter& operator=(const PitchShifter&) = delete;

  // Drops everything buffered and sets the format of the next input.
  void Reset(int channels, int sampleRate);
  // Writes `frames` frames continuing from the source with the pitch scaled
  // by `ratio`; returns how many lie before the end of the sound (the rest
  // are silence).
  std::size_t Pull(SourceCursor& source, float ratio, float* out, std::size_t frames);

  // True while SoundTouch is in the signal path (shifting or fading).
  bool Engaged() const { return engaged_; }

private:
  std::size_t PullBypass(SourceCursor& source, float* out, std::size_t frames);
  std::size_t PullShifted(SourceCursor& source, float ratio, float* out, std::size_t frames);
  void Engage(float ratio);
  void FeedUntil(SourceCursor& source, std::size_t outputFrames);
  std::size_t PopQueue(float* out, std::size_t frames);

  std::unique_ptr<soundtouch::SoundTouch> touch_;
  int channels_ = 0;
  int sampleRate_ = 0;
  bool broken_ = false; // SoundTouch refused its set-up: bypass only
  bool engaged_ = false;
  float lastRatio_ = 1.0f;
  float mix_ = 0.0f; // 0 raw .. 1 shifted
  // Raw frames fed to SoundTouch and not yet delivered (front at queueFront_).
  std::vector<float> queue_;
  std::size_t queueFront_ = 0; // in frames
  std::size_t queueFrames_ = 0;
  std::size_t queueReal_ = 0; // leading queued frames that precede the end
  std::vector<float> feed_;
  std::vector<float> shifted_;
};

} // namespace audio::engine
