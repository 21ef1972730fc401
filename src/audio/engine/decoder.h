#pragma once
// Decoders turn a WAV or Ogg Vorbis file into interleaved float frames, a
// block at a time, so that streams never hold more than a small buffer of a
// song in memory. Opening validates the whole header: every size read from
// the file is checked against the file before it is used.

#include "audio/engine/byte_source.h"
#include "audio/engine/result.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace audio::engine {

// Sample rates and lengths outside these bounds are refused as damaged.
constexpr int kMinSampleRate = 1000;
constexpr int kMaxSampleRate = 384000;
constexpr std::uint64_t kMaxLengthSeconds = 24 * 3600;

struct AudioFormat {
  int channels = 0;   // 1 or 2
  int sampleRate = 0; // frames per second
  std::uint64_t lengthFrames = 0;
};

class Decoder {
public:
  virtual ~Decoder() = default;
  const AudioFormat& Format() const { return format_; }

  // Decodes up to `frames` frames into `out` (interleaved, Format().channels
  // values per frame, in -1..1) and returns how many were written; 0 at the
  // end of the data or after a decoding error.
  virtual std::size_t Read(float* out, std::size_t frames) = 0;
  // Moves to a frame (0 .. lengthFrames); false when that fails.
  virtual bool Seek(std::uint64_t frame) = 0;

protected:
  AudioFormat format_;
};

// Recognises the format by its first bytes.
Result OpenDecoder(std::unique_ptr<ByteSource> source, std::unique_ptr<Decoder>& out);
Result OpenWavDecoder(std::unique_ptr<ByteSource> source, std::unique_ptr<Decoder>& out);
Result OpenOggDecoder(std::unique_ptr<ByteSource> source, std::unique_ptr<Decoder>& out);

} // namespace audio::engine
