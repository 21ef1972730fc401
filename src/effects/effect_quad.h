#pragma once
// The one textured quad an emitter shares between all its particles, and the
// render states every effect is drawn with.

#include <cstdint>
#include <vector>

#include "render/device.h"

class CMaterial;

namespace effects {

// Position, colour (ARGB), texture u, v: 24 bytes.
struct QuadVertex {
  float x, y, z;
  std::uint32_t colour;
  float u, v;
};
static_assert(sizeof(QuadVertex) == 24);
constexpr std::uint32_t kQuadVertexFormat = render::fvf::kXYZ | render::fvf::kDiffuse | render::fvf::kTex1;

// The quad centred on the origin in the xy plane, facing -z; width x height,
// texture coordinates 0..du, 0..dv, opaque white. A double-sided quad adds a
// back face of reversed winding (6 vertices, 4 triangles of one fan).
//
// Every particle of an emitter is this quad placed by its own world matrix.
// The placed copies are gathered into one triangle list per emitter and
// drawn with one call, so that thousands of particles cost a handful of draw
// calls rather than one each.
class EffectQuad {
public:
  void Build(float width, float height, float du, float dv, bool doubleSided);
  int VertexCount() const { return vertexCount_; }
  int Triangles() const { return vertexCount_ - 2; }
  const QuadVertex* Vertices() const { return vertices_; }

  // Appends the quad's fan as a triangle list: the corners placed by
  // `axisX`, `axisY` (the images of the quad's unit x and y) and `origin`,
  // texture coordinates shifted by (shiftU, shiftV), every vertex `colour`.
  void Append(std::vector<QuadVertex>& out, render::Vec3 axisX, render::Vec3 axisY, render::Vec3 origin, float shiftU,
              float shiftV, std::uint32_t colour) const;

private:
  QuadVertex vertices_[6]{};
  int vertexCount_ = 4;
};

// Draws a triangle list built by EffectQuad::Append (in chunks the devices
// take comfortably).
void DrawTriangles(render::Device& device, const std::vector<QuadVertex>& vertices);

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

// The texture stage of every effect: the colour is blended from `neutral`
// (0xRRGGBB, in the texture factor) to the texture by the vertex alpha
// (texture x o + neutral x (1 - o)); the alpha is the texture's times the
// vertex alpha.
void SetTextureStages(render::Device& device, std::uint32_t neutral);
// The vertex colour of an effect drawn at `opacity` (0..255, rounded).
std::uint32_t OpacityColour(float opacity);

} // namespace effects
