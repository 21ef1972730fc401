#include "audio/engine/voice.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace audio::engine {
namespace {

constexpr std::size_t kWindowFrames = static_cast<std::size_t>(kMaxBlockFrames * kMaxStep) + 8;

inline float Hermite(float xm1, float x0, float x1, float x2, float t) {
  float c1 = 0.5f * (x1 - xm1);
  float c2 = xm1 - 2.5f * x0 + 2.0f * x1 - 0.5f * x2;
  float c3 = 0.5f * (x2 - xm1) + 1.5f * (x0 - x1);
  return ((c3 * t + c2) * t + c1) * t + x0;
}

} // namespace

Voice::Voice() {
  window_.resize(kWindowFrames * 2);
  scratch_.resize(kMaxBlockFrames * 2);
}

void Voice::Start(Sound* sound, bool loop, std::uint64_t frame, PitchShifter* shifter) {
  sound_ = sound;
  shifter_ = shifter;
  loop_ = loop;
  channels_ = sound->Format().channels;
  length_ = sound->Format().lengthFrames;
  origin_ = frame;
  played_ = 0;
  finished_ = false;
  restartPending_ = true;
  shifterChanged_ = false;
  gainSet_ = false;
}

void Voice::Seek(std::uint64_t frame) {
  origin_ = frame;
  played_ = 0;
  finished_ = false;
  restartPending_ = true;
}

void Voice::SetShifter(PitchShifter* shifter) {
  if (shifter == shifter_) return;
  shifter_ = shifter;
  shifterChanged_ = true;
}

void Voice::Stop() {
  sound_ = nullptr;
  shifter_ = nullptr;
  restartPending_ = false;
}

std::uint64_t Voice::Position() const {
  std::uint64_t position = origin_ + played_;
  if (loop_ && length_ > 0) return position % length_;
  return std::min(position, length_);
}

void Voice::Restart() {
  if (shifterChanged_ && !restartPending_) {
    // The old effect held frames that were read but not yet heard: continue
    // from the frame being heard.
    origin_ = Position();
    played_ = 0;
  }
  std::uint64_t start = origin_;
  if (length_ > 0 && start >= length_) start = loop_ ? start % length_ : length_;
  origin_ = start;
  played_ = 0;
  pulled_ = 0;
  endAt_ = UINT64_MAX;
  frac_ = 0.0;
  cursor_.Start(sound_, loop_, start);
  if (shifter_) shifter_->Reset(channels_, sound_->Format().sampleRate);
  // Silence before the first frame.
  std::fill(window_.begin(), window_.begin() + channels_, 0.0f);
  windowFrames_ = 1;
  restartPending_ = false;
  shifterChanged_ = false;
}

std::size_t Voice::PullSource(float* out, std::size_t frames, const VoiceParams& params) {
  if (shifter_) return shifter_->Pull(cursor_, params.pitch, out, frames);
  return cursor_.Read(out, frames);
}

void Voice::FillWindow(std::size_t needed, const VoiceParams& params) {
  const std::size_t channels = static_cast<std::size_t>(channels_);
  needed = std::min(needed, kWindowFrames);
  while (windowFrames_ < needed) {
    std::size_t want = needed - windowFrames_;
    float* dst = window_.data() + windowFrames_ * channels;
    std::size_t got = 0;
    if (endAt_ == UINT64_MAX) {
      got = PullSource(dst, want, params);
      if (got < want) endAt_ = pulled_ + got;
    }
    std::fill(dst + got * channels, dst + want * channels, 0.0f);
    pulled_ += want;
    windowFrames_ += want;
  }
}

void Voice::Resample(float* out, std::size_t frames, double step) {
  const std::size_t channels = static_cast<std::size_t>(channels_);
  const float* w = window_.data();
  if (step == 1.0 && frac_ == 0.0) {
    std::memcpy(out, w + channels, frames * channels * sizeof(float));
  } else if (channels == 1) {
    for (std::size_t i = 0; i < frames; ++i) {
      double p = frac_ + static_cast<double>(i) * step;
      std::size_t k = static_cast<std::size_t>(p);
      float t = static_cast<float>(p - static_cast<double>(k));
      out[i] = Hermite(w[k], w[k + 1], w[k + 2], w[k + 3], t);
    }
  } else {
    for (std::size_t i = 0; i < frames; ++i) {
      double p = frac_ + static_cast<double>(i) * step;
      std::size_t k = static_cast<std::size_t>(p);
      float t = static_cast<float>(p - static_cast<double>(k));
      const float* f = w + 2 * k;
      out[2 * i] = Hermite(f[0], f[2], f[4], f[6], t);
      out[2 * i + 1] = Hermite(f[1], f[3], f[5], f[7], t);
    }
  }
  double advance = frac_ + static_cast<double>(frames) * step;
  std::size_t consumed = static_cast<std::size_t>(advance);
  frac_ = advance - static_cast<double>(consumed);
  consumed = std::min(consumed, windowFrames_);
  std::memmove(window_.data(), window_.data() + consumed * channels, (windowFrames_ - consumed) * channels * sizeof(float));
  windowFrames_ -= consumed;
  played_ += consumed;
}

void Voice::AddToMix(float* mix, const float* voice, std::size_t frames, float volume) {
  if (!gainSet_) {
    gain_ = volume;
    gainSet_ = true;
  }
  std::size_t i = 0;
  if (gain_ != volume) {
    std::size_t ramp = std::min(frames, kVolumeRampFrames);
    float start = gain_;
    float delta = (volume - start) / static_cast<float>(kVolumeRampFrames);
    for (; i < ramp; ++i) {
      float g = start + delta * static_cast<float>(i + 1);
      if (channels_ == 1) {
        mix[2 * i] += voice[i] * g;
        mix[2 * i + 1] += voice[i] * g;
      } else {
        mix[2 * i] += voice[2 * i] * g;
        mix[2 * i + 1] += voice[2 * i + 1] * g;
      }
    }
    gain_ = ramp == kVolumeRampFrames ? volume : start + delta * static_cast<float>(ramp);
  }
  const float g = gain_;
  if (g == 0.0f && gain_ == volume) return;
  if (channels_ == 1) {
    for (; i < frames; ++i) {
      float s = voice[i] * g;
      mix[2 * i] += s;
      mix[2 * i + 1] += s;
    }
  } else {
    for (; i < frames; ++i) {
      mix[2 * i] += voice[2 * i] * g;
      mix[2 * i + 1] += voice[2 * i + 1] * g;
    }
  }
}

void Voice::Render(float* mix, std::size_t frames, const VoiceParams& params) {
  if (!sound_ || finished_) return;
  if (restartPending_ || shifterChanged_) Restart();
  if (params.paused || frames == 0) return;
  frames = std::min(frames, kMaxBlockFrames);
  const double step = std::clamp(params.step, 1e-6, kMaxStep);
  std::size_t needed = static_cast<std::size_t>(frac_ + static_cast<double>(frames) * step) + 4;
  FillWindow(needed, params);
  Resample(scratch_.data(), frames, step);
  AddToMix(mix, scratch_.data(), frames, params.volume);
  if (played_ >= endAt_) finished_ = true;
}

} // namespace audio::engine
