/*
 * Builds and places the quad shared by an emitter's instances, batches the placed quads into
 * triangle lists, and sets the device states that effects are drawn with. An emitter calls Build
 * once, then Append for each visible instance into a reused vector, then DrawTriangles once. The
 * caller wraps all emitters in BeginEffectStates and EndEffectStates, calls SetBlendGroup for each
 * group in turn, and calls SetTextureStages before each draw.
 */
#include "effects/effect_quad.h"

#include <algorithm>
#include <cmath>

#include "render/material.h"

namespace effects {

using render::RenderState;
using render::TextureStageState;

namespace {
// The colour of the built corners; Append replaces it with the colour it is given.
constexpr std::uint32_t kOpaqueWhite = 0xFFFFFFFFu;
}

void EffectQuad::Build(float width, float height, float du, float dv, bool doubleSided) {
  // Half extents: width 2 and height 1 put the corners at x ±1 and y ±0.5.
  const float w = width / 2, h = height / 2;
  // The corners run top-left, top-right, bottom-right, bottom-left, so a fan from vertex 0 gives
  // the triangles 0-1-2 and 0-2-3; u grows to the right and v grows downward.
  vertices_[0] = {-w, +h, 0, kOpaqueWhite, 0, 0};
  vertices_[1] = {+w, +h, 0, kOpaqueWhite, du, 0};
  vertices_[2] = {+w, -h, 0, kOpaqueWhite, du, dv};
  vertices_[3] = {-w, -h, 0, kOpaqueWhite, 0, dv};
  // The back face continues the fan with the front's corners in reverse.
  vertices_[4] = {+w, -h, 0, kOpaqueWhite, du, dv};
  vertices_[5] = {+w, +h, 0, kOpaqueWhite, du, 0};
  // A fan over 6 vertices yields (0,1,2), (0,2,3), (0,3,4), (0,4,5); the last two use the corners
  // of the first two in reverse order, so each side has a triangle pair wound toward it.
  vertexCount_ = doubleSided ? 6 : 4;
}

void EffectQuad::Append(std::vector<QuadVertex>& out, render::Vec3 axisX, render::Vec3 axisY, render::Vec3 origin,
                        float shiftU, float shiftV, std::uint32_t colour) const {
  // Six entries cover the double-sided case; only the first vertexCount_ are filled.
  QuadVertex placed[6];
  for (int i = 0; i < vertexCount_; ++i) {
    const QuadVertex& v = vertices_[i];
    // Each corner maps to origin + x·axisX + y·axisY. Axes of length s scale the quad by s, and
    // rotated axes rotate it; the built z, always 0, is dropped.
    placed[i] = {origin.x + v.x * axisX.x + v.y * axisY.x,
                 origin.y + v.x * axisX.y + v.y * axisY.y,
                 origin.z + v.x * axisX.z + v.y * axisY.z,
                 colour,
                 v.u + shiftU,
                 v.v + shiftV};
  }
  // Expands the fan into an unindexed list: n vertices give n − 2 triangles, so a single-sided
  // quad appends 6 vertices and a double-sided one appends 12.
  for (int i = 1; i + 1 < vertexCount_; ++i) {
    out.push_back(placed[0]);
    out.push_back(placed[i]);
    out.push_back(placed[i + 1]);
  }
}

void DrawTriangles(render::Device& device, const std::vector<QuadVertex>& vertices) {
  // At most 8192 triangles go in one call; for example, 20000 triangles are drawn as 8192, 8192
  // and 3616.
  constexpr std::size_t kChunkTriangles = 8192;
  // Trailing vertices that do not make up a whole triangle are ignored.
  const std::size_t triangles = vertices.size() / 3;
  if (triangles == 0) return;
  // Set once, because every chunk uses the same format.
  device.SetVertexFormat(kQuadVertexFormat);
  for (std::size_t first = 0; first < triangles; first += kChunkTriangles) {
    const std::size_t count = std::min(kChunkTriangles, triangles - first);
    device.DrawPrimitiveUP(render::PrimitiveType::TriangleList, static_cast<std::uint32_t>(count),
                           vertices.data() + first * 3, sizeof(QuadVertex));
  }
}

render::Matrix CameraBasis(const render::Matrix& view) {
  // For a view made of a rotation and a translation, the transpose of the 3x3 part is the inverse
  // rotation; GlowEmitter::Draw reads its rows 0 and 1 as the camera's right and up. Zeroing the
  // last row and column removes the translation wherever transposing moved it.
  render::Matrix basis = render::Transpose(view);
  for (int i = 0; i < 3; ++i) basis.m[i][3] = basis.m[3][i] = 0;
  basis.m[3][3] = 1;
  return basis;
}

BlendGroup GroupOf(const CMaterial& material, bool multiplicative) {
  // A material without an alpha texture is alpha-blended whatever `multiplicative` says.
  if (!material.HasAlpha()) return BlendGroup::Alpha;
  return multiplicative ? BlendGroup::Multiplicative : BlendGroup::Additive;
}

void SetBlendGroup(render::Device& device, BlendGroup group) {
  using render::Blend;
  // The Alpha group's blend, also used for any other value: src·a + dst·(1 − a).
  Blend source = Blend::SrcAlpha, destination = Blend::InvSrcAlpha;
  if (group == BlendGroup::Multiplicative) {
    // The result is dst·src colour, so white texels leave the background unchanged and darker ones
    // darken it.
    source = Blend::Zero;
    destination = Blend::SrcColor;
  } else if (group == BlendGroup::Additive) {
    // The result is src + dst, which can only brighten.
    source = Blend::One;
    destination = Blend::One;
  }
  device.SetRenderState(RenderState::SrcBlend, static_cast<std::uint32_t>(source));
  device.SetRenderState(RenderState::DestBlend, static_cast<std::uint32_t>(destination));
}

void BeginEffectStates(render::Device& device) {
  device.SetRenderState(RenderState::AlphaBlendEnable, 1);
  device.SetRenderState(RenderState::Lighting, 0);
  // With depth writes off, overlapping translucent quads do not hide each other through the depth
  // buffer.
  device.SetRenderState(RenderState::ZWriteEnable, 0);
}

void EndEffectStates(render::Device& device) {
  device.SetRenderState(RenderState::AlphaBlendEnable, 0);
  device.SetRenderState(RenderState::ZWriteEnable, 1);
}

void SetTextureStages(render::Device& device, std::uint32_t neutral) {
  using render::TextureOp;
  namespace arg = render::texarg;
  auto set = [&](TextureStageState state, std::uint32_t value) { device.SetTextureStageState(0, state, value); };
  set(TextureStageState::ColorOp, static_cast<std::uint32_t>(TextureOp::BlendDiffuseAlpha));
  set(TextureStageState::ColorArg1, arg::kTexture);
  set(TextureStageState::ColorArg2, arg::kTFactor);
  set(TextureStageState::AlphaOp, static_cast<std::uint32_t>(TextureOp::Modulate));
  set(TextureStageState::AlphaArg1, arg::kTexture);
  set(TextureStageState::AlphaArg2, arg::kDiffuse);
  set(TextureStageState::TexCoordIndex, 0);
  set(TextureStageState::TextureTransformFlags, render::ttff::kDisable);
  // Disabling stage 1 ends the stage cascade, so only stage 0's result reaches blending.
  device.SetTextureStageState(1, TextureStageState::ColorOp, static_cast<std::uint32_t>(TextureOp::Disable));
  device.SetTextureStageState(1, TextureStageState::AlphaOp, static_cast<std::uint32_t>(TextureOp::Disable));
  // Only the low 24 bits of `neutral` are used, and the factor's alpha is forced to 0xFF; 0x123456
  // is written as 0xFF123456.
  device.SetRenderState(RenderState::TextureFactor, 0xFF000000u | (neutral & 0xFFFFFFu));
}

std::uint32_t OpacityColour(float opacity) {
  // NaN is mapped to 0 before clamping. 127.6 rounds to 128, which gives 0x80FFFFFF.
  const float clamped = std::isnan(opacity) ? 0.0f : std::clamp(opacity, 0.0f, 255.0f);
  return (static_cast<std::uint32_t>(std::lround(clamped)) << 24) | 0xFFFFFFu;
}

} // namespace effects
