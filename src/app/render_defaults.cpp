/*
 * Resets transforms, per-stage filtering and blend, lighting and cull states to a known starting
 * point, reading the MIPFILTER and SPECULAR settings.
 */
#include "app/render_defaults.h"

#include "render/device.h"
#include "render/math.h"
#include "render/setting_enums.h"
#include "settings/settings.h"

#include <algorithm>
#include <cstdint>

namespace app {

void ApplyRenderDefaults(render::Device& device, const CSettings& settings) {
  using render::RenderState;
  using render::TextureStageState;
  const render::Matrix identity = render::Matrix::Identity();
  device.SetTransform(render::TransformType::World, identity);
  device.SetTransform(render::TransformType::View, identity);
  device.SetTransform(render::TransformType::Projection, identity);

  const render::TextureFilter mipFilter = render::MipFilterFromSetting(settings.GetInt(SettingId::MIPFILTER));
  // Filters are set on at most 8 stages, even if the device reports more blend stages.
  std::uint32_t stages = std::min<std::uint32_t>(device.GetCaps().maxTextureBlendStages, 8);
  for (std::uint32_t stage = 0; stage < stages; ++stage) {
    device.SetTextureStageState(stage, TextureStageState::MinFilter, render::TextureFilter::Linear);
    device.SetTextureStageState(stage, TextureStageState::MagFilter, render::TextureFilter::Linear);
    device.SetTextureStageState(stage, TextureStageState::MipFilter, mipFilter);
  }

  device.SetRenderState(RenderState::AlphaBlendEnable, 0);
  device.SetRenderState(RenderState::SrcBlend, render::Blend::One);
  device.SetRenderState(RenderState::DestBlend, render::Blend::Zero);
  device.SetRenderState(RenderState::Lighting, 1);
  device.SetRenderState(RenderState::AlphaTestEnable, 0);
  // Any non-zero SPECULAR value turns specular on.
  device.SetRenderState(RenderState::SpecularEnable, settings.GetInt(SettingId::SPECULAR) != 0 ? 1 : 0);
  device.SetRenderState(RenderState::CullMode, render::CullMode::CounterClockwise);
}

} // namespace app
