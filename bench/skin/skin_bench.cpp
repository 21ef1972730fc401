// Skinning benchmarks: 10,000 vertices of four influences each skinned
// against a new pose every frame (goal: under 0.5 ms on one core), and the
// same through the mesh into its vertex buffer.

#include <benchmark/benchmark.h>

#include <cmath>

#include "formats/tsa.h"
#include "formats/tsm.h"
#include "render/null/null_device.h"
#include "skin/skeletal_animation.h"
#include "skin/skinned_mesh.h"
#include "skin/skinned_object.h"
#include "skin/skinning.h"

namespace {

// 20 bones and 10,000 vertices, shared by the palette, the weights and the test mesh.
constexpr std::uint32_t kBones = 20;
constexpr std::uint32_t kVertices = 10000;

// A palette of turned and moved bones that changes with `step`.
std::vector<render::Matrix> Palette(int step) {
  std::vector<render::Matrix> palette;
  for (std::uint32_t b = 0; b < kBones; ++b) {
    // Bone b turns about the axis (1, 0.5b, 0.25) by 0.01 × (step + b). The fourth row moves it by
    // b along x and by 0.5 × (step % 7) along y. For step 2 and b = 3, the angle is 0.05 and the
    // move is (3, 1).
    render::Matrix m = render::RotationAxis({1, 0.5f * b, 0.25f}, 0.01f * static_cast<float>(step + b));
    m.m[3][0] = static_cast<float>(b);
    m.m[3][1] = 0.5f * static_cast<float>(step % 7);
    palette.push_back(m);
  }
  return palette;
}

skin::SkinWeights FourInfluences() {
  skin::SkinWeights weights;
  // Each vertex gets four influences of weight 0.25, which sum to 1, on bones v, v + 3, v + 6 and
  // v + 9 modulo 20. Vertex 19 uses bones 19, 2, 5 and 8.
  for (std::uint32_t v = 0; v < kVertices; ++v) {
    weights.BeginVertex();
    for (std::uint32_t i = 0; i < 4; ++i) {
      const float f = static_cast<float>(v * 4 + i);
      weights.Add((v + i * 3) % kBones, 0.25f, {std::sin(f), std::cos(f), 0.1f * i}, {0, 1, 0});
    }
  }
  return weights;
}

void BM_Skin10000VerticesFourInfluences(benchmark::State& state) {
  const skin::SkinWeights weights = FourInfluences();
  std::vector<model::ModelVertex> out(kVertices);
  const std::vector<render::Matrix> a = Palette(1), b = Palette(2);
  bool flip = false;
  // Alternating two palettes gives every call a different pose from the call before, so no call
  // can reuse the previous result.
  for (auto _ : state) {
    skin::SkinVertices(weights, flip ? a : b, out);
    flip = !flip;
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * kVertices);
}
BENCHMARK(BM_Skin10000VerticesFourInfluences)->Unit(benchmark::kMicrosecond);

// The whole frame of a mesh: the equality test, skinning and the upload
// into the (recording device's) vertex buffer.
void BM_SkinMesh10000Vertices(benchmark::State& state) {
  formats::TsmFile file;
  // A chain of bones, each the child of the one before, all with an identity bind rotation.
  for (std::uint32_t b = 0; b < kBones; ++b) {
    formats::TsmBone bone;
    bone.name = "bone" + std::to_string(b);
    bone.parent = b == 0 ? -1 : static_cast<std::int32_t>(b - 1);
    formats::EncodeRotationRows({formats::Vec3f{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, bone.bind);
    file.bones.push_back(bone);
  }
  formats::TsmMesh mesh;
  for (std::uint32_t v = 0; v < kVertices; ++v) {
    mesh.texCoords.push_back({0, 0});
    mesh.influenceCounts.push_back(4);
    for (std::uint32_t i = 0; i < 4; ++i) {
      formats::TsmInfluence influence;
      influence.bone = (v + i * 3) % kBones;
      // The offsets lay the vertices on a 100 x 100 grid in the xy plane.
      influence.offset = {static_cast<float>(v % 100), static_cast<float>(v / 100), 0};
      influence.normal = formats::EncodeNormal(0, 0, 1);
      influence.weight = 0.25f;
      mesh.influences.push_back(influence);
    }
  }
  // 3,333 triangles over vertices 0 to 9,998; the last vertex is in none.
  for (std::uint32_t v = 0; v + 2 < kVertices; v += 3) mesh.triangles.push_back({{v, v + 1, v + 2}, -1});
  file.meshes.push_back(mesh);
  render::NullDevice device;
  CSkinnedMesh skinned(nullptr, nullptr);
  // The built file is written to bytes and loaded back, so the mesh goes through the same loading
  // path as one read from disk.
  skinned.LoadFromBytes(device, formats::WriteTsm(file), {});
  const std::vector<render::Matrix> a = Palette(1), b = Palette(2);
  bool flip = false;
  for (auto _ : state) {
    skinned.Skin(flip ? a : b);
    flip = !flip;
  }
  state.SetItemsProcessed(state.iterations() * kVertices);
}
BENCHMARK(BM_SkinMesh10000Vertices)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
