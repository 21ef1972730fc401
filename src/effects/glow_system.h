#pragma once
// Glows: pulsing, spinning camera-facing sprites, one emitter per glow
// definition. An instance scales with a sine pulse between the scale
// magnitudes, spins, steps through a FRAMES x FRAMES flip-book and, when the
// fade pulse is on, has its opacity driven between the fade magnitudes (as
// fractions of full opacity).

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

#include "effects/effect_definitions.h"
#include "effects/effect_quad.h"
#include "render/math.h"

class CCamera;
class CMaterial;
class CRefManager;
class CSettings;

struct GlowInstance {
  render::Vec3 position;
  float scale = 1;
  float scalePhase = 0;
  float zOrientation = 0; // degrees
  float rotationSpeed = 0;
  float opacity = 255;
  float fadePhase = 0;
  float frame = 0;
  float baseScale = 1; // the spawn's scale factor
  float timeLeft = 0;  // seconds it still shows
  bool shown = false;  // drawn (or culled) at least once
  bool dead = false;
};

class GlowEmitter {
public:
  static constexpr std::size_t kMaxInstances = 256;

  GlowEmitter(const CSettings& settings, const GlowDefinition& definition);

  void SetMaterial(CMaterial* material) { material_ = material; }
  CMaterial* Material() const { return material_; }

  // A new instance with random start values; false when full or disabled.
  bool Spawn(render::Vec3 position, float scale);
  void Update(float dt);
  void Draw(render::Device& device, const render::Matrix& basis, const CCamera* camera);
  void Clear() { instances_.clear(); }
  // The triangles of the last Draw.
  const std::vector<effects::QuadVertex>& Batch() const { return batch_; }

  bool Enabled() const { return enabled_; }
  std::size_t Count() const { return instances_.size(); }
  const GlowInstance& At(std::size_t i) const { return instances_[i]; }
  GlowInstance& At(std::size_t i) { return instances_[i]; }
  const GlowDefinition& Definition() const { return definition_; }
  int Grid() const { return grid_; }
  int TotalFrames() const { return grid_ * grid_; }
  float Step() const { return step_; }
  bool Fading() const;

private:
  const CSettings& settings_;
  GlowDefinition definition_;
  int grid_ = 1;   // frames per side, at least 1
  float step_ = 1; // 1 / grid
  std::vector<GlowInstance> instances_;
  effects::EffectQuad quad_;
  std::vector<effects::QuadVertex> batch_;
  CMaterial* material_ = nullptr;
  bool enabled_ = true;
};

class CGlowSystem {
public:
  explicit CGlowSystem(const CSettings& settings) : settings_(settings) {}

  // Builds one emitter per definition; materials come from `resources`
  // (none when it is null).
  void Load(render::Device& device, CRefManager* resources, GlowTable table);
  // Gives the materials back to `resources` and forgets every emitter.
  void Release(CRefManager* resources);

  int FindEffect(std::string_view name) const { return table_.Find(name); }
  int DefinitionCount() const { return static_cast<int>(emitters_.size()); }
  // Nothing for an index out of range.
  void Spawn(int glow, render::Vec3 position, float scale = 1.0f);
  void Update(float dt);
  // One pass per blending group.
  void Draw(render::Device& device, const render::Matrix& view, const CCamera* camera);
  void Clear();
  std::size_t LiveInstances() const;
  GlowEmitter* Emitter(int index);
  const GlowTable& Table() const { return table_; }

private:
  const CSettings& settings_;
  GlowTable table_;
  std::vector<std::unique_ptr<GlowEmitter>> emitters_;
};
