/*
 * Implements the emitter of one particle definition. Spawn first runs a probability test scaled by
 * the PARTICLEDETAIL density, then draws each start value from the definition's min/max range and
 * hands the particle to Add, which appends it to the oldest-first list. Update steps every
 * particle and erases the dead ones in one pass. Draw builds one vertex batch of quads, facing the
 * camera or turned along the motion. Draw and Update share state through opacity: a particle that
 * Draw culls gets -1, and the next Update erases it. The flip-book position is kept in frames and
 * becomes a texture shift only in FrameShift.
 */
#include "effects/particle_emitter.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "base/random.h"
#include "render/material.h"
#include "scene/camera.h"
#include "settings/settings.h"

using render::Matrix;
using render::Vec3;

namespace {

// Each component is drawn on its own between the matching components of a and b.
Vec3 RandomVector(Vec3 a, Vec3 b) {
  const float x = base::RandomFloat(a.x, b.x);
  const float y = base::RandomFloat(a.y, b.y);
  const float z = base::RandomFloat(a.z, b.z);
  return {x, y, z};
}

// Integer ranges are drawn as floats and truncated.
int RandomWhole(int a, int b) {
  const float value = base::RandomFloat(static_cast<float>(a), static_cast<float>(b));
  // The negated test also catches NaN, so a NaN or out-of-range draw yields a instead of an
  // undefined float-to-int cast.
  if (!(value > static_cast<float>(INT_MIN) && value < static_cast<float>(INT_MAX))) return a;
  return static_cast<int>(value);
}

// Advances an animation position by `frames` and wraps it once it reaches
// total - 0.5; returns the cycles completed.
int AdvanceFrames(float& frame, float frames, int total) {
  // The wrap point sits half a frame before total because FrameShift rounds to the nearest frame.
  // With total 4 the limit is 3.5: position 3.7 gives wraps = floor(0.2 / 4) + 1 = 1, so the
  // position becomes -0.3 with one cycle; position 9 gives wraps 2, so the position becomes 1.
  const double limit = total - 0.5;
  double position = static_cast<double>(frame) + frames;
  // A non-finite position, for example from a tiny frame speed, restarts at frame 0 and counts no
  // cycle.
  if (!std::isfinite(position)) {
    frame = 0;
    return 0;
  }
  int cycles = 0;
  if (position >= limit) {
    // Clamping to INT_MAX keeps the int cast below from overflowing on a huge step.
    const double wraps = std::min(std::floor((position - limit) / total) + 1, static_cast<double>(INT_MAX));
    position -= wraps * total;
    cycles = static_cast<int>(wraps);
  }
  frame = static_cast<float>(position);
  return cycles;
}

} // namespace

// Out-of-range detail settings use the nearest table entry.
float ParticleDensity(int detail) { return kParticleDensity[std::clamp(detail, 0, 2)]; }

ParticleEmitter::ParticleEmitter(const CSettings& settings, const ParticleDefinition& definition)
    : settings_(settings), definition_(definition) {
  // With a single frame, or a zero product, du_ and dv_ stay 1, so the quad spans the whole
  // texture.
  totalFrames_ = definition_.framesX * definition_.framesY;
  if (totalFrames_ > 1) {
    du_ = 1.0f / static_cast<float>(definition_.framesX);
    dv_ = 1.0f / static_cast<float>(definition_.framesY);
  }
  quad_.Build(definition_.sizeX, definition_.sizeY, du_, dv_, definition_.doubleSided);
  // This is only a capacity hint; Add still enforces maximumParticles.
  particles_.reserve(static_cast<std::size_t>(std::min(definition_.maximumParticles, 256)));
}

bool ParticleEmitter::Fading() const {
  // Fading needs both a nonzero fade speed in the definition and the ALPHAFADE setting.
  return definition_.fadeSpeed != 0 && settings_.GetInt(SettingId::ALPHAFADE) != 0;
}

bool ParticleEmitter::Spawn(Vec3 position, Vec3 velocity, float scale, float rate) {
  const ParticleDefinition& d = definition_;
  // Frequency -1 spawns on every call. Otherwise the spawn happens when r does not exceed density
  // × frequency × rate: detail 0 (0.25) with frequency 0.8 and rate 1 gives 0.2, so about one call
  // in five spawns, and a product of 1 or more always spawns.
  if (d.frequency != -1) {
    const float r = base::RandomFloat(0, 1);
    if (ParticleDensity(settings_.GetInt(SettingId::PARTICLEDETAIL)) * d.frequency * rate < r) return false;
  }
  Particle p;
  const Vec3 offset = RandomVector(d.minStartingOffset, d.maxStartingOffset);
  const Vec3 startVelocity = RandomVector(d.minStartingVelocity, d.maxStartingVelocity);
  const float scaleX = base::RandomFloat(d.minStartingScaleX, d.maxStartingScaleX);
  p.position = position + offset;
  p.velocity = velocity + startVelocity;
  p.scaleX = scaleX * scale;
  // A minimum Y scale of -1 makes the particle square by reusing the already scaled X scale.
  p.scaleY = d.minStartingScaleY == -1 ? p.scaleX : scale * base::RandomFloat(d.minStartingScaleY, d.maxStartingScaleY);
  p.opacity = base::RandomFloat(d.minStartingOpacity, d.maxStartingOpacity);
  p.lifetime = base::RandomFloat(d.minLifetime, d.maxLifetime);
  p.zOrientation = base::RandomFloat(d.minStartingZOrientation, d.maxStartingZOrientation);
  p.rotationSpeed = base::RandomFloat(d.minRotationSpeed, d.maxRotationSpeed);
  p.animationLifetime = RandomWhole(d.minAnimationLifetime, d.maxAnimationLifetime);
  // The start frame wraps into the grid, negative values included: with 4 frames, -1 becomes 3 and
  // 9 becomes 1.
  const int startFrame = RandomWhole(d.minStartingFrame, d.maxStartingFrame);
  // A start frame beyond the grid starts that many frames into the cycle.
  p.frame = totalFrames_ > 1 ? static_cast<float>(((startFrame % totalFrames_) + totalFrames_) % totalFrames_)
                             : static_cast<float>(startFrame);
  // Add can still refuse the particle after every random value has been drawn.
  return Add(p);
}

bool ParticleEmitter::Add(const Particle& particle) {
  if (!enabled_ || particles_.size() >= static_cast<std::size_t>(definition_.maximumParticles)) return false;
  particles_.push_back(particle);
  return true;
}

void ParticleEmitter::Update(float dt) {
  if (!enabled_) return;
  const ParticleDefinition& d = definition_;
  // Fading is read once per update, not once per particle.
  const bool fading = Fading();
  // Animation lifetimes count cycles, which only pass while the frames move.
  const bool animating = totalFrames_ > 1 && d.frameSpeed > 0;
  // frameSpeed is seconds per frame: dt 0.05 with frameSpeed 0.1 advances 0.5 frames.
  const float framesPerUpdate = animating ? dt / d.frameSpeed : 0.0f;
  auto step = [&](Particle& p) {
    // A particle culled by the last drawing (opacity -1) dies now whatever
    // its fade speed would make of it.
    if (p.opacity < 0) return true;
    // Opacity is capped at 255; a negative fade speed lowers it, and falling below 0 kills the
    // particle.
    p.opacity = std::min(p.opacity + d.fadeSpeed * dt, 255.0f);
    if (p.opacity < 0) return true;
    // Without fading the vertices are drawn opaque white, so a dim particle would show at full
    // strength; particles below 75 are removed instead.
    if (!fading && p.opacity < kVisibleOpacity) {
      p.opacity = 0;
      return true;
    }
    if (animating) {
      const int cycles = AdvanceFrames(p.frame, framesPerUpdate, totalFrames_);
      if (cycles > 0) {
        // The addition saturates at INT_MAX instead of overflowing.
        p.completedCycles = cycles > INT_MAX - p.completedCycles ? INT_MAX : p.completedCycles + cycles;
        if (p.animationLifetime != 0 && p.completedCycles >= p.animationLifetime) return true;
      }
    }
    p.zOrientation += p.rotationSpeed * dt;
    p.age += dt;
    // While the particle animates with a nonzero cycle limit, its age never ends it; otherwise the
    // lifetime in seconds decides.
    if ((p.animationLifetime == 0 || !animating) && p.age >= p.lifetime) return true;
    // Velocity takes gravity before the position moves, so this step's motion already includes it.
    p.velocity += d.gravity * dt;
    p.position += p.velocity * dt;
    p.scaleX = std::max(p.scaleX + d.scaleSpeedX * dt, kMinScale);
    p.scaleY = std::max(p.scaleY + d.scaleSpeedY * dt, kMinScale);
    return false;
  };
  // erase_if keeps the survivors in their order, so the list stays oldest first.
  std::erase_if(particles_, step);
}

Matrix ParticleEmitter::DirectedOrientation(Vec3 velocity) {
  const Vec3 forward = render::Normalize(velocity);
  // When the normalized velocity is the zero vector there is no direction, so the identity is
  // used.
  if (forward == Vec3{}) return Matrix::Identity();
  // For an almost vertical motion, a cross product with +y would nearly vanish, so +z serves as
  // the up reference.
  const bool vertical = std::fabs(velocity.x) < 0.001f && std::fabs(velocity.z) < 0.001f;
  const Vec3 up = vertical ? Vec3{0, 0, 1} : Vec3{0, 1, 0};
  const Vec3 right = render::Normalize(render::Cross(up, forward));
  const Vec3 trueUp = render::Cross(forward, right);
  Matrix m;
  m.m[0][0] = right.x, m.m[0][1] = right.y, m.m[0][2] = right.z;
  m.m[1][0] = trueUp.x, m.m[1][1] = trueUp.y, m.m[1][2] = trueUp.z;
  m.m[2][0] = forward.x, m.m[2][1] = forward.y, m.m[2][2] = forward.z;
  return m;
}

Matrix ParticleEmitter::WorldMatrix(const Particle& p, const Matrix& basis) const {
  // A z scale of 0 flattens the quad onto its plane before the spin and orientation are applied.
  Matrix m = render::Scaling(p.scaleX, p.scaleY, 0) * render::RotationZ(render::DegreesToRadians(p.zOrientation));
  m = m * (definition_.directed ? DirectedOrientation(p.velocity) : basis);
  // The translation goes into the fourth row, after the orientation.
  m.m[3][0] = p.position.x;
  m.m[3][1] = p.position.y;
  m.m[3][2] = p.position.z;
  return m;
}

void ParticleEmitter::Axes(const Particle& p, const Matrix& basis, Vec3& axisX, Vec3& axisY) const {
  // Matrix{} is only a placeholder; it is never read when the emitter is not directed.
  const Matrix directed = definition_.directed ? DirectedOrientation(p.velocity) : Matrix{};
  const Matrix& o = definition_.directed ? directed : basis;
  const Vec3 right{o.m[0][0], o.m[0][1], o.m[0][2]};
  const Vec3 up{o.m[1][0], o.m[1][1], o.m[1][2]};
  const float angle = render::DegreesToRadians(p.zOrientation);
  const float c = std::cos(angle), s = std::sin(angle);
  // Rows of scale x rotation about z x orientation.
  axisX = (right * c + up * s) * p.scaleX;
  axisY = (up * c - right * s) * p.scaleY;
}

void ParticleEmitter::FrameShift(float frame, float& shiftU, float& shiftV) const {
  shiftU = shiftV = 0;
  if (totalFrames_ <= 1) return;
  // floor(frame + 0.5) rounds to the nearest frame. With framesX 4 and framesY 2, frame 5.6
  // becomes 6, which is row 1, column 2, so both shifts are 0.5.
  long f = std::isfinite(frame) ? std::lround(std::floor(frame + 0.5f)) : 0;
  f = ((f % totalFrames_) + totalFrames_) % totalFrames_;
  const long row = f / definition_.framesX;
  const long column = f - definition_.framesX * row;
  shiftU = static_cast<float>(column) * du_;
  shiftV = static_cast<float>(row) * dv_;
}

void ParticleEmitter::Draw(render::Device& device, const Matrix& basis, const CCamera* camera) {
  batch_.clear();
  // Clearing first makes Batch() empty after any early return.
  if (!enabled_ || !material_ || particles_.empty()) return;
  const bool fading = Fading();
  // The cull sphere's radius is the definition's X size times the particle's X scale.
  const float radius = definition_.sizeX;
  batch_.reserve(particles_.size() * static_cast<std::size_t>(quad_.Triangles()) * 3);
  // Drawing in reverse puts the newest particles first in the batch.
  for (auto it = particles_.rbegin(); it != particles_.rend(); ++it) {
    Particle& p = *it;
    if (camera && camera->SphereVisibility(p.position, p.scaleX * radius) == 0) {
      // This marks the particle for removal by the next Update.
      p.opacity = -1;
      continue;
    }
    Vec3 axisX, axisY;
    Axes(p, basis, axisX, axisY);
    float shiftU, shiftV;
    FrameShift(p.frame, shiftU, shiftV);
    quad_.Append(batch_, axisX, axisY, p.position, shiftU, shiftV,
                 fading ? effects::OpacityColour(p.opacity) : 0xFFFFFFFFu);
  }
  if (batch_.empty()) return;
  // Multiplicative definitions get a white stage constant; all others get black.
  effects::SetTextureStages(device, definition_.multiplicative ? 0xFFFFFFu : 0x000000u);
  render::Texture* texture = material_->BaseDeviceTexture();
  // When the material has no base texture, its second image is used instead.
  if (!texture) texture = material_->Image2DeviceTexture();
  device.SetTexture(0, texture);
  // Vertices are already in world space (Axes plus position), so the world transform is identity.
  device.SetTransform(render::TransformType::World, Matrix::Identity());
  effects::DrawTriangles(device, batch_);
}
