#pragma once
// The render states a material sets around its draws, shared by the model
// and scene renderers: its blending (additive, or by alpha with depth writes
// off unless the material keeps them) and the texture transform of its
// animated base layer. The undo puts back the renderers' defaults (no
// blending, depth writes on, no texture transform).

#include <cstdint>

#include "render/device.h"

class CMaterial;

namespace model {

struct MaterialStates {
  bool transform = false;
  std::uint32_t transformStage = 0;
  bool blended = false;
  bool depthOff = false;
};

// Sets `material`'s blending and, when its first animation layer moves, the
// texture transform of `baseStage` (the stage that holds its base image).
MaterialStates ApplyMaterialStates(render::Device& device, const CMaterial& material, std::uint32_t baseStage);
void UndoMaterialStates(render::Device& device, const MaterialStates& states);

} // namespace model
