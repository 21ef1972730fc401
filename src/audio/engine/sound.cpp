/*
 * Builds sounds from decoders and reads their frames for the mixer. CreateSample decodes the whole
 * file up front into one interleaved float vector, bounded by kMaxSampleSeconds, while
 * CreateStream hands the decoder to a StreamFeeder registered with the decode thread; the
 * destructor unregisters it. SourceCursor::Start binds a channel to a sound and, for a stream, to
 * a feeder request, and Read then either copies from the sample vector or takes frames from the
 * feeder's ring. The other methods only read or set per-sound defaults and loop flags, which a
 * channel copies when it starts.
 */
#include "audio/engine/sound.h"

#include "audio/engine/decode_thread.h"
#include "audio/engine/system.h"

#include <algorithm>
#include <cstring>

namespace audio::engine {
namespace {

// Frames asked of the decoder per Read while loading a sample; `block` holds this many frames of
// every channel.
constexpr std::size_t kDecodeStepFrames = 4096;

} // namespace

Result Sound::CreateSample(System* system, std::unique_ptr<Decoder> decoder, unsigned mode,
                           std::unique_ptr<Sound>& out) {
  out.reset();
  const AudioFormat format = decoder->Format();
  // Example: at 44100 Hz the cap is 600 * 44100 = 26,460,000 frames; a header claiming more fails
  // with Memory before anything is decoded.
  const std::uint64_t maxFrames = kMaxSampleSeconds * static_cast<std::uint64_t>(format.sampleRate);
  if (format.lengthFrames > maxFrames) return Result::Memory;
  std::unique_ptr<Sound> sound(new Sound());
  const std::size_t channels = static_cast<std::size_t>(format.channels);
  // The declared length only reserves: a damaged file may hold less (or more,
  // up to the bound) than its header says.
  sound->samples_.reserve(static_cast<std::size_t>(format.lengthFrames) * channels);
  std::vector<float> block(kDecodeStepFrames * channels);
  std::uint64_t frames = 0;
  while (frames < maxFrames) {
    // The smaller of one step and the room left under the cap, so the total never passes
    // maxFrames.
    std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(kDecodeStepFrames, maxFrames - frames));
    std::size_t got = decoder->Read(block.data(), want);
    // A decoder that returns 0 has nothing more, whatever the header claimed.
    if (got == 0) break;
    sound->samples_.insert(sound->samples_.end(), block.begin(),
                           block.begin() + static_cast<std::ptrdiff_t>(got * channels));
    frames += got;
  }
  sound->samples_.shrink_to_fit();
  sound->system_ = system;
  sound->mode_ = mode & ~kCreateStream;
  sound->format_ = format;
  // The stored length is the count actually decoded, so ReadSample can never index past the end of
  // samples_.
  sound->format_.lengthFrames = frames;
  sound->defaultFrequency_ = static_cast<float>(format.sampleRate);
  out = std::move(sound);
  return Result::Ok;
}

Result Sound::CreateStream(System* system, DecodeThread* thread, std::unique_ptr<Decoder> decoder, unsigned mode,
                           std::unique_ptr<Sound>& out) {
  std::unique_ptr<Sound> sound(new Sound());
  sound->system_ = system;
  // The stream bit marks the mode even when the caller left it out, since IsStream itself is
  // decided by the feeder.
  sound->mode_ = mode | kCreateStream;
  sound->format_ = decoder->Format();
  sound->defaultFrequency_ = static_cast<float>(sound->format_.sampleRate);
  // The feeder is shared with the decode thread, which begins servicing it once Add registers it.
  sound->feeder_ = std::make_shared<StreamFeeder>(std::move(decoder), thread);
  sound->thread_ = thread;
  thread->Add(sound->feeder_);
  out = std::move(sound);
  return Result::Ok;
}

Sound::~Sound() {
  // Only streams set thread_; samples have nothing to unregister.
  if (thread_) thread_->Remove(feeder_.get());
}

Result Sound::GetLength(unsigned& milliseconds) const {
  // Example: 88200 frames at 44100 Hz gives 2000 ms; anything past the unsigned range is clamped.
  std::uint64_t ms = format_.lengthFrames * 1000 / static_cast<std::uint64_t>(format_.sampleRate);
  milliseconds = static_cast<unsigned>(std::min<std::uint64_t>(ms, 0xFFFFFFFFu));
  return Result::Ok;
}

Result Sound::GetLengthPcm(std::uint64_t& frames) const {
  frames = format_.lengthFrames;
  return Result::Ok;
}

Result Sound::GetDefaults(float* frequency, int* priority) const {
  if (frequency) *frequency = defaultFrequency_;
  if (priority) *priority = defaultPriority_;
  return Result::Ok;
}

Result Sound::SetDefaults(float frequency, int priority) {
  // The negated comparison also rejects a NaN frequency; priority must stay within 0..256.
  if (!(frequency > 0.0f) || priority < 0 || priority > 256) return Result::InvalidParam;
  defaultFrequency_ = frequency;
  defaultPriority_ = priority;
  return Result::Ok;
}

Result Sound::GetFormat(int* channels, int* sampleRate) const {
  if (channels) *channels = format_.channels;
  if (sampleRate) *sampleRate = format_.sampleRate;
  return Result::Ok;
}

Result Sound::GetMode(unsigned& mode) const {
  mode = mode_;
  return Result::Ok;
}

Result Sound::SetMode(unsigned mode) {
  // Only the loop bits are taken from `mode`; every other bit of mode_ is kept. Asking for both
  // loop bits at once is refused.
  unsigned loopBits = mode & (kLoopOff | kLoopNormal);
  if (loopBits == (kLoopOff | kLoopNormal)) return Result::InvalidParam;
  mode_ = (mode_ & ~(kLoopOff | kLoopNormal)) | loopBits;
  return Result::Ok;
}

// Goes through the System so that its channels are stopped under the engine lock before the sound
// is freed.
Result Sound::Release() { return system_ ? system_->ReleaseSound(this) : Result::InvalidHandle; }

void SourceCursor::Start(Sound* sound, bool loop, std::uint64_t frame, std::uint32_t streamRequest) {
  sound_ = sound;
  loop_ = loop;
  frame_ = frame;
  skip_ = 0;
  request_ = 0;
  if (StreamFeeder* feeder = sound->Feeder()) {
    // A request posted earlier is reused only while it is still the feeder's latest; otherwise a
    // new one is posted from `frame`, which also wakes the decode thread.
    request_ = streamRequest != 0 && feeder->IsCurrent(streamRequest) ? streamRequest : feeder->Request(frame, loop);
  }
}

std::size_t SourceCursor::Read(float* out, std::size_t frames) {
  if (!sound_ || frames == 0) return 0;
  return sound_->IsStream() ? ReadStream(out, frames) : ReadSample(out, frames);
}

std::size_t SourceCursor::ReadSample(float* out, std::size_t frames) {
  const std::uint64_t length = sound_->Format().lengthFrames;
  const std::size_t channels = static_cast<std::size_t>(sound_->Format().channels);
  const float* data = sound_->Samples().data();
  std::size_t done = 0;
  while (done < frames) {
    // At the end a non-looping sound stops short; an empty looping sound would never advance, so
    // it stops too.
    if (frame_ >= length) {
      if (!loop_ || length == 0) break;
      frame_ = 0;
    }
    // Copies up to the end of the sound in one go. Example: length 1000, frame_ 900, 256 wanted,
    // looping: 100 frames, a wrap to 0, then 156 more.
    std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(frames - done, length - frame_));
    std::memcpy(out + done * channels, data + frame_ * channels, n * channels * sizeof(float));
    done += n;
    frame_ += n;
  }
  return done;
}

std::size_t SourceCursor::ReadStream(float* out, std::size_t frames) {
  // skip_ is passed by reference so the count of frames played as silence carries over from one
  // block to the next.
  return sound_->Feeder()->Read(request_, skip_, out, frames);
}

} // namespace audio::engine
