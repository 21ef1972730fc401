// Model benchmarks: loading a 60,000-vertex .tmd (goal: under 30 ms) and
// refreshing a 10,000-vertex morph object every frame (goal: under 0.5 ms).

#include <benchmark/benchmark.h>

#include <cmath>

#include "formats/tam.h"
#include "formats/tmd.h"
#include "model/model.h"
#include "model/morph_model.h"
#include "render/null/null_device.h"

namespace {

// A grid of quads with per-vertex coordinates and normals: rows x columns
// vertices, every one used.
std::vector<std::uint8_t> GridModel(std::uint32_t rows, std::uint32_t columns) {
  formats::TmdFile file;
  formats::MaterialRecord material;
  material.name = "Grid";
  file.materials = {material};
  formats::MeshRecord mesh;
  for (std::uint32_t r = 0; r < rows; ++r) {
    for (std::uint32_t c = 0; c < columns; ++c) {
      // Heights follow sin((r + c) * 0.1), so the grid is not flat.
      mesh.vertices.push_back(
          {static_cast<float>(c), std::sin(static_cast<float>(r + c) * 0.1f), static_cast<float>(r)});
      mesh.uvs.push_back({static_cast<float>(c) / columns, static_cast<float>(r) / rows});
      mesh.normals.push_back(formats::EncodeNormal(0, 0, 1));
    }
  }
  formats::FaceGroup group;
  group.material = 0;
  for (std::uint32_t r = 0; r + 1 < rows; ++r) {
    for (std::uint32_t c = 0; c + 1 < columns; ++c) {
      // a is the cell's corner, b the next column, d the next row and e the diagonal.
      const std::uint32_t a = r * columns + c, b = a + 1, d = a + columns, e = d + 1;
      // Six corners per cell, each corner naming its vertex directly.
      for (std::uint32_t v : {a, b, d, b, e, d}) mesh.cornerVertex.push_back(v);
      // Faces name corner slots counted back from the end: in the first cell corner is 6, giving
      // {2, 1, 0} for a, b, d and {5, 4, 3} for b, e, d, each listed in reverse.
      const auto corner = static_cast<std::uint32_t>(mesh.cornerVertex.size());
      group.faces.push_back({corner - 4, corner - 5, corner - 6});
      group.faces.push_back({corner - 1, corner - 2, corner - 3});
    }
  }
  mesh.hasUV = 1;
  // UVs and normals are stored one per vertex like positions, so their corner lists equal the
  // vertex one.
  mesh.cornerUV = mesh.cornerVertex;
  mesh.hasNormals = 1;
  mesh.cornerNormal = mesh.cornerVertex;
  // 2 × (rows − 1) × (columns − 1); for 240 by 250 that is 119,022.
  mesh.faceCount = static_cast<std::uint32_t>(group.faces.size());
  mesh.groups = {group};
  file.meshes = {mesh};
  return formats::WriteTmd(file);
}

void BM_LoadModel60000Vertices(benchmark::State& state) {
  // 240 × 250 = 60,000 vertices.
  const std::vector<std::uint8_t> bytes = GridModel(240, 250);
  render::NullDevice device;
  std::size_t vertices = 0;
  for (auto _ : state) {
    // A fresh model each iteration, so every load starts empty.
    CModel model(nullptr, nullptr);
    model.LoadFromBytes(device, bytes, {}, false, false);
    vertices = model.Vertices().size();
    benchmark::DoNotOptimize(vertices);
  }
  state.counters["vertices"] = static_cast<double>(vertices);
}
BENCHMARK(BM_LoadModel60000Vertices)->Unit(benchmark::kMillisecond);

// The file parsing alone, for comparison with the whole load.
void BM_ParseModel60000Vertices(benchmark::State& state) {
  const std::vector<std::uint8_t> bytes = GridModel(240, 250);
  for (auto _ : state) {
    formats::TmdFile file;
    benchmark::DoNotOptimize(formats::ReadTmd(bytes, file));
  }
}
BENCHMARK(BM_ParseModel60000Vertices)->Unit(benchmark::kMillisecond);

std::vector<std::uint8_t> MorphFile(std::uint32_t vertices, std::uint32_t frames) {
  formats::TamFile tam;
  tam.frameCount = frames;
  tam.vertexTotal = vertices;
  tam.materials = {formats::MaterialRecord{}};
  formats::TamSurface surface;
  surface.name = "wave";
  surface.frameCount = frames;
  surface.vertexCount = vertices;
  // Consecutive triples: 10,000 vertices give 3,333 triangles and leave vertex 9,999 unused.
  for (std::uint32_t v = 0; v + 2 < vertices; v += 3)
    surface.triangles.push_back(
        {{static_cast<std::int32_t>(v), static_cast<std::int32_t>(v + 1), static_cast<std::int32_t>(v + 2)}, 0});
  surface.uvs.resize(vertices);
  // Frame-major order: frame f's vertex v sits at f × vertices + v.
  for (std::uint32_t f = 0; f < frames; ++f) {
    for (std::uint32_t v = 0; v < vertices; ++v) {
      formats::MorphVertex vertex;
      // x = v mod 1000 and z = v / 1000 spread the vertices over a 1,000 by 10 grid, while y rises
      // by 7 each frame.
      vertex.x = static_cast<std::int16_t>(v % 1000);
      vertex.y = static_cast<std::int16_t>(f * 7 + v % 13);
      vertex.z = static_cast<std::int16_t>(v / 1000);
      vertex.normal = {static_cast<std::uint8_t>(f * 3), static_cast<std::uint8_t>(v)};
      surface.vertices.push_back(vertex);
    }
  }
  tam.surfaces = {surface};
  return formats::WriteTam(tam);
}

void BM_RefreshMorph10000Vertices(benchmark::State& state) {
  render::NullDevice device;
  CMorphModel morph(nullptr, nullptr);
  if (!morph.LoadFromBytes(device, MorphFile(10000, 8), {})) {
    state.SkipWithError("morph file did not load");
    return;
  }
  std::uint32_t frame = 0;
  float phase = 0.0f;
  for (auto _ : state) {
    // A new blend every frame, as a playing object needs.
    phase += 0.37f;
    // Phase steps 0.37 a frame: 0.37, 0.74, then 1.11 wraps to 0.11 and advances the key; mod 7
    // keeps frame + 1 at most 7, the last of the 8 frames.
    if (phase >= 1.0f) {
      phase -= 1.0f;
      frame = (frame + 1) % 7;
    }
    morph.Refresh(frame, frame + 1, phase);
    // ClobberMemory keeps the compiler from dropping Refresh's writes as unused.
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_RefreshMorph10000Vertices)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
