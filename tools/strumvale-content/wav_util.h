#pragma once
// 16-bit PCM WAV files from float samples.

#include <cstdint>
#include <vector>

namespace content {

// A RIFF/WAVE file of 16-bit PCM. `samples` are interleaved frames of
// `channels` floats in -1..1 (values beyond are clipped).
std::vector<std::uint8_t> EncodeWav16(const std::vector<float>& samples, int channels, int sampleRate);

} // namespace content
