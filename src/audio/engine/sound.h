#pragma once
// A sound: either a sample decoded into memory when it is created, or a
// stream that keeps its file open and decodes a block at a time while it
// plays. A stream plays on one channel at a time; playing it again moves it.

#include "audio/engine/decoder.h"
#include "audio/engine/result.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace audio::engine {

class System;

// Samples are meant for effects and loops; longer files should be streamed.
constexpr std::uint64_t kMaxSampleSeconds = 600;

class Sound {
public:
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

  bool IsStream() const { return decoder_ != nullptr; }
  bool Loops() const { return (mode_ & kLoopNormal) != 0; }
  const AudioFormat& Format() const { return format_; }

  // Engine use: creation, and the data the mixer reads.
  static Result CreateSample(System* system, std::unique_ptr<Decoder> decoder, unsigned mode,
                             std::unique_ptr<Sound>& out);
  static Result CreateStream(System* system, std::unique_ptr<Decoder> decoder, unsigned mode,
                             std::unique_ptr<Sound>& out);
  const std::vector<float>& Samples() const { return samples_; }
  Decoder* StreamDecoder() { return decoder_.get(); }

private:
  Sound() = default;

  System* system_ = nullptr;
  unsigned mode_ = 0;
  AudioFormat format_;
  float defaultFrequency_ = 0;
  int defaultPriority_ = 128;
  std::vector<float> samples_;
  std::unique_ptr<Decoder> decoder_;
};

// Reads a sound's frames one after another for one channel, wrapping at the
// end of a looping sound. Runs on the mixer; a stream's file is read here.
class SourceCursor {
public:
  SourceCursor();
  void Start(Sound* sound, bool loop, std::uint64_t frame);
  void Clear() { sound_ = nullptr; }
  // Writes up to `frames` frames; fewer only at the end of a sound that does
  // not loop (or of a damaged stream).
  std::size_t Read(float* out, std::size_t frames);

private:
  std::size_t ReadSample(float* out, std::size_t frames);
  std::size_t ReadStream(float* out, std::size_t frames);

  Sound* sound_ = nullptr;
  bool loop_ = false;
  std::uint64_t frame_ = 0; // next frame of a sample
  // Decode-ahead block of a stream.
  std::vector<float> block_;
  std::size_t blockFrames_ = 0;
  std::size_t blockRead_ = 0;
  bool seekPending_ = false;
};

} // namespace audio::engine
