// One small model per render mode drawn by the OpenGL device, each over a
// known background; the pixel in the middle must be what the mode's passes
// combine to.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "model_fixtures.h"
#include "render/cube_texture.h"
#include "render/gl_test_support.h"

namespace {

using model::RenderMode;
using test::Rgba;

// Each value is the position in a material record's seven texture slots, so `slots[slot]` below
// fills that slot. The number also goes into the image file name: the refraction slot (5) of case
// "mode5_" becomes "mode5_5.dds" or "mode5_5.png".
enum Slot {
  kDiffuse,
  kOpacity,
  kReflection,
  kSelfIllum,
  kBump,
  kRefraction,
  kFilter
};

constexpr std::uint32_t kDiffuseColour = 0xFFCC6633u; // (0.8, 0.4, 0.2)
constexpr std::uint32_t kMaskColour = 0xFF808080u;    // alpha 0.502 once merged
constexpr std::uint32_t kLayerColour = 0xFF80B3E6u;   // (0.502, 0.702, 0.902)
constexpr std::uint32_t kFlatBump = 0xFF8080FFu;      // normal (0, 0, 1)
constexpr std::uint32_t kCubeColour = 0xFF336699u;    // test::WriteCubeDds
// The colour each view is cleared to, so it is what the blended, self-illuminated and filter modes
// combine with.
constexpr std::uint32_t kBackground = 0xFF406080u;

// One render mode to check: the slots that get images, the material's render-first and render-last
// flags, and whether the refraction slot holds a cube DDS instead of a flat PNG.
struct ModeCase {
  RenderMode mode;
  std::vector<Slot> slots;
  bool renderFirst = false, renderLast = false, cubeRefraction = false;
};

// Linear blend with weight t on `a`, matching alpha blending of a source over the target at source
// alpha t. For example, a = 0.8, b = 0.2 and t = 0.5 give 0.5.
Rgba Mix(Rgba a, Rgba b, float t) {
  return {a.r * t + b.r * (1 - t), a.g * t + b.g * (1 - t), a.b * t + b.b * (1 - t)};
}
// Stage results saturate at 1 before blending.
Rgba Add(Rgba a, Rgba b, float scale = 1) {
  // `scale` weights only `b`. Example: d.r 0.8 + layer.r 0.502 × 0.502 = 1.052, which clamps to 1.
  // The green channel, 0.4 + 0.702 × 0.502 ≈ 0.752, stays under the limit.
  return {std::min(1.0f, a.r + b.r * scale), std::min(1.0f, a.g + b.g * scale), std::min(1.0f, a.b + b.b * scale)};
}
// Per-channel modulation. For example, layer × layer gives 0.502² ≈ 0.252 in red.
Rgba Mul(Rgba a, Rgba b) { return {a.r * b.r, a.g * b.g, a.b * b.b}; }

class ModelGlTest : public test::GlResourcesTest {
protected:
  void SetUp() override {
    test::GlResourcesTest::SetUp();
    // If the base setup failed fatally, the device and resources cannot be used, so the cube is
    // never written or loaded.
    if (HasFatalFailure()) return;
    test::WriteCubeDds(dir, "CUBE.dds", 4);
    // This cube is passed to every Draw below as the environment that reflective modes sample.
    environment = resources->GetCubeTexture(*device, "CUBE.dds");
  }

  // A quad over the whole view with one material of the given slots.
  CModel* QuadModel(const ModeCase& c, const std::string& name) {
    formats::TmdFile file;
    std::array<std::int32_t, 7> slots{-1, -1, -1, -1, -1, -1, -1};
    for (Slot slot : c.slots) {
      const bool cube = slot == kRefraction && c.cubeRefraction;
      // Names are prefixed by the case so each case writes its own images and model file, and the
      // cache never hands back an earlier case's model.
      const std::string image = name + std::to_string(slot) + (cube ? ".dds" : ".png");
      // Diffuse gets the known base colour, opacity and reflection masks get the 0x80 grey whose
      // value becomes the blend weight, bump gets a flat normal, and the remaining slots get the
      // layer colour.
      const std::uint32_t colour = slot == kDiffuse                          ? kDiffuseColour
                                   : slot == kOpacity || slot == kReflection ? kMaskColour
                                   : slot == kBump                           ? kFlatBump
                                                                             : kLayerColour;
      // The file is written under M/ beside the model, while the texture table below holds only
      // the bare name.
      if (cube)
        test::WriteCubeDds(dir, "M/" + image, 4);
      else
        test::WriteSolidPng(dir, "M/" + image, 4, colour);
      // The slot points at the table entry pushed on the next line, so slot and entry index always
      // agree.
      slots[slot] = static_cast<std::int32_t>(file.textures.size());
      file.textures.push_back({image, static_cast<std::uint32_t>(file.textures.size())});
    }
    formats::MaterialRecord material = test::MaterialWith("M", slots);
    material.properties.renderFirst = c.renderFirst;
    material.properties.renderLast = c.renderLast;
    file.materials = {material};
    // Two faces sharing vertices 1 and 2 cover x and y from -1 to 1. That exactly fills the 2 × 2
    // orthographic view, so the centre pixel lies on the quad.
    file.meshes = {test::MeshBuilder()
                       .Vertex(-1, -1, 0, 0, 0)
                       .Vertex(1, -1, 0, 1, 0)
                       .Vertex(-1, 1, 0, 0, 1)
                       .Vertex(1, 1, 0, 1, 1)
                       .Face(0, 1, 2, 0)
                       .Face(1, 3, 2, 0)
                       .Build()};
    dir.Write("M/" + name + ".tmd", formats::WriteTmd(file));
    return GetModel(*resources, *device, "M/" + name + ".tmd");
  }

  std::uint32_t DrawCentre(CModel& model) {
    device->BeginScene();
    // Clears colour to kBackground and depth to 1 so that nothing left from the previous case
    // shows through.
    device->Clear(render::clear::kTarget | render::clear::kZBuffer, kBackground, 1.0f, 0);
    // With lighting off, the expected colours come from images and blending alone, not from
    // lights.
    device->SetRenderState(render::RenderState::Lighting, 0);
    // Culling is off so the winding the loader produces cannot hide the quad.
    device->SetRenderState(render::RenderState::CullMode, render::CullMode::None);
    device->SetTransform(render::TransformType::Projection, render::OrthoLH(2, 2, -1, 1));
    // Stage 0 is set to texture × diffuse with alpha from diffuse; this is the state each Draw
    // starts from.
    test::SetStage(*device, 0, render::TextureOp::Modulate, render::texarg::kTexture, render::texarg::kDiffuse,
                   render::TextureOp::SelectArg1, render::texarg::kDiffuse, render::texarg::kCurrent);
    model.Draw(*device, render::Matrix::Identity(), environment, {0, 0, 1});
    device->EndScene();
    // Reads the middle of the view, which the quad always covers.
    return Pixel(test::kSize / 2, test::kSize / 2);
  }

  CCubeTexture* environment = nullptr;
};

TEST_F(ModelGlTest, EachRenderModeCombinesItsPassesIntoTheExpectedColour) {
  const Rgba d = test::Unpack(kDiffuseColour), layer = test::Unpack(kLayerColour), cube = test::Unpack(kCubeColour),
             bg = test::Unpack(kBackground);
  // The 0x80 alpha of the merged grey mask: 128 / 255 ≈ 0.502 is the weight every blended row
  // uses.
  const float a = 128.0f / 255.0f;
  // Reflection adds the cube, and reflective-image adds the layer image, each scaled by the mask
  // alpha and clamped at 1 per channel.
  const Rgba reflected = Add(d, cube, a), imaged = Add(d, layer, a);
  struct Row {
    ModeCase c;
    Rgba expected;
  };
  // Rows are {mode, slots, renderFirst, renderLast, cubeRefraction}. Alpha modes mix the diffuse
  // over the background. Self-illumination adds layer × layer to the background (red ≈ bg.r +
  // 0.252), and filter multiplies the background by it. The "Last" reflective rows apply the
  // opacity blend to the reflected result.
  const std::vector<Row> rows = {
      {{RenderMode::Opaque, {kDiffuse}}, d},
      {{RenderMode::AlphaFirst, {kDiffuse, kOpacity}, true}, Mix(d, bg, a)},
      {{RenderMode::Alpha, {kDiffuse, kOpacity}}, Mix(d, bg, a)},
      {{RenderMode::AlphaLast, {kDiffuse, kOpacity}, false, true}, Mix(d, bg, a)},
      {{RenderMode::Reflective, {kDiffuse, kReflection}}, reflected},
      {{RenderMode::ReflectiveOwnCube, {kDiffuse, kReflection, kRefraction}, false, false, true}, reflected},
      {{RenderMode::SelfIllumOnly, {kSelfIllum}}, Add(bg, Mul(layer, layer))},
      {{RenderMode::FilterOnly, {kFilter}}, Mul(bg, Mul(layer, layer))},
      {{RenderMode::NormalMapped, {kDiffuse, kBump}}, d},
      {{RenderMode::ReflectiveImage, {kDiffuse, kReflection, kRefraction}}, imaged},
      {{RenderMode::ReflectiveLast, {kDiffuse, kOpacity, kReflection}, false, true}, Mix(reflected, bg, a)},
      {{RenderMode::ReflectiveOwnCubeLast, {kDiffuse, kOpacity, kReflection, kRefraction}, false, true, true},
       Mix(reflected, bg, a)},
      {{RenderMode::ReflectiveImageLast, {kDiffuse, kOpacity, kReflection, kRefraction}, false, true},
       Mix(imaged, bg, a)},
  };
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(model::RenderModeName(rows[i].c.mode));
    CModel* model = QuadModel(rows[i].c, "mode" + std::to_string(i) + "_");
    // The load and the chosen mode are checked first, so a pixel mismatch points at drawing rather
    // than at mode selection.
    ASSERT_TRUE(model->IsLoaded());
    ASSERT_EQ(model->Subsets().at(0).mode, rows[i].c.mode);
    EXPECT_TRUE(test::ColourNear(DrawCentre(*model), rows[i].expected, 3));
  }
}

// Each material record draws in its own colours: one without images (no
// texture, its lighting alone) and two sharing one image, which share one
// CMaterial but not their colours. The model's two quads cover the left and
// right halves of the view; lighting is on with a white ambient light, so a
// pixel shows the material's ambient colour times the texel.
TEST_F(ModelGlTest, EveryMaterialRecordDrawsInItsOwnColours) {
  struct Row {
    const char* name;
    bool image;
  };
  const formats::Color16 red{255, 0, 0}, green{0, 255, 0};
  // Each row writes its own model and image names, so the cache never returns the model from the
  // other row.
  for (const Row& row : {Row{"no_images", false}, Row{"same_image", true}}) {
    SCOPED_TRACE(row.name);
    formats::TmdFile file;
    std::array<std::int32_t, 7> slots{-1, -1, -1, -1, -1, -1, -1};
    // A white image leaves the lit colour unchanged when modulated, so both rows expect the same
    // pixels.
    if (row.image) {
      test::WriteSolidPng(dir, std::string("M/") + row.name + ".png", 4, 0xFFFFFFFFu);
      file.textures.push_back({std::string(row.name) + ".png", 0});
      slots[kDiffuse] = 0;
    }
    for (int m = 0; m < 2; ++m) {
      formats::MaterialRecord record = test::MaterialWith(m == 0 ? "Left" : "Right", slots);
      record.index = static_cast<std::uint32_t>(m);
      record.ambient = m == 0 ? red : green;
      // With diffuse black, under a white ambient light only the ambient colour (red or green)
      // reaches the pixel.
      record.diffuse = {0, 0, 0};
      file.materials.push_back(record);
    }
    // Vertices 0 to 3 span x from -1 to 0 and vertices 1, 4, 3, 5 span x from 0 to 1. Faces 0 and
    // 1 use material 0 (left half) and faces 2 and 3 use material 1 (right half).
    file.meshes = {test::MeshBuilder()
                       .Vertex(-1, -1, 0, 0, 0)
                       .Vertex(0, -1, 0, 1, 0)
                       .Vertex(-1, 1, 0, 0, 1)
                       .Vertex(0, 1, 0, 1, 1)
                       .Vertex(1, -1, 0, 1, 0)
                       .Vertex(1, 1, 0, 1, 1)
                       .Face(0, 1, 2, 0)
                       .Face(1, 3, 2, 0)
                       .Face(1, 4, 3, 1)
                       .Face(4, 5, 3, 1)
                       .Build()};
    dir.Write(std::string("M/") + row.name + ".tmd", formats::WriteTmd(file));
    CModel* model = GetModel(*resources, *device, std::string("M/") + row.name + ".tmd");
    ASSERT_TRUE(model->IsLoaded());
    // One subset per material record, even when both records name the same image.
    ASSERT_EQ(model->Subsets().size(), 2u);

    device->BeginScene();
    device->Clear(render::clear::kTarget | render::clear::kZBuffer, kBackground, 1.0f, 0);
    device->SetRenderState(render::RenderState::Lighting, 1);
    device->SetRenderState(render::RenderState::Ambient, 0xFFFFFFFFu);
    device->SetRenderState(render::RenderState::CullMode, render::CullMode::None);
    device->SetTransform(render::TransformType::Projection, render::OrthoLH(2, 2, -1, 1));
    test::SetStage(*device, 0, render::TextureOp::Modulate, render::texarg::kTexture, render::texarg::kDiffuse,
                   render::TextureOp::SelectArg1, render::texarg::kDiffuse, render::texarg::kCurrent);
    model->Draw(*device, render::Matrix::Identity(), environment, {0, 0, 1});
    device->EndScene();
    // A quarter of the width falls in the left quad and three quarters in the right.
    EXPECT_TRUE(test::ColourNear(Pixel(test::kSize / 4, test::kSize / 2), {1, 0, 0}, 3));
    EXPECT_TRUE(test::ColourNear(Pixel(3 * test::kSize / 4, test::kSize / 2), {0, 1, 0}, 3));
    // Lighting and ambient are restored so later draws on the shared device start unlit, as
    // DrawCentre expects.
    device->SetRenderState(render::RenderState::Lighting, 0);
    device->SetRenderState(render::RenderState::Ambient, 0);
  }
}

} // namespace
