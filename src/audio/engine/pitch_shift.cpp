/*
 * Implements PitchShifter. Pull picks a path. PullBypass delivers the queued raw frames first and
 * then reads the source directly. PullShifted engages SoundTouch, and FeedUntil feeds it 256-frame
 * blocks while queuing the same raw frames; the output cross-fades between raw and shifted frames
 * at the same positions. PopQueue advances the queue and counts how many delivered frames lie
 * before the end. Reset sets the channel count that every buffer index uses, and the constructor
 * starts with mono at 44100 Hz.
 */
#include "audio/engine/pitch_shift.h"

#include <soundtouch/SoundTouch.h>

#include <algorithm>
#include <cstring>

namespace audio::engine {
namespace {

// Frames read from the source per feeding step; feed_ is sized for two channels of this.
constexpr std::size_t kFeedFrames = 256;

} // namespace

PitchShifter::PitchShifter() : touch_(std::make_unique<soundtouch::SoundTouch>()) {
  feed_.resize(kFeedFrames * 2);
  Reset(1, 44100);
}

PitchShifter::~PitchShifter() = default;

void PitchShifter::Reset(int channels, int sampleRate) {
  // SoundTouch reports bad set-ups by throwing; the formats reaching here
  // are validated, but an exception must never reach the mixer's thread.
  try {
    // SoundTouch is reconfigured only when the format changes; tempo, rate, quick-seek and clear
    // are applied on every Reset.
    if (channels != channels_ || sampleRate != sampleRate_) {
      channels_ = channels;
      sampleRate_ = sampleRate;
      touch_->setChannels(static_cast<unsigned>(channels));
      touch_->setSampleRate(static_cast<unsigned>(sampleRate));
    }
    touch_->setTempo(1.0);
    touch_->setRate(1.0);
    touch_->setSetting(SETTING_USE_QUICKSEEK, 1);
    touch_->clear();
    broken_ = false;
  } catch (...) {
    broken_ = true;
  }
  // These run even when set-up threw, so a broken shifter starts in bypass with an empty queue.
  engaged_ = false;
  lastRatio_ = 1.0f;
  mix_ = 0.0f;
  queue_.clear();
  queueFront_ = queueFrames_ = queueReal_ = 0;
}

std::size_t PitchShifter::Pull(SourceCursor& source, float ratio, float* out, std::size_t frames) {
  // Bypass is taken when set-up failed, or when the shifter is not engaged and the ratio is
  // exactly 1. Once engaged, a ratio of 1 still goes through PullShifted so that it can fade out.
  if (broken_ || (!engaged_ && ratio == 1.0f)) return PullBypass(source, out, frames);
  return PullShifted(source, ratio, out, frames);
}

std::size_t PitchShifter::PopQueue(float* out, std::size_t frames) {
  const std::size_t channels = static_cast<std::size_t>(channels_);
  // n frames leave the queue, but only the leading real ones are counted; with 256 queued and 100
  // real, popping 150 returns 100.
  std::size_t n = std::min(frames, queueFrames_);
  if (out && n) std::memcpy(out, queue_.data() + queueFront_ * channels, n * channels * sizeof(float));
  std::size_t real = std::min(n, queueReal_);
  queueFront_ += n;
  queueFrames_ -= n;
  queueReal_ -= real;
  // An emptied queue restarts at the beginning of its buffer so that the buffer does not keep
  // growing.
  if (queueFrames_ == 0) {
    queue_.clear();
    queueFront_ = 0;
  }
  return real;
}

std::size_t PitchShifter::PullBypass(SourceCursor& source, float* out, std::size_t frames) {
  const std::size_t channels = static_cast<std::size_t>(channels_);
  std::size_t queued = std::min(frames, queueFrames_);
  std::size_t real = PopQueue(out, queued);
  // Fewer real frames than queued means the queue already held the silence after the end, so the
  // source is not read any further.
  if (real < queued) return real; // the end of the sound was in the queue
  return real + source.Read(out + queued * channels, frames - queued);
}

void PitchShifter::Engage(float ratio) {
  touch_->clear();
  touch_->setPitch(ratio);
  // Frames queued from an earlier use are the next ones to be heard: they
  // go through the effect first.
  if (queueFrames_) {
    // Feeds the leftover raw frames back in so that the shifted output stays aligned with the
    // queue.
    touch_->putSamples(queue_.data() + queueFront_ * static_cast<std::size_t>(channels_),
                       static_cast<unsigned>(queueFrames_));
  }
  engaged_ = true;
}

void PitchShifter::FeedUntil(SourceCursor& source, std::size_t outputFrames) {
  const std::size_t channels = static_cast<std::size_t>(channels_);
  // Loops until SoundTouch holds enough output and the queue holds enough raw frames to cross-fade
  // with; each pass adds kFeedFrames to both.
  while (touch_->numSamples() < outputFrames || queueFrames_ < outputFrames) {
    std::size_t got = source.Read(feed_.data(), kFeedFrames);
    if (got < kFeedFrames) {
      // Past the end of the sound, the block is padded with silence to flush the effect.
      std::fill(feed_.begin() + static_cast<std::ptrdiff_t>(got * channels),
                feed_.begin() + static_cast<std::ptrdiff_t>(kFeedFrames * channels), 0.0f);
    }
    // Compacts only when the consumed front is at least as long as the live frames, so the erase
    // moves no more frames than it frees.
    if (queueFront_ > 0 && queueFront_ >= queueFrames_) {
      queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(queueFront_ * channels));
      queueFront_ = 0;
    }
    queue_.insert(queue_.end(), feed_.begin(), feed_.begin() + static_cast<std::ptrdiff_t>(kFeedFrames * channels));
    queueFrames_ += kFeedFrames;
    queueReal_ += got; // real frames only ever precede the silence after the end
    touch_->putSamples(feed_.data(), static_cast<unsigned>(kFeedFrames));
  }
}

std::size_t PitchShifter::PullShifted(SourceCursor& source, float ratio, float* out, std::size_t frames) {
  const std::size_t channels = static_cast<std::size_t>(channels_);
  const bool shifting = ratio != 1.0f;
  if (shifting) lastRatio_ = ratio;
  if (!engaged_)
    Engage(lastRatio_);
  else if (shifting)
    touch_->setPitch(ratio);

  FeedUntil(source, frames);
  shifted_.resize(frames * channels);
  std::size_t got = touch_->receiveSamples(shifted_.data(), static_cast<unsigned>(frames));
  // Any shortfall from SoundTouch is zero-filled, so the blend below always has `frames` shifted
  // frames to read.
  std::fill(shifted_.begin() + static_cast<std::ptrdiff_t>(got * channels), shifted_.end(), 0.0f);

  // The raw frame at the queue's front matches shifted frame 0.
  const std::size_t raw = queueFront_ * channels;
  const float target = shifting ? 1.0f : 0.0f;
  const float step = 1.0f / static_cast<float>(kFadeFrames);
  for (std::size_t i = 0; i < frames; ++i) {
    // mix_ moves one step per frame towards the target, so a full switch takes kFadeFrames (256)
    // frames.
    if (mix_ != target) mix_ = shifting ? std::min(1.0f, mix_ + step) : std::max(0.0f, mix_ - step);
    for (std::size_t c = 0; c < channels; ++c) {
      float dry = queue_[raw + i * channels + c];
      float wet = shifted_[i * channels + c];
      out[i * channels + c] = dry + (wet - dry) * mix_;
    }
  }
  // Advances the queue without copying, since the dry frames were already read above.
  std::size_t real = PopQueue(nullptr, frames);
  if (!shifting && mix_ == 0.0f) {
    // Faded back out: the raw frames still queued are delivered unshifted.
    touch_->clear();
    engaged_ = false;
  }
  // Silence the effect's tail past the end of the sound.
  std::fill(out + real * channels, out + frames * channels, 0.0f);
  return real;
}

} // namespace audio::engine
