#include "effects/effect_quad.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "render/material.h"

namespace effects {

using render::RenderState;
using render::TextureStageState;

namespace {
constexpr std::uint32_t kOpaqueWhite = 0xFFFFFFFFu;
}

void EffectQuad::Build(float width, float height, float du, float dv, bool doubleSided) {
  const float w = width / 2, h = height / 2;
  vertices_[0] = {-w, +h, 0, kOpaqueWhite, 0, 0};
  vertices_[1] = {+w, +h, 0, kOpaqueWhite, du, 0};
  vertices_[2] = {+w, -h, 0, kOpaqueWhite, du, dv};
  vertices_[3] = {-w, -h, 0, kOpaqueWhite, 0, dv};
  // The back face continues the fan with the front's corners in reverse.
  vertices_[4] = {+w, -h, 0, kOpaqueWhite, du, dv};
  vertices_[5] = {+w, +h, 0, kOpaqueWhite, du, 0};
  vertexCount_ = doubleSided ? 6 : 4;
  buffer_.reset();
}

bool EffectQuad::Create(render::Device& device) {
  const auto bytes = static_cast<std::uint32_t>(sizeof(QuadVertex) * vertexCount_);
  buffer_ = device.CreateVertexBuffer(bytes, kQuadVertexFormat);
  if (!buffer_) return false;
  void* data = nullptr;
  if (!buffer_->Lock(0, bytes, &data) || !data) {
    buffer_.reset();
    return false;
  }
  std::memcpy(data, vertices_, bytes);
  buffer_->Unlock();
  return true;
}

void EffectQuad::Bind(render::Device& device) const {
  device.SetVertexFormat(kQuadVertexFormat);
  device.SetStreamSource(buffer_.get(), sizeof(QuadVertex));
}

void EffectQuad::Draw(render::Device& device) const {
  device.DrawPrimitive(render::PrimitiveType::TriangleFan, 0, static_cast<std::uint32_t>(Triangles()));
}

render::Matrix CameraBasis(const render::Matrix& view) {
  render::Matrix basis = render::Transpose(view);
  for (int i = 0; i < 3; ++i) basis.m[i][3] = basis.m[3][i] = 0;
  basis.m[3][3] = 1;
  return basis;
}

BlendGroup GroupOf(const CMaterial& material, bool multiplicative) {
  if (!material.HasAlpha()) return BlendGroup::Alpha;
  return multiplicative ? BlendGroup::Multiplicative : BlendGroup::Additive;
}

void SetBlendGroup(render::Device& device, BlendGroup group) {
  using render::Blend;
  Blend source = Blend::SrcAlpha, destination = Blend::InvSrcAlpha;
  if (group == BlendGroup::Multiplicative) {
    source = Blend::Zero;
    destination = Blend::SrcColor;
  } else if (group == BlendGroup::Additive) {
    source = Blend::One;
    destination = Blend::One;
  }
  device.SetRenderState(RenderState::SrcBlend, static_cast<std::uint32_t>(source));
  device.SetRenderState(RenderState::DestBlend, static_cast<std::uint32_t>(destination));
}

void BeginEffectStates(render::Device& device) {
  device.SetRenderState(RenderState::AlphaBlendEnable, 1);
  device.SetRenderState(RenderState::Lighting, 0);
  device.SetRenderState(RenderState::ZWriteEnable, 0);
}

void EndEffectStates(render::Device& device) {
  device.SetRenderState(RenderState::AlphaBlendEnable, 0);
  device.SetRenderState(RenderState::ZWriteEnable, 1);
}

void SetTextureStages(render::Device& device, bool fading, std::uint32_t neutral) {
  using render::TextureOp;
  namespace arg = render::texarg;
  auto set = [&](TextureStageState state, std::uint32_t value) { device.SetTextureStageState(0, state, value); };
  if (fading) {
    // texture * o + neutral * (1 - o), o in the factor's alpha.
    set(TextureStageState::ColorOp, static_cast<std::uint32_t>(TextureOp::BlendFactorAlpha));
    set(TextureStageState::ColorArg1, arg::kTexture);
    set(TextureStageState::ColorArg2, arg::kTFactor);
    set(TextureStageState::AlphaOp, static_cast<std::uint32_t>(TextureOp::Modulate));
    set(TextureStageState::AlphaArg1, arg::kTexture);
    set(TextureStageState::AlphaArg2, arg::kTFactor);
    SetOpacity(device, 255, neutral);
  } else {
    set(TextureStageState::ColorOp, static_cast<std::uint32_t>(TextureOp::SelectArg1));
    set(TextureStageState::ColorArg1, arg::kTexture);
    set(TextureStageState::AlphaOp, static_cast<std::uint32_t>(TextureOp::SelectArg1));
    set(TextureStageState::AlphaArg1, arg::kTexture);
  }
  device.SetTextureStageState(1, TextureStageState::ColorOp, static_cast<std::uint32_t>(TextureOp::Disable));
  device.SetTextureStageState(1, TextureStageState::AlphaOp, static_cast<std::uint32_t>(TextureOp::Disable));
}

void SetOpacity(render::Device& device, float opacity, std::uint32_t neutral) {
  const float clamped = std::isnan(opacity) ? 0.0f : std::clamp(opacity, 0.0f, 255.0f);
  const auto alpha = static_cast<std::uint32_t>(std::lround(clamped));
  device.SetRenderState(RenderState::TextureFactor, (alpha << 24) | (neutral & 0xFFFFFFu));
}

} // namespace effects
