/*
 * Serialises interleaved float samples into an in-memory RIFF/WAVE image with a 16-byte fmt chunk,
 * in one of five sample formats, and can write that image to a path. EncodeWav writes the header
 * fields in order, then converts each sample in turn, using Quantize for the integer formats.
 * WriteWavFile adds only the file write.
 */
#include "audio/engine/wav_writer.h"

#include "formats/binary_io.h"

#include <algorithm>
#include <cmath>

namespace audio::engine {
namespace {

int BytesPerSample(WavSampleFormat format) {
  switch (format) {
    case WavSampleFormat::Pcm8:
      return 1;
    case WavSampleFormat::Pcm16:
      return 2;
    case WavSampleFormat::Pcm24:
      return 3;
    default:
      return 4;
  }
}

std::int32_t Quantize(float value, double scale, double low, double high) {
  double scaled = std::nearbyint(static_cast<double>(std::clamp(value, -1.0f, 1.0f)) * scale);
  return static_cast<std::int32_t>(std::clamp(scaled, low, high));
}

} // namespace

std::vector<std::uint8_t> EncodeWav(std::span<const float> interleaved, int channels, int sampleRate,
                                    WavSampleFormat format) {
  const int bytes = BytesPerSample(format);
  const std::uint32_t dataSize = static_cast<std::uint32_t>(interleaved.size() * static_cast<std::size_t>(bytes));
  formats::ByteWriter out;
  out.Bytes("RIFF", 4);
  // The RIFF size counts the 36 header bytes that follow it, plus the data and its pad byte.
  out.U32(36 + dataSize + (dataSize & 1u));
  out.Bytes("WAVE", 4);
  out.Bytes("fmt ", 4);
  out.U32(16);
  // Tag 3 marks float samples and 1 integer PCM, the two plain tags the reader accepts.
  out.U16(format == WavSampleFormat::Float32 ? 3 : 1);
  out.U16(static_cast<std::uint16_t>(channels));
  out.U32(static_cast<std::uint32_t>(sampleRate));
  out.U32(static_cast<std::uint32_t>(sampleRate * channels * bytes));
  out.U16(static_cast<std::uint16_t>(channels * bytes));
  out.U16(static_cast<std::uint16_t>(bytes * 8));
  out.Bytes("data", 4);
  out.U32(dataSize);
  for (float v : interleaved) {
    switch (format) {
      case WavSampleFormat::Pcm8:
        // 8-bit WAV samples are unsigned, so the signed value is offset by 128.
        out.U8(static_cast<std::uint8_t>(Quantize(v, 128.0, -128, 127) + 128));
        break;
      case WavSampleFormat::Pcm16:
        out.I16(static_cast<std::int16_t>(Quantize(v, 32768.0, -32768, 32767)));
        break;
      case WavSampleFormat::Pcm24: {
        std::int32_t s = Quantize(v, 8388608.0, -8388608, 8388607);
        out.U8(static_cast<std::uint8_t>(s & 0xFF));
        out.U8(static_cast<std::uint8_t>((s >> 8) & 0xFF));
        out.U8(static_cast<std::uint8_t>((s >> 16) & 0xFF));
        break;
      }
      case WavSampleFormat::Pcm32:
        out.I32(Quantize(v, 2147483648.0, -2147483648.0, 2147483647.0));
        break;
      case WavSampleFormat::Float32:
        out.F32(v);
        break;
    }
  }
  // An odd-length data chunk gets a pad byte, matching the padding counted in the RIFF size.
  if (dataSize & 1u) out.U8(0);
  return std::move(out.Data());
}

bool WriteWavFile(const std::string& path, std::span<const float> interleaved, int channels, int sampleRate,
                  WavSampleFormat format) {
  return formats::WriteFileAtomic(path, EncodeWav(interleaved, channels, sampleRate, format));
}

} // namespace audio::engine
