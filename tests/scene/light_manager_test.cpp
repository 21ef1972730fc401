/*
 * Tests for CLightManager against the recording null device. Each test builds SceneLight values
 * with Light, adds them, calls Apply with a world matrix and the object's position, then reads the
 * device's light slots and its LightEnable records. The cases cover slot order and range culling,
 * object-space positions, which slots get disabled for a given MAXLIGHTS, and the packed ambient
 * colour.
 */
#include "scene/light_manager.h"

#include "render/null/null_device.h"
#include "settings/settings.h"

#include <gtest/gtest.h>

namespace {

using render::Vec3;

// Defaults give a downward direction and range 0, which the directional cases rely on.
SceneLight Light(std::uint16_t type, Vec3 position, Vec3 direction = {0, -1, 0}, float range = 0) {
  SceneLight light;
  light.type = type;
  light.position = position;
  light.direction = direction;
  light.range = range;
  return light;
}

struct LightManagerTest : ::testing::Test {
  LightManagerTest() : settings(nullptr, "", "") {}
  // Slot indexes of LightEnable records whose on/off value matches `enabled`, in recording order.
  std::vector<std::uint32_t> EnableRecords(bool enabled) {
    std::vector<std::uint32_t> slots;
    for (const render::Record& r : device.Records())
      if (r.kind == render::RecordKind::LightEnable && (r.value != 0) == enabled) slots.push_back(r.index);
    return slots;
  }
  CSettings settings;
  render::NullDevice device;
};

TEST_F(LightManagerTest, DirectionalLightsFirstThenPositionalInRange) {
  settings.SetInt(SettingId::MAXLIGHTS, 3);
  CLightManager lights(&settings);
  lights.Add(Light(kSceneLightOmni, {10, 0, 0}, {}, 50));      // in range
  lights.Add(Light(kSceneLightDirectional, {}, {0, -1, 0}));   // always
  lights.Add(Light(kSceneLightOmni, {500, 0, 0}, {}, 50));     // too far
  // Aimed at an object at the origin from z = -10, so slot 1 should point along +z.
  lights.Add(Light(kSceneLightAimedDirectional, {0, 0, -10})); // aimed at the object
  const render::Matrix world = render::Translation(0, 0, 0);
  // Four lights but three slots used: the omni at x = 500 is outside its range of 50 from the
  // object.
  EXPECT_EQ(lights.Apply(device, world, {0, 0, 0}), 3u);
  const render::DeviceState& state = device.State();
  EXPECT_EQ(state.lights[0].type, render::LightType::Directional);
  EXPECT_NEAR(state.lights[0].direction.y, -1.0f, 1e-6f);
  EXPECT_EQ(state.lights[1].type, render::LightType::Directional);
  EXPECT_NEAR(state.lights[1].direction.z, 1.0f, 1e-6f); // from the light towards the object
  EXPECT_EQ(state.lights[2].type, render::LightType::Point);
  EXPECT_NEAR(state.lights[2].position.x, 10.0f, 1e-5f);
  EXPECT_EQ(EnableRecords(true), (std::vector<std::uint32_t>{0, 1, 2}));
  EXPECT_TRUE(EnableRecords(false).empty());
}

TEST_F(LightManagerTest, PositionsAreCarriedIntoObjectSpace) {
  CLightManager lights(&settings);
  lights.Add(Light(kSceneLightOmni, {110, 0, 0}, {}, 50));
  // The object stands at x = 100: the light is 10 units from its origin.
  lights.Apply(device, render::Translation(100, 0, 0), {100, 0, 0});
  EXPECT_TRUE(device.State().lightEnabled[0]);
  EXPECT_NEAR(device.State().lights[0].position.x, 10.0f, 1e-4f);
}

TEST_F(LightManagerTest, DisablingStopsAtTheLastValidSlot) {
  struct Case {
    int maxLights;
    std::vector<std::uint32_t> disabled;
  };
  for (const Case& c : {Case{0, {}}, Case{2, {}}, Case{4, {3}}, Case{8, {3, 4, 5, 6, 7}}}) {
    SCOPED_TRACE(c.maxLights);
    // The device outlives the loop, so stale records would otherwise count against the next case.
    device.ClearRecords();
    settings.SetInt(SettingId::MAXLIGHTS, c.maxLights);
    // Rebuilt for each case so it reads the new MAXLIGHTS.
    CLightManager lights(&settings);
    lights.Add(Light(kSceneLightDirectional, {}));
    lights.Add(Light(kSceneLightDirectional, {}));
    lights.Add(Light(kSceneLightDirectional, {}));
    lights.Apply(device, render::Matrix::Identity(), {});
    // With three lights and MAXLIGHTS 8, slots 0 to 2 are enabled and 3 to 7 disabled; with 0 or
    // 2, nothing is disabled.
    EXPECT_EQ(EnableRecords(false), c.disabled);
    EXPECT_EQ(EnableRecords(true).size(), static_cast<std::size_t>(std::min(c.maxLights, 3)));
  }
}

TEST_F(LightManagerTest, AmbientFromTheSceneColour) {
  CLightManager lights(&settings);
  EXPECT_EQ(lights.PackedAmbient(), 0xFF141414u); // 20 per channel
  lights.SetAmbient({1.0f, 0.5f, 0.0f});
  // 1.0 packs to 0xFF and 0.5 to 0x7F, with alpha kept at 0xFF.
  EXPECT_EQ(lights.PackedAmbient(), 0xFFFF7F00u);
  lights.Apply(device, render::Matrix::Identity(), {});
  EXPECT_EQ(device.State().Get(render::RenderState::Ambient), 0xFFFF7F00u);
}

} // namespace
