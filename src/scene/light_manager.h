#pragma once
// CLightManager: the stage's lights and the choice of device lights for one
// object. Directional lights always apply; positional lights only to objects
// within their range. Lights are handed to the device in the object's own
// space, because models are drawn with an identity world transform.

#include "render/device_types.h"
#include "render/math.h"

#include <cstdint>
#include <string>
#include <vector>

namespace render {
class Device;
}
class CSettings;

// Light types as the scene file stores them.
enum SceneLightType : std::uint16_t {
  kSceneLightOmni = 0,
  kSceneLightTargetSpot = 1,
  kSceneLightDirectional = 2, // fixed direction
  kSceneLightFreeSpot = 3,
  kSceneLightAimedDirectional = 4, // from its position towards the lit object
};

struct SceneLight {
  std::string name;
  std::uint16_t type = kSceneLightOmni;
  render::Vec3 colour{1, 1, 1}; // colour x intensity
  render::Vec3 position;
  render::Vec3 direction{0, -1, 0};
  float range = 0.0f;
  render::Light record; // what the device gets (world space)
};

// Range of a positional light whose user text names none ("RANGE=n").
constexpr float kDefaultLightRange = 400.0f;

// Builds the device record of a light from its other fields.
void BuildLightRecord(SceneLight& light);

class CLightManager {
public:
  explicit CLightManager(const CSettings* settings);

  void Clear();
  void Add(SceneLight light);
  // The scene's ambient colour (0..1): the lighting material's ambient and
  // the device's ambient level (each channel from its own component).
  void SetAmbient(render::Vec3 colour);

  // Sets the ambient level and enables the lights for an object drawn with
  // `world` at `objectPosition`; returns how many were enabled.
  std::uint32_t Apply(render::Device& device, const render::Matrix& world, render::Vec3 objectPosition) const;

  const std::vector<SceneLight>& Lights() const { return lights_; }
  std::uint32_t PackedAmbient() const { return ambient_; }
  const render::Material& LightingMaterial() const { return material_; }

private:
  const CSettings* settings_;
  std::vector<SceneLight> lights_;
  std::uint32_t ambient_; // 0xAARRGGBB
  render::Material material_;
};
