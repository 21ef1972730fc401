/*
 * Turns fixed-function device state into GLSL 3.30 vertex and fragment shader source.
 * MakeProgramKey reduces a DeviceState to the few fields that change the generated code: vertex
 * format, per-light types, material colour sources, alpha test, clip plane and the texture stages
 * up to the first disabled one. Out-of-range values are clamped or zeroed so every key field stays
 * small. ProgramKey equality and hashing both work on the key's raw bytes. VertexShaderSource and
 * FragmentShaderSource read only the key and declare the same FixedState block. Values that change
 * without new code, such as matrices, light colours, texture factor and alpha reference, live in
 * that block; the vertex outputs vDiffuse, vSpecular and vTexN match the fragment inputs by name.
 */
#include "render/gl/shader_gen.h"

#include <algorithm>
#include <cstring>

namespace render::gl {
namespace {

// Keeps only the low eight bits, so callers range-check or mask values before narrowing them into
// the key's one-byte fields.
std::uint8_t Byte(std::uint32_t v) { return static_cast<std::uint8_t>(v); }

// Zero and anything above kLastTextureOp fail this check, and MakeProgramKey treats them the same
// as Disable.
bool ValidOp(std::uint32_t op) { return op >= 1 && op <= kLastTextureOp; }

// Both shader stages share this block, and std140 fixes member offsets, so whatever fills the
// buffer must follow this order. As used below: misc.x is the specular power and misc.y the alpha
// reference; viewport.xy is the origin and .zw the size; lightPosition.w is the range;
// lightDirection.w is the spot falloff exponent.
const char* kUniformBlock = R"(layout(std140) uniform FixedState {
  mat4 worldViewProjection;
  mat4 worldView;
  mat4 normalMatrix;
  mat4 world;
  mat4 textureMatrix[4];
  vec4 materialDiffuse, materialAmbient, materialSpecular, materialEmissive;
  vec4 globalAmbient;
  vec4 textureFactor;
  vec4 clipPlane;
  vec4 viewport;
  vec4 misc;
  vec4 lightDiffuse[8];
  vec4 lightSpecular[8];
  vec4 lightAmbient[8];
  vec4 lightPosition[8];
  vec4 lightDirection[8];
  vec4 lightAttenuation[8];
  vec4 lightCone[8];
};
)";

std::string Num(std::uint32_t v) { return std::to_string(v); }

// Colour source expression of the lighting equation.
std::string ColourSource(std::uint8_t source, const char* material, std::uint32_t format) {
  // A vertex colour is chosen only when the format carries it. For example, DiffuseMaterialSource
  // set to Color1 on a format without kDiffuse yields the material name instead.
  if (source == static_cast<std::uint8_t>(MaterialColorSource::Color1) && (format & fvf::kDiffuse)) return "aDiffuse";
  if (source == static_cast<std::uint8_t>(MaterialColorSource::Color2) && (format & fvf::kSpecular)) return "aSpecular";
  return material;
}

// Each light is emitted inside its own braces, so L, att and the other locals can repeat. Point
// and spot lights attenuate as 1/(k.x + k.y*d + k.z*d*d) and drop to zero beyond range w; a
// denominator of zero or less counts as 1. For example, k=(1,0.5,0) and d=2 give att=0.5.
void AppendLight(std::string& s, std::uint32_t i, std::uint8_t type) {
  std::string n = Num(i);
  s += "  {\n    vec3 L; float att = 1.0;\n";
  if (type == static_cast<std::uint8_t>(LightType::Directional)) {
    s += "    L = -normalize(lightDirection[" + n + "].xyz);\n";
  } else {
    s += "    vec3 toLight = lightPosition[" + n + "].xyz - P;\n";
    s += "    float dist = length(toLight);\n";
    // A light sitting exactly on the vertex gets a fixed direction instead of dividing by zero.
    s += "    L = dist > 0.0 ? toLight / dist : vec3(0.0, 0.0, -1.0);\n";
    s += "    vec4 k = lightAttenuation[" + n + "];\n";
    s += "    float den = k.x + k.y * dist + k.z * dist * dist;\n";
    s += "    att = dist <= lightPosition[" + n + "].w ? (den > 0.0 ? 1.0 / den : 1.0) : 0.0;\n";
    if (type == static_cast<std::uint8_t>(LightType::Spot)) {
      // rho is the cosine between the spot axis and the light-to-vertex direction. With
      // cone=(0.9,0.7) and rho=0.8, spot is 0.5 raised to the falloff exponent.
      s += "    float rho = dot(normalize(lightDirection[" + n + "].xyz), -L);\n";
      s += "    vec2 cone = lightCone[" + n + "].xy;\n";
      s += "    float spot = rho > cone.x ? 1.0 : (rho <= cone.y ? 0.0 : pow((rho - cone.y) / (cone.x - cone.y), "
           "lightDirection[" +
           n + "].w));\n";
      s += "    att *= spot;\n";
    }
  }
  // Ambient is added whatever the surface faces; diffuse and specular below are added only when
  // NdotL is positive.
  s += "    ambientSum += lightAmbient[" + n + "].rgb * att;\n";
  s += "    float NdotL = dot(N, L);\n";
  s += "    if (NdotL > 0.0) {\n";
  s += "      diffuseSum += lightDiffuse[" + n + "].rgb * (NdotL * att);\n";
  // Blinn half vector between the light direction and the view direction, raised to the power
  // misc.x.
  s += "      float NdotH = dot(N, normalize(L + V));\n";
  s += "      if (NdotH > 0.0) specularSum += lightSpecular[" + n + "].rgb * (pow(NdotH, misc.x) * att);\n";
  s += "    }\n  }\n";
}

// Expression of a stage argument, as vec3 (colour) or float (alpha).
std::string Argument(std::uint32_t arg, std::uint32_t stage, bool alpha) {
  std::string base;
  // The low bits select the source and unknown selectors give zero. Alpha replicate is applied
  // before complement, so kTexture with complement at stage 1 as alpha becomes ((vec4(1.0) -
  // tex1)).a.
  switch (arg & texarg::kSelectMask) {
    case texarg::kDiffuse:
      base = "vDiffuse";
      break;
    case texarg::kCurrent:
      base = "cur";
      break;
    case texarg::kTexture:
      base = "tex" + Num(stage);
      break;
    case texarg::kTFactor:
      base = "textureFactor";
      break;
    case texarg::kSpecular:
      base = "vSpecular";
      break;
    default:
      base = "vec4(0.0)";
      break;
  }
  if (arg & texarg::kAlphaReplicate) base = "vec4((" + base + ").a)";
  if (arg & texarg::kComplement) base = "(vec4(1.0) - " + base + ")";
  return "(" + base + (alpha ? ").a" : ").rgb");
}

// The combine formula of one texture operation.
std::string Operation(std::uint32_t op, const std::string& a0, const std::string& a1, const std::string& a2,
                      const std::string& alphaOfArg1, std::uint32_t stage, bool alpha) {
  // The result has the type of its arguments: vec3 for colour, float for alpha. alphaOfArg1 is
  // arg1's alpha as a float and is used only by the colour side of the ModulateAlpha and
  // ModulateInvAlpha ops; on the alpha side those ops just pass a1. Every mix(a2, a1, w) here
  // equals a1*w + a2*(1-w).
  std::string tex = "tex" + Num(stage);
  std::string one = alpha ? "1.0" : "vec3(1.0)";
  switch (static_cast<TextureOp>(op)) {
    case TextureOp::SelectArg1:
      return a1;
    case TextureOp::SelectArg2:
      return a2;
    case TextureOp::Modulate:
      return a1 + " * " + a2;
    case TextureOp::Modulate2x:
      return a1 + " * " + a2 + " * 2.0";
    case TextureOp::Modulate4x:
      return a1 + " * " + a2 + " * 4.0";
    case TextureOp::Add:
      return a1 + " + " + a2;
    case TextureOp::AddSigned:
      return a1 + " + " + a2 + " - 0.5";
    case TextureOp::AddSigned2x:
      return "(" + a1 + " + " + a2 + " - 0.5) * 2.0";
    case TextureOp::Subtract:
      return a1 + " - " + a2;
    case TextureOp::AddSmooth:
      return a1 + " + " + a2 + " - " + a1 + " * " + a2;
    case TextureOp::BlendDiffuseAlpha:
      return "mix(" + a2 + ", " + a1 + ", vDiffuse.a)";
    case TextureOp::BlendTextureAlpha:
      return "mix(" + a2 + ", " + a1 + ", " + tex + ".a)";
    case TextureOp::BlendFactorAlpha:
      return "mix(" + a2 + ", " + a1 + ", textureFactor.a)";
    case TextureOp::BlendCurrentAlpha:
      return "mix(" + a2 + ", " + a1 + ", cur.a)";
    case TextureOp::BlendTextureAlphaPM:
      return a1 + " + " + a2 + " * (1.0 - " + tex + ".a)";
    case TextureOp::PreModulate:
      // Here it only passes arg1 on; FragmentShaderSource multiplies cur by the next stage's
      // texture before that stage combines.
      return a1;
    case TextureOp::ModulateAlphaAddColor:
      return alpha ? a1 : a1 + " + " + alphaOfArg1 + " * " + a2;
    case TextureOp::ModulateColorAddAlpha:
      return alpha ? a1 : a1 + " * " + a2 + " + " + alphaOfArg1;
    case TextureOp::ModulateInvAlphaAddColor:
      return alpha ? a1 : "(1.0 - " + alphaOfArg1 + ") * " + a2 + " + " + a1;
    case TextureOp::ModulateInvColorAddAlpha:
      // one matches the argument type, so the subtraction is vec3 minus vec3 for colour.
      return alpha ? a1 : "(" + one + " - " + a1 + ") * " + a2 + " + " + alphaOfArg1;
    case TextureOp::DotProduct3:
      // dot3 exists only inside the block FragmentShaderSource emits for this op, and that block
      // does not use this expression.
      return alpha ? a1 : "vec3(dot3)";
    case TextureOp::MultiplyAdd:
      return a0 + " + " + a1 + " * " + a2;
    case TextureOp::Lerp:
      return "mix(" + a2 + ", " + a1 + ", " + a0 + ")";
    default:
      // Unknown ops leave the current value unchanged.
      return alpha ? "cur.a" : "cur.rgb";
  }
}

// Called only for stages that have a texture; every kind other than Cube becomes sampler2D.
std::string SamplerType(const StageKey& stage) {
  return stage.sampler == static_cast<std::uint8_t>(SamplerKind::Cube) ? "samplerCube" : "sampler2D";
}

std::string Component(std::uint32_t index) {
  static const char* names[] = {"x", "y", "z", "w"};
  // The index is masked to 0..3, so the projected-divisor lookup cannot leave the table.
  return names[index & 3];
}

} // namespace

// Compares the same bytes the hash below reads, so keys that compare equal always hash alike.
bool ProgramKey::operator==(const ProgramKey& other) const { return std::memcmp(this, &other, sizeof *this) == 0; }

std::size_t ProgramKeyHash::operator()(const ProgramKey& key) const {
  // FNV-1a over the key's bytes.
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(&key);
  // The 64-bit FNV offset basis and prime.
  std::uint64_t hash = 1469598103934665603ull;
  for (std::size_t i = 0; i < sizeof key; ++i) hash = (hash ^ bytes[i]) * 1099511628211ull;
  return static_cast<std::size_t>(hash);
}

ProgramKey MakeProgramKey(const DeviceState& state) {
  ProgramKey key;
  std::uint32_t format = state.vertexFormat;
  bool pretransformed = fvf::IsPretransformed(format);
  key.vertexFormat = format;
  // Pretransformed vertices are never lit, so every lighting field stays zero for them.
  if (!pretransformed && state.Get(RenderState::Lighting)) {
    key.lighting = 1;
    key.localViewer = state.Get(RenderState::LocalViewer) ? 1 : 0;
    key.normalizeNormals = state.Get(RenderState::NormalizeNormals) ? 1 : 0;
    if (state.Get(RenderState::ColorVertex)) {
      // Sources above 2 fall back to 0, which ColourSource treats as the material colour.
      auto source = [&](RenderState s) { return Byte(state.Get(s) <= 2 ? state.Get(s) : 0); };
      key.diffuseSource = source(RenderState::DiffuseMaterialSource);
      key.specularSource = source(RenderState::SpecularMaterialSource);
      key.ambientSource = source(RenderState::AmbientMaterialSource);
      key.emissiveSource = source(RenderState::EmissiveMaterialSource);
    }
    for (std::uint32_t i = 0; i < kMaxLights; ++i) {
      std::uint32_t type = static_cast<std::uint32_t>(state.lights[i].type);
      // Disabled lights and types outside 1..3 stay 0, and VertexShaderSource emits no code for
      // them.
      if (state.lightEnabled[i] && type >= 1 && type <= 3) key.lightTypes[i] = Byte(type);
    }
  }
  key.specularAdd = state.Get(RenderState::SpecularEnable) ? 1 : 0;
  std::uint32_t alphaFunc = state.Get(RenderState::AlphaFunc);
  // Only functions 1..7 index the compare table in FragmentShaderSource; anything else leaves 0,
  // which emits no alpha test.
  if (state.Get(RenderState::AlphaTestEnable) && alphaFunc >= 1 && alphaFunc < 8) key.alphaFunc = Byte(alphaFunc);
  // Only bit 0 of the enable mask is read, so at most one plane is applied.
  key.clipPlane = !pretransformed && (state.Get(RenderState::ClipPlaneEnable) & 1) ? 1 : 0;

  // Stages end at the first invalid or disabled colour op; later stages are ignored even when set.
  // stageCount ends as one past the last stage kept.
  for (std::uint32_t s = 0; s < kMaxTextureStages; ++s) {
    std::uint32_t colorOp = state.Get(s, TextureStageState::ColorOp);
    if (!ValidOp(colorOp) || colorOp == static_cast<std::uint32_t>(TextureOp::Disable)) break;
    StageKey& stage = key.stages[s];
    std::uint32_t alphaOp = state.Get(s, TextureStageState::AlphaOp);
    stage.colorOp = Byte(colorOp);
    // A disabled alpha operation under an enabled colour one keeps the
    // current alpha.
    stage.alphaOp = Byte(ValidOp(alphaOp) && alphaOp != static_cast<std::uint32_t>(TextureOp::Disable)
                             ? alphaOp
                             : static_cast<std::uint32_t>(TextureOp::SelectArg1));
    // In pass-through, alphaArg1 is forced to kCurrent, so SelectArg1 copies cur.a unchanged.
    bool alphaPassThrough = !ValidOp(alphaOp) || alphaOp == static_cast<std::uint32_t>(TextureOp::Disable);
    // The 0x3F mask keeps the selector and modifier bits and drops anything higher.
    stage.colorArg0 = Byte(state.Get(s, TextureStageState::ColorArg0) & 0x3F);
    stage.colorArg1 = Byte(state.Get(s, TextureStageState::ColorArg1) & 0x3F);
    stage.colorArg2 = Byte(state.Get(s, TextureStageState::ColorArg2) & 0x3F);
    stage.alphaArg0 = Byte(state.Get(s, TextureStageState::AlphaArg0) & 0x3F);
    stage.alphaArg1 =
        alphaPassThrough ? Byte(texarg::kCurrent) : Byte(state.Get(s, TextureStageState::AlphaArg1) & 0x3F);
    stage.alphaArg2 = Byte(state.Get(s, TextureStageState::AlphaArg2) & 0x3F);
    const Texture* texture = state.textures[s];
    // With no texture bound, the fragment shader samples opaque black for this stage.
    SamplerKind sampler = !texture ? SamplerKind::None : texture->IsCube() ? SamplerKind::Cube : SamplerKind::Texture2D;
    stage.sampler = static_cast<std::uint8_t>(sampler);
    std::uint32_t index = state.Get(s, TextureStageState::TexCoordIndex);
    // The low 16 bits pick the coordinate set, capped at 7; the high 16 bits below pick the
    // generation mode.
    stage.coordSet = Byte(std::min<std::uint32_t>(index & 0xFFFF, 7));
    std::uint32_t flags = state.Get(s, TextureStageState::TextureTransformFlags);
    // For pretransformed vertices, generation, transform and projection stay zero.
    if (!pretransformed) {
      std::uint32_t generation = index >> 16;
      stage.coordGeneration = Byte(generation <= 3 ? generation : 0);
      // The count is capped at 4, and projection is honoured only when a count is set.
      stage.transformCount = Byte(std::min<std::uint32_t>(flags & 0xFF, 4));
      stage.projected = stage.transformCount && (flags & ttff::kProjected) ? 1 : 0;
    }
    key.stageCount = Byte(s + 1);
  }
  return key;
}

std::string VertexShaderSource(const ProgramKey& key) {
  std::uint32_t format = key.vertexFormat;
  std::uint32_t texCount = fvf::TexCount(format);
  bool pretransformed = fvf::IsPretransformed(format);
  std::string s = "#version 330 core\n";
  s += kUniformBlock;
  s += "layout(location = 0) in vec4 aPosition;\n";
  if (format & fvf::kNormal) s += "layout(location = 1) in vec3 aNormal;\n";
  if (format & fvf::kDiffuse) s += "layout(location = 2) in vec4 aDiffuse;\n";
  if (format & fvf::kSpecular) s += "layout(location = 3) in vec4 aSpecular;\n";
  for (std::uint32_t t = 0; t < texCount; ++t) {
    s += "layout(location = " + Num(kAttribTexCoord0 + t) + ") in vec2 aTex" + Num(t) + ";\n";
  }
  s += "out vec4 vDiffuse;\nout vec4 vSpecular;\n";
  // One varying is emitted per texture stage, not per coordinate set.
  for (std::uint32_t st = 0; st < key.stageCount; ++st) s += "out vec4 vTex" + Num(st) + ";\n";
  s += "void main() {\n";
  if (pretransformed) {
    // Screen pixels with centres on integer coordinates, rows from the top.
    s += "  float w = aPosition.w != 0.0 ? 1.0 / aPosition.w : 1.0;\n";
    // Viewport (0,0,800,600) maps x=0 to 0.5/800*2-1, the centre of the first column. Multiplying
    // by w=1/rhw undoes the later divide, so the NDC values come through, and z in 0..1 becomes
    // -1..1.
    s += "  vec2 ndc = (aPosition.xy + 0.5 - viewport.xy) / viewport.zw * 2.0 - 1.0;\n";
    s += "  gl_Position = vec4(ndc * w, (aPosition.z * 2.0 - 1.0) * w, w);\n";
    s += "  vec3 P = vec3(0.0);\n  vec3 N = vec3(0.0);\n";
  } else {
    s += "  vec4 pos = vec4(aPosition.xyz, 1.0);\n";
    // After the divide, adding clip.w/viewport.z moves x by 1/width in NDC. With width 800, NDC
    // spans 2 over 800 pixels, so 1/800 is half a pixel.
    s += "  vec4 clip = worldViewProjection * pos;\n";
    // Depth 0..w becomes -w..w; y is flipped so rows are stored from the top;
    // the half-pixel shift puts pixel centres on integer coordinates.
    s += "  gl_Position = vec4(clip.x + clip.w / viewport.z, -clip.y + clip.w / viewport.w, 2.0 * clip.z - clip.w, "
         "clip.w);\n";
    s += "  vec3 P = (worldView * pos).xyz;\n";
    // Formats without normals get a zero N. NdotL is then never positive, so lit vertices get only
    // emissive and ambient.
    s += (format & fvf::kNormal) ? "  vec3 N = mat3(normalMatrix) * aNormal;\n" : "  vec3 N = vec3(0.0);\n";
    if (key.normalizeNormals) s += "  if (dot(N, N) > 0.0) N = normalize(N);\n";
    // The distance is negative on the clipped side of the plane, which is tested against the
    // world-space position.
    if (key.clipPlane) s += "  gl_ClipDistance[0] = dot(clipPlane, world * pos);\n";
  }
  if (key.lighting) {
    s += "  vec4 mDiffuse = " + ColourSource(key.diffuseSource, "materialDiffuse", format) + ";\n";
    s += "  vec4 mSpecular = " + ColourSource(key.specularSource, "materialSpecular", format) + ";\n";
    s += "  vec4 mAmbient = " + ColourSource(key.ambientSource, "materialAmbient", format) + ";\n";
    s += "  vec4 mEmissive = " + ColourSource(key.emissiveSource, "materialEmissive", format) + ";\n";
    s += "  vec3 ambientSum = globalAmbient.rgb;\n  vec3 diffuseSum = vec3(0.0);\n  vec3 specularSum = vec3(0.0);\n";
    s += key.localViewer ? "  vec3 V = -normalize(P);\n" : "  vec3 V = vec3(0.0, 0.0, -1.0);\n";
    for (std::uint32_t i = 0; i < kMaxLights; ++i) {
      if (key.lightTypes[i]) AppendLight(s, i, key.lightTypes[i]);
    }
    // Alpha comes from the diffuse source, and both colours are clamped to 0..1.
    s += "  vDiffuse = clamp(vec4(mEmissive.rgb + mAmbient.rgb * ambientSum + mDiffuse.rgb * diffuseSum, mDiffuse.a), "
         "0.0, 1.0);\n";
    s += "  vSpecular = clamp(vec4(mSpecular.rgb * specularSum, mSpecular.a), 0.0, 1.0);\n";
  } else {
    s += (format & fvf::kDiffuse) ? "  vDiffuse = aDiffuse;\n" : "  vDiffuse = vec4(1.0);\n";
    s += (format & fvf::kSpecular) ? "  vSpecular = aSpecular;\n" : "  vSpecular = vec4(0.0);\n";
  }
  for (std::uint32_t st = 0; st < key.stageCount; ++st) {
    const StageKey& stage = key.stages[st];
    std::string c = "vTex" + Num(st);
    // Modes 1, 2 and 3 use the view-space normal, position and reflection vector. The default uses
    // the chosen set as (u,v,1,0), and a set the format lacks gives (0,0,1,0).
    switch (stage.coordGeneration) {
      case 1:
        s += "  " + c + " = vec4(N, 1.0);\n";
        break;
      case 2:
        s += "  " + c + " = vec4(P, 1.0);\n";
        break;
      case 3:
        s += std::string("  ") + c + " = vec4(reflect(" + (key.localViewer ? "normalize(P)" : "vec3(0.0, 0.0, 1.0)") +
             ", dot(N, N) > 0.0 ? normalize(N) : N), 1.0);\n";
        break;
      default:
        if (stage.coordSet < texCount) {
          // The 1.0 in the third component lets the texture matrix's third column add an offset to
          // 2D coordinates.
          s += "  " + c + " = vec4(aTex" + Num(stage.coordSet) + ", 1.0, 0.0);\n";
        } else {
          s += "  " + c + " = vec4(0.0, 0.0, 1.0, 0.0);\n";
        }
        break;
    }
    if (stage.transformCount) {
      s += "  " + c + " = textureMatrix[" + Num(st) + "] * " + c + ";\n";
      // Components at or beyond the count are zeroed after the transform. For example, count 2 on
      // stage 0 yields vec4(vTex0.xy, 0.0, 0.0), and count 4 keeps all four.
      static const char* keep[] = {"", "vec4(%.x, 0.0, 0.0, 0.0)", "vec4(%.xy, 0.0, 0.0)", "vec4(%.xyz, 0.0)", "%"};
      std::string pattern = keep[stage.transformCount];
      std::string expr;
      for (char ch : pattern) expr += ch == '%' ? c : std::string(1, ch);
      s += "  " + c + " = " + expr + ";\n";
    }
  }
  s += "}\n";
  return s;
}

std::string FragmentShaderSource(const ProgramKey& key) {
  std::string s = "#version 330 core\n";
  s += kUniformBlock;
  for (std::uint32_t st = 0; st < key.stageCount; ++st) {
    const StageKey& stage = key.stages[st];
    // Sampler uniforms exist only for stages with a bound texture.
    if (stage.sampler != static_cast<std::uint8_t>(SamplerKind::None)) {
      s += "uniform " + SamplerType(stage) + " uTexture" + Num(st) + ";\n";
    }
  }
  s += "in vec4 vDiffuse;\nin vec4 vSpecular;\n";
  for (std::uint32_t st = 0; st < key.stageCount; ++st) s += "in vec4 vTex" + Num(st) + ";\n";
  s += "out vec4 fragColor;\n";
  s += "void main() {\n  vec4 cur = vDiffuse;\n";
  for (std::uint32_t st = 0; st < key.stageCount; ++st) {
    const StageKey& stage = key.stages[st];
    std::string n = Num(st);
    std::string c = "vTex" + n;
    if (stage.sampler == static_cast<std::uint8_t>(SamplerKind::None)) {
      s += "  vec4 tex" + n + " = vec4(0.0, 0.0, 0.0, 1.0);\n";
    } else if (stage.sampler == static_cast<std::uint8_t>(SamplerKind::Cube)) {
      s += "  vec4 tex" + n + " = texture(uTexture" + n + ", " + c + ".xyz);\n";
    } else if (stage.projected) {
      // Divides by the last transformed component. For example, count 3 divides by vTex0.z;
      // projected is set only when the count is nonzero, so the index never underflows.
      std::string q = c + "." + Component(stage.transformCount - 1u);
      s += "  vec4 tex" + n + " = texture(uTexture" + n + ", " + c + ".xy / " + q + ");\n";
    } else {
      s += "  vec4 tex" + n + " = texture(uTexture" + n + ", " + c + ".xy);\n";
    }
    // This carries out the previous stage's PreModulate.
    if (st > 0 && key.stages[st - 1].colorOp == static_cast<std::uint8_t>(TextureOp::PreModulate)) {
      s += "  cur.rgb *= tex" + n + ".rgb;\n";
    }
    std::string colour =
        Operation(stage.colorOp, Argument(stage.colorArg0, st, false), Argument(stage.colorArg1, st, false),
                  Argument(stage.colorArg2, st, false), Argument(stage.colorArg1, st, true), st, false);
    std::string alpha =
        Operation(stage.alphaOp, Argument(stage.alphaArg0, st, true), Argument(stage.alphaArg1, st, true),
                  Argument(stage.alphaArg2, st, true), Argument(stage.alphaArg1, st, true), st, true);
    s += "  {\n";
    // For example, arg1 = arg2 = (1,0.5,0.5) gives 4*(0.5*0.5) = 1.0.
    if (stage.colorOp == static_cast<std::uint8_t>(TextureOp::DotProduct3)) {
      s += "    float dot3 = clamp(4.0 * dot(" + Argument(stage.colorArg1, st, false) + " - 0.5, " +
           Argument(stage.colorArg2, st, false) + " - 0.5), 0.0, 1.0);\n";
      // The dot product goes to all four channels, alpha included.
      s += "    cur = vec4(dot3);\n";
    } else {
      s += "    vec3 colour = " + colour + ";\n";
      s += "    float alpha = " + alpha + ";\n";
      // Each stage's result is clamped before the next stage reads cur.
      s += "    cur = clamp(vec4(colour, alpha), 0.0, 1.0);\n";
    }
    s += "  }\n";
  }
  // Specular is added once, after every stage, and capped at 1.
  if (key.specularAdd) s += "  cur.rgb = min(cur.rgb + vSpecular.rgb, vec3(1.0));\n";
  if (key.alphaFunc) {
    static const char* compare[] = {"", "false", "a < ref", "a == ref", "a <= ref", "a > ref", "a != ref", "a >= ref"};
    // Alpha is compared as an integer 0..255, so cur.a = 0.5 becomes 128. The fragment is
    // discarded when the comparison fails, and function 1 always discards.
    s += "  int a = int(cur.a * 255.0 + 0.5);\n  int ref = int(misc.y);\n";
    s += std::string("  if (!(") + compare[key.alphaFunc] + ")) discard;\n";
  }
  s += "  fragColor = cur;\n}\n";
  return s;
}

} // namespace render::gl
