// The stage drawn by the OpenGL device: a planar mirror shows the objects in
// front of it at their mirrored screen positions (upside down), and a
// chrome sphere placed by a helper node shows in each part the face of its
// environment cube map that its surface reflects towards.

#include <gtest/gtest.h>

#include <cmath>

#include "formats/tsn.h"
#include "model/model_fixtures.h"
#include "render/gl_test_support.h"
#include "render/image_ops.h"
#include "scene/scene_geometry.h"
#include "scene/stage.h"

namespace {

using render::Vec3;

constexpr std::uint32_t kRed = 0xFFE02020u, kGreen = 0xFF20C020u;
// Cube faces +x, -x, +y, -y, +z, -z.
constexpr std::uint32_t kFaceColours[6] = {0xFFFF0000u, 0xFF00FFFFu, 0xFF00FF00u,
                                           0xFFFF00FFu, 0xFF0000FFu, 0xFFFFFF00u};

formats::HelperRecord Helper(const std::string& name, Vec3 position, const std::string& text = {}) {
  formats::HelperRecord h;
  h.name = name;
  h.position = {position.x, position.y, position.z};
  h.axisX = {1, 0, 0};
  h.axisY = {0, 1, 0};
  h.axisZ = {0, 0, 1};
  if (!text.empty()) h.userText = {1, text};
  return h;
}

// A quad in the plane z = `z`, facing -z (towards a viewer in front of
// it) or, `backwards`, away.
formats::MeshRecord Upright(float x0, float x1, float y0, float y1, float z, std::uint16_t material,
                            bool backwards = false) {
  test::MeshBuilder builder;
  builder.Vertex(x0, y0, z).Vertex(x1, y0, z).Vertex(x1, y1, z).Vertex(x0, y1, z);
  if (backwards) return builder.Face(0, 2, 1, material).Face(0, 3, 2, material).Build();
  return builder.Face(0, 1, 2, material).Face(0, 2, 3, material).Build();
}

// A sphere of `radius` about the origin with outward normals.
formats::MeshRecord Sphere(float radius, std::uint16_t material) {
  constexpr int kRings = 16, kSegments = 32;
  test::MeshBuilder builder;
  for (int ring = 0; ring <= kRings; ++ring) {
    const float theta = render::kPi * float(ring) / kRings; // from +y down
    for (int segment = 0; segment <= kSegments; ++segment) {
      const float phi = 2 * render::kPi * float(segment) / kSegments;
      const Vec3 n{std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi)};
      builder.Vertex(n.x * radius, n.y * radius, n.z * radius, 0, 0, formats::EncodeNormal(n.x, n.z, n.y));
    }
  }
  const auto at = [](int ring, int segment) { return std::uint32_t(ring * (kSegments + 1) + segment); };
  for (int ring = 0; ring < kRings; ++ring) {
    for (int segment = 0; segment < kSegments; ++segment) {
      builder.Face(at(ring, segment), at(ring + 1, segment), at(ring + 1, segment + 1), material);
      builder.Face(at(ring, segment), at(ring + 1, segment + 1), at(ring, segment + 1), material);
    }
  }
  return builder.Build();
}

class StageGlTest : public test::GlResourcesTest {
protected:
  void SetUp() override {
    test::GlResourcesTest::SetUp();
    if (HasFatalFailure()) return;
    settings->SetInt(SettingId::SCREENWIDTH, int(test::kSize));
    settings->SetInt(SettingId::SCREENHEIGHT, int(test::kSize));
    settings->SetInt(SettingId::SCENEREFLECTION, 1);
    settings->SetInt(SettingId::CUBEMAPPING, 1);
    settings->SetInt(SettingId::DYNAMICREFLECTIONS, 0);
    settings->SetInt(SettingId::SPECULAR, 0);
    test::WriteSolidPng(dir, "STAGE/BLACK.PNG", 4, 0xFF000000u);
    test::WriteSolidPng(dir, "STAGE/WHITE.PNG", 4, 0xFFFFFFFFu);
    test::WriteSolidPng(dir, "STAGE/RED.PNG", 4, kRed);
    test::WriteSolidPng(dir, "STAGE/GREEN.PNG", 4, kGreen);
  }
  void TearDown() override {
    stage.reset();
    test::GlResourcesTest::TearDown();
  }

  // Texture table and materials shared by the files: 0 mirror/chrome (black
  // base, white reflection mask), 1 red, 2 green.
  template <typename File>
  static void AddMaterials(File& file) {
    file.textures = {{"BLACK.PNG", 0}, {"WHITE.PNG", 1}, {"RED.PNG", 2}, {"GREEN.PNG", 3}};
    file.materials = {test::MaterialWith("chrome", {0, -1, 1, -1, -1, -1, -1}),
                      test::MaterialWith("red", {2, -1, -1, -1, -1, -1, -1}),
                      test::MaterialWith("green", {3, -1, -1, -1, -1, -1, -1})};
  }

  void Load(const formats::TsnFile& file) {
    dir.Write("STAGE/stage.tsn", formats::WriteTsn(file));
    stage = std::make_unique<CStage>(*settings, *resources);
    stage->Load(*device, "STAGE/stage.tsn");
  }

  render::PixelImage DrawFrame(render::CullMode cull = render::CullMode::CounterClockwise) {
    device->BeginScene();
    device->SetRenderState(render::RenderState::CullMode, cull);
    device->Clear(render::clear::kTarget | render::clear::kZBuffer, 0xFF000000u, 1.0f, 0);
    stage->PrepareReflections(*device);
    stage->Draw(*device);
    device->EndScene();
    return Read();
  }

  // The pixel a world point lands on through the stage's camera.
  std::pair<std::uint32_t, std::uint32_t> PixelOf(Vec3 p) const {
    const render::Matrix m = stage->Camera().View() * stage->Camera().Projection();
    const float x = p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + m.m[3][0];
    const float y = p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + m.m[3][1];
    const float w = p.x * m.m[0][3] + p.y * m.m[1][3] + p.z * m.m[2][3] + m.m[3][3];
    const float size = float(test::kSize);
    return {std::uint32_t((x / w + 1) * 0.5f * size), std::uint32_t((1 - y / w) * 0.5f * size)};
  }

  ::testing::AssertionResult ColourAt(const render::PixelImage& image, Vec3 p, std::uint32_t argb) const {
    const auto [x, y] = PixelOf(p);
    if (x >= test::kSize || y >= test::kSize) return ::testing::AssertionFailure() << "off screen";
    return test::ColourNear(image.At(x, y), test::Unpack(argb), 4) << " at pixel " << x << "," << y;
  }

  std::unique_ptr<CStage> stage;
};

TEST_F(StageGlTest, MirrorShowsTheObjectInFrontOfItUpsideDown) {
  // A mirror floor in y = 0 and, standing on it further back, a board with a
  // green lower half and a red upper half, seen from above and in front.
  formats::TsnFile file;
  AddMaterials(file);
  file.meshes = {test::MeshBuilder()
                     .Vertex(-60, 0, -60)
                     .Vertex(-60, 0, 60)
                     .Vertex(60, 0, 60)
                     .Vertex(60, 0, -60)
                     .Face(0, 2, 1, 0)
                     .Face(0, 3, 2, 0)
                     .Build(),
                 Upright(-6, 6, 4, 8, 20, 2), Upright(-6, 6, 8, 12, 20, 1), Upright(14, 24, 4, 12, 20, 2, true)};
  file.helpers = {Helper("Camera", {0, 20, -40}), Helper("CameraTarget", {0, 0, 20})};
  Load(file);
  ASSERT_EQ(stage->Scene()->Mirrors().size(), 1u);
  EXPECT_NEAR(stage->Scene()->Mirrors()[0].plane.y, 1.0f, 1e-5f);

  // Culling mode of the frame: the mirror pass turns it round, and keeps
  // "no culling" as it is. A board turned away from the eye (to the right)
  // shows directly and in the mirror only without culling.
  for (render::CullMode cull : {render::CullMode::CounterClockwise, render::CullMode::None}) {
    SCOPED_TRACE(static_cast<int>(cull));
    const render::PixelImage image = DrawFrame(cull);
    const std::uint32_t turned = cull == render::CullMode::None ? kGreen : 0xFF000000u;
    EXPECT_TRUE(ColourAt(image, {19, 8, 20}, turned));
    EXPECT_TRUE(ColourAt(image, {19, -8, 20}, turned));
    EXPECT_TRUE(ColourAt(image, {0, 6, 20}, kGreen));
    EXPECT_TRUE(ColourAt(image, {0, 10, 20}, kRed));
    // The reflection: the lower half nearer the mirror line, the upper half
    // further below it.
    EXPECT_TRUE(ColourAt(image, {0, -6, 20}, kGreen));
    EXPECT_TRUE(ColourAt(image, {0, -10, 20}, kRed));
    EXPECT_TRUE(ColourAt(image, {-3, -10, 20}, kRed));
    // Beside the reflection the mirror shows the black it was cleared to.
    EXPECT_TRUE(ColourAt(image, {-20, -8, 20}, 0xFF000000u));
    EXPECT_TRUE(ColourAt(image, {0, 0, -10}, 0xFF000000u));
  }
}

TEST_F(StageGlTest, ChromeSphereReflectsTheCubeFaceItFaces) {
  // The static environment map: one colour per face.
  render::Image cube;
  ASSERT_TRUE(render::CreateImage(4, 4, render::PixelFormat::A8R8G8B8, 1, 6, cube));
  for (std::uint32_t face = 0; face < 6; ++face)
    for (std::uint32_t i = 0; i < 16; ++i)
      render::PackArgb(render::PixelFormat::A8R8G8B8, kFaceColours[face], cube.Level(0, face).data() + i * 4);
  dir.Write("CUBEMAPS/envmap.dds", render::EncodeDds(cube));

  formats::TmdFile ball;
  AddMaterials(ball);
  ball.meshes = {Sphere(20, 0)};
  dir.Write("STAGE/BALL.TMD", formats::WriteTmd(ball));
  formats::TsnFile file;
  AddMaterials(file);
  file.meshes = {Upright(-1, 1, -1, 1, 500, 1)}; // far behind, off to nothing
  file.helpers = {Helper("Camera", {0, 0, -60}), Helper("CameraTarget", {0, 0, 0}),
                  Helper("Ball", {0, 0, 0}, "ball.tmd")};
  Load(file);
  ASSERT_EQ(stage->Models().size(), 1u);
  ASSERT_NE(stage->Models()[0].cube, nullptr);

  const render::PixelImage image = DrawFrame();
  // Camera space is world space here (the eye looks along +z). The middle
  // faces the eye and reflects the view ray straight back (-z); half-way out
  // to each side the ray turns towards that side.
  const float s = 20 * 0.70710678f;
  struct Sample {
    Vec3 point;
    int face;
  };
  for (const Sample& sample : {Sample{{0, 0, -20}, 5}, Sample{{s, 0, -s}, 0}, Sample{{-s, 0, -s}, 1},
                               Sample{{0, s, -s}, 2}, Sample{{0, -s, -s}, 3}}) {
    SCOPED_TRACE(sample.face);
    EXPECT_TRUE(ColourAt(image, sample.point, kFaceColours[sample.face]));
  }
  // Around the sphere: the cleared background.
  EXPECT_TRUE(ColourAt(image, {30, 30, 0}, 0xFF000000u));
}

} // namespace
