#pragma once
// CHardwareInfo: what the game knows about the machine it runs on. The
// processor clock and the installed memory are read at construction; the
// adapter's name, its texture memory and its capabilities come from the
// render device once it exists (Detect), as 23 yes/no capabilities and 6
// numeric ones. CSettings::ApplyHardwareDefaults turns off what the
// hardware cannot do and, on a first run, picks a resolution and quality by
// the performance class.

#include <array>
#include <string>

// The yes/no capabilities by number.
enum HardwareCapability : int {
  CAP_RENDER_TO_TEXTURE,
  CAP_STENCIL_SHADOWS,
  CAP_CUBE_MAPS,
  CAP_PROJECTED_TEXTURES,
  CAP_PROJECTED_SHADOWS_A,
  CAP_PROJECTED_SHADOWS_B,
  CAP_BLEND_FACTOR_ALPHA,
  CAP_POINT_SPRITES,
  CAP_MODULATE_ALPHA_ADD_COLOR,
  CAP_ADDITIVE_BLENDING,
  CAP_ADD_SMOOTH,
  CAP_ADD_SIGNED_2X,
  CAP_MODULATE_2X,
  CAP_MODULATE_4X,
  CAP_DOT_PRODUCT_3,
  CAP_ALPHA_TEST_GREATER,
  CAP_TABLE_FOG,
  CAP_USER_CLIP_PLANES,
  CAP_REFLECTION_SPECULAR_MASK,
  CAP_SPECULAR_MAP,
  CAP_DXT1,
  CAP_DXT2,
  CAP_DXT3,
  CAP_COUNT
};

// The numeric capabilities by number.
enum HardwareValue : int {
  VALUE_MIP_FILTER,        // 2 linear between mip levels, else 1 point
  VALUE_CLAMP_ADDRESS,     // 4 border, 3 clamp
  VALUE_MAX_LIGHTS,        // at least 1
  VALUE_MAX_TEXTURES,      // simultaneous textures
  VALUE_MAX_STAGES,        // texture blend stages
  VALUE_SHADOW_RESOLUTION, // largest shadow texture
  VALUE_COUNT
};

// What detection reads from the render device (filled by the application
// from the device's caps and a few trial validations of stage set-ups).
struct AdapterFacts {
  std::string adapterName;
  long textureMemoryMB = 0; // 0 when the driver does not say
  bool mipFilterLinear = true, mipFilterPoint = true;
  bool addressBorder = true, addressClamp = true;
  int maxActiveLights = 8;
  int maxSimultaneousTextures = 4;
  int maxTextureBlendStages = 4;
  bool renderToTexture = true;
  bool stencilOperations = true; // keep, increment, increment-saturate, decrement
  int stencilBits = 8;           // of the depth-stencil format
  bool cubeTextures = true;
  bool cubeStageValidates = true;
  bool projectedTextures = true;
  bool blendFactorAlpha = true, modulateAlphaAddColor = true, addSmooth = true, addSigned2x = true;
  bool modulate2x = true, modulate4x = true, dotProduct3 = true;
  bool blendOneSource = true, blendOneDest = true;
  bool alphaGreater = true;
  bool tableFog = true, depthFog = true;
  int userClipPlanes = 1;
  float maxPointSize = 64.0f;
  bool reflectionStageValidates = true, specularStageValidates = true;
  bool dxt1 = true, dxt2 = true, dxt3 = true;
};

class CHardwareInfo {
public:
  // Name "UNKNOWN", every capability true, every value 0; the processor
  // clock and memory are read here.
  CHardwareInfo();
  // A machine given by hand (tests): processor MHz (-1 unknown) and memory.
  CHardwareInfo(int processorMHz, long memoryMB);

  void Detect(const AdapterFacts& facts);
  bool Detected() const { return detected_; }

  // Each shows a "DETECTION ERROR" box when asked before Detect, then
  // answers with the stored value.
  bool GetCapability(int index) const;
  int GetCapabilityValue(int index) const;
  long GetTextureMemory() const;

  const std::string& AdapterName() const { return adapterName_; }
  bool IsIntel() const { return intel_; }
  bool IsIntegrated() const { return integrated_; }
  // "cpu MHz" of /proc/cpuinfo; -1 when unreadable.
  int GetProcessorMHz() const { return processorMHz_; }
  long GetMemoryMB() const { return memoryMB_; }
  // The operating-system class: always 8 ("anything else") on this
  // platform, which keeps CD audio allowed.
  int GetWindowsClass() const { return 8; }
  // 0 (weakest) to 4.
  int PerformanceClass() const;
  static int PerformanceClass(int processorMHz, long memoryMB, long textureMemoryMB, bool intel);

private:
  std::string adapterName_ = "UNKNOWN";
  long textureMemoryMB_ = 0;
  bool detected_ = false;
  bool intel_ = false;
  bool integrated_ = false;
  int processorMHz_ = -1;
  long memoryMB_ = -1;
  std::array<bool, CAP_COUNT> caps_{};
  std::array<int, VALUE_COUNT> values_{};
};
