#pragma once
// Drawing a model's geometry bucket by bucket with its materials' textures,
// lighting colours, blending and texture animation. The pass order is fixed:
// opaque, normal-mapped, reflective, the alpha buckets, the multiplicative
// and additive layers, the late reflective buckets, then the overlays (image
// 2 of a material drawn again over its base image). Graphics settings switch
// single effects on and off; they are read on every draw.
//
// The caller sets lighting, projection, lights and the default state
// (opaque, depth test and writes on, blending off, stage 0 = texture x
// diffuse, later stages off) before drawing.

#include <cstdint>

#include "model/model_geometry.h"
#include "render/device.h"

class CCubeTexture;
class CSettings;

namespace model {

// The settings a draw reads (defaults when there is no settings store).
struct DrawSettings {
  bool cubeMapping = true;
  bool specularMapping = true;
  bool reflectionSpecularMapping = true;
  bool normalMapping = true;
  bool specular = true;
  bool alphaWrite = true;
  std::uint32_t mipFilter = 2;
  std::uint32_t normalModulate = 6;  // texture operation of the normal-map specular pass
  std::uint32_t normalAdditive = 11; // texture operation of the normal-mapped stage 1
};
DrawSettings ReadDrawSettings(const CSettings* settings);

// A direction packed as a colour for dot-product lighting: each component
// of the normalised vector becomes trunc(c x 127 + 128), alpha 255.
std::uint32_t PackDirection(render::Vec3 direction);

// The full draw. `transform` (object to camera) becomes the view transform
// and the world transform is identity: lights are given in the model's own
// space. `cube` (may be null) is the environment the reflective buckets
// reflect; `lightDirection` (model space) lights the normal-mapped bucket.
void DrawModel(render::Device& device, const DrawSettings& settings, const ModelGeometry& geometry,
               const render::Matrix& transform, CCubeTexture* cube, render::Vec3 lightDirection);

// Every visible subset with only its material's lighting colours applied; no
// texture or blending change.
void DrawModelGeometryOnly(render::Device& device, const ModelGeometry& geometry, const render::Matrix& transform);

} // namespace model
