// Text labels drawn per frame and resource lookups in a full cache.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "overlay/text_label.h"
#include "platform/gl_context.h"
#include "render/font.h"
#include "render/material.h"
#include "render/null/null_device.h"
#include "render/ref_manager.h"
#include "render/screen_overlays.h"
#include "support/image_fixtures.h"
#include "support/temp_dir.h"
#ifdef STRUMVALE_BENCH_GL
#include "render/gl/gl_device.h"
#endif

namespace {

constexpr int kLabels = 1000;
constexpr int kGlyphs = 20;

// A font picture and width file in a temporary directory, loaded through a
// resource manager.
struct FontSet {
  explicit FontSet(render::Device& device) : resources(nullptr, dir.Path()) {
    test::WriteSolidPng(dir, "FONT/font.png", 256, 0xFFFFFFFFu);
    std::string widths = "[Chars]\n";
    for (int cell = 0; cell < 256; ++cell) widths += std::to_string(cell) + ": " + std::to_string(6 + cell % 7) + "\n";
    dir.Write("FONT/font.ini", widths);
    material = resources.GetMaterial(device, "FONT/font.png", "", "", "", "");
    font = resources.GetFont("FONT/font.ini");
  }
  test::TempDir dir;
  CRefManager resources;
  CMaterial* material;
  CFont* font;
};

std::string Text(int i) {
  std::string text = "Label " + std::to_string(i) + " score ";
  while (text.size() < std::size_t(kGlyphs)) text += char('A' + text.size() % 26);
  return text.substr(0, kGlyphs);
}

std::vector<std::unique_ptr<CTextLabel>> MakeLabels(render::Device& device, FontSet& fonts) {
  std::vector<std::unique_ptr<CTextLabel>> labels;
  for (int i = 0; i < kLabels; ++i) {
    labels.push_back(std::make_unique<CTextLabel>(device, fonts.material, fonts.font, Text(i), float(i % 40) * 25,
                                                  float(i / 40) * 30, 0.5f, i % 3, i % 2 == 0));
  }
  return labels;
}

void DrawFrame(render::Device& device, std::vector<std::unique_ptr<CTextLabel>>& labels) {
  render::BeginOverlayPass(device);
  for (auto& label : labels) label->Draw(device);
  render::EndOverlayPass(device);
}

// 1,000 unchanged 20-glyph labels per frame on the recording device: the
// cost of the label code itself.
void BM_LabelsPerFrameRecording(benchmark::State& state) {
  render::NullDevice device;
  FontSet fonts(device);
  auto labels = MakeLabels(device, fonts);
  for (auto _ : state) {
    DrawFrame(device, labels);
    device.ClearRecords();
  }
  state.SetItemsProcessed(state.iterations() * kLabels);
}
BENCHMARK(BM_LabelsPerFrameRecording)->Unit(benchmark::kMicrosecond);

// The same with every label's text changing each frame (a score counter):
// layout and buffer upload every time.
void BM_ChangingLabelsPerFrameRecording(benchmark::State& state) {
  render::NullDevice device;
  FontSet fonts(device);
  auto labels = MakeLabels(device, fonts);
  int frame = 0;
  for (auto _ : state) {
    ++frame;
    for (int i = 0; i < kLabels; ++i) labels[std::size_t(i)]->SetText(Text(i + frame));
    DrawFrame(device, labels);
    device.ClearRecords();
  }
  state.SetItemsProcessed(state.iterations() * kLabels);
}
BENCHMARK(BM_ChangingLabelsPerFrameRecording)->Unit(benchmark::kMicrosecond);

#ifdef STRUMVALE_BENCH_GL
// 1,000 labels per frame on the OpenGL device (Mesa's software renderer
// when there is no GPU), finished with a read-back so the frame's work is
// really done.
void BM_LabelsPerFrameGl(benchmark::State& state) {
  ::setenv("SDL_VIDEODRIVER", "offscreen", 0);
  std::string error;
  static std::unique_ptr<platform::GlContext> context = platform::GlContext::Create(1024, 768, &error);
  if (!context) {
    state.SkipWithError(("no OpenGL context: " + error).c_str());
    return;
  }
  render::GlDeviceOptions options;
  auto device = render::CreateGlDevice(options, &error);
  if (!device) {
    state.SkipWithError(("no device: " + error).c_str());
    return;
  }
  {
    FontSet fonts(*device);
    auto labels = MakeLabels(*device, fonts);
    render::PixelImage pixels;
    for (auto _ : state) {
      device->Clear(render::clear::kTarget, 0xFF000000u, 1, 0);
      DrawFrame(*device, labels);
      device->ReadBackBuffer(pixels);
    }
    state.SetItemsProcessed(state.iterations() * kLabels);
  }
}
BENCHMARK(BM_LabelsPerFrameGl)->Unit(benchmark::kMillisecond);
#endif

// A get-or-load that hits a cached material among 10,000, and its release.
void BM_CachedMaterialAmong10000(benchmark::State& state) {
  render::NullDevice device;
  test::TempDir dir;
  CRefManager resources(nullptr, dir.Path());
  for (int i = 0; i < 10000; ++i)
    resources.GetMaterial(device, "MENUS/picture" + std::to_string(i) + ".png", "", "", "", "");
  const std::string name = "menus\\Picture5000.png";
  for (auto _ : state) {
    CMaterial* material = resources.GetMaterial(device, name, "", "", "", "");
    benchmark::DoNotOptimize(material);
    resources.Release(material);
  }
}
BENCHMARK(BM_CachedMaterialAmong10000)->Unit(benchmark::kMicrosecond);

// The same for a font, whose key is one name.
void BM_CachedFontAmong10000(benchmark::State& state) {
  test::TempDir dir;
  CRefManager resources(nullptr, dir.Path());
  for (int i = 0; i < 10000; ++i) resources.GetFont("FONT/font" + std::to_string(i) + ".ini");
  for (auto _ : state) {
    CFont* font = resources.GetFont("font/FONT5000.ini");
    benchmark::DoNotOptimize(font);
    resources.Release(font);
  }
}
BENCHMARK(BM_CachedFontAmong10000)->Unit(benchmark::kMicrosecond);

// The same with a full path, which skips the file check of relative names:
// the cost of the key and the hashed lookup alone.
void BM_CachedFontByPathAmong10000(benchmark::State& state) {
  test::TempDir dir;
  CRefManager resources(nullptr, dir.Path());
  for (int i = 0; i < 10000; ++i) resources.GetFont(dir.Path() + "FONT/font" + std::to_string(i) + ".ini");
  const std::string name = dir.Path() + "font//FONT5000.ini";
  for (auto _ : state) {
    CFont* font = resources.GetFont(name);
    benchmark::DoNotOptimize(font);
    resources.Release(font);
  }
}
BENCHMARK(BM_CachedFontByPathAmong10000)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
