/*
 * Turns the render device's reported facts into the yes/no capabilities and numeric limits that
 * CSettings reads, and ranks the machine into a performance class. Detect uppercases the adapter
 * name and resets every flag to true. It then clears flags for missing device features or for
 * adapters matched by name. Some later flags read earlier ones, so the order of the clears
 * matters. The getters report a detection error when called before Detect but still return the
 * stored values, and PerformanceClass combines processor clock, memory and texture memory against
 * fixed thresholds.
 */
#include "settings/hardware_info.h"

#include "base/text.h"
#include "platform/message_box.h"
#include "platform/system_info.h"

#include <algorithm>

namespace {

// rfind starting at position 0 can only match at the very start, so this is a prefix test.
bool BeginsWith(const std::string& name, const char* prefix) { return name.rfind(prefix, 0) == 0; }
bool Contains(const std::string& name, const char* part) { return name.find(part) != std::string::npos; }

void DetectionError(const char* text) {
  platform::ShowMessageBox("DETECTION ERROR", text, platform::MessageBoxIcon::Error);
}

// Adapters whose projected shadows are known to fail.
bool ProjectedShadowTrouble(const std::string& name) {
  return Contains(name, "INTEL(R) 82810") || Contains(name, "MATROX MILLENNIUM G400") ||
         Contains(name, "MATROX MILLENNIUM G450") || Contains(name, "3DFX VOODOO") || Contains(name, "VOODOO3") ||
         Contains(name, "DIAMOND VIPER II Z200");
}

} // namespace

CHardwareInfo::CHardwareInfo() : CHardwareInfo(platform::ProcessorMHz(), platform::MemoryMB()) {}

CHardwareInfo::CHardwareInfo(int processorMHz, long memoryMB) : processorMHz_(processorMHz), memoryMB_(memoryMB) {
  // Before Detect runs, every capability answers true and every value 0.
  caps_.fill(true);
  values_.fill(0);
}

void CHardwareInfo::Detect(const AdapterFacts& facts) {
  detected_ = true;
  // Every name pattern below is upper case, so uppercasing here makes matching ignore the case the
  // driver reports.
  const std::string name = base::ToUpper(facts.adapterName);
  adapterName_ = name;
  textureMemoryMB_ = facts.textureMemoryMB;
  intel_ = BeginsWith(name, "INTEL");
  integrated_ = Contains(name, "INTEGRATED");
  // A second Detect starts from all-true again, so flags cleared for an earlier adapter do not
  // carry over; the lambda below only ever turns a flag off.
  caps_.fill(true);
  auto clear = [this](int flag, bool when) {
    if (when) caps_[static_cast<std::size_t>(flag)] = false;
  };

  values_[VALUE_MIP_FILTER] = facts.mipFilterLinear ? 2 : 1;
  const bool clampable = facts.addressBorder || facts.addressClamp;
  // 4 when a border address mode exists, else 3, even when clamping is missing too; that case is
  // caught through clampable in the projected flags.
  values_[VALUE_CLAMP_ADDRESS] = facts.addressBorder ? 4 : 3;
  // A device reporting 0 or fewer lights still gets 1.
  values_[VALUE_MAX_LIGHTS] = std::max(1, facts.maxActiveLights);
  values_[VALUE_MAX_TEXTURES] = facts.maxSimultaneousTextures;
  values_[VALUE_MAX_STAGES] = facts.maxTextureBlendStages;

  clear(CAP_RENDER_TO_TEXTURE, !facts.renderToTexture || Contains(name, "MATROX MILLENNIUM G450") ||
                                   Contains(name, "INTEL(R) 82810") || BeginsWith(name, "S3 GRAPHICS SAVAGE/IX") ||
                                   BeginsWith(name, "S3 GRAPHICS SUPERSAVAGE/IX"));
  clear(CAP_STENCIL_SHADOWS, !facts.stencilOperations || facts.stencilBits <= 0 ||
                                 BeginsWith(name, "DIAMOND VIPER II Z200") || BeginsWith(name, "TRIDENT CYBERBLADE"));
  clear(CAP_CUBE_MAPS, !facts.cubeTextures || facts.maxSimultaneousTextures < 2 || BeginsWith(name, "MOBILITY") ||
                           BeginsWith(name, "TRIDENT CYBERBLADE") || !facts.cubeStageValidates);
  clear(CAP_PROJECTED_TEXTURES, !facts.projectedTextures || BeginsWith(name, "AG315-64") || !clampable);
  clear(CAP_PROJECTED_SHADOWS_A, !facts.projectedTextures || ProjectedShadowTrouble(name) || !clampable);
  // Unlike variant A, variant B does not require projected textures from the device.
  clear(CAP_PROJECTED_SHADOWS_B, ProjectedShadowTrouble(name) || !clampable);
  clear(CAP_BLEND_FACTOR_ALPHA, !facts.blendFactorAlpha);
  clear(CAP_POINT_SPRITES, facts.maxPointSize <= 1.0f);
  clear(CAP_MODULATE_ALPHA_ADD_COLOR, !facts.modulateAlphaAddColor);
  clear(CAP_ADDITIVE_BLENDING, !facts.blendOneSource || !facts.blendOneDest);
  clear(CAP_ADD_SMOOTH, !facts.addSmooth);
  clear(CAP_ADD_SIGNED_2X, !facts.addSigned2x);
  clear(CAP_MODULATE_2X, !facts.modulate2x);
  clear(CAP_MODULATE_4X, !facts.modulate4x);
  clear(CAP_DOT_PRODUCT_3, !facts.dotProduct3);
  clear(CAP_ALPHA_TEST_GREATER, !facts.alphaGreater);
  clear(CAP_TABLE_FOG, !facts.tableFog || !facts.depthFog);
  clear(CAP_USER_CLIP_PLANES, (facts.userClipPlanes <= 0 && !BeginsWith(name, "NVIDIA GEFORCE4")) ||
                                  BeginsWith(name, "NVIDIA QUADRO FX") || BeginsWith(name, "NVIDIA GEFORCE FX"));
  // These two read flags cleared above, so they must stay after the cube map and
  // modulate-alpha-add-color clears.
  clear(CAP_REFLECTION_SPECULAR_MASK,
        !caps_[CAP_CUBE_MAPS] || !caps_[CAP_MODULATE_ALPHA_ADD_COLOR] || !facts.reflectionStageValidates);
  clear(CAP_SPECULAR_MAP, !caps_[CAP_MODULATE_ALPHA_ADD_COLOR] || !facts.specularStageValidates);
  // Matched anywhere in the name, unlike the prefix tests above.
  const bool badCompression = Contains(name, "VIPER") || Contains(name, "VOODOO");
  clear(CAP_DXT1, !facts.dxt1 || badCompression);
  clear(CAP_DXT2, !facts.dxt2 || badCompression);
  clear(CAP_DXT3, !facts.dxt3 || badCompression);

  // Read after the render-to-texture clear: a name starting with MOBILITY whose render-to-texture
  // survived gets 256, every other adapter 1024.
  values_[VALUE_SHADOW_RESOLUTION] = BeginsWith(name, "MOBILITY") && caps_[CAP_RENDER_TO_TEXTURE] ? 256 : 1024;
}

bool CHardwareInfo::GetCapability(int index) const {
  if (!detected_) DetectionError("D3D Capability requested before D3D setup completed");
  // After the error box, an out-of-range index gives false rather than reading outside the array.
  if (index < 0 || index >= CAP_COUNT) return false;
  return caps_[static_cast<std::size_t>(index)];
}

int CHardwareInfo::GetCapabilityValue(int index) const {
  if (!detected_) DetectionError("D3D Capability Value requested before D3D setup completed");
  if (index < 0 || index >= VALUE_COUNT) return 0;
  return values_[static_cast<std::size_t>(index)];
}

long CHardwareInfo::GetTextureMemory() const {
  if (!detected_) DetectionError("VRAM requested before D3D setup completed");
  return textureMemoryMB_;
}

// Example: 1000 MHz, 256 MB and unknown texture memory (0, read as 32) pass the class 0, 1 and 2
// tests and stop at 3 because 32 is below 40; 2000 MHz, 512 MB and 64 MB reach 4.
int CHardwareInfo::PerformanceClass(int processorMHz, long memoryMB, long textureMemoryMB, bool intel) {
  // A clock of 300 or less, including -1 for unknown, counts as 1000 MHz; memory has no such
  // substitute, so -1 MB lands in class 0.
  const long mhz = processorMHz <= 300 ? 1000 : processorMHz;
  const long mem = memoryMB;
  const long vram = textureMemoryMB <= 0 ? 32 : textureMemoryMB;
  int performance;
  if (mhz < 600 || mem < 110 || vram < 15) {
    performance = 0;
  } else if (vram <= 16 || mhz < 800) {
    performance = 1;
  } else if (vram < 28 || mhz < 900 || mem < 150) {
    performance = 2;
  } else if (vram < 40 || mhz < 1300 || mem < 192) {
    performance = 3;
  } else {
    performance = 4;
  }
  // When intel_ is set the class is capped at 2, so the example with 4 above would give 2.
  return intel ? std::min(performance, 2) : performance;
}

int CHardwareInfo::PerformanceClass() const {
  return PerformanceClass(processorMHz_, memoryMB_, textureMemoryMB_, intel_);
}
