// The recording device and the CPU texel helpers shared by both backends.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "render/null/null_device.h"
#include "render/texel.h"

namespace {

using namespace render;

// Position then a 32-bit diffuse colour, matching `kFormat`. `sizeof(Vertex)` = 16 serves as the
// stride, and the buffer bounds below rely on that size.
struct Vertex {
  float x, y, z;
  std::uint32_t colour;
};
constexpr std::uint32_t kFormat = fvf::kXYZ | fvf::kDiffuse;

TEST(NullDevice, StartsWithDirect3DDefaults) {
  NullDevice device;
  // The checks pin the Direct3D defaults: stage 0 modulates, later stages are disabled, each
  // stage's texture-coordinate index equals its stage number, and the default viewport is 1024
  // wide.
  EXPECT_EQ(device.GetRenderState(RenderState::CullMode), std::uint32_t(CullMode::CounterClockwise));
  EXPECT_EQ(device.GetRenderState(RenderState::ZFunc), std::uint32_t(CompareFunc::LessEqual));
  EXPECT_EQ(device.GetRenderState(RenderState::Lighting), 1u);
  EXPECT_EQ(device.GetRenderState(RenderState::TextureFactor), 0xFFFFFFFFu);
  EXPECT_EQ(device.GetTextureStageState(0, TextureStageState::ColorOp), std::uint32_t(TextureOp::Modulate));
  EXPECT_EQ(device.GetTextureStageState(0, TextureStageState::AlphaOp), std::uint32_t(TextureOp::SelectArg1));
  EXPECT_EQ(device.GetTextureStageState(1, TextureStageState::ColorOp), std::uint32_t(TextureOp::Disable));
  EXPECT_EQ(device.GetTextureStageState(2, TextureStageState::TexCoordIndex), 2u);
  EXPECT_EQ(device.GetTextureStageState(3, TextureStageState::AddressU), std::uint32_t(TextureAddress::Wrap));
  EXPECT_EQ(device.GetViewport().width, 1024u);
  // Values that settings store keep their Direct3D numbers.
  EXPECT_EQ(std::uint32_t(TextureOp::AddSmooth), 11u);
  EXPECT_EQ(std::uint32_t(TextureOp::Modulate4x), 6u);
  EXPECT_EQ(std::uint32_t(TextureAddress::Clamp), 3u);
  EXPECT_EQ(std::uint32_t(TextureFilter::Linear), 2u);
  EXPECT_EQ(texcoord::kCameraSpaceReflectionVector, 0x30000u);
}

TEST(NullDevice, RecordsDrawsWithTheStateInForce) {
  NullDevice device;
  auto texture = device.CreateTexture(4, 4, 0, PixelFormat::A8R8G8B8);
  ASSERT_NE(texture, nullptr);
  // A level count of 0 on a 4 x 4 texture gives the chain 4, 2, 1.
  EXPECT_EQ(texture->Levels(), 3u);
  const Vertex triangle[3] = {};
  device.SetVertexFormat(kFormat);
  device.SetTexture(1, texture.get());
  device.SetRenderState(RenderState::AlphaBlendEnable, 1);
  device.SetTransform(TransformType::World, Translation(1, 2, 3));
  ASSERT_TRUE(device.DrawPrimitiveUP(PrimitiveType::TriangleList, 1, triangle, sizeof(Vertex)));
  device.SetRenderState(RenderState::AlphaBlendEnable, 0);
  ASSERT_TRUE(device.DrawPrimitiveUP(PrimitiveType::TriangleFan, 1, triangle, sizeof(Vertex)));
  // Each draw record carries a snapshot of the state when it was made. So the first draw keeps
  // blending on even though it was switched off before the second.
  std::vector<const Record*> draws = device.Draws();
  ASSERT_EQ(draws.size(), 2u);
  EXPECT_EQ(draws[0]->kind, RecordKind::DrawUser);
  EXPECT_EQ(draws[0]->primitive, PrimitiveType::TriangleList);
  // One triangle-list primitive counts as 3 vertices.
  EXPECT_EQ(draws[0]->vertexCount, 3u);
  EXPECT_EQ(draws[0]->state->Get(RenderState::AlphaBlendEnable), 1u);
  EXPECT_EQ(draws[1]->state->Get(RenderState::AlphaBlendEnable), 0u);
  EXPECT_EQ(draws[0]->state->textures[1], texture.get());
  // `m[3][2]` is the z translation in the bottom row.
  EXPECT_EQ(draws[0]->state->world.m[3][2], 3.0f);
  EXPECT_EQ(device.Stats().drawCalls, 2u);
  // State changes are recorded in order.
  const auto& records = device.Records();
  ASSERT_GE(records.size(), 4u);
  // Records follow call order: the texture bind comes after the vertex-format call and before the
  // render-state change.
  EXPECT_EQ(records[1].kind, RecordKind::SetTexture);
  EXPECT_EQ(records[1].index, 1u);
  EXPECT_EQ(records[2].kind, RecordKind::SetRenderState);
  EXPECT_EQ(records[2].key, std::uint32_t(RenderState::AlphaBlendEnable));
}

TEST(NullDevice, RejectsDrawsOutsideTheBuffers) {
  NullDevice device;
  // The vertex buffer holds 4 vertices (64 bytes), and the index buffer holds 6 indices.
  auto vertices = device.CreateVertexBuffer(4 * sizeof(Vertex), kFormat);
  auto indices = device.CreateIndexBuffer(6);
  device.SetVertexFormat(kFormat);
  EXPECT_FALSE(device.DrawPrimitive(PrimitiveType::TriangleList, 0, 1)); // nothing bound
  device.SetStreamSource(vertices.get(), sizeof(Vertex));
  device.SetIndices(indices.get(), 0);
  // Two strip triangles from vertex 0 need vertices 0..3, which fit. Starting at vertex 1 would
  // need a fifth vertex and is refused.
  EXPECT_TRUE(device.DrawPrimitive(PrimitiveType::TriangleStrip, 0, 2));
  EXPECT_FALSE(device.DrawPrimitive(PrimitiveType::TriangleStrip, 1, 2));
  // Two triangles need 6 indices, which fit from index 0. Starting at 1 would read index 7. Asking
  // for 5 vertices exceeds the buffer's 4, and a zero-primitive draw is refused.
  EXPECT_TRUE(device.DrawIndexedPrimitive(PrimitiveType::TriangleList, 0, 4, 0, 2));
  EXPECT_FALSE(device.DrawIndexedPrimitive(PrimitiveType::TriangleList, 0, 4, 1, 2));
  EXPECT_FALSE(device.DrawIndexedPrimitive(PrimitiveType::TriangleList, 0, 5, 0, 2));
  EXPECT_FALSE(device.DrawPrimitive(PrimitiveType::TriangleList, 0, 0));
  void* data = nullptr;
  // A lock at 60 + 8 = 68 bytes runs past the 64-byte end. A lock at 48 + 16 = 64 ends exactly at
  // it.
  EXPECT_FALSE(vertices->Lock(60, 8, &data));
  EXPECT_TRUE(vertices->Lock(48, 16, &data));
  // A destroyed buffer is unbound.
  vertices.reset();
  EXPECT_FALSE(device.DrawPrimitive(PrimitiveType::TriangleList, 0, 1));
}

TEST(NullDevice, ResourcesOutliveTheDeviceSafely) {
  auto device = std::make_unique<NullDevice>();
  // The texture is bound to stage 0 and is also the active render target, which sets the viewport
  // to its 2-texel width.
  auto texture = device->CreateTexture(2, 2, 1, PixelFormat::A8R8G8B8, TextureUsage::RenderTarget);
  auto buffer = device->CreateVertexBuffer(16, kFormat);
  device->SetTexture(0, texture.get());
  ASSERT_TRUE(device->BeginRenderTarget(*texture, CubeFace::PositiveX));
  EXPECT_EQ(device->GetViewport().width, 2u);
  texture.reset(); // ends the render target and unbinds the stage
  EXPECT_EQ(device->GetTexture(0), nullptr);
  EXPECT_EQ(device->GetViewport().width, 1024u);
  // The device is destroyed before the buffer it created, and the buffer is released afterward.
  device.reset();
  buffer.reset();
}

TEST(NullDevice, ValidatesStageSetUps) {
  NullDevice device;
  std::uint32_t passes = 0;
  // The default set-up validates in one pass, and a null pass-count pointer is accepted.
  EXPECT_TRUE(device.ValidateDevice(&passes));
  EXPECT_EQ(passes, 1u);
  device.SetTextureStageState(1, TextureStageState::ColorOp, TextureOp::ModulateAlphaAddColor);
  EXPECT_TRUE(device.ValidateDevice(nullptr));
  // A bump-map op, a temp-register argument and a stage beyond the advertised blend-stage count
  // are each refused.
  device.SetTextureStageState(1, TextureStageState::ColorOp, TextureOp::BumpEnvMap);
  EXPECT_FALSE(device.ValidateDevice(nullptr));
  device.SetTextureStageState(1, TextureStageState::ColorOp, TextureOp::Add);
  device.SetTextureStageState(1, TextureStageState::ColorArg1, texarg::kTemp);
  EXPECT_FALSE(device.ValidateDevice(nullptr));
  device.SetTextureStageState(1, TextureStageState::ColorArg1, texarg::kTexture);
  device.MutableCaps().maxTextureBlendStages = 1;
  EXPECT_FALSE(device.ValidateDevice(nullptr));
}

TEST(NullDevice, ScreenshotsCarryTheLastPresentedClear) {
  NullDevice device(8, 4);
  // A clear reaches the front buffer only on Present. Before that, the capture shows opaque black.
  device.Clear(clear::kTarget, 0xFF204060u, 1, 0);
  PixelImage image;
  ASSERT_TRUE(device.CaptureFrontBuffer(image));
  EXPECT_EQ(image.At(0, 0), 0xFF000000u);
  device.Present();
  ASSERT_TRUE(device.CaptureFrontBuffer(image));
  EXPECT_EQ(image.width, 8u);
  EXPECT_EQ(image.At(7, 3), 0xFF204060u);
}

// --- Texel helpers -------------------------------------------------------------

std::vector<std::uint32_t> Level(Texture& texture, std::uint32_t level, CubeFace face = CubeFace::PositiveX) {
  PixelImage image;
  EXPECT_TRUE(ReadTexture(texture, image, face, level));
  return image.pixels;
}

TEST(Texels, FillAndBoxFilterEveryLevelAndFace) {
  NullDevice device;
  // Four texels with a full chain give levels 4, 2, 1. Filling writes every level of every face,
  // so the 1 x 1 level of the negative-z face holds the fill colour.
  auto cube = device.CreateCubeTexture(4, 0, PixelFormat::A8R8G8B8);
  ASSERT_NE(cube, nullptr);
  ASSERT_TRUE(FillTexture(*cube, 0x80FF4000u));
  EXPECT_EQ(Level(*cube, 2, CubeFace::NegativeZ), std::vector<std::uint32_t>{0x80FF4000u});
  // A 4 x 2 level 0 of stripes: each 2 x 2 box averages to the mean.
  auto texture = device.CreateTexture(4, 2, 0, PixelFormat::A8R8G8B8);
  ASSERT_EQ(texture->Levels(), 3u);
  LockedRect rect;
  ASSERT_TRUE(texture->Lock(0, rect));
  // Each 2 x 2 box holds opaque black, opaque white, transparent black and transparent white.
  // Every channel averages (0 + 255 + 0 + 255) / 4 = 127.5, which gives 0x80. Level 2 averages
  // those 0x80 texels again.
  const std::uint32_t texels[8] = {0xFF000000u, 0xFFFFFFFFu, 0xFF000000u, 0xFFFFFFFFu,
                                   0x00000000u, 0x00FFFFFFu, 0x00000000u, 0x00FFFFFFu};
  std::memcpy(rect.bits, texels, sizeof texels);
  texture->Unlock(0);
  ASSERT_TRUE(FilterTexture(*texture));
  EXPECT_EQ(Level(*texture, 1), (std::vector<std::uint32_t>{0x80808080u, 0x80808080u}));
  EXPECT_EQ(Level(*texture, 2), std::vector<std::uint32_t>{0x80808080u});
}

TEST(Texels, ConversionsAndCopies) {
  NullDevice device;
  // An 8 x 8 single-level source becomes 4 levels (8, 4, 2, 1) after each conversion, so
  // conversion builds a full chain.
  auto source = device.CreateTexture(8, 8, 1, PixelFormat::A8R8G8B8);
  ASSERT_TRUE(FillTexture(*source, 0xFF3366CCu));
  const PixelFormat formats[] = {PixelFormat::X8R8G8B8, PixelFormat::R5G6B5, PixelFormat::A1R5G5B5,
                                 PixelFormat::A4R4G4B4, PixelFormat::DXT1,   PixelFormat::DXT3,
                                 PixelFormat::DXT5};
  for (PixelFormat format : formats) {
    SCOPED_TRACE(PixelFormatName(format));
    auto converted = ConvertTexture(device, *source, format);
    ASSERT_NE(converted, nullptr);
    EXPECT_EQ(converted->Format(), format);
    EXPECT_EQ(converted->Levels(), 4u);
    // Each channel survives within what the format keeps.
    std::uint32_t texel = Level(*converted, 3)[0];
    for (int shift : {0, 8, 16}) {
      int want = int((0xFF3366CCu >> shift) & 255), got = int((texel >> shift) & 255);
      // The tolerance of 18 covers 4-bit channels and block compression. Only blue, green and red
      // are compared, at shifts 0, 8 and 16; alpha is not checked.
      EXPECT_NEAR(got, want, 18) << shift;
    }
  }
  // Scaled copies filter linearly.
  auto wide = device.CreateTexture(2, 1, 1, PixelFormat::A8R8G8B8);
  LockedRect rect;
  ASSERT_TRUE(wide->Lock(0, rect));
  const std::uint32_t pair[2] = {0xFF000000u, 0xFFFFFFFFu};
  std::memcpy(rect.bits, pair, sizeof pair);
  wide->Unlock(0);
  auto narrow = device.CreateTexture(1, 1, 1, PixelFormat::A8R8G8B8);
  // Scaling 2 x 1 down to 1 x 1 blends black and white to 0x80 per colour channel, while the
  // shared alpha 0xFF stays.
  ASSERT_TRUE(CopySurface(*narrow, 0, CubeFace::PositiveX, *wide, 0, CubeFace::PositiveX));
  EXPECT_EQ(Level(*narrow, 0)[0], 0xFF808080u);
}

TEST(Texels, BitmapFilesAreBottomUp) {
  PixelImage image;
  image.width = 2;
  image.height = 2;
  image.pixels = {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u, 0x80FFFFFFu};
  std::vector<std::uint8_t> bmp = EncodeBmp(image);
  // The file is a 54-byte header plus 2 x 2 texels of 4 bytes each. Offset 10 holds the pixel-data
  // offset, and offset 28 holds the bit count.
  ASSERT_EQ(bmp.size(), 54u + 16u);
  EXPECT_EQ(bmp[10], 54); // pixel data offset
  EXPECT_EQ(bmp[28], 32); // bits per pixel
  // First stored row is the bottom one: red, then translucent white.
  EXPECT_EQ(bmp[54 + 2], 0xFF);
  EXPECT_EQ(bmp[54 + 4 + 3], 0x80);
  PixelImage empty;
  // The target directory does not exist and the image is empty; with either, the save reports
  // failure.
  EXPECT_FALSE(SaveBmp("/nonexistent-dir/x.bmp", empty));
}

} // namespace
