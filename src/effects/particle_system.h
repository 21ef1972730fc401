#pragma once
// CParticleSystem: every particle and glow effect of the play screen.
//
// Two definition files describe the effects ("PARTICLES\particles.dat" and
// "PARTICLES\glows.dat"); each definition gets one emitter holding its live
// particles (or glow instances), its material and one quad that every
// particle reuses with its own world matrix.
//
// Addressing: FindEffect looks a name up in the particle table first and then
// in the glow table. A particle definition's handle is its index in
// particles.dat; a glow definition's handle is ParticleDefinitionCount() plus
// its index in glows.dat. Spawn takes either kind, so callers never need to
// know which file an effect lives in. A glow spawned this way shows for its
// LIFETIME (seconds; 0 means the frame it was spawned in).
//
// Spawn with -1 or any handle out of range does nothing.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "effects/glow_system.h"
#include "effects/particle_emitter.h"
#include "render/math.h"

class CCamera;
class CRefManager;
class CSettings;
namespace render {
class Device;
}

class CParticleSystem {
public:
  explicit CParticleSystem(const CSettings& settings);
  ~CParticleSystem();
  CParticleSystem(const CParticleSystem&) = delete;
  CParticleSystem& operator=(const CParticleSystem&) = delete;

  // Reads the effect tables and makes each emitter's material and quad.
  // Missing files leave the system empty (every FindEffect gives -1). Names
  // are resolved by the resource manager against its game folder. Loading
  // again replaces everything loaded before.
  bool Load(render::Device& device, CRefManager& resources,
            const std::string& particlesFile = "PARTICLES\\particles.dat",
            const std::string& glowsFile = "PARTICLES\\glows.dat");
  // The same from tables already read (tests, tools).
  void Load(render::Device& device, CRefManager* resources, ParticleTable particles, GlowTable glows);

  // A particle or glow handle (see above); -1 when unknown. Names are
  // compared upper-cased.
  int FindEffect(std::string_view name) const;
  bool IsGlow(int effect) const;

  // May create one particle of `effect` at `position` moving with `velocity`
  // (plus the definition's random start velocity), its scale multiplied by
  // `scale`; `rate` multiplies the definition's spawn probability. For a glow
  // handle: adds one glow instance at `position` scaled by `scale`.
  void Spawn(int effect, render::Vec3 position, render::Vec3 velocity = {}, float scale = 1.0f, float rate = 1.0f);
  void Spawn(std::string_view name, render::Vec3 position, render::Vec3 velocity = {}, float scale = 1.0f,
             float rate = 1.0f);

  void Update(float dt);
  // Particles then glows, after the opaque scene. `view` gives the
  // camera-facing basis; `camera` (may be null) culls particles outside its
  // view volume.
  void Draw(render::Device& device, const render::Matrix& view, const CCamera* camera);
  // Removes every live particle and glow instance (a song restarts).
  void Clear();

  // Around a device reset (nothing to do: effects are drawn from memory).
  void InvalidateDeviceObjects();
  void RestoreDeviceObjects(render::Device& device);

  std::size_t LiveParticles() const;
  std::size_t LiveGlows() const { return glows_.LiveInstances(); }
  int ParticleDefinitionCount() const { return static_cast<int>(emitters_.size()); }
  int DefinitionCount() const { return ParticleDefinitionCount(); }
  const ParticleTable& Particles() const { return table_; }
  const ParticleEmitter* Emitter(int index) const;
  ParticleEmitter* Emitter(int index);
  CGlowSystem& Glows() { return glows_; }
  const CGlowSystem& Glows() const { return glows_; }

private:
  void ReleaseMaterials();

  const CSettings& settings_;
  CRefManager* resources_ = nullptr;
  ParticleTable table_;
  std::vector<std::unique_ptr<ParticleEmitter>> emitters_;
  CGlowSystem glows_;
};
