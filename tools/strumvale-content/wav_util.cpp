/*
 * Writes the 44-byte RIFF/WAVE header for 16-bit PCM, then each sample clipped to -1..1,
 * multiplied by 32767 and rounded.
 */
#include "wav_util.h"

#include "formats/binary_io.h"

#include <algorithm>
#include <cmath>

namespace content {

std::vector<std::uint8_t> EncodeWav16(const std::vector<float>& samples, int channels, int sampleRate) {
  const auto dataBytes = std::uint32_t(samples.size() * 2);
  formats::ByteWriter w;
  w.Bytes("RIFF", 4);
  // The RIFF size counts everything after the first 8 bytes: 36 header bytes plus the data.
  w.U32(36 + dataBytes);
  w.Bytes("WAVE", 4);
  w.Bytes("fmt ", 4);
  w.U32(16);
  w.U16(1); // PCM
  w.U16(std::uint16_t(channels));
  w.U32(std::uint32_t(sampleRate));
  w.U32(std::uint32_t(sampleRate * channels * 2));
  w.U16(std::uint16_t(channels * 2));
  w.U16(16);
  w.Bytes("data", 4);
  w.U32(dataBytes);
  for (float s : samples) {
    const float clipped = std::clamp(s, -1.0f, 1.0f);
    // Scaling by 32767 maps -1 to -32767; -32768 is never produced.
    w.I16(std::int16_t(std::lround(clipped * 32767.0f)));
  }
  return std::move(w.Data());
}

} // namespace content
