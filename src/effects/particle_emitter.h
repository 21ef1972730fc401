#pragma once
// ParticleEmitter: the live particles of one particle definition, its quad
// and its material. Spawning, the per-frame simulation (fade, animation,
// spin, lifetime, gravity, scale change) and drawing with one world matrix
// per particle.

#include <cstddef>
#include <vector>

#include "effects/effect_definitions.h"
#include "effects/effect_quad.h"
#include "render/math.h"

class CCamera;
class CMaterial;
class CSettings;

struct Particle {
  render::Vec3 position;
  render::Vec3 velocity;
  float scaleX = 1, scaleY = 1; // never below 0.001 after an update
  float age = 0, lifetime = 1;  // seconds
  float zOrientation = 0;       // degrees
  float rotationSpeed = 0;      // degrees per second
  float opacity = 255;          // 0..255
  float frame = 0;              // animation position in frames
  int animationLifetime = 0;    // cycles; 0: the lifetime in seconds counts
  int completedCycles = 0;
};

// Spawn density by PARTICLEDETAIL 0, 1, 2.
constexpr float kParticleDensity[3] = {0.25f, 0.75f, 1.0f};
float ParticleDensity(int detail);

class ParticleEmitter {
public:
  static constexpr float kMinScale = 0.001f;
  static constexpr float kVisibleOpacity = 75; // without fading, dimmer particles die

  ParticleEmitter(const CSettings& settings, const ParticleDefinition& definition);

  void SetMaterial(CMaterial* material) { material_ = material; }
  CMaterial* Material() const { return material_; }

  // The spawn algorithm: the probability test, the random start values and
  // the insertion (unless disabled or full). Returns whether a particle was
  // added.
  bool Spawn(render::Vec3 position, render::Vec3 velocity, float scale, float rate);
  // Adds a particle as it is (unless disabled or full).
  bool Add(const Particle& particle);
  void Update(float dt);
  // Draws the particles; the caller has set the blending of its group.
  // Particles outside the camera's view volume are not drawn and get
  // opacity -1, so that the next update removes them.
  void Draw(render::Device& device, const render::Matrix& basis, const CCamera* camera);
  // The triangles of the last Draw, particles in list order.
  const std::vector<effects::QuadVertex>& Batch() const { return batch_; }
  void Clear() { particles_.clear(); }

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled) { enabled_ = enabled; }
  bool Fading() const;
  std::size_t Count() const { return particles_.size(); }
  // Newest first.
  const Particle& At(std::size_t i) const { return particles_[particles_.size() - 1 - i]; }
  Particle& At(std::size_t i) { return particles_[particles_.size() - 1 - i]; }
  const ParticleDefinition& Definition() const { return definition_; }
  int TotalFrames() const { return totalFrames_; }
  float StepU() const { return du_; }
  float StepV() const { return dv_; }
  const effects::EffectQuad& Quad() const { return quad_; }

  // The world matrix of a particle: scale, spin about z, orientation (the
  // camera-facing basis, or along the motion for DIRECTED emitters), then
  // the translation to its position.
  render::Matrix WorldMatrix(const Particle& particle, const render::Matrix& basis) const;
  // The images of the quad's unit x and y axes under WorldMatrix.
  void Axes(const Particle& particle, const render::Matrix& basis, render::Vec3& axisX, render::Vec3& axisY) const;
  // The texture shift of an animation position: the frame's column and row
  // times the texture steps.
  void FrameShift(float frame, float& shiftU, float& shiftV) const;
  // The rotation turning +z along `velocity` (up +y, or +z for a vertical
  // motion).
  static render::Matrix DirectedOrientation(render::Vec3 velocity);

private:
  const CSettings& settings_;
  ParticleDefinition definition_;
  int totalFrames_ = 0;
  float du_ = 1, dv_ = 1;
  // Oldest first, so that spawning appends; At() gives list order.
  std::vector<Particle> particles_;
  effects::EffectQuad quad_;
  std::vector<effects::QuadVertex> batch_;
  CMaterial* material_ = nullptr;
  bool enabled_ = true;
};
