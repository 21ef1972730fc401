/*
 * Collects what hardware detection needs to know about the render device into an AdapterFacts.
 * Most fields are copied from, or tested against, the device's caps. Three more come from trial
 * set-ups. In each trial, a StageTrial first saves every stage state it may touch, the stages are
 * then configured, and the device is asked to validate them in at most one pass. The trial's
 * destructor writes the saved states back, so the probe leaves the device as it found it.
 */
#include "app/hardware_probe.h"

#include "render/device.h"

#include <array>

namespace app {
namespace {

using render::TextureOp;
using render::TextureStageState;

// Sets up stages, asks the device whether it can draw them in one pass and
// puts the old states back.
class StageTrial {
public:
  // Reads 3 stages × 6 states = 18 values before any stage is changed, so the destructor has
  // something to restore.
  explicit StageTrial(render::Device& device) : device_(device) {
    for (std::uint32_t stage = 0; stage < kStages; ++stage) {
      for (std::size_t i = 0; i < kStates.size(); ++i)
        saved_[stage][i] = device.GetTextureStageState(stage, kStates[i]);
    }
  }
  // Writes all 18 saved values back when the trial object goes out of scope. This happens whatever
  // the trial function returns, so later drawing never sees the trial's set-up.
  ~StageTrial() {
    for (std::uint32_t stage = 0; stage < kStages; ++stage) {
      for (std::size_t i = 0; i < kStates.size(); ++i)
        device_.SetTextureStageState(stage, kStates[i], saved_[stage][i]);
    }
  }
  // Sets the stage's colour operation and its two colour arguments. Alpha is set to SelectArg1 of
  // Current, so alpha passes through unchanged and only colour blending is being tested.
  void Stage(std::uint32_t stage, TextureOp colour, std::uint32_t arg1, std::uint32_t arg2) {
    device_.SetTextureStageState(stage, TextureStageState::ColorOp, colour);
    device_.SetTextureStageState(stage, TextureStageState::ColorArg1, arg1);
    device_.SetTextureStageState(stage, TextureStageState::ColorArg2, arg2);
    device_.SetTextureStageState(stage, TextureStageState::AlphaOp, TextureOp::SelectArg1);
    device_.SetTextureStageState(stage, TextureStageState::AlphaArg1, render::texarg::kCurrent);
  }
  // The device reports how many passes it would need. A failed validation, or more than one pass,
  // counts as not drawable in one go; a count of 0 with success still passes.
  bool Validates() {
    std::uint32_t passes = 0;
    return device_.ValidateDevice(&passes) && passes <= 1;
  }

private:
  static constexpr std::uint32_t kStages = 3;
  // These are the only states the trials change. TexCoordIndex is included because
  // CubeStageValidates sets it directly on stage 0, outside Stage().
  static constexpr std::array<TextureStageState, 6> kStates = {
      TextureStageState::ColorOp, TextureStageState::ColorArg1, TextureStageState::ColorArg2,
      TextureStageState::AlphaOp, TextureStageState::AlphaArg1, TextureStageState::TexCoordIndex};
  render::Device& device_;
  // Indexed [stage][position in kStates]; value-initialised to zero before the constructor fills
  // it.
  std::array<std::array<std::uint32_t, kStates.size()>, kStages> saved_{};
};

// Stage 0 modulates the texture with diffuse, taking texture coordinates from the camera-space
// reflection vector as a cube-map lookup needs. Stage 1 is disabled to end the chain after one
// stage.
bool CubeStageValidates(render::Device& device) {
  StageTrial trial(device);
  trial.Stage(0, TextureOp::Modulate, render::texarg::kTexture, render::texarg::kDiffuse);
  device.SetTextureStageState(0, TextureStageState::TexCoordIndex, render::texcoord::kCameraSpaceReflectionVector);
  trial.Stage(1, TextureOp::Disable, render::texarg::kTexture, render::texarg::kCurrent);
  return trial.Validates();
}

// The base picture, then the environment added where the second picture's
// alpha lets it (modulate alpha and add colour).
bool TwoStageValidates(render::Device& device, std::uint32_t secondArg) {
  StageTrial trial(device);
  trial.Stage(0, TextureOp::Modulate, render::texarg::kTexture, render::texarg::kDiffuse);
  // Only the second argument of stage 1 differs between callers: kCurrent for the reflection pass,
  // kSpecular for the specular-map pass.
  trial.Stage(1, TextureOp::ModulateAlphaAddColor, render::texarg::kTexture, secondArg);
  // Disabling stage 2 ends the chain, so a leftover stage 2 state cannot change the result.
  trial.Stage(2, TextureOp::Disable, render::texarg::kTexture, render::texarg::kCurrent);
  return trial.Validates();
}

} // namespace

AdapterFacts ReadAdapterFacts(render::Device& device) {
  const render::Caps& caps = device.GetCaps();
  AdapterFacts facts;
  facts.adapterName = caps.adapterName;
  facts.textureMemoryMB = static_cast<long>(caps.textureMemoryMB);
  facts.mipFilterLinear = caps.mipFilterLinear;
  facts.mipFilterPoint = caps.mipFilterPoint;
  facts.addressBorder = caps.SupportsAddress(render::TextureAddress::Border);
  facts.addressClamp = caps.SupportsAddress(render::TextureAddress::Clamp);
  facts.maxActiveLights = static_cast<int>(caps.maxActiveLights);
  facts.maxSimultaneousTextures = static_cast<int>(caps.maxSimultaneousTextures);
  facts.maxTextureBlendStages = static_cast<int>(caps.maxTextureBlendStages);
  facts.renderToTexture = caps.renderToTexture;
  facts.stencilOperations = caps.stencil;
  facts.stencilBits = static_cast<int>(caps.stencilBits);
  facts.cubeTextures = caps.cubeTextures;
  facts.projectedTextures = caps.projectedTextures;
  facts.blendFactorAlpha = caps.SupportsTextureOp(TextureOp::BlendFactorAlpha);
  facts.modulateAlphaAddColor = caps.SupportsTextureOp(TextureOp::ModulateAlphaAddColor);
  facts.addSmooth = caps.SupportsTextureOp(TextureOp::AddSmooth);
  facts.addSigned2x = caps.SupportsTextureOp(TextureOp::AddSigned2x);
  facts.modulate2x = caps.SupportsTextureOp(TextureOp::Modulate2x);
  facts.modulate4x = caps.SupportsTextureOp(TextureOp::Modulate4x);
  facts.dotProduct3 = caps.SupportsTextureOp(TextureOp::DotProduct3);
  facts.blendOneSource = caps.SupportsSrcBlend(render::Blend::One);
  facts.blendOneDest = caps.SupportsDestBlend(render::Blend::One);
  facts.alphaGreater = caps.SupportsAlphaCompare(render::CompareFunc::Greater);
  facts.tableFog = caps.tableFog;
  // Depth fog counts as available when either table fog or vertex fog is.
  facts.depthFog = caps.tableFog || caps.vertexFog;
  facts.userClipPlanes = static_cast<int>(caps.maxUserClipPlanes);
  facts.maxPointSize = caps.maxPointSize;
  facts.dxt1 = caps.dxt1;
  // DXT2 is DXT3 with premultiplied colour; a device that reads DXT3 reads it.
  facts.dxt2 = caps.dxt3;
  facts.dxt3 = caps.dxt3;
  // The trials run after the caps are read. Each trial restores its own states, so their order
  // does not matter.
  facts.cubeStageValidates = CubeStageValidates(device);
  facts.reflectionStageValidates = TwoStageValidates(device, render::texarg::kCurrent);
  facts.specularStageValidates = TwoStageValidates(device, render::texarg::kSpecular);
  return facts;
}

} // namespace app
