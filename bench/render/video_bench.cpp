// The main thread's cost of a playing video: decoding one 640 x 360 frame of
// an MPEG-4 AVI and uploading it into the OpenGL texture, as
// CVideoTexture::Update does once per frame of the stream (aim: under 2 ms).
// The clip is encoded into a temporary file first.

#include <benchmark/benchmark.h>

#include <unistd.h>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/gl_context.h"
#include "platform/video_decoder.h"
#include "render/gl/gl_device.h"
#include "render/video_texture.h"

namespace {

constexpr int kWidth = 640, kHeight = 360, kFps = 30, kFrames = 121;

std::string MakeClip() {
  const std::string path =
      (std::filesystem::temp_directory_path() / ("strumvale-video-bench-" + std::to_string(::getpid()) + ".avi"))
          .string();
  auto encoder = platform::VideoEncoder::Create(path, kWidth, kHeight, kFps, "mpeg4", 2500000);
  if (!encoder) return {};
  std::vector<std::uint32_t> pixels(std::size_t(kWidth) * kHeight);
  for (int f = 0; f < kFrames; ++f) {
    // Moving gradients and a moving block: every frame differs everywhere.
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        const int r = (x + f * 4) & 0xFF, g = (y * 2 + f * 3) & 0xFF;
        const int b = (std::abs(x - f * 5 % kWidth) < 60 && std::abs(y - 180) < 60) ? 255 : (x ^ y) & 0x3F;
        pixels[std::size_t(y) * kWidth + x] = 0xFF000000u | std::uint32_t(r) << 16 | std::uint32_t(g) << 8 | b;
      }
    }
    encoder->AddFrame(pixels.data(), kWidth);
  }
  encoder->Finish();
  return path;
}

void BM_VideoFrameDecodeAndUpload(benchmark::State& state) {
  const std::string path = MakeClip();
  std::string error;
  auto context = platform::GlContext::Create(64, 64, &error);
  if (path.empty() || !context) {
    state.SkipWithError(("no clip or GL context: " + error).c_str());
    return;
  }
  {
    render::GlDeviceOptions options;
    options.width = options.height = 64;
    auto device = render::CreateGlDevice(options, &error);
    render::CVideoTexture video(path, *device, true);
    if (!video.IsLoaded()) {
      state.SkipWithError("the clip did not open");
      return;
    }
    const float frame = 1.0f / kFps;
    for (auto _ : state) {
      video.Update(frame);
      benchmark::DoNotOptimize(video.CurrentFrame());
    }
  }
  std::filesystem::remove(path);
}
BENCHMARK(BM_VideoFrameDecodeAndUpload)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
