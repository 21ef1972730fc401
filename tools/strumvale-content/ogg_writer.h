#pragma once
// Ogg Vorbis encoding of float samples through libvorbisenc. The output
// depends only on the samples and the arguments: the stream serial number is
// fixed by the caller and nothing else varies, so equal input gives equal
// bytes.

#include <cstdint>
#include <vector>

namespace content {

struct OggVorbisOptions {
  int channels = 2;
  int sampleRate = 44100;
  float quality = 0.4f;         // libvorbis VBR quality, -0.1 .. 1.0
  std::int32_t serial = 0x5354; // Ogg logical stream serial number
};

// `samples` are interleaved frames of `options.channels` floats in -1..1.
// Empty on failure (bad arguments or an encoder error).
std::vector<std::uint8_t> EncodeOggVorbis(const std::vector<float>& samples, const OggVorbisOptions& options);

} // namespace content
