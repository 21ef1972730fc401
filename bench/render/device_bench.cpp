// Frames per second of the OpenGL device on the software renderer: 2,000
// textured, lit draw calls of 12 triangles at 1024 x 768, with the state a
// model draw changes between calls (texture, material, world matrix, a
// render state or two). After warm-up a frame must compile no program and
// the draw calls must allocate nothing; the benchmark fails otherwise.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "common/counting_allocator.h"
#include "platform/gl_context.h"
#include "render/device.h"
#include "render/gl/gl_device.h"
#include "render/math.h"
#include "render/texel.h"

namespace {

using namespace render;

// The resolution is shared by the GL context, the device options and the projection's aspect
// ratio. The 2,000 draw calls fill the 50-column by 40-row grid of world matrices built in Create.
constexpr std::uint32_t kWidth = 1024, kHeight = 768;
constexpr int kDrawCalls = 2000;

// Each vertex holds a position, a normal and one texture coordinate, eight floats in all, in the
// order kFormat's flags give. The vertex buffer's size and the stream stride are both taken from
// sizeof(Vertex).
struct Vertex {
  float x, y, z, nx, ny, nz, u, v;
};
constexpr std::uint32_t kFormat = fvf::kXYZ | fvf::kNormal | fvf::kTex1;

// A cube: 24 vertices, 12 triangles.
void CubeMesh(std::vector<Vertex>& vertices, std::vector<std::uint16_t>& indices) {
  // For each of the six face normals, a is a unit axis perpendicular to it: x for the two y faces,
  // y for the rest. With b = normal × a, the sums normal ± a ± b are the face's four corners on a
  // cube of half-size 1.
  const float n[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  for (int f = 0; f < 6; ++f) {
    Vec3 normal{n[f][0], n[f][1], n[f][2]};
    Vec3 a = std::abs(normal.y) > 0.5f ? Vec3{1, 0, 0} : Vec3{0, 1, 0};
    Vec3 b = Cross(normal, a);
    std::uint16_t base = std::uint16_t(vertices.size());
    // Corner c takes s from bit 0 and t from bit 1: c = 0 is (-1, -1), 1 is (1, -1), 2 is (-1, 1)
    // and 3 is (1, 1). The texture coordinates map each -1 or 1 to 0 or 1.
    for (int c = 0; c < 4; ++c) {
      float s = (c & 1) ? 1.0f : -1.0f, t = (c & 2) ? 1.0f : -1.0f;
      Vec3 p = normal + a * s + b * t;
      vertices.push_back({p.x, p.y, p.z, normal.x, normal.y, normal.z, (s + 1) / 2, (t + 1) / 2});
    }
    // Each face gets two triangles, (0, 1, 2) and (2, 1, 3), counted from base. Base is the vertex
    // count before this face, so the third face starts at 8.
    indices.insert(indices.end(), {base, std::uint16_t(base + 1), std::uint16_t(base + 2), std::uint16_t(base + 2),
                                   std::uint16_t(base + 1), std::uint16_t(base + 3)});
  }
}

// Members are destroyed in reverse order, so the buffers, textures and device go before the
// context that is declared first.
struct Scene {
  std::unique_ptr<platform::GlContext> context;
  std::unique_ptr<Device> device;
  std::vector<std::unique_ptr<Texture>> textures;
  std::unique_ptr<VertexBuffer> vertices;
  std::unique_ptr<IndexBuffer> indices;
  std::vector<Material> materials;
  std::vector<Matrix> worlds;
  PixelImage frame;

  // Returns false at the first failure. The context and device creators fill error; a buffer
  // failure leaves it as it was. SDL_VIDEODRIVER is set to offscreen only when it is not already
  // set, because the overwrite flag is 0.
  bool Create(std::string& error) {
    ::setenv("SDL_VIDEODRIVER", "offscreen", 0);
    context = platform::GlContext::Create(int(kWidth), int(kHeight), &error);
    if (!context) return false;
    GlDeviceOptions options;
    options.width = kWidth;
    options.height = kHeight;
    device = CreateGlDevice(options, &error);
    if (!device) return false;
    // Eight 64 x 64 textures, each filled with a colour from its own multiplier, for the draw loop
    // to cycle through.
    for (std::uint32_t i = 0; i < 8; ++i) {
      auto texture = device->CreateTexture(64, 64, 0, PixelFormat::A8R8G8B8);
      FillTexture(*texture, 0xFF000000u | (0x3F1F0Fu * (i + 1)));
      textures.push_back(std::move(texture));
    }
    std::vector<Vertex> mesh;
    std::vector<std::uint16_t> list;
    CubeMesh(mesh, list);
    vertices = device->CreateVertexBuffer(std::uint32_t(mesh.size() * sizeof(Vertex)), kFormat);
    indices = device->CreateIndexBuffer(std::uint32_t(list.size()));
    void* data = nullptr;
    std::uint16_t* index = nullptr;
    // Both buffers must exist and lock before the cube is copied in, and both are unlocked before
    // any draw uses them.
    if (!vertices || !indices || !vertices->Lock(0, 0, &data) || !indices->Lock(0, 0, &index)) return false;
    std::copy(mesh.begin(), mesh.end(), static_cast<Vertex*>(data));
    std::copy(list.begin(), list.end(), index);
    vertices->Unlock();
    indices->Unlock();
    for (int i = 0; i < 4; ++i) {
      Material m;
      m.diffuse = {0.5f + 0.1f * float(i), 0.8f, 1.0f - 0.1f * float(i), 1};
      m.ambient = {0.2f, 0.2f, 0.2f, 1};
      m.specular = {0.4f, 0.4f, 0.4f, 0};
      m.power = 10;
      materials.push_back(m);
    }
    // Draw i sits in column i % 50 and row i / 50, centred on the origin at depth 40, inside the
    // projection's 1 to 100 range. For i = 51, x = -23.5 and y = -18.5. Each draw is also turned
    // 0.1 further than the one before.
    for (int i = 0; i < kDrawCalls; ++i) {
      float x = float(i % 50) - 24.5f, y = float(i / 50) - 19.5f;
      worlds.push_back(Scaling(0.35f, 0.35f, 0.35f) * RotationY(float(i) * 0.1f) * Translation(x, y, 40));
    }
    // The projection, the light, the lighting states and linear filtering are set once here. Frame
    // changes only the state that varies per draw.
    device->SetTransform(TransformType::Projection, PerspectiveFovLH(1.2f, float(kWidth) / kHeight, 1, 100));
    Light light;
    light.type = LightType::Directional;
    light.direction = Normalize(Vec3{1, -1, 1});
    light.diffuse = {1, 1, 1, 1};
    light.specular = {1, 1, 1, 1};
    device->SetLight(0, light);
    device->LightEnable(0, true);
    device->SetRenderState(RenderState::SpecularEnable, 1);
    device->SetRenderState(RenderState::Ambient, 0x00303030u);
    device->SetTextureStageState(0, TextureStageState::MinFilter, TextureFilter::Linear);
    device->SetTextureStageState(0, TextureStageState::MagFilter, TextureFilter::Linear);
    device->SetTextureStageState(0, TextureStageState::MipFilter, TextureFilter::Linear);
    return true;
  }

  // One frame; returns the allocations made by its draw calls.
  std::uint64_t Frame() {
    device->BeginScene();
    device->Clear(clear::kTarget | clear::kZBuffer, 0xFF202030u, 1, 0);
    // The format, stream and indices stay the same for the whole frame, so they are bound before
    // the counted loop.
    device->SetVertexFormat(kFormat);
    device->SetStreamSource(vertices.get(), sizeof(Vertex));
    device->SetIndices(indices.get(), 0);
    // Only the draw loop is counted. The clear, scene end, present and read-back may allocate
    // without failing the benchmark.
    std::uint64_t before = bench::Allocations();
    for (int i = 0; i < kDrawCalls; ++i) {
      // Textures cycle every 8 draws and materials every 4, so consecutive draws change both.
      // Every 16th draw (i = 0, 16, ...) turns blending on and depth writes off, and the draw
      // after it turns them back.
      device->SetTexture(0, textures[std::size_t(i) % textures.size()].get());
      device->SetMaterial(materials[std::size_t(i) % materials.size()]);
      device->SetTransform(TransformType::World, worlds[std::size_t(i)]);
      device->SetRenderState(RenderState::AlphaBlendEnable, i % 16 == 0);
      device->SetRenderState(RenderState::ZWriteEnable, i % 16 != 0);
      // 24 vertices and 12 triangles: the whole cube from CubeMesh.
      device->DrawIndexedPrimitive(PrimitiveType::TriangleList, 0, 24, 0, 12);
    }
    std::uint64_t drawAllocations = bench::Allocations() - before;
    device->EndScene();
    device->Present();
    // Reading the picture back waits for the software renderer to finish.
    device->ReadBackBuffer(frame);
    return drawAllocations;
  }
};

void BM_TexturedDrawCalls(benchmark::State& state) {
  Scene scene;
  std::string error;
  if (!scene.Create(error)) {
    std::fprintf(stderr, "no OpenGL device: %s\n", error.c_str());
    state.SkipWithError("no OpenGL device");
    return;
  }
  // Two frames run before the program count is read. Programs and buffers created on first use
  // therefore do not count against the measured frames.
  scene.Frame(); // warm-up: programs, buffers, the read-back image
  scene.Frame();
  std::uint64_t compiled = scene.device->Stats().programsCompiled;
  std::uint64_t drawAllocations = 0;
  std::int64_t frames = 0;
  for (auto _ : state) {
    drawAllocations += scene.Frame();
    ++frames;
  }
  std::uint64_t newPrograms = scene.device->Stats().programsCompiled - compiled;
  // kIsRate divides the frame count by the elapsed time, which is wall-clock time here because of
  // UseRealTime, giving frames per second.
  state.counters["fps"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
  state.counters["draws_per_frame"] = kDrawCalls;
  state.counters["new_programs"] = double(newPrograms);
  state.counters["draw_allocations"] = double(drawAllocations);
  // These checks come after the timing loop has finished, so they mark the whole run as failed
  // rather than stopping it early.
  if (newPrograms != 0) state.SkipWithError("programs were compiled after warm-up");
  if (drawAllocations != 0) state.SkipWithError("draw calls allocated memory after warm-up");
}
// Runs for at least three seconds of wall-clock time, which includes the wait in ReadBackBuffer.
BENCHMARK(BM_TexturedDrawCalls)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
