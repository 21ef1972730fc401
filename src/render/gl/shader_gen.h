#pragma once
// The fixed-function pipeline as generated GLSL. A ProgramKey holds exactly
// the state that changes the generated code (vertex layout, lighting set-up,
// the texture stages, alpha test, clip plane); everything else travels in
// the uniform block, so one program serves every draw with the same key.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "render/device.h"

namespace render::gl {

enum class SamplerKind : std::uint8_t {
  None = 0,
  Texture2D = 1,
  Cube = 2
};

struct StageKey {
  std::uint8_t colorOp = 0, colorArg0 = 0, colorArg1 = 0, colorArg2 = 0;
  std::uint8_t alphaOp = 0, alphaArg0 = 0, alphaArg1 = 0, alphaArg2 = 0;
  std::uint8_t sampler = 0;         // SamplerKind
  std::uint8_t coordSet = 0;        // vertex texture coordinate set
  std::uint8_t coordGeneration = 0; // TexCoordIndex >> 16
  std::uint8_t transformCount = 0;  // 0: no texture transform
  std::uint8_t projected = 0;
  std::uint8_t pad[3] = {};
};

struct ProgramKey {
  std::uint32_t vertexFormat = 0;
  std::uint8_t lighting = 0;
  std::uint8_t localViewer = 0;
  std::uint8_t normalizeNormals = 0;
  std::uint8_t specularAdd = 0; // add the specular colour after the stages
  std::uint8_t diffuseSource = 0, specularSource = 0, ambientSource = 0, emissiveSource = 0;
  std::uint8_t lightTypes[kMaxLights] = {}; // 0: off, else LightType
  std::uint8_t alphaFunc = 0;               // 0: no alpha test, else CompareFunc
  std::uint8_t clipPlane = 0;
  std::uint8_t stageCount = 0;
  std::uint8_t pad = 0;
  StageKey stages[kMaxTextureStages];

  bool operator==(const ProgramKey& other) const;
};

struct ProgramKeyHash {
  std::size_t operator()(const ProgramKey& key) const;
};

// The key for drawing with `state`; the sampler kind of each stage comes from
// the bound textures.
ProgramKey MakeProgramKey(const DeviceState& state);

// std140 layout of the uniform block "FixedState" shared by all programs.
struct UniformBlock {
  float worldViewProjection[16];
  float worldView[16];
  float normalMatrix[16];
  float world[16];
  float textureMatrix[kMaxTextureStages][16];
  float materialDiffuse[4], materialAmbient[4], materialSpecular[4], materialEmissive[4];
  float globalAmbient[4];
  float textureFactor[4];
  float clipPlane[4];
  float viewport[4]; // x, y, width, height in pixels
  float misc[4];     // material power, alpha reference (0..255)
  float lightDiffuse[kMaxLights][4];
  float lightSpecular[kMaxLights][4];
  float lightAmbient[kMaxLights][4];
  float lightPosition[kMaxLights][4];  // camera space, w = range
  float lightDirection[kMaxLights][4]; // camera space, w = falloff
  float lightAttenuation[kMaxLights][4];
  float lightCone[kMaxLights][4]; // cos(theta / 2), cos(phi / 2)
};

constexpr int kUniformBinding = 0;
// Vertex attribute locations.
constexpr int kAttribPosition = 0;
constexpr int kAttribNormal = 1;
constexpr int kAttribDiffuse = 2;
constexpr int kAttribSpecular = 3;
constexpr int kAttribTexCoord0 = 4;

std::string VertexShaderSource(const ProgramKey& key);
std::string FragmentShaderSource(const ProgramKey& key);

} // namespace render::gl
