#pragma once
// The one textured quad an emitter shares between all its particles, and the
// render states every effect is drawn with.

#include <cstdint>
#include <memory>

#include "render/device.h"

class CMaterial;

namespace effects {

// Position, colour (ARGB, always opaque white), texture u, v: 24 bytes.
struct QuadVertex {
  float x, y, z;
  std::uint32_t colour;
  float u, v;
};
static_assert(sizeof(QuadVertex) == 24);
constexpr std::uint32_t kQuadVertexFormat = render::fvf::kXYZ | render::fvf::kDiffuse | render::fvf::kTex1;

// The quad centred on the origin in the xy plane, facing -z; width x height,
// texture coordinates 0..du, 0..dv. A double-sided quad adds a back face of
// reversed winding (6 vertices, 4 triangles of one fan).
class EffectQuad {
public:
  void Build(float width, float height, float du, float dv, bool doubleSided);
  // False when the vertex buffer cannot be made.
  bool Create(render::Device& device);
  void Release() { buffer_.reset(); }
  bool Ready() const { return buffer_ != nullptr; }
  int VertexCount() const { return vertexCount_; }
  int Triangles() const { return vertexCount_ - 2; }
  const QuadVertex* Vertices() const { return vertices_; }
  // Binds the buffer (and layout) for following Draw calls.
  void Bind(render::Device& device) const;
  void Draw(render::Device& device) const;

private:
  QuadVertex vertices_[6]{};
  int vertexCount_ = 4;
  std::unique_ptr<render::VertexBuffer> buffer_;
};

// The camera-facing basis: the transpose of the view's rotation, without its
// translation. A quad drawn with it faces the camera.
render::Matrix CameraBasis(const render::Matrix& view);

// Blending groups, drawn in this order.
enum class BlendGroup {
  Alpha,
  Multiplicative,
  Additive
};
// Which group a material's effects belong to: without an alpha texture they
// are alpha-blended; with one, multiplicative or additive by the definition.
BlendGroup GroupOf(const CMaterial& material, bool multiplicative);
void SetBlendGroup(render::Device& device, BlendGroup group);
// Around the effect passes: blending on, lighting off, depth writes off (the
// depth test stays); then blending off and depth writes on again.
void BeginEffectStates(render::Device& device);
void EndEffectStates(render::Device& device);

// Opacity handling of the texture stage: with `fading`, the colour is blended
// from `neutral` (0xRRGGBB) to the texture by the opacity set with
// SetOpacity; without, the texture is drawn as it is.
void SetTextureStages(render::Device& device, bool fading, std::uint32_t neutral);
void SetOpacity(render::Device& device, float opacity, std::uint32_t neutral);

} // namespace effects
