/*
 * Owns one ParticleEmitter per particle definition plus a CGlowSystem, and maps effect handles
 * onto them. Handles below ParticleDefinitionCount address particle emitters, and the next handles
 * address glows. Load first releases everything from a previous load, then builds emitters in
 * table order, so an emitter's index equals its definition's index. Update, Draw and Clear reach
 * the particle emitters first and the glows after them. Materials are borrowed from the resource
 * manager and returned in ReleaseMaterials, which the destructor also runs.
 */
#include "effects/particle_system.h"

#include "render/material.h"
#include "render/ref_manager.h"
#include "settings/settings.h"

CParticleSystem::CParticleSystem(const CSettings& settings) : settings_(settings), glows_(settings) {}

CParticleSystem::~CParticleSystem() { ReleaseMaterials(); }

void CParticleSystem::ReleaseMaterials() {
  // Materials go back only when a resource manager was given; a Load with null resources creates
  // none.
  if (resources_)
    for (auto& emitter : emitters_)
      if (emitter->Material()) resources_->Release(emitter->Material());
  glows_.Release(resources_);
  emitters_.clear();
  table_ = {};
}

bool CParticleSystem::Load(render::Device& device, CRefManager& resources, const std::string& particlesFile,
                           const std::string& glowsFile) {
  ParticleTable particles = LoadParticleTable(resources.NormalizeKey(particlesFile));
  GlowTable glows = LoadGlowTable(resources.NormalizeKey(glowsFile));
  Load(device, &resources, std::move(particles), std::move(glows));
  // The result is true when either table yielded at least one definition.
  return table_.Count() + glows_.DefinitionCount() > 0;
}

void CParticleSystem::Load(render::Device& device, CRefManager* resources, ParticleTable particles, GlowTable glows) {
  ReleaseMaterials();
  // The manager is kept so that the next Load or the destructor returns materials to the same
  // manager.
  resources_ = resources;
  table_ = std::move(particles);
  for (const ParticleDefinition& d : table_.definitions) {
    auto emitter = std::make_unique<ParticleEmitter>(settings_, d);
    // An emitter left without a material is never drawn, because Draw skips it.
    if (resources && d.textures.HasMaterial())
      emitter->SetMaterial(
          resources->GetMaterial(device, d.textures.names[0], d.textures.names[1], d.textures.names[2], "", ""));
    emitters_.push_back(std::move(emitter));
  }
  glows_.Load(device, resources, std::move(glows));
}

int CParticleSystem::FindEffect(std::string_view name) const {
  const int particle = table_.Find(name);
  // A particle name hides a glow of the same name.
  if (particle >= 0) return particle;
  const int glow = glows_.FindEffect(name);
  // With 10 particle definitions, glow index 2 becomes handle 12.
  return glow >= 0 ? ParticleDefinitionCount() + glow : -1;
}

bool CParticleSystem::IsGlow(int effect) const {
  return effect >= ParticleDefinitionCount() && effect < ParticleDefinitionCount() + glows_.DefinitionCount();
}

void CParticleSystem::Spawn(int effect, render::Vec3 position, render::Vec3 velocity, float scale, float rate) {
  // Emitter returns null for -1 and for every handle outside the particle range.
  if (ParticleEmitter* emitter = Emitter(effect)) {
    emitter->Spawn(position, velocity, scale, rate);
  } else if (IsGlow(effect)) {
    glows_.Spawn(effect - ParticleDefinitionCount(), position, scale);
  }
}

void CParticleSystem::Spawn(std::string_view name, render::Vec3 position, render::Vec3 velocity, float scale,
                            float rate) {
  Spawn(FindEffect(name), position, velocity, scale, rate);
}

void CParticleSystem::Update(float dt) {
  for (auto& emitter : emitters_) emitter->Update(dt);
  glows_.Update(dt);
}

void CParticleSystem::Draw(render::Device& device, const render::Matrix& view, const CCamera* camera) {
  if (!emitters_.empty()) {
    // The camera-facing basis is computed once and shared by all emitters.
    const render::Matrix basis = effects::CameraBasis(view);
    effects::BeginEffectStates(device);
    // Each emitter with a material is drawn in the one pass its material and multiplicative flag
    // select: alpha first, then multiplicative, then additive.
    for (auto group :
         {effects::BlendGroup::Alpha, effects::BlendGroup::Multiplicative, effects::BlendGroup::Additive}) {
      effects::SetBlendGroup(device, group);
      for (auto& emitter : emitters_)
        if (emitter->Material() &&
            effects::GroupOf(*emitter->Material(), emitter->Definition().multiplicative) == group)
          emitter->Draw(device, basis, camera);
    }
    effects::EndEffectStates(device);
  }
  // Glows are drawn even when there is no particle emitter.
  glows_.Draw(device, view, camera);
}

void CParticleSystem::Clear() {
  for (auto& emitter : emitters_) emitter->Clear();
  glows_.Clear();
}

// Effects hold no device objects of their own: they are drawn from memory
// and their materials belong to the resource manager.
void CParticleSystem::InvalidateDeviceObjects() {}
void CParticleSystem::RestoreDeviceObjects(render::Device&) {}

std::size_t CParticleSystem::LiveParticles() const {
  std::size_t count = 0;
  for (const auto& emitter : emitters_) count += emitter->Count();
  return count;
}

const ParticleEmitter* CParticleSystem::Emitter(int index) const {
  if (index < 0 || index >= ParticleDefinitionCount()) return nullptr;
  return emitters_[static_cast<std::size_t>(index)].get();
}

ParticleEmitter* CParticleSystem::Emitter(int index) {
  if (index < 0 || index >= ParticleDefinitionCount()) return nullptr;
  return emitters_[static_cast<std::size_t>(index)].get();
}
