/*
 * Holds the parts of the render device that no backend object is needed for. These are the initial
 * DeviceState, the lookup of transform matrices by type, the float bit conversion used by float
 * render states, and the identity gamma ramp. They also include texture mip sizes, the capability
 * set of a full fixed-function device, stage validation against caps, and the letterbox placement
 * of a back buffer in a window. DeviceState's constructor only sets non-zero defaults, relying on
 * value-initialised arrays for everything else.
 */
#include "render/device.h"

#include <algorithm>
#include <cstring>

namespace render {

// Only states whose initial value is not zero are set; the rest stay at zero, so AlphaTestEnable
// and FogEnable, for example, start off.
DeviceState::DeviceState() {
  Set(RenderState::ZEnable, 1);
  Set(RenderState::FillMode, static_cast<std::uint32_t>(FillMode::Solid));
  Set(RenderState::ShadeMode, static_cast<std::uint32_t>(ShadeMode::Gouraud));
  Set(RenderState::ZWriteEnable, 1);
  Set(RenderState::LastPixel, 1);
  Set(RenderState::SrcBlend, static_cast<std::uint32_t>(Blend::One));
  Set(RenderState::DestBlend, static_cast<std::uint32_t>(Blend::Zero));
  Set(RenderState::CullMode, static_cast<std::uint32_t>(CullMode::CounterClockwise));
  Set(RenderState::ZFunc, static_cast<std::uint32_t>(CompareFunc::LessEqual));
  Set(RenderState::AlphaFunc, static_cast<std::uint32_t>(CompareFunc::Always));
  // Float states are stored as their bit pattern, so 1.0f goes through FloatBits rather than a
  // plain cast.
  Set(RenderState::FogEnd, FloatBits(1.0f));
  Set(RenderState::FogDensity, FloatBits(1.0f));
  Set(RenderState::TextureFactor, 0xFFFFFFFFu);
  Set(RenderState::Clipping, 1);
  Set(RenderState::Lighting, 1);
  Set(RenderState::ColorVertex, 1);
  Set(RenderState::LocalViewer, 1);
  Set(RenderState::DiffuseMaterialSource, static_cast<std::uint32_t>(MaterialColorSource::Color1));
  Set(RenderState::SpecularMaterialSource, static_cast<std::uint32_t>(MaterialColorSource::Color2));
  Set(RenderState::AmbientMaterialSource, static_cast<std::uint32_t>(MaterialColorSource::Material));
  Set(RenderState::EmissiveMaterialSource, static_cast<std::uint32_t>(MaterialColorSource::Material));
  Set(RenderState::PointSize, FloatBits(1.0f));
  Set(RenderState::MultisampleAntialias, 1);
  Set(RenderState::ColorWriteEnable, 0xF);
  Set(RenderState::BlendOp, static_cast<std::uint32_t>(BlendOp::Add));

  // Stage 0 modulates the texture with the current colour and takes its alpha from the texture.
  // Every later stage starts disabled, so a fresh state draws at most one texture stage.
  for (std::uint32_t stage = 0; stage < kMaxTextureStages; ++stage) {
    bool first = stage == 0;
    Set(stage, TextureStageState::ColorOp,
        static_cast<std::uint32_t>(first ? TextureOp::Modulate : TextureOp::Disable));
    Set(stage, TextureStageState::ColorArg1, texarg::kTexture);
    Set(stage, TextureStageState::ColorArg2, texarg::kCurrent);
    Set(stage, TextureStageState::AlphaOp,
        static_cast<std::uint32_t>(first ? TextureOp::SelectArg1 : TextureOp::Disable));
    Set(stage, TextureStageState::AlphaArg1, texarg::kTexture);
    Set(stage, TextureStageState::AlphaArg2, texarg::kCurrent);
    // Each stage reads the coordinate set with its own index and has no generation bits set.
    Set(stage, TextureStageState::TexCoordIndex, stage);
    Set(stage, TextureStageState::AddressU, static_cast<std::uint32_t>(TextureAddress::Wrap));
    Set(stage, TextureStageState::AddressV, static_cast<std::uint32_t>(TextureAddress::Wrap));
    Set(stage, TextureStageState::AddressW, static_cast<std::uint32_t>(TextureAddress::Wrap));
    Set(stage, TextureStageState::MagFilter, static_cast<std::uint32_t>(TextureFilter::Point));
    Set(stage, TextureStageState::MinFilter, static_cast<std::uint32_t>(TextureFilter::Point));
    Set(stage, TextureStageState::MipFilter, static_cast<std::uint32_t>(TextureFilter::None));
    Set(stage, TextureStageState::MaxAnisotropy, 1);
    Set(stage, TextureStageState::ColorArg0, texarg::kCurrent);
    Set(stage, TextureStageState::AlphaArg0, texarg::kCurrent);
    Set(stage, TextureStageState::ResultArg, texarg::kCurrent);
  }
}

const Matrix& DeviceState::GetTransform(TransformType t) const {
  // Returned for transform types that have no slot, so the reference stays valid for any input.
  static const Matrix identity;
  // The const_cast only reuses the lookup; TransformSlot changes nothing, and the result is only
  // read.
  const Matrix* slot = const_cast<DeviceState*>(this)->TransformSlot(t);
  return slot ? *slot : identity;
}

Matrix* DeviceState::TransformSlot(TransformType t) {
  switch (t) {
    case TransformType::World:
      return &world;
    case TransformType::View:
      return &view;
    case TransformType::Projection:
      return &projection;
    default:
      break;
  }
  // Texture transforms are numbered from 16, one per stage; for example, Texture2 (18) maps to
  // textureTransforms[2]. Numbers at or past 16 + kMaxTextureStages give nullptr.
  std::uint32_t index = static_cast<std::uint32_t>(t);
  if (index >= 16 && index < 16 + kMaxTextureStages) return &textureTransforms[index - 16];
  return nullptr;
}

std::uint32_t FloatBits(float value) {
  std::uint32_t bits;
  // memcpy moves the bits without breaking aliasing rules; no numeric conversion takes place.
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

float BitsToFloat(std::uint32_t bits) {
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

GammaRamp GammaRamp::Identity() {
  GammaRamp ramp;
  for (std::uint32_t i = 0; i < 256; ++i) {
    // Multiplying by 257 spreads 0..255 over the full 16-bit range: 0 stays 0 and 255 becomes
    // 65535.
    std::uint16_t v = std::uint16_t(i * 257);
    ramp.red[i] = ramp.green[i] = ramp.blue[i] = v;
  }
  return ramp;
}

std::uint32_t Texture::Width(std::uint32_t level) const {
  // Shifting a 32-bit value by 32 or more is undefined, so such levels report 1 directly.
  // Otherwise each level halves and never drops below 1; for example, width 5 gives 5, 2, 1, 1.
  return level >= 32 ? 1 : std::max<std::uint32_t>(1, desc_.width >> level);
}

std::uint32_t Texture::Height(std::uint32_t level) const {
  return level >= 32 ? 1 : std::max<std::uint32_t>(1, desc_.height >> level);
}

} // namespace render

namespace render {

Caps FixedFunctionCaps() {
  Caps caps;
  caps.adapterName = "STRUMVALE FIXED FUNCTION";
  caps.textureMemoryMB = 256;
  caps.maxTextureWidth = caps.maxTextureHeight = 4096;
  caps.maxTextureBlendStages = kMaxTextureStages;
  caps.maxSimultaneousTextures = kMaxTextureStages;
  caps.maxActiveLights = kMaxLights;
  caps.maxUserClipPlanes = kMaxClipPlanes;
  caps.maxPrimitiveCount = 0xFFFFF;
  caps.maxVertexIndex = 0xFFFF;
  caps.maxPointSize = 1;
  // Sets bit op - 1 for each texture operation from 1 to kLastTextureOp, skipping only the two
  // bump-mapping ones.
  for (std::uint32_t op = 1; op <= kLastTextureOp; ++op) {
    if (op == static_cast<std::uint32_t>(TextureOp::BumpEnvMap) ||
        op == static_cast<std::uint32_t>(TextureOp::BumpEnvMapLuminance)) {
      continue;
    }
    caps.textureOps |= 1u << (op - 1);
  }
  // In Caps' bit (value - 1) numbering, the low 13 bits cover every Blend value, the low 8 every
  // CompareFunc and the low 4 every TextureAddress.
  caps.srcBlends = caps.destBlends = (1u << 13) - 1;
  caps.alphaCompares = caps.depthCompares = (1u << 8) - 1;
  caps.textureAddresses = (1u << 4) - 1;
  caps.mipFilterPoint = caps.mipFilterLinear = true;
  caps.magFilterLinear = caps.minFilterLinear = true;
  caps.cubeTextures = true;
  caps.projectedTextures = true;
  caps.renderToTexture = true;
  caps.dxt1 = caps.dxt3 = caps.dxt5 = true;
  caps.depthBits = 24;
  return caps;
}

bool ValidateStages(const DeviceState& state, const Caps& caps) {
  // Modifier flags are masked off first, so any complement or replicate combination passes; only
  // sources above kSpecular, such as kTemp, are refused.
  auto argumentOk = [](std::uint32_t arg) { return (arg & texarg::kSelectMask) <= texarg::kSpecular; };
  for (std::uint32_t stage = 0; stage < kMaxTextureStages; ++stage) {
    std::uint32_t colorOp = state.Get(stage, TextureStageState::ColorOp);
    // The first stage whose colour operation is Disable ends the chain; later stages are not
    // examined even if they are set.
    if (colorOp == static_cast<std::uint32_t>(TextureOp::Disable)) break;
    // An enabled stage at or past the device's stage count fails.
    if (stage >= caps.maxTextureBlendStages) return false;
    std::uint32_t alphaOp = state.Get(stage, TextureStageState::AlphaOp);
    for (std::uint32_t op : {colorOp, alphaOp}) {
      // colorOp is never Disable here, so this only skips an alpha operation of Disable. Every
      // other operation must be in range and present in caps.textureOps.
      if (op == static_cast<std::uint32_t>(TextureOp::Disable) && op == alphaOp) continue;
      if (op < 1 || op > kLastTextureOp || !caps.SupportsTextureOp(static_cast<TextureOp>(op))) return false;
    }
    for (TextureStageState arg :
         {TextureStageState::ColorArg0, TextureStageState::ColorArg1, TextureStageState::ColorArg2,
          TextureStageState::AlphaArg0, TextureStageState::AlphaArg1, TextureStageState::AlphaArg2}) {
      if (!argumentOk(state.Get(stage, arg))) return false;
    }
    // Any result target other than the current colour is refused.
    if (state.Get(stage, TextureStageState::ResultArg) != texarg::kCurrent) return false;
    const Texture* texture = state.textures[stage];
    // A bound cube texture needs caps.cubeTextures; 2D textures and empty slots pass.
    if (texture && texture->IsCube() && !caps.cubeTextures) return false;
  }
  return true;
}

PresentRect LetterboxRect(std::uint32_t width, std::uint32_t height, std::uint32_t windowWidth,
                          std::uint32_t windowHeight) {
  // Any zero size returns the whole window, which also avoids dividing by zero below.
  if (width == 0 || height == 0 || windowWidth == 0 || windowHeight == 0) return {0, 0, windowWidth, windowHeight};
  // Compare the shapes in integers: width / height against windowWidth /
  // windowHeight.
  const std::uint64_t wide = std::uint64_t(windowWidth) * height;
  // Cross-multiplied in 64 bits so that 32-bit sizes cannot overflow; wide > tall means the
  // window's shape is wider than the back buffer's.
  const std::uint64_t tall = std::uint64_t(width) * windowHeight;
  PresentRect rect{0, 0, windowWidth, windowHeight};
  // Example: 640 x 480 in a 1920 x 1080 window gives wide 921600 and tall 691200. The width
  // becomes (691200 + 240) / 480 = 1440 and x becomes 240, leaving bars left and right. Equal
  // shapes keep the whole window.
  if (wide > tall) {
    // Adding half the divisor rounds to the nearest pixel instead of down.
    rect.width = std::uint32_t((tall + height / 2) / height);
    rect.x = (windowWidth - rect.width) / 2;
  } else if (tall > wide) {
    rect.height = std::uint32_t((wide + width / 2) / width);
    rect.y = (windowHeight - rect.height) / 2;
  }
  return rect;
}

} // namespace render
