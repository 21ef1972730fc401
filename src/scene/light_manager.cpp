/*
 * Keeps the scene's lights, each with a prebuilt device record, plus an ambient colour and a
 * shared lighting material, and fills device light slots for each object. Apply inverts the
 * object's world matrix so that lights are given in object space. It fills directional lights
 * first, then positional lights in range, up to the smaller of MAXLIGHTS and the device maximum.
 * It then disables the remaining slots up to that limit.
 */
#include "scene/light_manager.h"

#include "render/device.h"
#include "settings/settings.h"

#include <algorithm>
#include <cmath>

using render::Vec3;

namespace {

std::uint32_t PackChannel(float c) {
  // NaN also maps to 0, and values above 1 saturate at 255. 0.5 packs to 127.
  if (!(c > 0.0f)) return 0;
  return static_cast<std::uint32_t>(std::min(c, 1.0f) * 255.0f);
}

} // namespace

void BuildLightRecord(SceneLight& light) {
  render::Light& r = light.record;
  r = render::Light{};
  r.diffuse = {light.colour.x, light.colour.y, light.colour.z, 1.0f};
  r.specular = r.diffuse;
  r.position = light.position;
  r.direction = render::Normalize(light.direction);
  r.range = light.range;
  if (light.type == kSceneLightDirectional || light.type == kSceneLightAimedDirectional) {
    r.type = render::LightType::Directional;
  } else {
    r.type = render::LightType::Point;
    // Full strength at the light, a fifth of it at the edge of its range.
    r.attenuation0 = 1.0f;
    // The attenuation is 1 + 4d²/range², which is 5 at d = range. With a range of 100,
    // attenuation2 is 0.0004.
    r.attenuation2 = light.range > 0.0f ? 4.0f / (light.range * light.range) : 0.0f;
  }
}

CLightManager::CLightManager(const CSettings* settings) : settings_(settings) { Clear(); }

void CLightManager::Clear() {
  lights_.clear();
  // The default ambient is 20 of 255 in each channel, fully opaque.
  ambient_ = 0xFF000000u | 20u << 16 | 20u << 8 | 20u;
  material_ = render::Material{};
  material_.diffuse = {1, 1, 1, 1};
  material_.ambient = {0.15f, 0.15f, 0.15f, 1};
  material_.specular = {0.4f, 0.4f, 0.4f, 1};
  material_.emissive = {0, 0, 0, 0};
  material_.power = 10.0f;
}

void CLightManager::Add(SceneLight light) {
  BuildLightRecord(light);
  lights_.push_back(std::move(light));
}

void CLightManager::SetAmbient(Vec3 colour) {
  material_.ambient = {colour.x, colour.y, colour.z, 1};
  ambient_ = 0xFF000000u | PackChannel(colour.x) << 16 | PackChannel(colour.y) << 8 | PackChannel(colour.z);
}

std::uint32_t CLightManager::Apply(render::Device& device, const render::Matrix& world, Vec3 objectPosition) const {
  device.SetRenderState(render::RenderState::Ambient, ambient_);
  device.SetMaterial(material_);
  render::Matrix inverse;
  // A singular world matrix falls back to identity, so lights are then passed in world space.
  if (!render::Inverse(world, inverse)) inverse = render::Matrix::Identity();
  const int setting = settings_ ? settings_->GetInt(SettingId::MAXLIGHTS) : static_cast<int>(render::kMaxLights);
  const std::uint32_t limit = static_cast<std::uint32_t>(std::clamp<int>(setting, 0, render::kMaxLights));
  // A limit of 0 returns before any light call, leaving the device's slots as they were.
  if (limit == 0) return 0;

  std::uint32_t slot = 0;
  auto enable = [&](const SceneLight& light, Vec3 position, Vec3 direction) {
    render::Light record = light.record;
    record.position = position;
    record.direction = render::Normalize(direction);
    device.SetLight(slot, record);
    device.LightEnable(slot, true);
    ++slot;
  };
  for (const SceneLight& light : lights_) {
    if (slot >= limit) break;
    if (light.type == kSceneLightDirectional) {
      enable(light, {}, render::TransformNormal(light.direction, inverse));
    } else if (light.type == kSceneLightAimedDirectional) {
      // An aimed light points from its position to the object's, so each object is lit head-on
      // along that line.
      const Vec3 towardsObject = render::Normalize(objectPosition - light.position);
      enable(light, {}, render::TransformNormal(towardsObject, inverse));
    }
  }
  for (const SceneLight& light : lights_) {
    if (slot >= limit) break;
    if (light.type == kSceneLightDirectional || light.type == kSceneLightAimedDirectional) continue;
    const Vec3 local = render::TransformCoord(light.position, inverse);
    // Distance is measured from the object's origin in object space, so a world matrix that scales
    // the object changes this distance by the inverse scale.
    if (light.range > render::Length(local)) enable(light, local, render::TransformNormal(light.direction, inverse));
  }
  // The slots after the last light used, up to the last valid one.
  for (std::uint32_t i = slot; i < limit; ++i) device.LightEnable(i, false);
  return slot;
}
