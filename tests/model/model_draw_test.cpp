// Model drawing on the recording device: the order of buckets and passes,
// the state each render mode is drawn with, and the settings switches.

#include <gtest/gtest.h>

#include <functional>

#include "model/model_draw.h"
#include "model_fixtures.h"
#include "render/cube_texture.h"
#include "render/material.h"

namespace {

using model::RenderMode;
using render::RenderState;
using render::TextureOp;
using render::TextureStageState;
namespace texarg = render::texarg;

// Index into the seven texture slots of a material record. SetUp stores the texture index there,
// or leaves -1 for no texture.
enum Slot {
  kDiffuse,
  kOpacity,
  kReflection,
  kSelfIllum,
  kBump,
  kRefraction,
  kFilter
};

// Materials 0..12 land in the render mode of their number; 13 is a diffuse
// picture with a self-illumination layer (additive overlay) and 14 one with
// a filter layer (multiplicative overlay).
struct MaterialSpec {
  // Slots that receive a picture. kRefraction becomes a cube texture when cubeRefraction is set.
  std::vector<Slot> slots;
  // Copied into the material's renderFirst and renderLast properties. Together with the slots,
  // these decide the mode, which SetUp checks against the material number for materials 0 to 12.
  bool renderFirst = false, renderLast = false;
  bool cubeRefraction = false;
};
// Entry m is material m and gets mesh m, so reordering the entries breaks the mode check in SetUp
// and the expected draw order.
const std::vector<MaterialSpec> kMaterials = {
    {{kDiffuse}},
    {{kDiffuse, kOpacity}, true},
    {{kDiffuse, kOpacity}},
    {{kDiffuse, kOpacity}, false, true},
    {{kDiffuse, kReflection}},
    {{kDiffuse, kReflection, kRefraction}, false, false, true},
    {{kSelfIllum}},
    {{kFilter}},
    {{kDiffuse, kOpacity, kBump}},
    {{kDiffuse, kReflection, kRefraction}},
    {{kDiffuse, kOpacity, kReflection}, false, true},
    {{kDiffuse, kOpacity, kReflection, kRefraction}, false, true, true},
    {{kDiffuse, kOpacity, kReflection, kRefraction}, false, true},
    {{kDiffuse, kSelfIllum}},
    {{kDiffuse, kFilter}},
};

// Casts to the raw value that the recorded device state stores, so the expectations compare values
// of the same type.
std::uint32_t Op(TextureOp op) { return static_cast<std::uint32_t>(op); }
std::uint32_t B(render::Blend b) { return static_cast<std::uint32_t>(b); }

class ModelDrawTest : public test::ModelFixture {
protected:
  void SetUp() override {
    formats::TmdFile file;
    for (std::size_t m = 0; m < kMaterials.size(); ++m) {
      // -1 marks an empty slot.
      std::array<std::int32_t, 7> slots{-1, -1, -1, -1, -1, -1, -1};
      for (Slot slot : kMaterials[m].slots) {
        const bool cube = slot == kRefraction && kMaterials[m].cubeRefraction;
        // Names encode the material and slot; for example, material 5's cube refraction is
        // m5s5.dds. Every other slot gets a PNG image filled with a single colour.
        const std::string name = "m" + std::to_string(m) + "s" + std::to_string(slot) + (cube ? ".dds" : ".png");
        if (cube)
          test::WriteCubeDds(dir, "MODELS/" + name, 4);
        else
          Image(name, 0xFF808080u);
        // The slot takes the index the texture will have in file.textures, read before the push.
        slots[slot] = static_cast<std::int32_t>(file.textures.size());
        file.textures.push_back({name, static_cast<std::uint32_t>(file.textures.size())});
      }
      formats::MaterialRecord record = test::MaterialWith("M" + std::to_string(m), slots);
      record.index = static_cast<std::uint32_t>(m);
      record.properties.renderFirst = kMaterials[m].renderFirst;
      record.properties.renderLast = kMaterials[m].renderLast;
      file.materials.push_back(record);
      // There is one mesh per material, so each subset starts at its own first index, which
      // DrawAll uses to tell draws apart.
      file.meshes.push_back(test::TriangleAt(static_cast<float>(m), static_cast<std::uint16_t>(m)));
    }
    // Material 0's first layer and material 13's second layer get 0.5 and 0.25. After the
    // one-second resource update, these values appear at m[2][0] and m[2][1] of the recorded
    // texture transforms.
    file.materials[0].properties.layers[0] = {1, 0.5f, 0.0f, 0, 1, 1, 0.0f};
    file.materials[13].properties.layers[1] = {1, 0.0f, 0.25f, 0, 1, 1, 0.0f};
    model = Load(file);
    ASSERT_TRUE(model->IsLoaded());
    ASSERT_EQ(model->Subsets().size(), kMaterials.size());
    for (std::size_t m = 0; m < 13; ++m) ASSERT_EQ(static_cast<std::size_t>(model->Subsets()[m].mode), m);
    // A blank cube of size 8 serves as the environment map passed to Draw.
    environment.Create(device, 8, CCubeTexture::kBlank);
    resources.Update(1.0f); // moves the scrolling layers by one second
  }

  struct Draw {
    std::uint32_t material;
    const render::DeviceState* state;
  };
  // Clears the recorder, draws the model once, and maps each recorded draw back to its material by
  // matching the draw's start index to a subset's first index. A draw that matches no subset keeps
  // 999.
  std::vector<Draw> DrawAll(CCubeTexture* cube) {
    device.ClearRecords();
    model->Draw(device, render::Matrix::Identity(), cube, light);
    std::vector<Draw> draws;
    for (const render::Record* record : device.Draws()) {
      std::uint32_t material = 999;
      for (const model::ModelSubset& subset : model->Subsets())
        if (subset.firstIndex == record->startIndex) material = subset.materialIndex;
      draws.push_back({material, record->state.get()});
    }
    return draws;
  }
  // Base returns the device texture of the material's base picture.
  const render::Texture* Base(std::uint32_t m) const { return model->Subsets()[m].material->BaseDeviceTexture(); }
  // Layer returns Image2's device texture, which the filter, self-illumination and overlay draws
  // bind at stage 0.
  const render::Texture* Layer(std::uint32_t m) const { return model->Subsets()[m].material->Image2DeviceTexture(); }

  CModel* model = nullptr;
  CCubeTexture environment;
  render::Vec3 light{0, 0, -1};
};

TEST_F(ModelDrawTest, BucketsAndPassesComeInTheirFixedOrder) {
  const std::vector<Draw> draws = DrawAll(&environment);
  std::vector<std::uint32_t> order;
  for (const Draw& d : draws) order.push_back(d.material);
  // Opaque, normal-mapped (+ specular pass), reflective, alpha, filter,
  // multiplicative overlays, self-illumination, late reflective, additive
  // overlays.
  EXPECT_EQ(order, (std::vector<std::uint32_t>{0, 13, 14, 8, 8, 5, 4, 9, 1, 2, 3, 7, 14, 6, 11, 10, 12, 13}));
  // There are 18 draws: the 15 materials, one extra specular pass for the normal-mapped material
  // 8, and a second draw each for 13 and 14, which appear in their base bucket and again as
  // overlays.
  ASSERT_EQ(draws.size(), 18u);

  // These helpers read one stage state or one render state from a draw's recorded snapshot.
  auto stage = [](const Draw& d, std::uint32_t s, TextureStageState state) { return d.state->Get(s, state); };
  auto rs = [](const Draw& d, RenderState state) { return d.state->Get(state); };

  // The opaque draw writes depth without blending, and its scrolling layer shows as 0.5 in the
  // texture transform. Material 13, drawn right after it, has no texture transform.
  const Draw& opaque = draws[0];
  EXPECT_EQ(rs(opaque, RenderState::AlphaBlendEnable), 0u);
  EXPECT_EQ(rs(opaque, RenderState::ZWriteEnable), 1u);
  EXPECT_EQ(opaque.state->textures[0], Base(0));
  EXPECT_EQ(stage(opaque, 0, TextureStageState::TextureTransformFlags), render::ttff::kCount2);
  EXPECT_FLOAT_EQ(opaque.state->textureTransforms[0].m[2][0], 0.5f);
  EXPECT_EQ(stage(draws[1], 0, TextureStageState::TextureTransformFlags), render::ttff::kDisable);

  // Material 8's normal-map draw puts the normal map (Image3) on stage 0, combined with the light
  // that is packed into the texture factor, and the base picture on stage 2.
  const Draw& bumped = draws[3];
  EXPECT_EQ(stage(bumped, 0, TextureStageState::ColorOp), Op(TextureOp::DotProduct3));
  EXPECT_EQ(stage(bumped, 0, TextureStageState::ColorArg2), texarg::kTFactor);
  EXPECT_EQ(rs(bumped, RenderState::TextureFactor), model::PackDirection(light));
  EXPECT_EQ(model::PackDirection(light), 0xFF808001u);
  EXPECT_EQ(bumped.state->textures[0], model->Subsets()[8].material->GetImage3()->GetTexture());
  EXPECT_EQ(bumped.state->textures[2], Base(8));
  EXPECT_EQ(stage(bumped, 1, TextureStageState::ColorOp), Op(TextureOp::AddSmooth));
  EXPECT_EQ(stage(bumped, 2, TextureStageState::ColorOp), Op(TextureOp::Modulate));
  EXPECT_EQ(rs(bumped, RenderState::SpecularEnable), 0u);
  const Draw& shine = draws[4]; // the normal-map specular pass
  // The specular pass is added onto the frame with DestBlend One. Stage 1 takes the texture's
  // replicated alpha, and stage 2 scales it by the specular colour with Modulate4x.
  EXPECT_EQ(rs(shine, RenderState::AlphaBlendEnable), 1u);
  EXPECT_EQ(rs(shine, RenderState::DestBlend), B(render::Blend::One));
  EXPECT_EQ(stage(shine, 1, TextureStageState::ColorArg2), texarg::kTexture | texarg::kAlphaReplicate);
  EXPECT_EQ(stage(shine, 2, TextureStageState::ColorOp), Op(TextureOp::Modulate4x));
  EXPECT_EQ(stage(shine, 2, TextureStageState::ColorArg2), texarg::kSpecular);

  // Material 5 reflects its own refraction cube on stage 1 through camera-space reflection
  // vectors. Materials 4 and 9, drawn next, bind the environment cube and Image4 there instead.
  const Draw& ownCube = draws[5];
  EXPECT_EQ(stage(ownCube, 1, TextureStageState::TexCoordIndex), render::texcoord::kCameraSpaceReflectionVector);
  EXPECT_EQ(stage(ownCube, 1, TextureStageState::ColorOp), Op(TextureOp::ModulateAlphaAddColor));
  EXPECT_EQ(stage(ownCube, 0, TextureStageState::AlphaArg1), texarg::kTexture);
  EXPECT_EQ(ownCube.state->textures[1], model->Subsets()[5].material->GetCube()->GetTexture());
  EXPECT_EQ(stage(ownCube, 2, TextureStageState::ColorArg2), texarg::kSpecular);
  EXPECT_EQ(draws[6].state->textures[1], environment.GetTexture());
  EXPECT_EQ(draws[7].state->textures[1], model->Subsets()[9].material->GetImage4()->GetTexture());

  for (std::size_t i : {8, 9}) { // AlphaFirst, Alpha
    EXPECT_EQ(rs(draws[i], RenderState::ZWriteEnable), 1u);
    EXPECT_EQ(rs(draws[i], RenderState::AlphaTestEnable), 1u);
    EXPECT_EQ(rs(draws[i], RenderState::AlphaRef), 50u);
    EXPECT_EQ(stage(draws[i], 0, TextureStageState::MipFilter), 0u);
    EXPECT_EQ(rs(draws[i], RenderState::SrcBlend), B(render::Blend::SrcAlpha));
  }
  // The late alpha draw stops writing depth and lowers the alpha reference from 50 to 1.
  const Draw& alphaLast = draws[10];
  EXPECT_EQ(rs(alphaLast, RenderState::ZWriteEnable), 0u);
  EXPECT_EQ(rs(alphaLast, RenderState::AlphaRef), 1u);
  EXPECT_EQ(stage(alphaLast, 0, TextureStageState::MipFilter), 2u);

  // The filter draw multiplies the frame by its layer: source factor zero, destination factor
  // source colour.
  const Draw& filter = draws[11];
  EXPECT_EQ(rs(filter, RenderState::SrcBlend), B(render::Blend::Zero));
  EXPECT_EQ(rs(filter, RenderState::DestBlend), B(render::Blend::SrcColor));
  EXPECT_EQ(filter.state->textures[0], Layer(7));
  EXPECT_EQ(stage(filter, 0, TextureStageState::ColorArg2), texarg::kTexture);
  EXPECT_EQ(draws[12].state->textures[0], Layer(14));
  // Material 6, self-illumination only, adds its layer onto the frame.
  const Draw& glow = draws[13];
  EXPECT_EQ(rs(glow, RenderState::DestBlend), B(render::Blend::One));
  EXPECT_EQ(glow.state->textures[0], Layer(6));

  const Draw& late = draws[15]; // ReflectiveLast
  EXPECT_EQ(rs(late, RenderState::SrcBlend), B(render::Blend::SrcAlpha));
  EXPECT_EQ(rs(late, RenderState::ZWriteEnable), 0u);
  EXPECT_EQ(stage(late, 0, TextureStageState::ColorArg2), texarg::kDiffuse);
  EXPECT_EQ(late.state->textures[1], environment.GetTexture());

  // Material 13's additive overlay comes last. It adds its second layer with specular off, and its
  // scroll shows as 0.25.
  const Draw& overlay = draws[17];
  EXPECT_EQ(rs(overlay, RenderState::SrcBlend), B(render::Blend::One));
  EXPECT_EQ(stage(overlay, 0, TextureStageState::ColorOp), Op(TextureOp::Add));
  EXPECT_EQ(rs(overlay, RenderState::SpecularEnable), 0u);
  EXPECT_EQ(overlay.state->textures[0], Layer(13));
  EXPECT_FLOAT_EQ(overlay.state->textureTransforms[0].m[2][1], 0.25f);

  // After Draw, the device is left with these values, so the next drawing starts from a single
  // modulate stage with later stages off, depth writes on, blending and alpha test off, and
  // specular on.
  const render::DeviceState& after = device.State();
  EXPECT_EQ(after.Get(0, TextureStageState::ColorOp), Op(TextureOp::Modulate));
  EXPECT_EQ(after.Get(0, TextureStageState::ColorArg2), texarg::kDiffuse);
  EXPECT_EQ(after.Get(0, TextureStageState::AlphaArg1), texarg::kDiffuse);
  EXPECT_EQ(after.Get(1, TextureStageState::ColorOp), Op(TextureOp::Disable));
  EXPECT_EQ(after.Get(2, TextureStageState::ColorOp), Op(TextureOp::Disable));
  EXPECT_EQ(after.Get(1, TextureStageState::TexCoordIndex), 1u);
  EXPECT_EQ(after.Get(0, TextureStageState::TextureTransformFlags), render::ttff::kDisable);
  EXPECT_EQ(after.Get(RenderState::ZWriteEnable), 1u);
  EXPECT_EQ(after.Get(RenderState::AlphaBlendEnable), 0u);
  EXPECT_EQ(after.Get(RenderState::DestBlend), B(render::Blend::Zero));
  EXPECT_EQ(after.Get(RenderState::AlphaTestEnable), 0u);
  EXPECT_EQ(after.Get(RenderState::SpecularEnable), 1u);
}

TEST_F(ModelDrawTest, SettingsSwitchSingleEffects) {
  struct Case {
    const char* label;
    std::vector<std::pair<SettingId, int>> settings;
    bool withCube;
    std::function<void(const std::vector<Draw>&)> check;
  };
  // Returns the first draw of a material. If there is none, it records a failure and returns a
  // dummy with a null state, which colourOp, arg2 and coords read as 0.
  auto first = [](const std::vector<Draw>& draws, std::uint32_t material) -> const Draw& {
    for (const Draw& d : draws)
      if (d.material == material) return d;
    static const Draw none{999, nullptr};
    ADD_FAILURE() << "material " << material << " not drawn";
    return none;
  };
  auto count = [](const std::vector<Draw>& draws, std::uint32_t material) {
    return std::count_if(draws.begin(), draws.end(), [&](const Draw& d) { return d.material == material; });
  };
  auto colourOp = [](const Draw& d, std::uint32_t s) {
    return d.state ? d.state->Get(s, TextureStageState::ColorOp) : 0u;
  };
  auto arg2 = [](const Draw& d, std::uint32_t s) {
    return d.state ? d.state->Get(s, TextureStageState::ColorArg2) : 0u;
  };
  auto coords = [](const Draw& d, std::uint32_t s) {
    return d.state ? d.state->Get(s, TextureStageState::TexCoordIndex) : 0u;
  };
  const std::uint32_t reflection = render::texcoord::kCameraSpaceReflectionVector;
  const std::vector<Case> cases = {
      {"cube mapping without a cube",
       {},
       false,
       [&](const std::vector<Draw>& d) {
         EXPECT_EQ(arg2(first(d, 4), 1), texarg::kSpecular); // specular-map fallback
         EXPECT_NE(coords(first(d, 4), 1), reflection);
         EXPECT_EQ(arg2(first(d, 10), 1), texarg::kSpecular);
         EXPECT_EQ(coords(first(d, 5), 1), reflection); // the own cube still reflects
         EXPECT_EQ(coords(first(d, 9), 1), reflection);
       }},
      {"cube mapping off",
       {{SettingId::CUBEMAPPING, 0}},
       true,
       [&](const std::vector<Draw>& d) {
         for (std::uint32_t m : {4u, 5u, 9u, 10u, 11u, 12u}) {
           EXPECT_EQ(arg2(first(d, m), 1), texarg::kSpecular) << m;
           EXPECT_NE(coords(first(d, m), 1), reflection) << m;
         }
       }},
      {"cube and specular mapping off",
       {{SettingId::CUBEMAPPING, 0}, {SettingId::SPECULARMAPPING, 0}},
       true,
       [&](const std::vector<Draw>& d) {
         EXPECT_EQ(colourOp(first(d, 4), 1), Op(TextureOp::Disable)); // drawn like Opaque
         EXPECT_EQ(colourOp(first(d, 5), 1), Op(TextureOp::Disable));
         EXPECT_EQ(count(d, 8), 1); // no normal-map specular pass
       }},
      {"normal mapping off",
       {{SettingId::NORMALMAPPING, 0}},
       true,
       [&](const std::vector<Draw>& d) {
         EXPECT_EQ(count(d, 8), 1);
         EXPECT_EQ(colourOp(first(d, 8), 0), Op(TextureOp::Modulate));
         EXPECT_EQ(first(d, 8).state->textures[0], Base(8));
       }},
      {"normal operations from the settings",
       {{SettingId::NORMALADDITIVE, 7}, {SettingId::NORMALMODULATE, 5}},
       true,
       [&](const std::vector<Draw>& d) {
         // d[3] and d[4] are the two material-8 draws in the fixed order, so the settings' effect
         // on the normal and specular passes is read at those positions.
         EXPECT_EQ(colourOp(d[3], 1), Op(TextureOp::Add));
         EXPECT_EQ(colourOp(d[4], 2), Op(TextureOp::Modulate2x));
       }},
      {"specular off",
       {{SettingId::SPECULAR, 0}},
       true,
       [&](const std::vector<Draw>& d) {
         EXPECT_EQ(count(d, 8), 1);
         EXPECT_EQ(colourOp(first(d, 5), 2), Op(TextureOp::Disable)); // no specular in the reflection
       }},
      {"reflection specular off",
       {{SettingId::REFLECTIONSPECULARMAPPING, 0}},
       true,
       [&](const std::vector<Draw>& d) { EXPECT_EQ(colourOp(first(d, 5), 2), Op(TextureOp::Disable)); }},
      {"alpha write off, point mip filter",
       {{SettingId::ALPHAWRITE, 0}, {SettingId::MIPFILTER, 1}},
       true,
       [&](const std::vector<Draw>& d) {
         EXPECT_EQ(first(d, 2).state->Get(RenderState::AlphaTestEnable), 0u);
         EXPECT_EQ(first(d, 3).state->Get(0, TextureStageState::MipFilter), 1u);
       }},
  };
  // Every setting is reset to its default before a case applies its own, so no case inherits an
  // earlier case's switches.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    for (int id = 0; id < static_cast<int>(SettingId::Count); ++id)
      settings.SetInt(static_cast<SettingId>(id), CSettings::DefaultInt(static_cast<SettingId>(id)));
    for (const auto& [id, value] : c.settings) settings.SetInt(id, value);
    // withCube chooses between the environment cube and null, which lets one case check the
    // fallback with no cube.
    c.check(DrawAll(c.withCube ? &environment : nullptr));
  }
}

TEST_F(ModelDrawTest, HiddenSubsetsAreSkippedAndGeometryOnlyDrawsEveryVisibleOne) {
  formats::TmdFile file;
  file.materials = {test::MaterialWith("Shown"), test::MaterialWith("Hidden")};
  file.materials[0].diffuse = {0, 255, 0};
  // visible set to 0 hides the second subset, so this model records only one draw.
  file.materials[1].properties.visible = 0;
  file.meshes = {test::TriangleAt(0, 0), test::TriangleAt(1, 1)};
  CModel* plain = Load(file, false, false, "MODELS/plain.tmd");
  device.ClearRecords();
  // This call passes no cube, and the translation's 2 shows up in row 3 of the recorded view
  // matrix.
  plain->Draw(device, render::Translation(1, 2, 3), light);
  ASSERT_EQ(device.Draws().size(), 1u);
  EXPECT_FLOAT_EQ(device.Draws()[0]->state->view.m[3][1], 2.0f);
  EXPECT_EQ(device.Draws()[0]->state->vertexFormat, model::kModelVertexFormat);

  device.ClearRecords();
  // Geometry only: one draw per subset of the main model, each with no texture and no blending.
  model->DrawGeometryOnly(device, render::Matrix::Identity());
  EXPECT_EQ(device.Draws().size(), kMaterials.size());
  for (const render::Record* draw : device.Draws()) {
    EXPECT_EQ(draw->state->Get(RenderState::AlphaBlendEnable), 0u);
    EXPECT_EQ(draw->state->textures[0], nullptr);
  }
}

} // namespace
