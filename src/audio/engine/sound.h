#pragma once
// A sound: either a sample decoded into memory when it is created, or a
// stream that keeps its file open and is decoded a little ahead of the mixer
// by the decode thread while it plays. A stream plays on one channel at a
// time; playing it again moves it.

#include "audio/engine/decoder.h"
#include "audio/engine/result.h"
#include "audio/engine/stream_feeder.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace audio::engine {

class DecodeThread;
class System;

// Samples are meant for effects and loops; longer files should be streamed.
constexpr std::uint64_t kMaxSampleSeconds = 600;

class Sound {
public:
  ~Sound();
  Sound(const Sound&) = delete;
  Sound& operator=(const Sound&) = delete;

  Result GetLength(unsigned& milliseconds) const;
  Result GetLengthPcm(std::uint64_t& frames) const;
  // The frequency a channel starts at (the file's sample rate unless set)
  // and the priority it starts with (0 most important .. 256 least, 128).
  Result GetDefaults(float* frequency, int* priority) const;
  Result SetDefaults(float frequency, int priority);
  Result GetFormat(int* channels, int* sampleRate) const;
  // Loop flags take effect the next time the sound is played.
  Result GetMode(unsigned& mode) const;
  Result SetMode(unsigned mode);
  // Stops every channel playing the sound and frees it.
  Result Release();

  bool IsStream() const { return feeder_ != nullptr; }
  bool Loops() const { return (mode_ & kLoopNormal) != 0; }
  const AudioFormat& Format() const { return format_; }

  // Engine use: creation, and the data the mixer reads.
  static Result CreateSample(System* system, std::unique_ptr<Decoder> decoder, unsigned mode,
                             std::unique_ptr<Sound>& out);
  static Result CreateStream(System* system, DecodeThread* thread, std::unique_ptr<Decoder> decoder, unsigned mode,
                             std::unique_ptr<Sound>& out);
  const std::vector<float>& Samples() const { return samples_; }
  StreamFeeder* Feeder() { return feeder_.get(); }

private:
  Sound() = default;

  System* system_ = nullptr;
  unsigned mode_ = 0;
  AudioFormat format_;
  float defaultFrequency_ = 0;
  int defaultPriority_ = 128;
  std::vector<float> samples_;
  // Shared with the decode thread, which may finish a step on it after the
  // sound is gone.
  std::shared_ptr<StreamFeeder> feeder_;
  DecodeThread* thread_ = nullptr;
};

// Reads a sound's frames one after another for one channel, wrapping at the
// end of a looping sound. Runs on the mixer; a stream is read from its
// decode-ahead ring, never from its file.
class SourceCursor {
public:
  // `streamRequest`: a stream request already posted for this start (by the
  // game thread, so that the decoder starts early); 0 posts one.
  void Start(Sound* sound, bool loop, std::uint64_t frame, std::uint32_t streamRequest = 0);
  void Clear() { sound_ = nullptr; }
  // Writes up to `frames` frames; fewer only at the end of a sound that does
  // not loop (or of a damaged stream).
  std::size_t Read(float* out, std::size_t frames);

private:
  std::size_t ReadSample(float* out, std::size_t frames);
  std::size_t ReadStream(float* out, std::size_t frames);

  Sound* sound_ = nullptr;
  bool loop_ = false;
  std::uint64_t frame_ = 0;   // next frame of a sample
  std::uint32_t request_ = 0; // the stream request being read
  std::uint64_t skip_ = 0;    // stream frames played as silence while late
};

} // namespace audio::engine
