// Opens arbitrary bytes as a video. Whatever opens must report a usable
// size, rate and length, and its first frames must decode (or fail) without
// faults.

#include "platform/video_decoder.h"

#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string error;
  std::unique_ptr<platform::VideoDecoder> decoder =
      platform::VideoDecoder::OpenMemory(std::vector<std::uint8_t>(data, data + size), &error);
  if (!decoder) {
    if (error.empty()) std::abort();
    return 0;
  }
  const platform::VideoInfo& info = decoder->Info();
  if (info.width <= 0 || info.height <= 0 || info.width > platform::VideoDecoder::kMaxSide ||
      info.height > platform::VideoDecoder::kMaxSide || info.rate / info.scale <= 0 || info.frameCount <= 0) {
    std::abort();
  }
  // Pictures are kept small so that each input stays fast.
  if (std::size_t(info.width) * std::size_t(info.height) > 256 * 256) return 0;
  std::vector<std::uint8_t> pixels(std::size_t(info.width) * std::size_t(info.height) * 4);
  const std::int64_t frames = info.frameCount < 4 ? info.frameCount : 4;
  for (std::int64_t i = 0; i < frames; ++i) decoder->DecodeFrame(i, pixels.data(), std::size_t(info.width) * 4);
  decoder->DecodeFrame(0, pixels.data(), std::size_t(info.width) * 4); // and from the start again
  return 0;
}
