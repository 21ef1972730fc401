#pragma once
// Shared set-up of the OpenGL device tests: one hidden GL context for the
// whole program (Mesa's software renderer through SDL's offscreen driver), a
// fresh device per test, vertex layouts and drawing helpers, and colour
// comparison with a tolerance of a few 8-bit steps.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/gl_context.h"
#include "render/device.h"
#include "render/gl/gl_device.h"
#include "render/math.h"
#include "render/ref_manager.h"
#include "settings/settings.h"
#include "support/temp_dir.h"

namespace test {

constexpr std::uint32_t kSize = 64;

// One context for the whole program, destroyed at exit.
inline platform::GlContext* SharedContext(std::string* error) {
  static std::string reason;
  static std::unique_ptr<platform::GlContext> context = [] {
    ::setenv("SDL_VIDEODRIVER", "offscreen", 0);
    return platform::GlContext::Create(int(kSize), int(kSize), &reason);
  }();
  if (error) *error = reason;
  return context.get();
}

class GlDeviceTest : public ::testing::Test {
protected:
  void SetUp() override {
    std::string error;
    ASSERT_NE(SharedContext(&error), nullptr) << error;
    render::GlDeviceOptions options;
    options.width = kSize;
    options.height = kSize;
    device = render::CreateGlDevice(options, &error);
    ASSERT_NE(device, nullptr) << error;
  }
  void TearDown() override { device.reset(); }

  render::PixelImage Read() {
    render::PixelImage image;
    EXPECT_TRUE(device->ReadBackBuffer(image));
    return image;
  }
  std::uint32_t Pixel(std::uint32_t x, std::uint32_t y) { return Read().At(x, y); }

  std::unique_ptr<render::Device> device;
};

// A device test with a data folder, settings over it and a resource manager
// that is emptied before the device goes.
class GlResourcesTest : public GlDeviceTest {
protected:
  void SetUp() override {
    GlDeviceTest::SetUp();
    if (HasFatalFailure()) return;
    settings = std::make_unique<CSettings>(nullptr, dir.Path(), dir.Path());
    resources = std::make_unique<CRefManager>(settings.get(), dir.Path());
  }
  void TearDown() override {
    resources.reset();
    GlDeviceTest::TearDown();
  }

  TempDir dir;
  std::unique_ptr<CSettings> settings;
  std::unique_ptr<CRefManager> resources;
};

// Pre-transformed vertex with both colours and one coordinate pair.
struct ScreenVertex {
  float x, y, z, rhw;
  std::uint32_t diffuse, specular;
  float u, v;
};
constexpr std::uint32_t kScreenFormat =
    render::fvf::kXYZRHW | render::fvf::kDiffuse | render::fvf::kSpecular | render::fvf::kTex1;

// A quad over pixels [x0, x1) x [y0, y1) (texel-aligned: edges on pixel
// borders, which are at half coordinates), as a strip.
inline bool DrawScreenQuad(render::Device& device, float x0, float y0, float x1, float y1, std::uint32_t diffuse,
                           std::uint32_t specular = 0, float u0 = 0, float v0 = 0, float u1 = 1, float v1 = 1) {
  ScreenVertex quad[4] = {
      {x0 - 0.5f, y0 - 0.5f, 0.5f, 1, diffuse, specular, u0, v0},
      {x1 - 0.5f, y0 - 0.5f, 0.5f, 1, diffuse, specular, u1, v0},
      {x0 - 0.5f, y1 - 0.5f, 0.5f, 1, diffuse, specular, u0, v1},
      {x1 - 0.5f, y1 - 0.5f, 0.5f, 1, diffuse, specular, u1, v1},
  };
  device.SetVertexFormat(kScreenFormat);
  return device.DrawPrimitiveUP(render::PrimitiveType::TriangleStrip, 2, quad, sizeof(ScreenVertex));
}

inline bool FullScreenQuad(render::Device& device, std::uint32_t diffuse, std::uint32_t specular = 0) {
  return DrawScreenQuad(device, 0, 0, float(kSize), float(kSize), diffuse, specular);
}

// Colours as floats 0..1.
struct Rgba {
  float r = 0, g = 0, b = 0, a = 1;
};

inline std::uint32_t Pack(Rgba c) {
  auto byte = [](float v) { return std::uint32_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
  return (byte(c.a) << 24) | (byte(c.r) << 16) | (byte(c.g) << 8) | byte(c.b);
}

inline Rgba Unpack(std::uint32_t argb) {
  return {float((argb >> 16) & 255) / 255.0f, float((argb >> 8) & 255) / 255.0f, float(argb & 255) / 255.0f,
          float(argb >> 24) / 255.0f};
}

// Red, green and blue within `steps` 8-bit steps (alpha is not stored in
// the back buffer).
inline ::testing::AssertionResult ColourNear(std::uint32_t actual, Rgba expected, int steps = 2) {
  int e[3] = {int(std::lround(std::clamp(expected.r, 0.0f, 1.0f) * 255)),
              int(std::lround(std::clamp(expected.g, 0.0f, 1.0f) * 255)),
              int(std::lround(std::clamp(expected.b, 0.0f, 1.0f) * 255))};
  int a[3] = {int((actual >> 16) & 255), int((actual >> 8) & 255), int(actual & 255)};
  for (int i = 0; i < 3; ++i) {
    if (std::abs(a[i] - e[i]) > steps) {
      char text[160];
      std::snprintf(text, sizeof text, "got (%d, %d, %d), expected (%d, %d, %d)", a[0], a[1], a[2], e[0], e[1], e[2]);
      return ::testing::AssertionFailure() << text;
    }
  }
  return ::testing::AssertionSuccess();
}

// A 1 x 1 (or larger, uniform) texture of one colour.
inline std::unique_ptr<render::Texture> SolidTexture(render::Device& device, std::uint32_t argb,
                                                     std::uint32_t size = 1) {
  auto texture = device.CreateTexture(size, size, 1, render::PixelFormat::A8R8G8B8);
  if (!texture) return nullptr;
  render::LockedRect rect;
  if (!texture->Lock(0, rect)) return nullptr;
  for (std::uint32_t y = 0; y < size; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(rect.bits + y * rect.pitch);
    std::fill(row, row + size, argb);
  }
  texture->Unlock(0);
  return texture;
}

inline void SetStage(render::Device& device, std::uint32_t stage, render::TextureOp colorOp, std::uint32_t arg1,
                     std::uint32_t arg2, render::TextureOp alphaOp, std::uint32_t alphaArg1, std::uint32_t alphaArg2) {
  using render::TextureStageState;
  device.SetTextureStageState(stage, TextureStageState::ColorOp, static_cast<std::uint32_t>(colorOp));
  device.SetTextureStageState(stage, TextureStageState::ColorArg1, arg1);
  device.SetTextureStageState(stage, TextureStageState::ColorArg2, arg2);
  device.SetTextureStageState(stage, TextureStageState::AlphaOp, static_cast<std::uint32_t>(alphaOp));
  device.SetTextureStageState(stage, TextureStageState::AlphaArg1, alphaArg1);
  device.SetTextureStageState(stage, TextureStageState::AlphaArg2, alphaArg2);
}

} // namespace test
