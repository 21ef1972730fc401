// Fade quad, screen capture and band overlay: vertices, colours and the
// states they leave behind.

#include <gtest/gtest.h>
#include <cstring>

#include "render/material.h"
#include "render/null/null_device.h"
#include "render/ref_manager.h"
#include "render/screen_overlays.h"
#include "settings/settings.h"

namespace {

using render::RecordKind;
using render::RenderState;
using render::TextureStageState;

template <typename Vertex>
std::vector<Vertex> ReadVertices(render::VertexBuffer* buffer) {
  void* bytes = nullptr;
  EXPECT_TRUE(buffer->Lock(0, 0, &bytes));
  std::vector<Vertex> out(buffer->Size() / sizeof(Vertex));
  std::memcpy(out.data(), bytes, out.size() * sizeof(Vertex));
  buffer->Unlock();
  return out;
}

// The overlays below take the screen size from these two settings.
CSettings MakeSettings(int width, int height) {
  CSettings settings(nullptr, "/nonexistent/", "/nonexistent/");
  settings.SetInt(SettingId::SCREENWIDTH, width);
  settings.SetInt(SettingId::SCREENHEIGHT, height);
  return settings;
}

// Each channel is clamped to [0, 1], scaled by 255 and rounded. For example, 0.5 gives 127.5,
// which rounds to 128; 0.25 gives 63.75, which rounds to 64; and 0.999 gives 254.7, which rounds
// to 255.
TEST(PackColourTest, ChannelsClampAndRound) {
  struct Case {
    float c;
    std::uint8_t expected;
  };
  const Case cases[] = {{-0.5f, 0}, {0.0f, 0}, {0.5f, 128}, {0.25f, 64}, {0.999f, 255}, {1.0f, 255}, {7.0f, 255}};
  for (const Case& c : cases) EXPECT_EQ(render::PackChannel(c.c), c.expected) << c.c;
  // The packing order is alpha, red, green, blue: 0.8 × 255 = 204 = 0xCC, then 0xFF, 0x80 and
  // 0x00.
  EXPECT_EQ(render::PackColour(1, 0.5f, 0, 0.8f), 0xCCFF8000u);
}

TEST(FadeQuadTest, CoversTheScreenAndSquaresItsAlpha) {
  render::NullDevice device;
  CSettings settings = MakeSettings(800, 600);
  FadeQuad fade;
  ASSERT_TRUE(fade.Create(device, settings));
  auto vertices = ReadVertices<render::FadeVertex>(fade.Buffer());
  ASSERT_EQ(vertices.size(), 4u);
  // The strip's corners are bottom-left, top-left, bottom-right and top-right, in pre-transformed
  // screen pixels (rhw 1). The default colour is black at alpha 0.8.
  const float corners[4][2] = {{0, 600}, {0, 0}, {800, 600}, {800, 0}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(vertices[i].x, corners[i][0]);
    EXPECT_EQ(vertices[i].y, corners[i][1]);
    EXPECT_EQ(vertices[i].rhw, 1.0f);
    EXPECT_EQ(vertices[i].colour, 0xCC000000u);
  }
  // An alpha of 1.5 clamps to 0xFF, and writing it rewrites the vertices that were already
  // created.
  fade.SetColour(0, 0, 0, 1.5f);
  EXPECT_EQ(ReadVertices<render::FadeVertex>(fade.Buffer())[3].colour, 0xFF000000u);
  fade.SetColour(0, 0, 0, 0.5f);

  device.ClearRecords();
  fade.Draw(device);
  auto draws = device.Draws();
  ASSERT_EQ(draws.size(), 1u);
  const render::DeviceState& at = *draws[0]->state;
  EXPECT_EQ(draws[0]->primitive, render::PrimitiveType::TriangleStrip);
  EXPECT_EQ(draws[0]->primitiveCount, 2u);
  EXPECT_EQ(at.vertexFormat, render::kFadeVertexFormat);
  EXPECT_EQ(at.Get(RenderState::AlphaBlendEnable), 1u);
  EXPECT_EQ(at.Get(RenderState::ZEnable), 0u);
  // Vertex alpha times current, which on stage 0 is the vertex alpha again:
  // 0.5 darkens by a quarter.
  EXPECT_EQ(at.Get<render::TextureOp>(0, TextureStageState::AlphaOp), render::TextureOp::Modulate);
  EXPECT_EQ(at.Get(0, TextureStageState::AlphaArg1), render::texarg::kDiffuse);
  EXPECT_EQ(at.Get(0, TextureStageState::AlphaArg2), render::texarg::kCurrent);
  // Afterwards.
  const render::DeviceState& after = device.State();
  EXPECT_EQ(after.Get(RenderState::ZEnable), 1u);
  EXPECT_EQ(after.Get(RenderState::AlphaBlendEnable), 0u);
  EXPECT_EQ(after.Get(RenderState::ZWriteEnable), 0u);
  EXPECT_EQ(after.Get(0, TextureStageState::ColorArg1), render::texarg::kTexture);
  EXPECT_EQ(after.Get<render::Blend>(RenderState::DestBlend), render::Blend::Zero);
}

TEST(BandOverlayTest, FollowsTheScreenSizeAfterARebuild) {
  render::NullDevice device;
  CRefManager resources(nullptr, "/nonexistent/");
  CSettings settings = MakeSettings(1024, 768);
  BandOverlay band;
  ASSERT_TRUE(band.Create(device, resources, settings));
  // Rebuild recomputes the vertices from the new 1280 × 1000 size, not the 1024 × 768 used at
  // creation.
  settings.SetInt(SettingId::SCREENWIDTH, 1280);
  settings.SetInt(SettingId::SCREENHEIGHT, 1000);
  band.Rebuild(device, settings);
  auto v = ReadVertices<render::OverlayVertex>(band.Buffer());
  ASSERT_EQ(v.size(), 4u);
  EXPECT_FLOAT_EQ(v[0].y, 600.0f);
  EXPECT_FLOAT_EQ(v[1].y, 445.0f);
  EXPECT_FLOAT_EQ(v[2].x, 1280.0f);
  EXPECT_EQ(v[0].colour, 0x00FFFFFFu);
  EXPECT_EQ(v[3].colour, 0xFFFFFFFFu);
  // 0.445 equals 445 divided by the 1000-pixel height, the same figure as v[1].y.
  EXPECT_FLOAT_EQ(v[3].v, 0.445f);
  EXPECT_FLOAT_EQ(v[2].u, 1.0f);

  device.ClearRecords();
  band.Draw(device);
  ASSERT_EQ(device.Draws().size(), 1u);
  EXPECT_EQ(device.Draws()[0]->state->vertexFormat, render::kOverlayVertexFormat);
  EXPECT_EQ(device.State().Get(0, TextureStageState::AlphaArg1), render::texarg::kTexture);
  EXPECT_EQ(device.State().Get(RenderState::AlphaBlendEnable), 1u);
}

TEST(ScreenCaptureTest, DrawsIntoItsTargetAndClearsItOnRebuild) {
  render::NullDevice device;
  CRefManager resources(nullptr, "/nonexistent/");
  CSettings settings = MakeSettings(1024, 768);
  ScreenCapture capture;
  // The last argument sets the square size of the capture target, which is 256 × 256.
  ASSERT_TRUE(capture.Create(device, resources, settings, 256));
  render::Texture* target = capture.GetTexture();
  ASSERT_NE(target, nullptr);
  EXPECT_EQ(target->Width(), 256u);
  EXPECT_EQ(target->Height(), 256u);

  device.ClearRecords();
  ASSERT_TRUE(capture.Begin(device));
  EXPECT_EQ(device.Records().front().kind, RecordKind::BeginRenderTarget);
  capture.End(device);
  EXPECT_EQ(device.Records().back().kind, RecordKind::EndRenderTarget);
  // Capturing sets an orthographic projection of the screen size given in the settings.
  EXPECT_TRUE(device.State().projection == render::OrthoLH(1024, 768, 1, 10));

  // Device reset: the manager remakes the target, the owner rebuilds, which
  // clears it to transparent black.
  resources.InvalidateDeviceObjects();
  // After invalidation the capture has no texture until it is rebuilt.
  EXPECT_EQ(capture.GetTexture(), nullptr);
  resources.RestoreDeviceObjects(device);
  device.ClearRecords();
  capture.Rebuild(device, settings);
  ASSERT_NE(capture.GetTexture(), nullptr);
  bool clearedInTarget = false, inTarget = false;
  // The loop tracks whether the records are inside a BeginRenderTarget on the capture's own
  // texture, and looks there for a clear to 0.
  for (const render::Record& r : device.Records()) {
    if (r.kind == RecordKind::BeginRenderTarget) inTarget = r.texture == capture.GetTexture();
    if (r.kind == RecordKind::EndRenderTarget) inTarget = false;
    if (r.kind == RecordKind::Clear && inTarget && r.value == 0u) clearedInTarget = true;
  }
  EXPECT_TRUE(clearedInTarget);

  // Releasing gives the material back to the manager.
  CMaterial* material = capture.Material();
  // Release drops the capture's reference, so the material is at zero and is the one entry purged.
  capture.Release();
  EXPECT_EQ(resources.Cache<CMaterial>().RefCount(material), 0u);
  EXPECT_EQ(resources.PurgeUnused(), 1u);
}

TEST(OverlayPassTest, SetsUpAndRestoresTheTwoDimensionalState) {
  render::NullDevice device;
  render::BeginOverlayPass(device);
  // With no settings passed in, the overlay pass still uses a 1024 × 768 orthographic projection.
  // EndOverlayPass turns lighting and depth test back on and blending off.
  EXPECT_TRUE(device.State().projection == render::OrthoLH(1024, 768, 1, 10));
  EXPECT_EQ(device.State().Get(RenderState::Lighting), 0u);
  EXPECT_EQ(device.State().Get(RenderState::ZWriteEnable), 0u);
  EXPECT_EQ(device.State().Get<render::Blend>(RenderState::SrcBlend), render::Blend::SrcAlpha);
  render::EndOverlayPass(device);
  EXPECT_EQ(device.State().Get(RenderState::Lighting), 1u);
  EXPECT_EQ(device.State().Get(RenderState::ZEnable), 1u);
  EXPECT_EQ(device.State().Get(RenderState::AlphaBlendEnable), 0u);
}

} // namespace
