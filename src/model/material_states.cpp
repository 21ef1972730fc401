/*
 * Sets a material's blending and texture-transform render states before a draw and returns a
 * record of what it changed, so that the matching undo resets only those states. Each
 * ApplyMaterialStates call is meant to be paired with one UndoMaterialStates call given the
 * returned record, before the next material is applied.
 */
#include "model/material_states.h"

#include "render/material.h"

namespace model {
namespace {

// Source and destination factors are set together so that a draw never sees a factor pair left
// half from another material.
void SetBlend(render::Device& d, render::Blend source, render::Blend destination) {
  d.SetRenderState(render::RenderState::SrcBlend, static_cast<std::uint32_t>(source));
  d.SetRenderState(render::RenderState::DestBlend, static_cast<std::uint32_t>(destination));
}

} // namespace

MaterialStates ApplyMaterialStates(render::Device& device, const CMaterial& material, std::uint32_t baseStage) {
  using render::RenderState;
  MaterialStates states;
  const MaterialFlags& flags = material.Flags();
  // Additive takes precedence when both blend flags are set, and it always turns depth writes off,
  // whatever writesDepth says.
  if (flags.blendAdditive) {
    states.blended = states.depthOff = true;
    device.SetRenderState(RenderState::ZWriteEnable, 0);
    device.SetRenderState(RenderState::AlphaBlendEnable, 1);
    SetBlend(device, render::Blend::One, render::Blend::One);
  } else if (flags.blendAlpha) {
    states.blended = true;
    // An alpha-blended material that still writes depth keeps ZWriteEnable on, and depthOff stays
    // false so the undo leaves depth writes alone.
    if (!flags.writesDepth) {
      states.depthOff = true;
      device.SetRenderState(RenderState::ZWriteEnable, 0);
    }
    device.SetRenderState(RenderState::AlphaBlendEnable, 1);
    SetBlend(device, render::Blend::SrcAlpha, render::Blend::InvSrcAlpha);
  }
  const TextureAnimation& animation = material.Animation(0);
  // Only animation layer 0 is checked; its matrix goes to baseStage with a two-coordinate
  // transform.
  if (animation.flipBook || animation.scroll) {
    states.transform = true;
    states.transformStage = baseStage;
    device.SetTransform(render::TextureTransform(baseStage), material.AnimationMatrix(0));
    device.SetTextureStageState(baseStage, render::TextureStageState::TextureTransformFlags, render::ttff::kCount2);
  }
  return states;
}

void UndoMaterialStates(render::Device& device, const MaterialStates& states) {
  using render::RenderState;
  if (states.transform)
    device.SetTextureStageState(states.transformStage, render::TextureStageState::TextureTransformFlags,
                                render::ttff::kDisable);
  // Depth writes and blending are restored only when this record changed them, so a material
  // without blending leaves the device's blend states untouched.
  if (states.blended) {
    if (states.depthOff) device.SetRenderState(RenderState::ZWriteEnable, 1);
    device.SetRenderState(RenderState::AlphaBlendEnable, 0);
    // One and Zero make the output the source colour alone, which is the no-blending default the
    // renderers expect.
    SetBlend(device, render::Blend::One, render::Blend::Zero);
  }
}

} // namespace model
