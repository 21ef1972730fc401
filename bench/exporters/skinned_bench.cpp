// The skinned exporters on large characters: a 100,000-vertex skinned mesh
// with four influences per vertex (four mesh nodes of 25,000 vertices, each
// under the game's 65,536-vertex limit per mesh) built and laid out as a
// .tsm file, and 1,000 frames of a 60-bone animation sampled into a .tsa.

#include "exporters/SMAExporter/export_tsa.h"
#include "exporters/SMSExporter/export_tsm.h"
#include "exporters/hosts/memory/memory_scene.h"
#include "formats/tsa.h"
#include "formats/tsm.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

using namespace exporters;
using namespace exporters::memory;

constexpr int kBones = 60;

// A spine of 60 joints, each 1 above its parent, turning about X over
// 1,000 frames (a key every 10 frames).
std::vector<MemoryNode*> AddSpine(MemoryScene& scene) {
  std::vector<MemoryNode*> bones;
  MemoryNode* parent = nullptr;
  for (int b = 0; b < kBones; ++b) {
    MemoryNode& bone = scene.AddNode("Bone" + std::to_string(b), parent);
    bone.object = MemoryObject::MakeJoint();
    bone.localTM = Matrix3::Translation({0, 0, b == 0 ? 0.0f : 1.0f});
    auto animation = std::make_shared<NodeAnimation>();
    animation->restPosition = bone.localTM.GetTrans();
    for (int frame = 0; frame <= 1000; frame += 10) {
      float angle = 0.3f * std::sin(static_cast<float>(frame + b) * 0.05f);
      animation->rotation.keys.push_back({frame * 160.0, Quat{std::sin(angle / 2), 0, 0, std::cos(angle / 2)}});
    }
    bone.animation = animation;
    bones.push_back(&bone);
    parent = &bone;
  }
  return bones;
}

// A grid of `vertices` vertices whose every vertex is bound to four bones.
void AddSkinnedGrid(MemoryScene& scene, const std::vector<MemoryNode*>& bones, const std::string& name, int cellsX,
                    int cellsY) {
  MemoryNode& node = scene.AddNode(name);
  node.object = MemoryObject::MakeMesh(MakeGrid(cellsX, cellsY, 0.05f));
  auto skin = std::make_shared<MemorySkin>();
  const std::size_t count = node.object->mesh().verts.size();
  for (std::size_t v = 0; v < count; ++v) {
    std::vector<SkinInfluence> influences;
    for (std::size_t i = 0; i < 4; ++i) influences.push_back({bones[(v + i * 7) % bones.size()], 0.25f});
    skin->influences.push_back(std::move(influences));
  }
  node.skin = skin;
}

void BM_ExportSkinnedMesh100k(benchmark::State& state) {
  MemoryScene scene;
  std::vector<MemoryNode*> bones = AddSpine(scene);
  for (int m = 0; m < 4; ++m) AddSkinnedGrid(scene, bones, "m_part" + std::to_string(m), 249, 99); // 250 × 100
  ExportOptions options = ExportOptions::Defaults(ExporterKind::TSM);
  SilentUI ui;
  ExportContext context;
  context.scene = &scene;
  context.ui = &ui;
  context.options = &options;
  std::size_t vertices = 0;
  for (auto _ : state) {
    ExportProgress progress(ui);
    ErrorReport errors;
    formats::TsmFile file;
    BuildTsmFile(context, file, errors, progress);
    std::vector<std::uint8_t> bytes = formats::WriteTsm(file);
    vertices = file.VertexTotal();
    benchmark::DoNotOptimize(bytes.data());
  }
  state.counters["vertices"] = static_cast<double>(vertices);
}

void BM_ExportAnimation60Bones1000Frames(benchmark::State& state) {
  MemoryScene scene;
  std::vector<MemoryNode*> bones = AddSpine(scene);
  AddSkinnedGrid(scene, bones, "m_body", 20, 20);
  ExportOptions options = ExportOptions::Defaults(ExporterKind::TSA);
  options.compression = 0;
  ParseFrameList("0-999", options.frameRanges, options.frameTotal);
  SilentUI ui;
  ExportContext context;
  context.scene = &scene;
  context.ui = &ui;
  context.options = &options;
  std::size_t samples = 0;
  for (auto _ : state) {
    ExportProgress progress(ui);
    ErrorReport errors;
    formats::TsaFile file;
    BuildTsaFile(context, file, errors, progress);
    std::vector<std::uint8_t> bytes = formats::WriteTsa(file);
    samples = file.SampleCount();
    benchmark::DoNotOptimize(bytes.data());
  }
  state.counters["samples"] = static_cast<double>(samples);
}

BENCHMARK(BM_ExportSkinnedMesh100k)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ExportAnimation60Bones1000Frames)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
