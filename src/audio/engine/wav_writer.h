#pragma once
// Writes interleaved float frames as a WAV file (the audio-test command's
// output, and test fixtures in every sample format the reader accepts).

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace audio::engine {

enum class WavSampleFormat {
  Pcm8,
  Pcm16,
  Pcm24,
  Pcm32,
  Float32
};

// Samples outside -1..1 are clipped for the integer formats.
std::vector<std::uint8_t> EncodeWav(std::span<const float> interleaved, int channels, int sampleRate,
                                    WavSampleFormat format);
bool WriteWavFile(const std::string& path, std::span<const float> interleaved, int channels, int sampleRate,
                  WavSampleFormat format);

} // namespace audio::engine
