// Texture load-time work: decoding image files, DXT decompression, mip chain
// generation, format conversion and tangent computation for normal mapping.

#include "render/dds.h"
#include "render/image.h"
#include "render/image_ops.h"
#include "render/image_write.h"
#include "render/math.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

using namespace render;

// Fills level 0 with bytes from a fixed-seed linear congruential generator, so each run sees the
// same data; for block formats such as DXT5 these bytes become arbitrary compressed blocks.
Image NoiseImage(std::uint32_t size, PixelFormat format) {
  Image image;
  CreateImage(size, size, format, 1, 1, image);
  std::uint32_t seed = 12345;
  for (auto& byte : image.Level(0)) {
    seed = seed * 1664525u + 1013904223u;
    // Keeps the top byte, since the low bits of such a generator repeat with short periods.
    byte = std::uint8_t(seed >> 24);
  }
  return image;
}

void BM_GenerateMipChain(benchmark::State& state) {
  const Image source = NoiseImage(std::uint32_t(state.range(0)), PixelFormat::A8R8G8B8);
  for (auto _ : state) {
    // Copying the source each iteration gives GenerateMipChain a single-level image every time
    // rather than the chain the previous iteration built.
    Image image = source;
    benchmark::DoNotOptimize(GenerateMipChain(image));
  }
  // Counts base-level pixels: at 1024, 1,048,576 items an iteration.
  state.SetItemsProcessed(state.iterations() * state.range(0) * state.range(0));
}
BENCHMARK(BM_GenerateMipChain)->Arg(256)->Arg(1024)->Unit(benchmark::kMillisecond);

void BM_DecompressDxt5(benchmark::State& state) {
  const Image source = NoiseImage(std::uint32_t(state.range(0)), PixelFormat::DXT5);
  for (auto _ : state) {
    Image out;
    benchmark::DoNotOptimize(DecompressImage(source, out));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0) * state.range(0));
}
BENCHMARK(BM_DecompressDxt5)->Arg(1024)->Unit(benchmark::kMillisecond);

void BM_ConvertTo565(benchmark::State& state) {
  const Image source = NoiseImage(1024, PixelFormat::A8R8G8B8);
  for (auto _ : state) {
    Image out;
    benchmark::DoNotOptimize(ConvertImage(source, PixelFormat::R5G6B5, out));
  }
  state.SetItemsProcessed(state.iterations() * 1024 * 1024);
}
BENCHMARK(BM_ConvertTo565)->Unit(benchmark::kMillisecond);

void BM_LoadPng(benchmark::State& state) {
  // Encoded once outside the loop, so only decoding is timed; throughput is measured in compressed
  // bytes.
  const std::vector<std::uint8_t> png = EncodePng(NoiseImage(std::uint32_t(state.range(0)), PixelFormat::A8R8G8B8));
  for (auto _ : state) {
    Image image;
    benchmark::DoNotOptimize(LoadImageMemory(png, image, nullptr));
  }
  state.SetBytesProcessed(state.iterations() * std::int64_t(png.size()));
}
BENCHMARK(BM_LoadPng)->Arg(512)->Unit(benchmark::kMillisecond);

void BM_LoadDdsCube(benchmark::State& state) {
  Image cube;
  // A 256 by 256 DXT1 image with 6 faces, encoded to DDS once, so the loop times ReadDds alone.
  CreateImage(256, 256, PixelFormat::DXT1, 0, 6, cube);
  const std::vector<std::uint8_t> dds = EncodeDds(cube);
  for (auto _ : state) {
    Image image;
    benchmark::DoNotOptimize(ReadDds(dds, image, nullptr));
  }
  state.SetBytesProcessed(state.iterations() * std::int64_t(dds.size()));
}
BENCHMARK(BM_LoadDdsCube)->Unit(benchmark::kMicrosecond);

void BM_ComputeTangents(benchmark::State& state) {
  // A grid of (n + 1)^2 vertices and 2 n^2 triangles.
  const int n = int(state.range(0));
  // With n = 100 there are 10,201 vertices, 20,000 triangles and 60,000 indices; 16-bit indices
  // allow n up to 255, where the last index is 65,535.
  std::vector<Vec3> positions, normals;
  std::vector<Vec2> uvs;
  std::vector<std::uint16_t> indices;
  for (int y = 0; y <= n; ++y) {
    for (int x = 0; x <= n; ++x) {
      // The height (x * y) mod 7 keeps the surface from being flat.
      positions.push_back({float(x), float(y), 0.1f * float((x * y) % 7)});
      normals.push_back(Normalize(Vec3{0.1f, 0.2f, -1}));
      uvs.push_back({float(x) / float(n), float(y) / float(n)});
    }
  }
  for (int y = 0; y < n; ++y) {
    for (int x = 0; x < n; ++x) {
      const auto i = std::uint16_t(y * (n + 1) + x);
      const auto below = std::uint16_t(i + n + 1);
      // Two triangles per cell: (i, i+1, below) and (i+1, below+1, below), where below is the
      // vertex one row down.
      indices.insert(indices.end(),
                     {i, std::uint16_t(i + 1), below, std::uint16_t(i + 1), std::uint16_t(below + 1), below});
    }
  }
  for (auto _ : state) benchmark::DoNotOptimize(ComputeTangents(positions, normals, uvs, indices));
  state.SetItemsProcessed(state.iterations() * std::int64_t(positions.size()));
}
BENCHMARK(BM_ComputeTangents)->Arg(100)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
