// Scene geometry drawn by the OpenGL device: a light-mapped quad must come
// out as base texel x light-map texel x 2.

#include <gtest/gtest.h>

#include "formats/tsn.h"
#include "model/model_fixtures.h"
#include "render/gl_test_support.h"
#include "scene/scene_geometry.h"
#include "scene/stage_resources.h"

namespace {

class SceneGlTest : public test::GlDeviceTest {
protected:
  void SetUp() override {
    test::GlDeviceTest::SetUp();
    if (HasFatalFailure()) return;
    settings = std::make_unique<CSettings>(nullptr, dir.Path(), dir.Path());
    resources = std::make_unique<CRefManager>(settings.get(), dir.Path());
  }
  void TearDown() override {
    resources.reset();
    test::GlDeviceTest::TearDown();
  }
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

  test::TempDir dir;
  std::unique_ptr<CSettings> settings;
  std::unique_ptr<CRefManager> resources;
};

TEST_F(SceneGlTest, LightMapModulatesTwice) {
  // Base (0.8, 0.4, 0.2) x light 0.251 x 2.
  EXPECT_TRUE(test::ColourNear(DrawCentre(*Quad(1)), {0.402f, 0.201f, 0.100f}, 3));
}

TEST_F(SceneGlTest, NoLightMapForAnInvalidIndex) {
  EXPECT_TRUE(test::ColourNear(DrawCentre(*Quad(0xFFFF)), {0.8f, 0.4f, 0.2f}, 3));
}

} // namespace
