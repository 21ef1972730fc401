// Scene geometry drawn by the OpenGL device: a light-mapped quad must come
// out as base texel x light-map texel x 2, and a mirror surface must show
// its reflection texture projected from the eye, each pixel sampling the
// texture at its own screen position.

#include <gtest/gtest.h>

#include "formats/tsn.h"
#include "model/model_fixtures.h"
#include "render/gl_test_support.h"
#include "scene/scene_geometry.h"
#include "scene/stage_resources.h"

namespace {

class SceneGlTest : public test::GlResourcesTest {
protected:
  // A quad over the whole view with a base image and, optionally, a light
  // map on the second coordinate set.
  scene::CScene* Quad(std::uint16_t lightMap) {
    test::WriteSolidPng(dir, "S/BASE.PNG", 4, 0xFFCC6633u);
    test::WriteSolidPng(dir, "S/LIGHT.PNG", 4, 0xFF404040u);
    formats::TsnFile file;
    file.textures = {{"BASE.PNG", 0}, {"LIGHT.PNG", 1}};
    file.materials = {test::MaterialWith("base", {0, -1, -1, -1, -1, -1, -1}),
                      test::MaterialWith("light", {1, -1, -1, -1, -1, -1, -1})};
    formats::MeshRecord mesh = test::MeshBuilder()
                                   .Vertex(-1, -1, 0, 0, 0)
                                   .Vertex(1, -1, 0, 1, 0)
                                   .Vertex(1, 1, 0, 1, 1)
                                   .Vertex(-1, 1, 0, 0, 1)
                                   .Face(0, 1, 2, 0)
                                   .Face(0, 2, 3, 0)
                                   .Build();
    mesh.hasUV2 = 1;
    mesh.cornerUV2 = mesh.cornerUV;
    mesh.groups[0].lightMapMaterial = lightMap;
    file.meshes = {mesh};
    dir.Write("S/QUAD.TSN", formats::WriteTsn(file));
    return GetScene(*resources, *device, "S/QUAD.TSN", false);
  }
  std::uint32_t DrawCentre(scene::CScene& scene) {
    device->BeginScene();
    device->Clear(render::clear::kTarget | render::clear::kZBuffer, 0xFF000000u, 1.0f, 0);
    device->SetRenderState(render::RenderState::CullMode, render::CullMode::None);
    device->SetRenderState(render::RenderState::Lighting, 0);
    const render::Matrix projection = render::PerspectiveFovLH(render::kPi / 2, 1.0f, 0.1f, 10.0f);
    device->SetTransform(render::TransformType::Projection, projection);
    scene.Draw(*device, render::LookAtLH({0, 0, -0.5f}, {0, 0, 0}, {0, 1, 0}), projection);
    device->EndScene();
    return Pixel(test::kSize / 2, test::kSize / 2);
  }

  // A mirror plane tilted away to the right (depth 1 at the left edge of the
  // view, about 2.7 at the right), so the lookup needs the perspective
  // divide: black base, white mask (full reflection).
  scene::CScene* TiltedMirror() {
    test::WriteSolidPng(dir, "S/BLACK.PNG", 4, 0xFF000000u);
    test::WriteSolidPng(dir, "S/WHITE.PNG", 4, 0xFFFFFFFFu);
    formats::TsnFile file;
    file.textures = {{"BLACK.PNG", 0}, {"WHITE.PNG", 1}};
    file.materials = {test::MaterialWith("mirror", {0, -1, 1, -1, -1, -1, -1})};
    auto depth = [](float x) { return 2.0f + 0.25f * x; };
    file.meshes = {test::MeshBuilder()
                       .Vertex(-4, -4, depth(-4))
                       .Vertex(4, -4, depth(4))
                       .Vertex(4, 4, depth(4))
                       .Vertex(-4, 4, depth(-4))
                       .Face(0, 1, 2, 0)
                       .Face(0, 2, 3, 0)
                       .Build()};
    dir.Write("S/MIRROR.TSN", formats::WriteTsn(file));
    return GetScene(*resources, *device, "S/MIRROR.TSN", false);
  }
};

TEST_F(SceneGlTest, LightMapModulatesTwice) {
  // Base (0.8, 0.4, 0.2) x light 0.251 x 2.
  EXPECT_TRUE(test::ColourNear(DrawCentre(*Quad(1)), {0.402f, 0.201f, 0.100f}, 3));
}

TEST_F(SceneGlTest, NoLightMapForAnInvalidIndex) {
  EXPECT_TRUE(test::ColourNear(DrawCentre(*Quad(0xFFFF)), {0.8f, 0.4f, 0.2f}, 3));
}

TEST_F(SceneGlTest, MirrorTextureIsProjectedFromTheEye) {
  // Four quadrants: what lies at the top left of the texture must reach the
  // top left of the screen, and so on.
  constexpr std::uint32_t kQuadrants[2][2] = {{0xFFE03020u, 0xFF20C040u}, {0xFF3050E0u, 0xFFE0D030u}};
  constexpr std::uint32_t kTexels = 64;
  auto reflection = device->CreateTexture(kTexels, kTexels, 1, render::PixelFormat::A8R8G8B8);
  ASSERT_NE(reflection, nullptr);
  render::LockedRect rect;
  ASSERT_TRUE(reflection->Lock(0, rect));
  for (std::uint32_t y = 0; y < kTexels; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(rect.bits + y * rect.pitch);
    for (std::uint32_t x = 0; x < kTexels; ++x) row[x] = kQuadrants[y * 2 / kTexels][x * 2 / kTexels];
  }
  reflection->Unlock(0);
  settings->SetInt(SettingId::SCENEREFLECTION, 1);
  scene::CScene* mirror = TiltedMirror();
  ASSERT_EQ(mirror->Buckets()[static_cast<std::size_t>(model::RenderMode::Reflective)].size(), 1u);

  device->BeginScene();
  device->Clear(render::clear::kTarget | render::clear::kZBuffer, 0xFF000000u, 1.0f, 0);
  device->SetRenderState(render::RenderState::CullMode, render::CullMode::None);
  device->SetRenderState(render::RenderState::Lighting, 0);
  const render::Matrix projection = render::PerspectiveFovLH(render::kPi / 2, 1.0f, 0.1f, 10.0f);
  device->SetTransform(render::TransformType::Projection, projection);
  mirror->Draw(*device, render::Matrix::Identity(), projection, reflection.get());
  device->EndScene();

  const render::PixelImage image = Read();
  for (std::uint32_t qy = 0; qy < 2; ++qy) {
    for (std::uint32_t qx = 0; qx < 2; ++qx) {
      // Samples near the quadrant corners and centres.
      for (std::uint32_t x : {qx * 32 + 4, qx * 32 + 16, qx * 32 + 27}) {
        for (std::uint32_t y : {qy * 32 + 4, qy * 32 + 16, qy * 32 + 27}) {
          SCOPED_TRACE(testing::Message() << "pixel " << x << "," << y);
          EXPECT_TRUE(test::ColourNear(image.At(x, y), test::Unpack(kQuadrants[qy][qx]), 3));
        }
      }
    }
  }
  // The state is back to a plain texture x diffuse stage 0, stage 1 off.
  EXPECT_EQ(device->GetTextureStageState(1, render::TextureStageState::TexCoordIndex), 0u);
  EXPECT_EQ(device->GetTextureStageState(1, render::TextureStageState::TextureTransformFlags), render::ttff::kDisable);
}

} // namespace
