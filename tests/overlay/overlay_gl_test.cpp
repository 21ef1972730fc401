// Labels and sprites on the OpenGL device: the glyph cell a character picks
// and the image a sprite shows reach the right pixels.

#include <gtest/gtest.h>

#include "overlay/sprite.h"
#include "overlay/text_label.h"
#include "render/font.h"
#include "render/gl_test_support.h"
#include "render/material.h"
#include "render/ref_manager.h"
#include "render/screen_overlays.h"
#include "support/image_fixtures.h"
#include "support/temp_dir.h"

namespace {

class OverlayGlTest : public test::GlDeviceTest {
protected:
  void SetUp() override {
    test::GlDeviceTest::SetUp();
    if (!device) return;
    // Cell 33 ('A') red, cell 161 (its second style) green, the rest blue.
    test::WritePng(dir, "FONT/font.png", 256, 256, false, [](std::uint32_t x, std::uint32_t y) {
      const std::uint32_t cell = (y / 16) * 16 + x / 16;
      return cell == 33 ? 0xFFFF0000u : cell == 161 ? 0xFF00FF00u : 0xFF0000FFu;
    });
    dir.Write("FONT/font.ini", "33: 16\n161: 16\n");
    resources = std::make_unique<CRefManager>(nullptr, dir.Path());
    material = resources->GetMaterial(*device, "FONT/font.png", "", "", "", "");
    font = resources->GetFont("FONT/font.ini");
    device->Clear(render::clear::kTarget, 0xFF000000u, 1, 0);
    render::BeginOverlayPass(*device);
    // Only the texture coordinates are under test here.
    device->SetRenderState(render::RenderState::CullMode, render::CullMode::None);
  }
  void TearDown() override {
    resources.reset();
    test::GlDeviceTest::TearDown();
  }
  test::TempDir dir;
  std::unique_ptr<CRefManager> resources;
  CMaterial* material = nullptr;
  CFont* font = nullptr;
};

TEST_F(OverlayGlTest, GlyphsShowTheirOwnCell) {
  // One glyph 128 x 128 virtual units around the screen centre, which is
  // pixel (32, 32) of the 64 x 64 back buffer.
  struct Case {
    bool alternate;
    test::Rgba expected;
  };
  const Case cases[] = {{false, {1, 0, 0}}, {true, {0, 1, 0}}};
  for (const Case& c : cases) {
    CTextLabel label(*device, material, font, "A", 448, 320, 8, CTextLabel::kLeft, c.alternate);
    label.Draw(*device);
    EXPECT_TRUE(test::ColourNear(Pixel(32, 32), c.expected)) << c.alternate;
    EXPECT_TRUE(test::ColourNear(Pixel(2, 2), {0, 0, 0}));
  }
}

TEST_F(OverlayGlTest, SpriteShowsItsTextureRectangle) {
  // The sprite shows only cell 33 of the picture, over the whole screen.
  CSprite sprite(*device, material, 1024, 768, {16.0f / 256, 32.0f / 256, 32.0f / 256, 48.0f / 256},
                 CSprite::kAnchorCentre);
  sprite.SetPosition(512, 384);
  sprite.Draw(*device);
  for (std::uint32_t p : {8u, 32u, 56u}) EXPECT_TRUE(test::ColourNear(Pixel(p, p), {1, 0, 0})) << p;
}

} // namespace
