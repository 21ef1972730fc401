/*
 * Runs the glows: one GlowEmitter per glow definition, each holding its live instances, its quad
 * and a vertex batch, all owned in definition order by CGlowSystem. Spawn adds an instance with
 * randomised starting values. Update advances the scale and fade pulses, the frame and the
 * rotation, and retires instances. Draw places each instance's camera-facing quad into the batch
 * and issues one draw. An instance only dies after a Draw has marked it shown, and it is erased at
 * the start of the following Update.
 */
#include "effects/glow_system.h"

#include <algorithm>
#include <cmath>

#include "base/random.h"
#include "render/material.h"
#include "render/ref_manager.h"
#include "scene/camera.h"
#include "settings/settings.h"

using render::Matrix;
using render::Vec3;

namespace {

// Maps sin(phase) from [−1, 1] onto [low, high]: phase 0 gives the midpoint, π/2 gives high and
// 3π/2 gives low; with low 0.5 and high 1.5, phase 0 gives 1.
float Pulse(float phase, float low, float high) { return (std::sin(phase) * 0.5f + 0.5f) * (high - low) + low; }

} // namespace

GlowEmitter::GlowEmitter(const CSettings& settings, const GlowDefinition& definition)
    : settings_(settings), definition_(definition) {
  // A grid of 0 or 1 frames is one frame covering the whole texture.
  grid_ = definition_.frames > 1 ? definition_.frames : 1;
  // step_ is the size of one frame cell in texture coordinates, and the quad's coordinates span
  // exactly one cell; 4 frames give 0.25.
  step_ = 1.0f / static_cast<float>(grid_);
  // Glow quads are always single-sided and square, with the definition's size on both sides.
  quad_.Build(definition_.size, definition_.size, step_, step_, false);
}

// Opacity reaches the vertex colour only when the definition pulses its fade and the ALPHAFADE
// setting is nonzero; otherwise Draw uses opaque white.
bool GlowEmitter::Fading() const { return definition_.fadeSpeed != 0 && settings_.GetInt(SettingId::ALPHAFADE) != 0; }

bool GlowEmitter::Spawn(Vec3 position, float scale) {
  // Refused while disabled or at kMaxInstances; the return value tells whether an instance was
  // added.
  if (!enabled_ || instances_.size() >= kMaxInstances) return false;
  const GlowDefinition& d = definition_;
  GlowInstance g;
  g.position = position;
  g.baseScale = scale;
  // The random start factor multiplies the caller's scale; baseScale keeps the caller's value for
  // the scale pulse in Update.
  g.scale = base::RandomFloat(d.minStartingScale, d.maxStartingScale) * scale;
  g.zOrientation = base::RandomFloat(d.minStartingZOrientation, d.maxStartingZOrientation);
  g.rotationSpeed = base::RandomFloat(d.minRotationSpeed, d.maxRotationSpeed);
  g.opacity = base::RandomFloat(d.minStartingOpacity, d.maxStartingOpacity);
  const int total = TotalFrames();
  // Both bounds are clamped to [0, total], the random float is truncated to an int, and the result
  // is reduced modulo total, so drawing exactly total wraps to frame 0.
  const auto frame = static_cast<int>(base::RandomFloat(static_cast<float>(std::clamp(d.minStartingFrame, 0, total)),
                                                        static_cast<float>(std::clamp(d.maxStartingFrame, 0, total))));
  g.frame = static_cast<float>(frame % total);
  // A lifetime of 0 leaves timeLeft at 0, so the instance dies in the first Update after it has
  // been drawn once.
  g.timeLeft = d.lifetime;
  instances_.push_back(g);
  return true;
}

void GlowEmitter::Update(float dt) {
  // Instances marked dead in the previous Update are erased here; until then they stay in the
  // vector and Draw skips them.
  std::erase_if(instances_, [](const GlowInstance& g) { return g.dead; });
  const GlowDefinition& d = definition_;
  const int total = TotalFrames();
  const bool animating = total > 1 && d.frameSpeed > 0;
  for (GlowInstance& g : instances_) {
    // Wrapping each phase to one period keeps it small and keeps float precision however long the
    // instance lives.
    g.scalePhase = std::fmod(g.scalePhase + d.scaleSpeed * dt, 2 * render::kPi);
    // When scaleSpeed is 0, the scale keeps the value it had at spawn.
    if (d.scaleSpeed != 0) g.scale = Pulse(g.scalePhase, d.minScaleMagnitude, d.maxScaleMagnitude) * g.baseScale;
    // The fade pulse drives the opacity as a fraction of full opacity.
    g.fadePhase = std::fmod(g.fadePhase + d.fadeSpeed * dt, 2 * render::kPi);
    // Fade magnitudes 0.2 to 1 give opacities pulsing between 51 and 255.
    if (d.fadeSpeed != 0) g.opacity = Pulse(g.fadePhase, d.minFadeMagnitude, d.maxFadeMagnitude) * 255.0f;
    // Also pulls starting opacities from out-of-range definitions back into 0..255.
    g.opacity = std::isnan(g.opacity) ? 0.0f : std::clamp(g.opacity, 0.0f, 255.0f);
    if (animating) {
      // frameSpeed is seconds per frame, so dt 0.05 with frameSpeed 0.1 advances half a frame.
      g.frame += dt / d.frameSpeed;
      if (!std::isfinite(g.frame)) g.frame = 0;
      const float limit = static_cast<float>(total) - 0.5f;
      // Keeps the frame below total − 0.5, the point at which Draw's rounding would reach total.
      // With total 4 and frame 3.7: floor(0.2 / 4) + 1 = 1, so the frame becomes −0.3, which Draw
      // rounds to 0; a large dt wraps several periods at once.
      if (g.frame >= limit) g.frame -= static_cast<float>(total) * (std::floor((g.frame - limit) / total) + 1);
    }
    g.zOrientation += g.rotationSpeed * dt;
    g.timeLeft -= dt;
    // An instance shows at least once, then for its lifetime.
    if (g.timeLeft <= 0 && g.shown) g.dead = true;
  }
}

void GlowEmitter::Draw(render::Device& device, const Matrix& basis, const CCamera* camera) {
  // Cleared first, so an early return leaves no vertices from the previous frame.
  batch_.clear();
  if (!enabled_ || !material_ || instances_.empty()) return;
  const bool fading = Fading();
  const int total = TotalFrames();
  // Rows 0 and 1 of the camera basis are the screen's right and up directions in world space.
  const Vec3 right{basis.m[0][0], basis.m[0][1], basis.m[0][2]};
  const Vec3 up{basis.m[1][0], basis.m[1][1], basis.m[1][2]};
  for (GlowInstance& g : instances_) {
    if (g.dead) continue;
    // Set even for culled instances, so an instance off screen still reaches the end of its
    // lifetime.
    g.shown = true;
    if (camera && camera->SphereVisibility(g.position, g.scale * definition_.size) == 0) {
      // The −1 is clamped to 0 in the next Update, and a nonzero fadeSpeed sets it again from the
      // pulse.
      g.opacity = -1;
      continue;
    }
    float shiftU = 0, shiftV = 0;
    if (total > 1) {
      // Rounds to the nearest frame and wraps into 0..total − 1, negative frames included. Cell f
      // sits at column f % grid_ and row f / grid_; with grid 4, frame 6 shifts the coordinates by
      // (0.5, 0.25).
      long f = std::isfinite(g.frame) ? std::lround(std::floor(g.frame + 0.5f)) : 0;
      f = ((f % total) + total) % total;
      shiftU = static_cast<float>(f % grid_) * step_;
      shiftV = static_cast<float>(f / grid_) * step_;
    }
    // zOrientation is kept in degrees.
    const float angle = render::DegreesToRadians(g.zOrientation);
    const float c = std::cos(angle), s = std::sin(angle);
    // Rotating right and up by the angle within the screen plane, then scaling them by g.scale,
    // spins and sizes the quad while it stays facing the camera.
    quad_.Append(batch_, (right * c + up * s) * g.scale, (up * c - right * s) * g.scale, g.position, shiftU, shiftV,
                 fading ? effects::OpacityColour(g.opacity) : 0xFFFFFFFFu);
  }
  if (batch_.empty()) return;
  // A black neutral colour means a low vertex alpha darkens the colour toward black as well as
  // lowering the alpha.
  effects::SetTextureStages(device, 0x000000u);
  render::Texture* texture = material_->BaseDeviceTexture();
  // Falls back to the material's Image2 texture when it has no base texture.
  if (!texture) texture = material_->Image2DeviceTexture();
  device.SetTexture(0, texture);
  // The batch's vertices are already in world space, so the world transform is identity.
  device.SetTransform(render::TransformType::World, Matrix::Identity());
  effects::DrawTriangles(device, batch_);
}

// ---------------------------------------------------------------------------
void CGlowSystem::Load(render::Device& device, CRefManager* resources, GlowTable table) {
  // Returns the old emitters' materials to `resources`, so it should be the manager that supplied
  // them.
  Release(resources);
  table_ = std::move(table);
  for (const GlowDefinition& d : table_.definitions) {
    auto emitter = std::make_unique<GlowEmitter>(settings_, d);
    // Without a manager or a material the emitter is still added, which keeps emitter indices
    // equal to definition indices; such an emitter is never drawn.
    if (resources && d.textures.HasMaterial())
      emitter->SetMaterial(
          resources->GetMaterial(device, d.textures.names[0], d.textures.names[1], d.textures.names[2], "", ""));
    emitters_.push_back(std::move(emitter));
  }
}

void CGlowSystem::Release(CRefManager* resources) {
  // Materials go back only when a manager is given.
  if (resources)
    for (auto& emitter : emitters_)
      if (emitter->Material()) resources->Release(emitter->Material());
  emitters_.clear();
  table_ = {};
}

void CGlowSystem::Spawn(int glow, Vec3 position, float scale) {
  // Indices out of range, such as −1 from a failed Find, are ignored.
  if (GlowEmitter* emitter = Emitter(glow)) emitter->Spawn(position, scale);
}

void CGlowSystem::Update(float dt) {
  for (auto& emitter : emitters_) emitter->Update(dt);
}

void CGlowSystem::Draw(render::Device& device, const Matrix& view, const CCamera* camera) {
  if (emitters_.empty()) return;
  // Computed once per frame and shared by every emitter.
  const Matrix basis = effects::CameraBasis(view);
  effects::BeginEffectStates(device);
  // Glows pass multiplicative = false, so they fall only in the Alpha or Additive group, and the
  // Multiplicative pass draws none of them.
  for (auto group : {effects::BlendGroup::Alpha, effects::BlendGroup::Multiplicative, effects::BlendGroup::Additive}) {
    effects::SetBlendGroup(device, group);
    for (auto& emitter : emitters_)
      if (emitter->Material() && effects::GroupOf(*emitter->Material(), false) == group)
        emitter->Draw(device, basis, camera);
  }
  effects::EndEffectStates(device);
}

void CGlowSystem::Clear() {
  for (auto& emitter : emitters_) emitter->Clear();
}

std::size_t CGlowSystem::LiveInstances() const {
  std::size_t count = 0;
  for (const auto& emitter : emitters_) count += emitter->Count();
  return count;
}

GlowEmitter* CGlowSystem::Emitter(int index) {
  if (index < 0 || index >= static_cast<int>(emitters_.size())) return nullptr;
  return emitters_[static_cast<std::size_t>(index)].get();
}
