// Textures on the OpenGL device: formats, addressing, filtering, coordinate
// generation, texture transforms and projection, cube maps and render
// targets.

#include "gl_test_support.h"

#include <cstring>
#include <vector>

#include "render/texel.h"

namespace {

using namespace render;
using test::ColourNear;
using test::GlDeviceTest;
using test::kSize;
using test::Rgba;

// A texture whose texels are given row by row as ARGB.
std::unique_ptr<Texture> MakeTexture(Device& device, std::uint32_t width, std::uint32_t height,
                                     const std::vector<std::uint32_t>& argb, PixelFormat format = PixelFormat::A8R8G8B8,
                                     std::uint32_t levels = 1) {
  // Only level 0 is filled, so with more than one level the smaller levels are left as the device
  // created them. A failed create or lock gives null instead of a partly filled texture.
  auto texture = device.CreateTexture(width, height, levels, format);
  if (!texture) return nullptr;
  LockedRect rect;
  if (!texture->Lock(0, rect)) return nullptr;
  // EncodeTexels starts each row rect.pitch bytes after the previous one, so a device pitch wider
  // than the packed row is honoured.
  EncodeTexels(format, width, height, argb.data(), rect.bits, rect.pitch);
  texture->Unlock(0);
  return texture;
}

// Every test starts with lighting and depth testing off, and with stage 0 passing the texture's
// colour and alpha straight through. Drawn pixels therefore equal sampled texels unless a test
// changes the stage.
class GlTextureTest : public GlDeviceTest {
protected:
  void SetUp() override {
    GlDeviceTest::SetUp();
    // Without a device there is nothing to configure, so the render-state calls are skipped.
    if (!device) return;
    device->SetRenderState(RenderState::Lighting, 0);
    device->SetRenderState(RenderState::ZEnable, 0);
    test::SetStage(*device, 0, TextureOp::SelectArg1, texarg::kTexture, texarg::kDiffuse, TextureOp::SelectArg1,
                   texarg::kTexture, texarg::kDiffuse);
  }
};

TEST_F(GlTextureTest, EveryFormatSamplesAsItsTexels) {
  const PixelFormat formats[] = {PixelFormat::A8R8G8B8, PixelFormat::X8R8G8B8, PixelFormat::R5G6B5,
                                 PixelFormat::A1R5G5B5, PixelFormat::A4R4G4B4, PixelFormat::DXT1,
                                 PixelFormat::DXT3,     PixelFormat::DXT5};
  // Four quadrants of different colours, 8 x 8 texels.
  std::vector<std::uint32_t> texels(64);
  const std::uint32_t quadrant[4] = {0xFFFF0000u, 0x8000FF00u, 0xFF0000FFu, 0x00FFFFFFu};
  // (i % 8) / 4 picks the left or right half and 2 * ((i / 8) / 4) picks the top or bottom half.
  // For example, texel 13 (x 5, y 1) takes quadrant[1], and texel 40 (x 0, y 5) takes quadrant[2].
  for (std::uint32_t i = 0; i < 64; ++i) texels[i] = quadrant[(i % 8) / 4 + 2 * ((i / 8) / 4)];
  for (PixelFormat format : formats) {
    SCOPED_TRACE(PixelFormatName(format));
    auto texture = MakeTexture(*device, 8, 8, texels, format);
    ASSERT_NE(texture, nullptr);
    // What the format keeps of the texels, decoded on the CPU.
    LockedRect rect;
    // The trailing true asks for a read-only lock, which leaves the uploaded texels as they are.
    // Comparing against these decoded values rather than the source texels allows for what lossy
    // formats such as R5G6B5 or DXT1 drop.
    ASSERT_TRUE(texture->Lock(0, rect, CubeFace::PositiveX, true));
    std::vector<std::uint32_t> stored(64);
    ASSERT_TRUE(DecodeTexels(format, 8, 8, rect.bits, rect.pitch, stored.data()));
    texture->Unlock(0);
    device->SetTexture(0, texture.get());
    for (int showAlpha = 0; showAlpha < 2; ++showAlpha) {
      // The second pass adds kAlphaReplicate so the texel's alpha is drawn into every channel,
      // which checks alpha separately from colour.
      device->SetTextureStageState(0, TextureStageState::ColorArg1,
                                   texarg::kTexture | (showAlpha ? texarg::kAlphaReplicate : 0));
      device->Clear(clear::kTarget, 0, 1, 0);
      test::FullScreenQuad(*device, 0xFFFFFFFFu);
      PixelImage image = Read();
      // Each texel covers 8 x 8 pixels, so 4 and 60 are the centres of the first and last texel in
      // each direction. That gives one sample per quadrant, away from any edge where filtering
      // could mix two quadrants.
      for (std::uint32_t y : {4u, 60u}) {
        for (std::uint32_t x : {4u, 60u}) {
          // The index (y / 8) * 8 + x / 8 maps pixel (60, 4) to texel 7 of row 0, which lies in
          // the top-right quadrant.
          Rgba want = test::Unpack(stored[(y / 8) * 8 + x / 8]);
          if (showAlpha) want = {want.a, want.a, want.a, want.a};
          EXPECT_TRUE(ColourNear(image.At(x, y), want)) << x << "," << y;
        }
      }
    }
  }
}

TEST_F(GlTextureTest, AddressModes) {
  // Two texels, black then white, drawn with u from -1 to 2 over 48 pixels.
  auto texture = MakeTexture(*device, 2, 1, {0xFF000000u, 0xFFFFFFFFu});
  device->SetTexture(0, texture.get());
  // Red appears in neither texel, so any pixel that samples the border is unmistakable.
  device->SetTextureStageState(0, TextureStageState::BorderColor, 0xFFFF0000u);
  struct Row {
    TextureAddress mode;
    std::uint32_t expected[6]; // the six 8-pixel columns: u -1 .. 2 in halves
  };
  const std::uint32_t k = 0xFF000000u, w = 0xFFFFFFFFu, r = 0xFFFF0000u;
  const Row rows[] = {
      {TextureAddress::Wrap, {k, w, k, w, k, w}},
      {TextureAddress::Mirror, {w, k, k, w, w, k}},
      {TextureAddress::Clamp, {k, k, k, w, w, w}},
      {TextureAddress::Border, {r, r, k, w, r, r}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(int(row.mode));
    device->SetTextureStageState(0, TextureStageState::AddressU, std::uint32_t(row.mode));
    // The grey clear colour matches no expected value, so a column the quad fails to cover cannot
    // pass.
    device->Clear(clear::kTarget, 0xFF808080u, 1, 0);
    test::DrawScreenQuad(*device, 0, 0, 48, 8, 0xFFFFFFFFu, 0, -1, 0, 2, 1);
    PixelImage image = Read();
    // Pixel column * 8 + 4 has u = -1 + 3 * (x + 0.5) / 48. For column 0 that is about -0.72,
    // which Wrap takes to 0.28 (black), Mirror to 0.72 (white) and Clamp to 0 (black), while
    // Border leaves it outside [0, 1] (red).
    for (int column = 0; column < 6; ++column) EXPECT_EQ(image.At(column * 8 + 4, 4), row.expected[column]) << column;
  }
}

TEST_F(GlTextureTest, MipFilteringPicksLevels) {
  // A level count of 0 asks for the full chain of widths 8, 4, 2 and 1, hence the four levels.
  auto texture = device->CreateTexture(8, 8, 0, PixelFormat::A8R8G8B8);
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(texture->Levels(), 4u);
  const std::uint32_t colours[4] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFF00u};
  // Each level gets its own colour, so the drawn pixel shows which level was sampled.
  for (std::uint32_t level = 0; level < 4; ++level) {
    LockedRect rect;
    ASSERT_TRUE(texture->Lock(level, rect));
    std::uint32_t size = texture->Width(level);
    std::vector<std::uint32_t> texels(size * size, colours[level]);
    EncodeTexels(PixelFormat::A8R8G8B8, size, size, texels.data(), rect.bits, rect.pitch);
    texture->Unlock(level);
  }
  device->SetTexture(0, texture.get());
  // 8 x 8 texels over 2 x 2 pixels: level 2 is the matching one.
  struct Row {
    TextureFilter mip;
    std::uint32_t maxMipLevel;
    std::uint32_t expected;
  };
  // With MipFilter None only level 0 is used. Point filtering picks level 2 for the 4-to-1 shrink.
  // MaxMipLevel 3 forbids anything more detailed than level 3, so the last row samples level 3
  // instead.
  const Row rows[] = {{TextureFilter::None, 0, colours[0]},
                      {TextureFilter::Point, 0, colours[2]},
                      {TextureFilter::Point, 3, colours[3]}};
  for (const Row& row : rows) {
    device->SetTextureStageState(0, TextureStageState::MipFilter, std::uint32_t(row.mip));
    device->SetTextureStageState(0, TextureStageState::MaxMipLevel, row.maxMipLevel);
    device->Clear(clear::kTarget, 0, 1, 0);
    // Corners (10, 10) and (12, 12) make a quad of 2 x 2 pixels.
    test::DrawScreenQuad(*device, 10, 10, 12, 12, 0xFFFFFFFFu);
    EXPECT_EQ(Pixel(10, 10), row.expected) << int(row.mip) << " " << row.maxMipLevel;
  }
}

TEST_F(GlTextureTest, LinearFilteringBlendsNeighbours) {
  auto texture = MakeTexture(*device, 2, 1, {0xFF000000u, 0xFFFFFFFFu});
  device->SetTexture(0, texture.get());
  // Clamp repeats the edge texel beyond the texel centres instead of blending it with the texel at
  // the far side, which is what clamping t to [0, 1] below assumes.
  device->SetTextureStageState(0, TextureStageState::AddressU, TextureAddress::Clamp);
  device->SetTextureStageState(0, TextureStageState::MagFilter, TextureFilter::Linear);
  device->SetTextureStageState(0, TextureStageState::MinFilter, TextureFilter::Linear);
  device->Clear(clear::kTarget, 0, 1, 0);
  test::DrawScreenQuad(*device, 0, 0, 64, 4, 0xFFFFFFFFu);
  PixelImage image = Read();
  // Pixel centre (i + 0.5) / 64 of u; texel centres at 0.25 and 0.75.
  for (std::uint32_t x : {20u, 32u, 40u}) {
    float u = (float(x) + 0.5f) / 64.0f;
    // t is the weight of the white texel. Pixel 20 gives u ≈ 0.320 and t ≈ 0.14, pixel 32 gives t
    // ≈ 0.52, and pixel 40 gives t ≈ 0.77.
    float t = std::clamp((u - 0.25f) / 0.5f, 0.0f, 1.0f);
    EXPECT_TRUE(ColourNear(image.At(x, 2), {t, t, t, 1}, 3)) << x;
  }
}

TEST_F(GlTextureTest, LockedChangesReachTheGpuAndHelpersWork) {
  auto texture = test::SolidTexture(*device, 0xFF112233u, 4);
  device->SetTexture(0, texture.get());
  device->Clear(clear::kTarget, 0, 1, 0);
  test::FullScreenQuad(*device, 0xFFFFFFFFu);
  EXPECT_EQ(Pixel(3, 3), 0xFF112233u);
  // FillTexture writes through a lock, so the new colour appearing on the next draw shows that
  // unlocking uploads the changed texels.
  ASSERT_TRUE(FillTexture(*texture, 0xFF445566u));
  device->Clear(clear::kTarget, 0, 1, 0);
  test::FullScreenQuad(*device, 0xFFFFFFFFu);
  EXPECT_EQ(Pixel(3, 3), 0xFF445566u);
  // A read-only lock leaves the uploaded texels alone.
  LockedRect rect;
  ASSERT_TRUE(texture->Lock(0, rect, CubeFace::PositiveX, true));
  // A level that is already locked, here read-only, cannot be locked again until Unlock.
  EXPECT_FALSE(texture->Lock(0, rect)); // already locked
  texture->Unlock(0);
  // The copy is expected to have the requested format and 3 levels.
  auto converted = ConvertTexture(*device, *texture, PixelFormat::A4R4G4B4);
  ASSERT_NE(converted, nullptr);
  EXPECT_EQ(converted->Format(), PixelFormat::A4R4G4B4);
  EXPECT_EQ(converted->Levels(), 3u);
  device->SetTexture(0, converted.get());
  device->Clear(clear::kTarget, 0, 1, 0);
  test::FullScreenQuad(*device, 0xFFFFFFFFu);
  EXPECT_EQ(Pixel(3, 3), 0xFF445566u); // 4-bit channels of 0x44, 0x55, 0x66 are exact
  // Binding a texture and then destroying it leaves the stage empty.
  converted.reset();
  EXPECT_EQ(device->GetTexture(0), nullptr);
  device->Clear(clear::kTarget, 0, 1, 0);
  test::FullScreenQuad(*device, 0xFFFFFFFFu);
  EXPECT_EQ(Pixel(3, 3), 0xFF000000u);
}

TEST_F(GlTextureTest, TextureTransformsAndProjection) {
  // Red then green; a (u, v) pair enters the matrix as (u, v, 1, 0).
  auto texture = MakeTexture(*device, 2, 1, {0xFFFF0000u, 0xFF00FF00u});
  device->SetTexture(0, texture.get());
  struct Row {
    Matrix matrix;
    std::uint32_t flags;
    std::uint32_t left, right; // colours at u 0.25 and 0.75 of the quad
  };
  Matrix shift; // u + 0.5 through the third row
  shift.m[2][0] = 0.5f;
  Matrix fourthRow; // the fourth row meets the 0 of a pair and does nothing
  fourthRow.m[3][0] = 0.5f;
  Matrix halve; // third output 2: the projected lookup halves u
  halve.m[2][2] = 2.0f;
  const std::uint32_t red = 0xFFFF0000u, green = 0xFF00FF00u;
  // A row vector (u, v, 1, 0) times the matrix adds the third row as a constant and ignores the
  // fourth. With kCount2, shift moves u 0.25 to 0.75 (green) and 0.75 to 1.25, which samples red
  // again; kDisable ignores the matrix. halve only sets the third output to 2, which matters only
  // when kProjected divides u by it: 0.75 becomes 0.375, still red.
  const Row rows[] = {
      {shift, ttff::kDisable, red, green},
      {shift, ttff::kCount2, green, red},
      {fourthRow, ttff::kCount2, red, green},
      {halve, ttff::kCount3, red, green},
      {halve, ttff::kCount3 | ttff::kProjected, red, red},
  };
  device->SetRenderState(RenderState::Lighting, 0);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.flags);
    // TextureTransform(0) names the texture matrix of stage 0.
    device->SetTransform(TextureTransform(0), row.matrix);
    device->SetTextureStageState(0, TextureStageState::TextureTransformFlags, row.flags);
    device->Clear(clear::kTarget, 0, 1, 0);
    // Texture transforms apply to untransformed vertices only.
    struct V {
      float x, y, z, u, v;
    } quad[4] = {{-32, 32, 1, 0, 0}, {32, 32, 1, 1, 0}, {-32, -32, 1, 0, 1}, {32, -32, 1, 1, 1}};
    device->SetTransform(TransformType::Projection, OrthoLH(64, 64, 0, 10));
    device->SetVertexFormat(fvf::kXYZ | fvf::kTex1);
    // Two triangles are drawn from the four-vertex strip, read straight from the array with stride
    // sizeof(V).
    ASSERT_TRUE(device->DrawPrimitiveUP(PrimitiveType::TriangleStrip, 2, quad, sizeof(V)));
    PixelImage image = Read();
    EXPECT_EQ(image.At(16, 32), row.left);
    EXPECT_EQ(image.At(48, 32), row.right);
  }
}

TEST_F(GlTextureTest, ProjectedCameraSpacePositionsSampleTheirOwnPixel) {
  // Texel (x, y) encodes its own position; the texture matrix projects
  // camera-space positions to texture space like a mirror reflection does.
  std::vector<std::uint32_t> texels(kSize * kSize);
  for (std::uint32_t y = 0; y < kSize; ++y) {
    // Red holds x * 4 and green holds y * 4, so neighbouring texels differ and a lookup that is
    // one texel off fails the comparison.
    for (std::uint32_t x = 0; x < kSize; ++x) texels[y * kSize + x] = 0xFF000000u | (x * 4) << 16 | (y * 4) << 8;
  }
  auto texture = MakeTexture(*device, kSize, kSize, texels);
  device->SetTexture(0, texture.get());
  Matrix projection = PerspectiveFovLH(1.0f, 1.0f, 1.0f, 100.0f);
  // (x, y, z, w) of clip space becomes (u w, v w, w, 0).
  Matrix toTexture;
  toTexture.m[0][0] = 0.5f, toTexture.m[0][1] = 0, toTexture.m[0][2] = 0, toTexture.m[0][3] = 0;
  toTexture.m[1][0] = 0, toTexture.m[1][1] = -0.5f, toTexture.m[1][2] = 0, toTexture.m[1][3] = 0;
  toTexture.m[2][0] = 0, toTexture.m[2][1] = 0, toTexture.m[2][2] = 0, toTexture.m[2][3] = 0;
  // After the projection, clip (x, y, z, w) becomes (0.5x + c w, -0.5y + c w, w, 0) with c = 0.5 +
  // 0.5 / kSize. Dividing by w maps x/w from -1..1 to u 0..1, flips y because v grows downward,
  // and adds half a texel so the check below can expect each pixel's own texel exactly.
  toTexture.m[3][0] = 0.5f + 0.5f / float(kSize), toTexture.m[3][1] = 0.5f + 0.5f / float(kSize);
  toTexture.m[3][2] = 1, toTexture.m[3][3] = 0;
  device->SetTransform(TransformType::Projection, projection);
  // The texture matrix repeats the projection, so a camera-space position yields the same clip
  // coordinates the vertex itself gets, and toTexture turns them into texture coordinates.
  device->SetTransform(TextureTransform(0), projection * toTexture);
  device->SetTextureStageState(0, TextureStageState::TexCoordIndex, texcoord::kCameraSpacePosition);
  // kCount3 | kProjected divides the first two outputs by the third, which is w.
  device->SetTextureStageState(0, TextureStageState::TextureTransformFlags, ttff::kCount3 | ttff::kProjected);
  struct V {
    float x, y, z;
  } quad[4] = {{-40, 40, 20}, {40, 40, 20}, {-40, -40, 20}, {40, -40, 20}};
  device->SetVertexFormat(fvf::kXYZ);
  device->Clear(clear::kTarget, 0, 1, 0);
  ASSERT_TRUE(device->DrawPrimitiveUP(PrimitiveType::TriangleStrip, 2, quad, sizeof(V)));
  PixelImage image = Read();
  for (std::uint32_t y : {3u, 20u, 33u, 61u}) {
    for (std::uint32_t x : {2u, 31u, 47u, 62u}) EXPECT_EQ(image.At(x, y), texels[y * kSize + x]) << x << "," << y;
  }
}

// A cube texture whose faces are one colour each.
const std::uint32_t kFaceColours[6] = {0xFFFF0000u, 0xFF00FFFFu, 0xFF00FF00u, 0xFFFF00FFu, 0xFF0000FFu, 0xFFFFFF00u};

// Each face is locked, filled with the kFaceColours entry at its own index, and unlocked by face;
// a failed create or lock returns null. The rows that use this cube pair face indices 0 to 5 with
// +x, -x, +y, -y, +z and -z.
std::unique_ptr<Texture> FaceColouredCube(Device& device) {
  auto cube = device.CreateCubeTexture(4, 1, PixelFormat::A8R8G8B8);
  if (!cube) return nullptr;
  for (std::uint32_t face = 0; face < 6; ++face) {
    LockedRect rect;
    if (!cube->Lock(0, rect, CubeFace(face))) return nullptr;
    std::vector<std::uint32_t> texels(16, kFaceColours[face]);
    EncodeTexels(PixelFormat::A8R8G8B8, 4, 4, texels.data(), rect.bits, rect.pitch);
    cube->Unlock(0, CubeFace(face));
  }
  return cube;
}

// Matches the fvf::kXYZ | fvf::kNormal layout: position, then normal, as packed floats.
struct LitVertex {
  float x, y, z;
  float nx, ny, nz;
};

TEST_F(GlTextureTest, CoordinateGenerationIntoCubeMaps) {
  auto cube = FaceColouredCube(*device);
  ASSERT_NE(cube, nullptr);
  device->SetTexture(0, cube.get());
  device->SetTransform(TransformType::Projection, OrthoLH(64, 64, 0, 100));
  device->SetVertexFormat(fvf::kXYZ | fvf::kNormal);
  // s is 1 / sqrt(2), which keeps the tilted normals at unit length.
  const float s = 0.70710678f;
  struct Row {
    std::uint32_t generation;
    Vec3 normal;
    bool localViewer;
    std::uint32_t face;
  };
  // For reflections the eye looks along +z and r = d - 2 (d · n) n. With n = (s, 0, -s), d · n =
  // -s and r = (2s², 0, 1 - 2s²) = (1, 0, 0), the +x face.
  const Row rows[] = {
      {texcoord::kCameraSpaceNormal, {1, 0, 0}, true, 0},
      {texcoord::kCameraSpaceNormal, {-1, 0, 0}, true, 1},
      {texcoord::kCameraSpaceNormal, {0, 1, 0}, true, 2},
      {texcoord::kCameraSpaceNormal, {0, -1, 0}, true, 3},
      {texcoord::kCameraSpaceNormal, {0, 0, 1}, true, 4},
      {texcoord::kCameraSpaceNormal, {0, 0, -1}, true, 5},
      // Looking along +z at a surface facing the viewer reflects back to -z.
      {texcoord::kCameraSpaceReflectionVector, {0, 0, -1}, true, 5},
      {texcoord::kCameraSpaceReflectionVector, {0, 0, -1}, false, 5},
      // Tilted 45 degrees to +x: the view ray turns to +x.
      {texcoord::kCameraSpaceReflectionVector, {s, 0, -s}, false, 0},
      {texcoord::kCameraSpaceReflectionVector, {0, s, -s}, false, 2},
      // The quad's centre lies on +z in camera space.
      {texcoord::kCameraSpacePosition, {0, 0, -1}, true, 4},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.generation << " face " << row.face);
    device->SetTextureStageState(0, TextureStageState::TexCoordIndex, row.generation);
    // LocalViewer changes the view ray from a fixed +z to an eye-to-vertex ray. At the centre
    // pixel both are +z, so the paired rows expect the same face.
    device->SetRenderState(RenderState::LocalViewer, row.localViewer);
    // Every vertex carries the same normal, so for normal-based generation the whole quad selects
    // one face.
    LitVertex quad[4] = {{-2, 2, 10, row.normal.x, row.normal.y, row.normal.z},
                         {2, 2, 10, row.normal.x, row.normal.y, row.normal.z},
                         {-2, -2, 10, row.normal.x, row.normal.y, row.normal.z},
                         {2, -2, 10, row.normal.x, row.normal.y, row.normal.z}};
    device->Clear(clear::kTarget, 0, 1, 0);
    ASSERT_TRUE(device->DrawPrimitiveUP(PrimitiveType::TriangleStrip, 2, quad, sizeof(LitVertex)));
    EXPECT_EQ(Pixel(32, 32), kFaceColours[row.face]);
  }
}

TEST_F(GlTextureTest, CubeFacesKeepDirect3DOrientation) {
  // On the +x face, u runs along -z and v along -y: direction (1, 0.5, -0.5)
  // lands at u 0.75, v 0.25, the top-right quadrant.
  auto cube = device->CreateCubeTexture(4, 1, PixelFormat::A8R8G8B8);
  ASSERT_NE(cube, nullptr);
  std::vector<std::uint32_t> texels(16);
  // Columns 2 and 3 are green and the others blue, and rows 2 and 3 add red, so only the top-right
  // quadrant is pure green.
  for (std::uint32_t i = 0; i < 16; ++i)
    texels[i] = (i % 4 >= 2 ? 0xFF00FF00u : 0xFF0000FFu) | (i / 4 >= 2 ? 0xFF0000u : 0);
  LockedRect rect;
  ASSERT_TRUE(cube->Lock(0, rect, CubeFace::PositiveX));
  EncodeTexels(PixelFormat::A8R8G8B8, 4, 4, texels.data(), rect.bits, rect.pitch);
  cube->Unlock(0, CubeFace::PositiveX);
  device->SetTexture(0, cube.get());
  Matrix constant; // every pixel gets (1, 0.5, -0.5) from the pair's 1
  // Zeroing these entries stops u and v from reaching the output, leaving only the third row. As a
  // result, (u, v, 1, 0) becomes (1, 0.5, -0.5) at every pixel.
  constant.m[0][0] = constant.m[1][1] = constant.m[3][3] = 0;
  constant.m[2][0] = 1, constant.m[2][1] = 0.5f, constant.m[2][2] = -0.5f;
  device->SetTransform(TextureTransform(0), constant);
  device->SetTextureStageState(0, TextureStageState::TextureTransformFlags, ttff::kCount3);
  struct V {
    float x, y, z, u, v;
  } quad[4] = {{-32, 32, 1, 0, 0}, {32, 32, 1, 1, 0}, {-32, -32, 1, 0, 1}, {32, -32, 1, 1, 1}};
  device->SetTransform(TransformType::Projection, OrthoLH(64, 64, 0, 10));
  device->SetVertexFormat(fvf::kXYZ | fvf::kTex1);
  device->Clear(clear::kTarget, 0, 1, 0);
  ASSERT_TRUE(device->DrawPrimitiveUP(PrimitiveType::TriangleStrip, 2, quad, sizeof(V)));
  EXPECT_EQ(Pixel(32, 32), 0xFF00FF00u); // top-right: green, no red
}

TEST_F(GlTextureTest, RenderTargetsKeepTheirOrientationAndDepth) {
  auto target = device->CreateTexture(32, 32, 1, PixelFormat::X8R8G8B8, TextureUsage::RenderTarget);
  ASSERT_NE(target, nullptr);
  Viewport before = device->GetViewport();
  // While active, drawing goes into the texture and the viewport takes its 32 x 32 size;
  // EndRenderTarget restores the previous viewport.
  ASSERT_TRUE(device->BeginRenderTarget(*target));
  EXPECT_EQ(device->GetViewport().width, 32u);
  // A second begin while one target is active fails.
  EXPECT_FALSE(device->BeginRenderTarget(*target)); // no nesting
  device->Clear(clear::kTarget | clear::kZBuffer, 0xFFFF0000u, 1, 0);
  test::SetStage(*device, 0, TextureOp::SelectArg1, texarg::kDiffuse, texarg::kDiffuse, TextureOp::SelectArg1,
                 texarg::kDiffuse, texarg::kDiffuse);
  // Corners (0, 0) and (16, 16) cover the top-left quarter of the 32 x 32 target, and the rest
  // keeps the red clear colour.
  test::DrawScreenQuad(*device, 0, 0, 16, 16, 0xFF00FF00u); // top-left quarter
  device->EndRenderTarget();
  EXPECT_EQ(device->GetViewport().width, before.width);
  // Read back through a lock: row 0 is the top.
  PixelImage pixels;
  ASSERT_TRUE(ReadTexture(*target, pixels));
  EXPECT_EQ(pixels.At(2, 2), 0xFF00FF00u);
  EXPECT_EQ(pixels.At(20, 2), 0xFFFF0000u);
  EXPECT_EQ(pixels.At(2, 20), 0xFFFF0000u);
  // Sampled as a texture the green quarter is at the top-left again.
  test::SetStage(*device, 0, TextureOp::SelectArg1, texarg::kTexture, texarg::kDiffuse, TextureOp::SelectArg1,
                 texarg::kTexture, texarg::kDiffuse);
  device->SetTexture(0, target.get());
  device->Clear(clear::kTarget, 0, 1, 0);
  // The 32-texel target is stretched over the whole back buffer, so screen (8, 8) falls in its
  // top-left green quarter; an upside-down copy would show red there.
  test::FullScreenQuad(*device, 0xFFFFFFFFu);
  PixelImage image = Read();
  EXPECT_EQ(image.At(8, 8), 0xFF00FF00u);
  EXPECT_EQ(image.At(40, 8), 0xFFFF0000u);
  EXPECT_EQ(image.At(8, 40), 0xFFFF0000u);
  // Only render targets can be drawn into.
  auto plain = device->CreateTexture(8, 8, 1, PixelFormat::A8R8G8B8);
  EXPECT_FALSE(device->BeginRenderTarget(*plain));
  // Render targets are refused for DXT1, so creation returns null.
  EXPECT_EQ(device->CreateTexture(8, 8, 1, PixelFormat::DXT1, TextureUsage::RenderTarget), nullptr);
  // Destroying the target while drawing into it returns to the back buffer.
  ASSERT_TRUE(device->BeginRenderTarget(*target));
  // Destroying the active target ends its use, so the next clear lands in the back buffer and
  // Pixel reads blue there.
  target.reset();
  device->Clear(clear::kTarget, 0xFF0000FFu, 1, 0);
  EXPECT_EQ(Pixel(50, 50), 0xFF0000FFu);
}

TEST_F(GlTextureTest, CubeFaceRenderTargets) {
  auto cube = device->CreateCubeTexture(16, 1, PixelFormat::X8R8G8B8, TextureUsage::RenderTarget);
  ASSERT_NE(cube, nullptr);
  for (std::uint32_t face = 0; face < 6; ++face) {
    // Each face is begun, cleared and ended in turn. Only one target may be active at a time, so
    // EndRenderTarget must come before the next face is begun.
    ASSERT_TRUE(device->BeginRenderTarget(*cube, CubeFace(face)));
    device->Clear(clear::kTarget | clear::kZBuffer, kFaceColours[face], 1, 0);
    device->EndRenderTarget();
  }
  device->SetTexture(0, cube.get());
  device->SetTransform(TransformType::Projection, OrthoLH(64, 64, 0, 100));
  device->SetVertexFormat(fvf::kXYZ | fvf::kNormal);
  // Sampling by camera-space normal, as in the cube coordinate-generation test, checks that the
  // face rendered under each CubeFace index is the one looked up for its axis.
  device->SetTextureStageState(0, TextureStageState::TexCoordIndex, texcoord::kCameraSpaceNormal);
  const Vec3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  for (std::uint32_t face = 0; face < 6; ++face) {
    Vec3 n = normals[face];
    LitVertex quad[4] = {
        {-2, 2, 10, n.x, n.y, n.z}, {2, 2, 10, n.x, n.y, n.z}, {-2, -2, 10, n.x, n.y, n.z}, {2, -2, 10, n.x, n.y, n.z}};
    device->Clear(clear::kTarget, 0, 1, 0);
    ASSERT_TRUE(device->DrawPrimitiveUP(PrimitiveType::TriangleStrip, 2, quad, sizeof(LitVertex)));
    EXPECT_EQ(Pixel(32, 32), kFaceColours[face]) << face;
  }
}

TEST_F(GlTextureTest, PresentKeepsTheFrontBufferAndScreenshotsIt) {
  PixelImage image;
  // Before any Present there is no front buffer to capture, so the call fails.
  EXPECT_FALSE(device->CaptureFrontBuffer(image)); // nothing presented yet
  device->Clear(clear::kTarget, 0xFF336699u, 1, 0);
  GammaRamp dark = GammaRamp::Identity();
  // Halving every red entry makes the ramp differ from the identity, so reading it back shows it
  // was stored.
  for (auto& v : dark.red) v /= 2;
  device->SetGammaRamp(dark);
  EXPECT_EQ(device->GetGammaRamp().red[255], dark.red[255]);
  ASSERT_TRUE(device->Present());
  // Clearing the back buffer to black after Present shows that the capture comes from the
  // presented frame, not the back buffer.
  device->Clear(clear::kTarget, 0xFF000000u, 1, 0);
  ASSERT_TRUE(device->CaptureFrontBuffer(image));
  EXPECT_EQ(image.width, kSize);
  EXPECT_EQ(image.At(10, 10), 0xFF336699u); // before the gamma ramp
  std::vector<std::uint8_t> bmp = EncodeBmp(image);
  // The size is 54 header bytes, then 4 bytes per pixel with no row padding.
  ASSERT_EQ(bmp.size(), 54u + kSize * kSize * 4);
  EXPECT_EQ(bmp[0], 'B');
  // BMP rows are stored bottom-up with bytes in blue, green, red, alpha order, so 0xFF336699
  // begins the texel data as 0x99, 0x66, 0x33.
  EXPECT_EQ(bmp[54], 0x99); // blue, green, red, alpha of the bottom row
  EXPECT_EQ(bmp[55], 0x66);
  EXPECT_EQ(bmp[56], 0x33);
}

} // namespace
