#pragma once
// The effect definition files: "PARTICLES\particles.dat" and
// "PARTICLES\glows.dat", CDataFile documents whose top-level [PARTICLE] and
// [GLOW] sections each define one named effect. A definition's index is its
// order of appearance among the sections of its kind; every key missing from
// a section keeps its default, and a key given twice counts once (the
// first).
//
// TEXTURE holds up to three names (colour, alpha, layer image) that become
// the definition's material; "NONE" stands for an empty name. Particles take
// a fourth value: when present it replaces the third name, and when it is not
// "NONE" the particles are drawn multiplicatively (darkening what lies
// behind them). A definition whose first and third names are both empty has
// no material and is not drawn.

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "render/math.h"

class CDataFile;

// Bounds applied to counts read from the files, so that a hostile file
// cannot make the system reserve unbounded memory or overflow a frame count.
constexpr int kMaxParticlesPerEmitter = 20000;
constexpr int kMaxFrameGrid = 256;

struct EffectTextures {
  std::array<std::string, 3> names; // colour, alpha, layer
  bool HasMaterial() const { return !names[0].empty() || !names[2].empty(); }
};

struct ParticleDefinition {
  std::string name;        // upper-cased
  float frequency = 0.25f; // spawn probability per request; -1 = always
  EffectTextures textures;
  bool multiplicative = false;
  bool blur = false; // kept with the definition; nothing draws differently for it
  bool doubleSided = false;
  bool directed = false;
  float sizeX = 1, sizeY = 1;
  int maximumParticles = 200;
  float fadeSpeed = 0; // opacity per second
  int framesX = 0, framesY = 0;
  float frameSpeed = 0.1f; // seconds per frame
  render::Vec3 gravity{0, -10, 0};
  float scaleSpeedX = 0, scaleSpeedY = 0;
  float minRotationSpeed = 0, maxRotationSpeed = 0;
  render::Vec3 minStartingOffset{}, maxStartingOffset{};
  render::Vec3 minStartingVelocity{}, maxStartingVelocity{};
  float minStartingScaleX = 1, maxStartingScaleX = 1;
  float minStartingScaleY = 1, maxStartingScaleY = 1; // MIN -1: same as x
  float minStartingZOrientation = 1, maxStartingZOrientation = 1;
  float minStartingOpacity = 255, maxStartingOpacity = 255;
  float minLifetime = 1, maxLifetime = 1;
  int minAnimationLifetime = 0, maxAnimationLifetime = 0;
  int minStartingFrame = 0, maxStartingFrame = 0;
};

struct GlowDefinition {
  std::string name; // upper-cased
  EffectTextures textures;
  bool blur = false;
  float size = 1;
  float fadeSpeed = 0; // radians per second of the fade pulse
  int frames = 0;      // the texture holds frames x frames cells
  float frameSpeed = 0.1f;
  float scaleSpeed = 0; // radians per second of the scale pulse
  float minRotationSpeed = 0, maxRotationSpeed = 0;
  float minScaleMagnitude = 1, maxScaleMagnitude = 1;
  float minFadeMagnitude = 1, maxFadeMagnitude = 1;
  float minStartingScale = 1, maxStartingScale = 1;
  float minStartingZOrientation = 1, maxStartingZOrientation = 1;
  float minStartingOpacity = 255, maxStartingOpacity = 255;
  int minStartingFrame = 0, maxStartingFrame = 0;
  // Seconds a spawned instance shows; 0: only the frame it was spawned in.
  float lifetime = 0;
};

// The definitions of one file in definition order.
template <typename Definition>
struct EffectTable {
  std::vector<Definition> definitions;
  int Count() const { return static_cast<int>(definitions.size()); }
  // Index of the definition named `name` (compared upper-cased), or -1.
  int Find(std::string_view name) const;
};
using ParticleTable = EffectTable<ParticleDefinition>;
using GlowTable = EffectTable<GlowDefinition>;

ParticleTable ReadParticleTable(const CDataFile& file);
GlowTable ReadGlowTable(const CDataFile& file);
// From a file on disk; a file that cannot be opened gives an empty table.
ParticleTable LoadParticleTable(const std::string& path);
GlowTable LoadGlowTable(const std::string& path);
