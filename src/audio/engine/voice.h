#pragma once
// The mixer's side of a channel: reads the sound through the optional pitch
// effect, resamples it to the output rate and adds it to the mix.
//
// Resampling uses a 16-tap Kaiser-windowed sinc (beta 7, cut-off at 0.9 of
// the source's Nyquist frequency) from a table of 2048 sub-sample phases.
// Images of a 15 kHz tone nudged by 2.3 % stay about 60 dB down (a 4-point
// Hermite leaves them at -14 dB). At a step of exactly 1.0 with no
// fractional offset the source samples are copied unchanged; an in-memory
// sound without an effect is then mixed straight from its samples.

#include "audio/engine/pitch_shift.h"
#include "audio/engine/sound.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace audio::engine {

// Largest frequency as a multiple of the output rate, and the largest block
// the mixer renders at once; together they size the voice's window.
constexpr double kMaxStep = 8.0;
constexpr std::size_t kMaxBlockFrames = 512;
// Frames the interpolator reads before and after the current one.
constexpr std::size_t kSincHistory = 7;
constexpr std::size_t kSincAhead = 8;
// Volume changes are spread over this many frames so they do not click.
constexpr std::size_t kVolumeRampFrames = 64;

// Builds the interpolator's table (a few milliseconds) so that the first
// frequency change on the mixer thread does not pay for it.
void PrepareResampler();

struct VoiceParams {
  bool paused = false;
  float volume = 1.0f;
  double step = 1.0;  // source frames per output frame
  float pitch = 1.0f; // ratio for the attached pitch effect
};

class Voice {
public:
  Voice();

  // Called by the mixer with the command lock held: cheap, no file access.
  // `streamRequest` is the stream request the game thread posted for this
  // start or seek (0 for none).
  void Start(Sound* sound, bool loop, std::uint64_t frame, PitchShifter* shifter, std::uint32_t streamRequest = 0);
  void Seek(std::uint64_t frame, std::uint32_t streamRequest = 0);
  void SetShifter(PitchShifter* shifter);
  // Forgets the sound without touching it (it may already be freed).
  void Stop();

  // Adds `frames` frames to the stereo mix.
  void Render(float* mix, std::size_t frames, const VoiceParams& params);

  bool Active() const { return sound_ != nullptr; }
  bool Finished() const { return finished_; }
  // Position of the frame being heard, in the sound's frames.
  std::uint64_t Position() const;

private:
  void Restart();
  std::size_t PullSource(float* out, std::size_t frames, const VoiceParams& params);
  void FillWindow(std::size_t needed, const VoiceParams& params);
  void Resample(float* out, std::size_t frames, double step);
  void AddToMix(float* mix, const float* voice, std::size_t frames, float volume);
  // An in-memory sound at its own rate with no effect and a steady volume is
  // mixed straight from its samples, without the window; the window is
  // rebuilt from the samples when the resampler is needed again.
  bool CanRenderDirect(double step, float volume) const;
  void RenderDirect(float* mix, std::size_t frames, float volume);
  void RebuildWindow();

  Sound* sound_ = nullptr;
  PitchShifter* shifter_ = nullptr;
  bool loop_ = false;
  bool restartPending_ = false;
  bool shifterChanged_ = false;
  bool finished_ = false;
  int channels_ = 1;
  std::uint64_t length_ = 0;
  std::uint64_t origin_ = 0;         // sound frame where counting started
  std::uint64_t played_ = 0;         // frames advanced since origin_
  std::uint64_t endAt_ = UINT64_MAX; // value of played_ at the end of the sound
  std::uint64_t pulled_ = 0;         // real or padding frames pulled since origin_
  double frac_ = 0.0;
  std::uint32_t streamRequest_ = 0;
  // window_[0] is the frame kSincHistory frames before the one being heard.
  std::vector<float> window_;
  std::size_t windowFrames_ = 0;
  bool windowStale_ = false; // frames were mixed directly since it was filled
  std::vector<float> scratch_;
  float gain_ = 0.0f;
  bool gainSet_ = false;
  SourceCursor cursor_;
};

} // namespace audio::engine
