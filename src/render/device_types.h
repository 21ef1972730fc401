#pragma once
// Enumerations, plain records and the state block of the render device
// (device.h). Numeric values follow Direct3D 8 wherever settings, files or
// older data store them, so a stored texture operation 6 still means
// "modulate 4x" and an address mode 3 still means "clamp".

#include <array>
#include <cstdint>
#include <string>
#include <type_traits>

#include "render/math.h"
#include "render/pixel_format.h"

namespace render {

constexpr std::uint32_t kMaxTextureStages = 4;
constexpr std::uint32_t kMaxLights = 8;
constexpr std::uint32_t kMaxClipPlanes = 1;

// ---------------------------------------------------------------------------
// Vertex layouts: a bit set of the fields a vertex holds, in this order:
// position (XYZ, or XYZRHW for pre-transformed screen positions), normal,
// diffuse colour (packed ARGB), specular colour (packed ARGB), then 0 to 2
// texture coordinate pairs.
namespace fvf {
constexpr std::uint32_t kXYZ = 0x002;
constexpr std::uint32_t kXYZRHW = 0x004;
constexpr std::uint32_t kPositionMask = 0x00E;
constexpr std::uint32_t kNormal = 0x010;
constexpr std::uint32_t kDiffuse = 0x040;
constexpr std::uint32_t kSpecular = 0x080;
constexpr std::uint32_t kTexCountMask = 0xF00;
constexpr std::uint32_t kTexCountShift = 8;
constexpr std::uint32_t kTex0 = 0x000;
constexpr std::uint32_t kTex1 = 0x100;
constexpr std::uint32_t kTex2 = 0x200;
constexpr std::uint32_t kMaxTexCoordSets = 2;

constexpr std::uint32_t TexCount(std::uint32_t format) { return (format & kTexCountMask) >> kTexCountShift; }
constexpr bool IsPretransformed(std::uint32_t format) { return (format & kPositionMask) == kXYZRHW; }
// Byte size of one vertex of the layout; 0 when the layout is not one the
// device draws (no position, or more texture sets than supported).
constexpr std::uint32_t VertexSize(std::uint32_t format) {
  std::uint32_t position = format & kPositionMask;
  if (position != kXYZ && position != kXYZRHW) return 0;
  if (TexCount(format) > kMaxTexCoordSets) return 0;
  if (format & ~(kPositionMask | kNormal | kDiffuse | kSpecular | kTexCountMask)) return 0;
  std::uint32_t size = position == kXYZ ? 12 : 16;
  if (format & kNormal) size += 12;
  if (format & kDiffuse) size += 4;
  if (format & kSpecular) size += 4;
  return size + 8 * TexCount(format);
}
} // namespace fvf

// ---------------------------------------------------------------------------
enum class PrimitiveType : std::uint32_t {
  PointList = 1,
  LineList = 2,
  LineStrip = 3,
  TriangleList = 4,
  TriangleStrip = 5,
  TriangleFan = 6,
};

// Vertices needed for `primitives` primitives of the given type.
constexpr std::uint64_t VertexCountFor(PrimitiveType type, std::uint64_t primitives) {
  switch (type) {
    case PrimitiveType::PointList:
      return primitives;
    case PrimitiveType::LineList:
      return primitives * 2;
    case PrimitiveType::LineStrip:
      return primitives ? primitives + 1 : 0;
    case PrimitiveType::TriangleList:
      return primitives * 3;
    case PrimitiveType::TriangleStrip:
    case PrimitiveType::TriangleFan:
      return primitives ? primitives + 2 : 0;
  }
  return 0;
}

enum class TransformType : std::uint32_t {
  View = 2,
  Projection = 3,
  Texture0 = 16,
  Texture1 = 17,
  Texture2 = 18,
  Texture3 = 19,
  World = 256,
};

constexpr TransformType TextureTransform(std::uint32_t stage) { return static_cast<TransformType>(16 + stage); }

// Render states (Direct3D 8 numbering). Float states (FogStart, FogEnd,
// PointSize...) carry the bits of the float; see FloatBits().
enum class RenderState : std::uint32_t {
  ZEnable = 7,
  FillMode = 8,
  ShadeMode = 9,
  ZWriteEnable = 14,
  AlphaTestEnable = 15,
  LastPixel = 16,
  SrcBlend = 19,
  DestBlend = 20,
  CullMode = 22,
  ZFunc = 23,
  AlphaRef = 24,
  AlphaFunc = 25,
  DitherEnable = 26,
  AlphaBlendEnable = 27,
  FogEnable = 28,
  SpecularEnable = 29,
  FogColor = 34,
  FogTableMode = 35,
  FogStart = 36,
  FogEnd = 37,
  FogDensity = 38,
  RangeFogEnable = 48,
  StencilEnable = 52,
  TextureFactor = 60,
  Clipping = 136,
  Lighting = 137,
  Ambient = 139,
  FogVertexMode = 140,
  ColorVertex = 141,
  LocalViewer = 142,
  NormalizeNormals = 143,
  DiffuseMaterialSource = 145,
  SpecularMaterialSource = 146,
  AmbientMaterialSource = 147,
  EmissiveMaterialSource = 148,
  ClipPlaneEnable = 152,
  PointSize = 154,
  PointSpriteEnable = 156,
  MultisampleAntialias = 161,
  ColorWriteEnable = 168,
  BlendOp = 171,
};
constexpr std::uint32_t kRenderStateCount = 256;

enum class TextureStageState : std::uint32_t {
  ColorOp = 1,
  ColorArg1 = 2,
  ColorArg2 = 3,
  AlphaOp = 4,
  AlphaArg1 = 5,
  AlphaArg2 = 6,
  TexCoordIndex = 11,
  AddressU = 13,
  AddressV = 14,
  BorderColor = 15,
  MagFilter = 16,
  MinFilter = 17,
  MipFilter = 18,
  MipMapLodBias = 19,
  MaxMipLevel = 20,
  MaxAnisotropy = 21,
  TextureTransformFlags = 24,
  AddressW = 25,
  ColorArg0 = 26,
  AlphaArg0 = 27,
  ResultArg = 28,
};
constexpr std::uint32_t kTextureStageStateCount = 32;

enum class TextureOp : std::uint32_t {
  Disable = 1,
  SelectArg1 = 2,
  SelectArg2 = 3,
  Modulate = 4,
  Modulate2x = 5,
  Modulate4x = 6,
  Add = 7,
  AddSigned = 8,
  AddSigned2x = 9,
  Subtract = 10,
  AddSmooth = 11,
  BlendDiffuseAlpha = 12,
  BlendTextureAlpha = 13,
  BlendFactorAlpha = 14,
  BlendTextureAlphaPM = 15,
  BlendCurrentAlpha = 16,
  PreModulate = 17,
  ModulateAlphaAddColor = 18,
  ModulateColorAddAlpha = 19,
  ModulateInvAlphaAddColor = 20,
  ModulateInvColorAddAlpha = 21,
  BumpEnvMap = 22,
  BumpEnvMapLuminance = 23,
  DotProduct3 = 24,
  MultiplyAdd = 25,
  Lerp = 26,
};
constexpr std::uint32_t kLastTextureOp = 26;

// Texture stage arguments: a source in the low bits, modifier flags above.
namespace texarg {
constexpr std::uint32_t kSelectMask = 0x0F;
constexpr std::uint32_t kDiffuse = 0;
constexpr std::uint32_t kCurrent = 1;
constexpr std::uint32_t kTexture = 2;
constexpr std::uint32_t kTFactor = 3;
constexpr std::uint32_t kSpecular = 4;
constexpr std::uint32_t kTemp = 5;
constexpr std::uint32_t kComplement = 0x10;
constexpr std::uint32_t kAlphaReplicate = 0x20;
} // namespace texarg

// TexCoordIndex: the coordinate set in the low 16 bits, generation above.
namespace texcoord {
constexpr std::uint32_t kPassThru = 0x00000;
constexpr std::uint32_t kCameraSpaceNormal = 0x10000;
constexpr std::uint32_t kCameraSpacePosition = 0x20000;
constexpr std::uint32_t kCameraSpaceReflectionVector = 0x30000;
constexpr std::uint32_t kGenerationMask = 0xFFFF0000;
} // namespace texcoord

// TextureTransformFlags: number of coordinates coming out of the texture
// matrix, optionally divided by the last of them.
namespace ttff {
constexpr std::uint32_t kDisable = 0;
constexpr std::uint32_t kCount1 = 1;
constexpr std::uint32_t kCount2 = 2;
constexpr std::uint32_t kCount3 = 3;
constexpr std::uint32_t kCount4 = 4;
constexpr std::uint32_t kProjected = 256;
} // namespace ttff

enum class TextureFilter : std::uint32_t {
  None = 0,
  Point = 1,
  Linear = 2,
  Anisotropic = 3
};
enum class TextureAddress : std::uint32_t {
  Wrap = 1,
  Mirror = 2,
  Clamp = 3,
  Border = 4
};

enum class Blend : std::uint32_t {
  Zero = 1,
  One = 2,
  SrcColor = 3,
  InvSrcColor = 4,
  SrcAlpha = 5,
  InvSrcAlpha = 6,
  DestAlpha = 7,
  InvDestAlpha = 8,
  DestColor = 9,
  InvDestColor = 10,
  SrcAlphaSat = 11,
  BothSrcAlpha = 12,
  BothInvSrcAlpha = 13,
};

enum class BlendOp : std::uint32_t {
  Add = 1,
  Subtract = 2,
  RevSubtract = 3,
  Min = 4,
  Max = 5
};

enum class CompareFunc : std::uint32_t {
  Never = 1,
  Less = 2,
  Equal = 3,
  LessEqual = 4,
  Greater = 5,
  NotEqual = 6,
  GreaterEqual = 7,
  Always = 8,
};

// Cull modes: Clockwise culls triangles whose corners run clockwise as seen
// on screen; CounterClockwise (the default) culls counter-clockwise ones.
enum class CullMode : std::uint32_t {
  None = 1,
  Clockwise = 2,
  CounterClockwise = 3
};

enum class FillMode : std::uint32_t {
  Point = 1,
  Wireframe = 2,
  Solid = 3
};
enum class ShadeMode : std::uint32_t {
  Flat = 1,
  Gouraud = 2
};

// Where a lighting colour comes from when ColorVertex is on.
enum class MaterialColorSource : std::uint32_t {
  Material = 0,
  Color1 = 1,
  Color2 = 2
};

enum class LightType : std::uint32_t {
  Point = 1,
  Spot = 2,
  Directional = 3
};

enum class CubeFace : std::uint32_t {
  PositiveX = 0,
  NegativeX = 1,
  PositiveY = 2,
  NegativeY = 3,
  PositiveZ = 4,
  NegativeZ = 5,
};

// Clear flags.
namespace clear {
constexpr std::uint32_t kTarget = 1;
constexpr std::uint32_t kZBuffer = 2;
constexpr std::uint32_t kStencil = 4;
} // namespace clear

// ---------------------------------------------------------------------------
struct Viewport {
  std::uint32_t x = 0, y = 0, width = 0, height = 0; // pixels, y from the top
  float minZ = 0, maxZ = 1;
};

struct Material {
  ColorF diffuse{0, 0, 0, 0};
  ColorF ambient{0, 0, 0, 0};
  ColorF specular{0, 0, 0, 0};
  ColorF emissive{0, 0, 0, 0};
  float power = 0;
};

struct Light {
  LightType type = LightType::Directional;
  ColorF diffuse{1, 1, 1, 0};
  ColorF specular{0, 0, 0, 0};
  ColorF ambient{0, 0, 0, 0};
  Vec3 position{0, 0, 0};  // world space (point and spot)
  Vec3 direction{0, 0, 1}; // world space (spot and directional)
  float range = 0;
  float falloff = 0;
  float attenuation0 = 0, attenuation1 = 0, attenuation2 = 0;
  float theta = 0, phi = 0; // inner and outer cone angles of a spot, radians
};

// 256 entries of 16 bits per channel.
struct GammaRamp {
  std::array<std::uint16_t, 256> red{}, green{}, blue{};
  static GammaRamp Identity();
};

enum class TextureUsage : std::uint32_t {
  Managed = 0,      // kept in memory; survives anything
  RenderTarget = 1, // can be drawn into; contents live on the GPU
};

// Capabilities of a device. Bit sets use the numbering of the enumerations:
// bit (op - 1) of textureOps is TextureOp op, bit (blend - 1) of the blend
// sets is Blend blend, and so on.
struct Caps {
  std::string adapterName;
  std::uint32_t textureMemoryMB = 0;
  std::uint32_t maxTextureWidth = 0, maxTextureHeight = 0;
  std::uint32_t maxTextureBlendStages = 0;
  std::uint32_t maxSimultaneousTextures = 0;
  std::uint32_t maxActiveLights = 0;
  std::uint32_t maxUserClipPlanes = 0;
  std::uint32_t maxPrimitiveCount = 0;
  std::uint32_t maxVertexIndex = 0;
  float maxPointSize = 1;
  std::uint32_t textureOps = 0;
  std::uint32_t srcBlends = 0, destBlends = 0;
  std::uint32_t alphaCompares = 0, depthCompares = 0;
  std::uint32_t textureAddresses = 0; // bit (mode - 1)
  bool mipFilterPoint = false, mipFilterLinear = false;
  bool magFilterLinear = false, minFilterLinear = false;
  bool cubeTextures = false;
  bool projectedTextures = false;
  bool renderToTexture = false;
  bool tableFog = false, vertexFog = false;
  bool stencil = false;
  bool dxt1 = false, dxt3 = false, dxt5 = false;
  std::uint32_t maxMultisamples = 0;
  std::uint32_t depthBits = 0, stencilBits = 0;

  bool SupportsTextureOp(TextureOp op) const { return (textureOps >> (static_cast<std::uint32_t>(op) - 1)) & 1u; }
  bool SupportsSrcBlend(Blend b) const { return (srcBlends >> (static_cast<std::uint32_t>(b) - 1)) & 1u; }
  bool SupportsDestBlend(Blend b) const { return (destBlends >> (static_cast<std::uint32_t>(b) - 1)) & 1u; }
  bool SupportsAlphaCompare(CompareFunc f) const { return (alphaCompares >> (static_cast<std::uint32_t>(f) - 1)) & 1u; }
  bool SupportsAddress(TextureAddress a) const {
    return (textureAddresses >> (static_cast<std::uint32_t>(a) - 1)) & 1u;
  }
};

// ---------------------------------------------------------------------------
class Texture;

// The enumerations whose values render and texture stage states take: the
// device's typed SetRenderState/SetTextureStageState overloads accept them
// in place of the raw numbers.
template <typename E>
concept StateValue = std::is_same_v<E, TextureOp> || std::is_same_v<E, TextureFilter> ||
    std::is_same_v<E, TextureAddress> || std::is_same_v<E, Blend> || std::is_same_v<E, BlendOp> ||
    std::is_same_v<E, CompareFunc> || std::is_same_v<E, CullMode> || std::is_same_v<E, FillMode> ||
    std::is_same_v<E, ShadeMode> || std::is_same_v<E, MaterialColorSource>;

// Everything that decides how a draw call comes out. Both backends keep one;
// the recording backend copies it into every draw record.
struct DeviceState {
  std::array<std::uint32_t, kRenderStateCount> renderStates{};
  std::array<std::array<std::uint32_t, kTextureStageStateCount>, kMaxTextureStages> stageStates{};
  std::array<const Texture*, kMaxTextureStages> textures{};
  Matrix world, view, projection;
  std::array<Matrix, kMaxTextureStages> textureTransforms;
  Material material;
  std::array<Light, kMaxLights> lights;
  std::array<bool, kMaxLights> lightEnabled{};
  std::array<std::array<float, 4>, kMaxClipPlanes> clipPlanes{};
  Viewport viewport;
  std::uint32_t vertexFormat = 0;

  // Direct3D's initial values.
  DeviceState();

  std::uint32_t Get(RenderState s) const { return renderStates[static_cast<std::uint32_t>(s)]; }
  // A state read as the enum its values come from.
  template <StateValue E>
  E Get(RenderState s) const {
    return static_cast<E>(Get(s));
  }
  template <StateValue E>
  E Get(std::uint32_t stage, TextureStageState s) const {
    return static_cast<E>(Get(stage, s));
  }
  void Set(RenderState s, std::uint32_t v) { renderStates[static_cast<std::uint32_t>(s)] = v; }
  std::uint32_t Get(std::uint32_t stage, TextureStageState s) const {
    return stageStates[stage][static_cast<std::uint32_t>(s)];
  }
  void Set(std::uint32_t stage, TextureStageState s, std::uint32_t v) {
    stageStates[stage][static_cast<std::uint32_t>(s)] = v;
  }
  const Matrix& GetTransform(TransformType t) const;
  Matrix* TransformSlot(TransformType t);
};

// Float render states travel as their bit pattern.
std::uint32_t FloatBits(float value);
float BitsToFloat(std::uint32_t bits);

} // namespace render
