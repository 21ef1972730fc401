// Textures and materials: alpha merging per format, the colour-plus-alpha
// convention and its failures, colour keys, slot loading and texture
// animation.

#include <gtest/gtest.h>
#include <cmath>
#include <cstring>

#include "render/cube_texture.h"
#include "render/dds.h"
#include "render/material.h"
#include "render/null/null_device.h"
#include "render/ref_manager.h"
#include "render/texel.h"
#include "render/texture.h"
#include "support/image_fixtures.h"
#include "support/temp_dir.h"

namespace {

using render::PixelFormat;

// Reads the texture back into a 32-bit ARGB `PixelImage` with `ReadTexture`'s default face and
// level, then returns the texel at (x, y). A failed read is only a non-fatal expectation, so the
// calling test keeps running and reports its own checks too.
std::uint32_t TexelAt(render::Texture& texture, std::uint32_t x, std::uint32_t y) {
  render::PixelImage image;
  EXPECT_TRUE(render::ReadTexture(texture, image));
  return image.At(x, y);
}

// A device texture with one level per full chain, texel (x, y) = fn(x, y).
std::unique_ptr<render::Texture> MakeTexture(render::Device& device, std::uint32_t w, std::uint32_t h,
                                             PixelFormat format, const test::TexelFn& fn) {
  // A level count of 0 asks the device for the full chain: a 4 x 4 texture gets 3 levels, as the
  // device test checks. Only level 0 is filled below. The lower levels keep whatever the device
  // created them with.
  auto texture = device.CreateTexture(w, h, 0, format);
  render::Image image = test::MakeImage(w, h, format, fn);
  render::LockedRect rect;
  // The copy goes row by row because the locked pitch need not equal the image's row pitch. Each
  // row copies `RowPitch(0)` bytes from the image into `rect.pitch`-spaced rows.
  EXPECT_TRUE(texture->Lock(0, rect));
  for (std::uint32_t y = 0; y < h; ++y)
    std::memcpy(rect.bits + rect.pitch * y, image.Level(0).data() + image.RowPitch(0) * y, image.RowPitch(0));
  texture->Unlock(0);
  return texture;
}

// A colour as it reads back after being stored in `format`.
std::uint32_t Stored(PixelFormat format, std::uint32_t argb) {
  // Packing into the format's bytes and unpacking again gives the expected value the same
  // precision loss as a real stored texel. Four bytes hold every format these tests pass here.
  std::uint8_t bytes[4] = {};
  render::PackArgb(format, argb, bytes);
  return render::UnpackArgb(format, bytes);
}

// Worked rules from the table. For A8R8G8B8, grey 0xFF207F10 has green 0x7F, which becomes alpha,
// giving 0x7F102030. For X8R8G8B8, green 0xC0 gives 0xC0405060 once the picture is A8R8G8B8. For
// A4R4G4B4, the green nibble A of 0xAA gives alpha nibble A. For A1R5G5B5, blue 0x80 >> 3 = 16 is
// below 18, so alpha is cleared, while 0x90 >> 3 = 18 keeps it.
TEST(MergeAlphaTest, EachFormatTakesTheAlphaImageAsItsRuleSays) {
  struct Case {
    PixelFormat format;
    std::uint32_t colour; // the picture's texels
    std::uint32_t grey;   // the alpha image's texels (X8R8G8B8)
    std::uint32_t expected;
  };
  const Case cases[] = {
      // Green byte becomes alpha.
      {PixelFormat::A8R8G8B8, 0xFF102030u, 0xFF207F10u, 0x7F102030u},
      // A picture without alpha is made A8R8G8B8 first.
      {PixelFormat::X8R8G8B8, 0xFF405060u, 0xFF00C000u, 0xC0405060u},
      // Green nibble of the (converted) alpha image becomes the alpha nibble.
      {PixelFormat::A4R4G4B4, 0xFF112233u, 0xFF88AA88u, 0xAA112233u},
      // Alpha bit cleared where blue (5 bits) is below 18 ...
      {PixelFormat::A1R5G5B5, 0xFFFF0000u, 0xFF000080u, 0x00FF0000u},
      // ... and left alone from 18 up.
      {PixelFormat::A1R5G5B5, 0xFFFF0000u, 0xFF000090u, 0xFFFF0000u},
  };
  for (const Case& c : cases) {
    // Each case gets its own device and textures, so no case can see state left by an earlier one.
    render::NullDevice device;
    CTexture picture, alpha;
    picture.Adopt(MakeTexture(device, 4, 4, c.format, [&](auto, auto) { return c.colour; }));
    alpha.Adopt(MakeTexture(device, 4, 4, PixelFormat::X8R8G8B8, [&](auto, auto) { return c.grey; }));
    ASSERT_TRUE(picture.MergeAlpha(device, alpha, -1)) << render::PixelFormatName(c.format);
    EXPECT_TRUE(picture.HasAlpha());
    // The fill is uniform, so any interior texel will do. (2, 3) simply avoids the origin.
    const std::uint32_t got = TexelAt(*picture.GetTexture(), 2, 3);
    // The expected value goes through `Stored` with the picture's format after the merge. That
    // format can differ from `c.format`, as in the X8R8G8B8 case.
    EXPECT_EQ(got, Stored(picture.Format(), c.expected))
        << render::PixelFormatName(c.format) << std::hex << " got " << got;
    // The mip chain was rebuilt from the merged level.
    render::PixelImage small;
    // Level 1 of a uniform 4 x 4 picture should carry the same alpha as level 0. Comparing only
    // the top byte shows the chain was regenerated after the alpha changed.
    ASSERT_TRUE(render::ReadTexture(*picture.GetTexture(), small, render::CubeFace::PositiveX, 1));
    EXPECT_EQ(small.At(0, 0) >> 24, got >> 24);
  }
}

// There are three refusals: an 8 x 8 picture with a 4 x 4 alpha image, an alpha texture that was
// never adopted, and an empty picture. The corner texel read at the end shows that none of them
// wrote to the picture.
TEST(MergeAlphaTest, MismatchedOrMissingImagesFailWithoutTouchingThePicture) {
  render::NullDevice device;
  CTexture picture, small, empty;
  picture.Adopt(MakeTexture(device, 8, 8, PixelFormat::A8R8G8B8, [](auto, auto) { return 0xFF010203u; }));
  small.Adopt(MakeTexture(device, 4, 4, PixelFormat::X8R8G8B8, [](auto, auto) { return 0xFF000000u; }));
  EXPECT_FALSE(picture.MergeAlpha(device, small, -1));
  EXPECT_FALSE(picture.MergeAlpha(device, empty, -1));
  EXPECT_FALSE(empty.MergeAlpha(device, picture, -1));
  EXPECT_EQ(TexelAt(*picture.GetTexture(), 7, 7), 0xFF010203u);
}

// Fixture that gives each test its own temporary directory and a resource manager rooted in it.
class MaterialTest : public ::testing::Test {
protected:
  // `dir` is declared before `resources`, so it is built first and `dir.Path()` is valid here.
  // Reordering the members would pass the path of an unconstructed directory.
  MaterialTest() : resources(nullptr, dir.Path()) {}
  test::TempDir dir;
  render::NullDevice device;
  CRefManager resources;
};

// The alpha image is black for x < 4 and white from x = 4 on. So texel (1, 1) takes alpha 0 and
// texel (6, 1) takes alpha 0xFF, while the colour 0x336699 stays in both.
TEST_F(MaterialTest, ColourAndAlphaImagesMerge) {
  test::WriteSolidPng(dir, "MENUS/main.png", 8, 0xFF336699u);
  test::WritePng(dir, "MENUS/maina.png", 8, 8, false,
                 [](std::uint32_t x, std::uint32_t) { return x < 4 ? 0xFF000000u : 0xFFFFFFFFu; });
  CMaterial* m = resources.GetImageMaterial(device, "MENUS/main.png", "MENUS/maina.png");
  ASSERT_TRUE(m->Flags().baseLoaded);
  EXPECT_TRUE(m->Flags().hasAlphaImage);
  EXPECT_TRUE(m->HasAlpha());
  EXPECT_FALSE(m->Flags().basePlaceholder);
  EXPECT_EQ(TexelAt(*m->BaseDeviceTexture(), 1, 1), 0x00336699u);
  EXPECT_EQ(TexelAt(*m->BaseDeviceTexture(), 6, 1), 0xFF336699u);
  EXPECT_EQ(m->GetWidth(), 8u);
  // Slot 1 holds the alpha image's name in normalised form, so the check compares against
  // `NormalizeKey` rather than the raw path.
  EXPECT_EQ(m->ImageName(1), resources.NormalizeKey("MENUS/maina.png"));
}

// With no colour file, the base becomes a black placeholder sized from the 4 x 2 alpha image. Grey
// 0x80 then supplies alpha 0x80, giving 0x80000000.
TEST_F(MaterialTest, MissingColourImageGivesABlackPictureWithTheAlpha) {
  test::WritePng(dir, "glowa.png", 4, 2, false, [](auto, auto) { return 0xFF808080u; });
  CMaterial* m = resources.GetImageMaterial(device, "glow.png", "glowa.png");
  ASSERT_NE(m->BaseDeviceTexture(), nullptr);
  EXPECT_TRUE(m->Flags().basePlaceholder);
  EXPECT_TRUE(m->Flags().hasAlphaImage);
  EXPECT_TRUE(m->HasAlpha());
  EXPECT_EQ(TexelAt(*m->BaseDeviceTexture(), 3, 1), 0x80000000u);
  EXPECT_EQ(m->GetWidth(), 4u);
  EXPECT_EQ(m->GetHeight(), 2u);
}

// The 4 x 4 alpha image cannot merge into the 8 x 8 picture, the same refusal `MergeAlphaTest`
// shows. `hasAlphaImage` is still set, but the picture stays opaque and unchanged.
TEST_F(MaterialTest, AlphaImageOfAnotherSizeLeavesThePictureOpaque) {
  test::WriteSolidPng(dir, "pic.png", 8, 0xFF445566u);
  test::WriteSolidPng(dir, "pica.png", 4, 0xFF000000u);
  CMaterial* m = resources.GetImageMaterial(device, "pic.png", "pica.png");
  EXPECT_TRUE(m->Flags().baseLoaded);
  EXPECT_TRUE(m->Flags().hasAlphaImage);
  EXPECT_FALSE(m->HasAlpha());
  EXPECT_EQ(TexelAt(*m->BaseDeviceTexture(), 7, 7), 0xFF445566u);
}

// When every named file is missing, the slots stay empty: nothing is loaded, there is no device
// texture and the width is 0. The three extra slots of `GetMaterial` behave the same way.
TEST_F(MaterialTest, MissingImagesLeaveEmptySlots) {
  CMaterial* m = resources.GetImageMaterial(device, "none.png", "nonea.png");
  EXPECT_FALSE(m->IsLoaded());
  EXPECT_EQ(m->BaseDeviceTexture(), nullptr);
  EXPECT_EQ(m->GetWidth(), 0u);
  CMaterial* n = resources.GetMaterial(device, "", "", "none2.png", "none3.png", "none4.png");
  EXPECT_FALSE(n->IsLoaded());
  EXPECT_FALSE(n->Flags().image2Loaded || n->Flags().image3Loaded || n->Flags().image4Loaded);
}

TEST_F(MaterialTest, OwnAlphaChannelAndColourKeySetHasAlpha) {
  // The `true` argument writes an alpha channel, and column 0 is fully transparent.
  test::WritePng(dir, "leaf.png", 4, 4, true, [](auto x, auto) { return x == 0 ? 0x00000000u : 0xFF00FF00u; });
  test::WritePng(dir, "key.png", 4, 4, false, [](auto x, auto) { return x == 0 ? 0xFFFF00FFu : 0xFF00FF00u; });
  CMaterial* leaf = resources.GetMaterial(device, "leaf.png", "", "", "", "");
  // Alpha from the file itself sets `HasAlpha` without colour keying, and the texture keeps a mip
  // chain of more than one level.
  EXPECT_TRUE(leaf->HasAlpha());
  EXPECT_FALSE(leaf->Flags().colourKeyed);
  EXPECT_GT(leaf->GetBase()->GetTexture()->Levels(), 1u);

  // With keying, texels equal to 0xFFFF00FF become 0x00000000 and the others keep full alpha. The
  // keyed texture is forced to A8R8G8B8 with a single level.
  CMaterial* keyed = resources.GetSimpleMaterial(device, "key.png", true, 0xFFFF00FFu);
  EXPECT_TRUE(keyed->HasAlpha());
  EXPECT_TRUE(keyed->Flags().colourKeyed);
  EXPECT_EQ(keyed->GetBase()->Format(), PixelFormat::A8R8G8B8);
  EXPECT_EQ(keyed->GetBase()->GetTexture()->Levels(), 1u);
  EXPECT_EQ(TexelAt(*keyed->BaseDeviceTexture(), 0, 2), 0x00000000u);
  EXPECT_EQ(TexelAt(*keyed->BaseDeviceTexture(), 1, 2), 0xFF00FF00u);

  // GetMaterial shares by name alone: the keyed material is returned.
  EXPECT_EQ(resources.GetMaterial(device, "key.png", "", "", "", ""), keyed);
  // The extra `true` argument yields a material whose `HasAlpha` is false, so it is not the shared
  // keyed one.
  CMaterial* plain = resources.GetMaterial(device, "key.png", "", "", "", "", true);
  EXPECT_FALSE(plain->HasAlpha());
}

TEST_F(MaterialTest, ImageFourIsACubeMapOnlyForDdsNames) {
  test::WriteCubeDds(dir, "env.dds", 4);
  test::WriteSolidPng(dir, "extra.png", 4, 0xFF000000u);
  // The `.DDS` suffix in the fifth slot is matched regardless of case. It loads a cube map and
  // sets `cubeLoaded` instead of `image4Loaded`.
  CMaterial* cube = resources.GetMaterial(device, "", "", "", "", "env.DDS");
  EXPECT_TRUE(cube->Flags().cubeLoaded);
  EXPECT_FALSE(cube->Flags().image4Loaded);
  ASSERT_NE(cube->GetCube(), nullptr);
  EXPECT_EQ(cube->CubeName(), resources.NormalizeKey("env.DDS"));
  // A non-DDS name in the same slot loads as an ordinary image 4, and no cube is created.
  CMaterial* plain = resources.GetMaterial(device, "", "", "", "", "extra.png");
  EXPECT_TRUE(plain->Flags().image4Loaded);
  EXPECT_FALSE(plain->Flags().cubeLoaded);
  EXPECT_EQ(plain->GetCube(), nullptr);
}

TEST_F(MaterialTest, VideoThatCannotPlayBecomesABlackPlaceholder) {
  // The file exists but the video source cannot play it. Both the base slot and slot 2 name it.
  dir.Write("screen.avi", "RIFF....AVI ");
  CMaterial* m = resources.GetMaterial(device, "screen.avi", "", "screen.avi", "", "");
  EXPECT_TRUE(m->Flags().basePlaceholder);
  EXPECT_TRUE(m->Flags().baseLoaded);
  EXPECT_TRUE(m->Flags().image2Loaded);
  EXPECT_EQ(m->GetBaseVideo(), nullptr);
  ASSERT_NE(m->BaseDeviceTexture(), nullptr);
  // The black placeholder is 32 texels wide and opaque. It is neither empty nor a missing slot.
  EXPECT_EQ(m->GetWidth(), 32u);
  EXPECT_EQ(TexelAt(*m->BaseDeviceTexture(), 5, 5), 0xFF000000u);
  // The placeholder is opaque.
  EXPECT_FALSE(m->HasAlpha());
  // The failed video was given back.
  resources.Release(m);
  // After the release and purge, the video cache is empty, so the failed video source is not kept
  // alive by the material.
  resources.PurgeUnused();
  EXPECT_EQ(resources.Cache<render::VideoSource>().Size(), 0u);

  // An "AVI" name that does not exist is an ordinary (missing) picture.
  CMaterial* missing = resources.GetMaterial(device, "gone.avi", "", "", "", "");
  EXPECT_FALSE(missing->Flags().basePlaceholder);
  EXPECT_EQ(missing->BaseDeviceTexture(), nullptr);
}

TEST(TextureAnimationTest, FlipBookAndScrollAdvanceAsGiven) {
  struct Step {
    float u, v;
  };
  CMaterial m;
  // The offsets the test expects come from a grid of 4 columns and 2 rows with 0.1 per frame. Each
  // 0.15 step exceeds the frame time, so it advances exactly one frame and resets the timer to 0.
  // u steps by 1/4, and the fifth frame wraps to row 1, where v = 1/2.
  m.SetFrames(0, 4, 2, 0.1f);
  const Step expected[] = {{0.25f, 0}, {0.5f, 0}, {0.75f, 0}, {0, 0.5f}, {0.25f, 0.5f}};
  for (const Step& s : expected) {
    m.UpdateAnimation(0.15f);
    EXPECT_NEAR(m.Animation(0).offsetU, s.u, 1e-6f);
    EXPECT_NEAR(m.Animation(0).offsetV, s.v, 1e-6f);
    EXPECT_EQ(m.Animation(0).frameTimer, 0.0f); // the excess is dropped
  }
  // Exactly one frame time does not exceed it.
  CMaterial exact;
  exact.SetFrames(1, 2, 1, 0.5f);
  // An elapsed time equal to the frame time does not advance the frame. The next 0.01 makes 0.51,
  // which does, and moves u to 1/2 on a 2-column grid.
  exact.UpdateAnimation(0.5f);
  EXPECT_EQ(exact.Animation(1).offsetU, 0.0f);
  exact.UpdateAnimation(0.01f);
  EXPECT_NEAR(exact.Animation(1).offsetU, 0.5f, 1e-6f);

  // Scrolling accumulates without wrapping, per slot.
  CMaterial scroll;
  scroll.SetScroll(2, 1.5f, -0.25f);
  // Four steps of 0.5: u = 1.5 * 0.5 * 4 = 3.0 and v = -0.25 * 0.5 * 4 = -0.5. Nothing wraps back
  // into 0..1, and slot 0 stays at zero.
  for (int i = 0; i < 4; ++i) scroll.UpdateAnimation(0.5f);
  EXPECT_FLOAT_EQ(scroll.Animation(2).offsetU, 3.0f);
  EXPECT_FLOAT_EQ(scroll.Animation(2).offsetV, -0.5f);
  EXPECT_EQ(scroll.Animation(0).offsetU, 0.0f);
  // The texture matrix for slot 2 holds the u offset at `m[2][0]`.
  EXPECT_FLOAT_EQ(scroll.AnimationMatrix(2).m[2][0], 3.0f);

  // A grid of zero columns cannot divide by zero.
  CMaterial degenerate;
  // Zero columns, zero rows and zero frame time must still give a finite offset after an update.
  degenerate.SetFrames(0, 0, 0, 0.0f);
  degenerate.UpdateAnimation(1.0f);
  EXPECT_TRUE(std::isfinite(degenerate.Animation(0).offsetU));
}

TEST(MaterialDefaultsTest, LightingAndFlagsStartAsDocumented) {
  CMaterial m;
  EXPECT_FLOAT_EQ(m.Lighting().ambient.r, 0.15f);
  EXPECT_FLOAT_EQ(m.Lighting().specular.a, 0.0f);
  EXPECT_FLOAT_EQ(m.Lighting().power, 0.0001f);
  EXPECT_TRUE(m.Flags().writesDepth);
  EXPECT_EQ(m.OverlayKind(), CMaterial::kOverlayAdditive);
  EXPECT_EQ(m.RenderTargetWidth(), 128u);
}

TEST(RenderTargetTest, MadeWhiteAndDrawnInto) {
  render::NullDevice device;
  CMaterial m;
  // Enabling creates a texture of the requested size in the back-buffer format. It also clears
  // that texture to white, which the device's records show as a Clear with value 0xFFFFFFFF.
  ASSERT_TRUE(m.EnableRenderTarget(device, 64, 32));
  EXPECT_EQ(m.GetRenderTargetTexture()->Width(), 64u);
  EXPECT_EQ(m.GetRenderTargetTexture()->Height(), 32u);
  EXPECT_EQ(m.GetRenderTargetTexture()->Format(), device.BackBufferFormat());
  bool clearedWhite = false;
  for (const render::Record& r : device.Records())
    if (r.kind == render::RecordKind::Clear && r.value == 0xFFFFFFFFu) clearedWhite = true;
  EXPECT_TRUE(clearedWhite);
  EXPECT_TRUE(m.BeginRenderTarget());
  // A second Begin while drawing is refused. After End, Begin succeeds again.
  EXPECT_FALSE(m.BeginRenderTarget()); // already drawing
  m.EndRenderTarget();
  EXPECT_TRUE(m.BeginRenderTarget());
  m.EndRenderTarget();

  render::NullDevice noTargets;
  // Without render-to-texture support, Enable fails and leaves no texture, and Begin is refused.
  noTargets.MutableCaps().renderToTexture = false;
  CMaterial refused;
  EXPECT_FALSE(refused.EnableRenderTarget(noTargets, 64, 0));
  EXPECT_EQ(refused.GetRenderTargetTexture(), nullptr);
  EXPECT_FALSE(refused.BeginRenderTarget());
}

TEST_F(MaterialTest, OneLevelCompressedDdsGetsAMipChainUnlessColourKeyed) {
  // 8 x 8 DXT1, every block solid red (colour 0 above colour 1: four-colour
  // blocks, no transparency).
  render::Image image;
  ASSERT_TRUE(render::CreateImage(8, 8, PixelFormat::DXT1, 1, 1, image));
  std::vector<std::uint8_t>& blocks = image.Level(0);
  // An 8 x 8 DXT1 image is 2 x 2 blocks of 8 bytes. The loop overwrites every whole block.
  for (std::size_t b = 0; b + 8 <= blocks.size(); b += 8) {
    const std::uint8_t block[8] = {0x00, 0xF8, 0x00, 0x00, 0, 0, 0, 0};
    std::memcpy(blocks.data() + b, block, 8);
  }
  dir.Write("red.dds", render::EncodeDds(image));

  CTexture plain;
  ASSERT_TRUE(plain.Load(device, dir.File("red.dds"), false, 0));
  // Without a colour key, the one-level file gains a full chain: 8, 4, 2, 1 makes 4 levels. The
  // texel check masks off the alpha byte and compares only the colour.
  EXPECT_EQ(plain.GetTexture()->Levels(), 4u);
  EXPECT_FALSE(plain.HasAlpha());
  EXPECT_EQ(TexelAt(*plain.GetTexture(), 7, 7) & 0x00FFFFFFu, 0x00FF0000u);

  CTexture keyed;
  ASSERT_TRUE(keyed.Load(device, dir.File("red.dds"), true, 0xFF000000u));
  // The same file loaded with a colour key keeps its single level.
  EXPECT_EQ(keyed.GetTexture()->Levels(), 1u);
}

} // namespace
