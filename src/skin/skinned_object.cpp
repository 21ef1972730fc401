/*
 * Plays a list of skeletal animations on one shared skinned mesh. Load or Attach sets the mesh and
 * animations. Bind maps the mesh's bones, and each animation's bones, onto common pose slots, and
 * Play starts a Track. Each Update advances the Track. RefreshTrackPoses then builds the current
 * and next frame poses with PoseFrame and blends them. RebuildPalette turns that pose into the
 * per-bone matrices Draw hands to the mesh. ReleaseAll clears all state and returns references
 * only when owned_ marks them as the manager's.
 */
#include "skin/skinned_object.h"

#include <cmath>
#include <unordered_map>

#include "base/path.h"
#include "model/model_draw.h"
#include "render/ref_manager.h"
#include "skin/animation_list.h"
#include "skin/skeletal_animation.h"
#include "skin/skin_resources.h"
#include "skin/skinned_mesh.h"

namespace skin {
namespace {

bool PositiveFinite(float value) { return value > 0.0f && std::isfinite(value); }

} // namespace

bool Track::Advance(float seconds) {
  // looped is cleared first so it describes only this update.
  looped = false;
  if (!playing) return false;
  // A rate or speed that is not a positive finite number would never move,
  // step backwards or loop for ever: such a track stands still.
  if (!PositiveFinite(frameRate) || !PositiveFinite(speed) || !PositiveFinite(frameDuration)) return false;
  if (!std::isfinite(seconds) || seconds < 0.0f) return false;
  double time = static_cast<double>(timeInFrame) + seconds;
  // With one frame or none there is nothing to step through: the track sits on startFrame and the
  // elapsed time is dropped.
  if (endFrame - startFrame <= 1) {
    timeInFrame = 0.0f;
    currentFrame = nextFrame = startFrame;
    phase = 0.0f;
    return true;
  }
  const double duration = frameDuration;
  if (loop) {
    // Whole cycles bring the track back to the same frames: skip them so a
    // long step costs no more than two cycles of frame steps.
    const double cycle = duration * (endFrame - startFrame);
    // Example: frames of 0.1 s and 10 frames make a 1 s cycle. A time of 5.35 becomes 0.35 + 1 =
    // 1.35, and the loop below then steps 13 frames.
    if (time > 2.0 * cycle) {
      // fmod is exact: the rest is less than one cycle however small the
      // frames are against the step.
      time = std::fmod(time, cycle) + cycle;
      looped = true;
    }
  }
  // The comparison is strict, so a time equal to one frame stays in the frame with phase 1. For
  // example, at rate 10, a time of 0.1 gives phase 1.0 on the current frame.
  while (duration < time) {
    time -= duration;
    currentFrame = nextFrame;
    ++nextFrame;
    if (nextFrame >= endFrame) {
      // A non-looping track holds its last frame. With playing false, later Advance calls return
      // false.
      if (!loop) {
        phase = 0.0f;
        currentFrame = nextFrame = endFrame - 1;
        finished = true;
        playing = false;
        timeInFrame = static_cast<float>(time);
        return true;
      }
      nextFrame = startFrame;
      looped = true;
    }
  }
  timeInFrame = static_cast<float>(time);
  // frameRate is rate × speed and frameDuration is its inverse, so phase runs from 0 to 1. For
  // example, rate 30 and speed 2 give frames of 1/60 s, and 0.01 s in gives phase 0.6.
  phase = frameRate * timeInFrame;
  return true;
}

} // namespace skin

CSkinnedObject::CSkinnedObject(CRefManager* resources, CSettings* settings)
    : resources_(resources), settings_(settings) {}

CSkinnedObject::~CSkinnedObject() { ReleaseAll(); }

void CSkinnedObject::ReleaseAll() {
  // Only references from the resource manager are released; Attach leaves the caller's own.
  if (owned_ && resources_) {
    for (skin::ObjectAnimation& entry : animations_)
      if (entry.animation) resources_->Release(entry.animation);
    if (mesh_) resources_->Release(mesh_);
  }
  owned_ = false;
  mesh_ = nullptr;
  animations_.clear();
  binding_ = -1;
  slotCount_ = 0;
  boneSlots_.clear();
  track_ = {};
  pose_ = {};
  palette_.clear();
  reported_.clear();
}

bool CSkinnedObject::Load(render::Device& device, const std::string& meshFile, const std::string& listFile) {
  ReleaseAll();
  if (!resources_) return false;
  CSkinnedMesh* mesh = GetSkinnedMesh(*resources_, device, meshFile);
  const std::string list =
      listFile.empty() ? base::DirectoryPart(resources_->NormalizeKey(meshFile)) + "animation.dat" : listFile;
  std::vector<skin::AnimationDefinition> definitions;
  // The read result is ignored. A missing list gives no animations, and the mesh then shows its
  // bind pose.
  skin::ReadAnimationList(list, definitions);
  std::vector<skin::ObjectAnimation> animations;
  animations.reserve(definitions.size());
  for (const skin::AnimationDefinition& definition : definitions) {
    skin::ObjectAnimation entry;
    entry.animation =
        GetSkeletalAnimation(*resources_, device, definition.file, definition.name, definition.rate, meshFile);
    // List frames are converted with the animation's FrameFactor, or 1 without an animation. For
    // example, a factor of 0.5 turns list frame 20 into 10.
    const float factor = entry.animation ? entry.animation->FrameFactor() : 1.0f;
    for (const skin::AnimationKeyDefinition& key : definition.keys)
      entry.keys.push_back({key.name, key.frame * factor});
    animations.push_back(std::move(entry));
  }
  // Attach begins with ReleaseAll, which clears owned_, so owned_ must be set after it.
  Attach(mesh, std::move(animations));
  owned_ = true;
  // The result depends on the mesh alone; animations that failed do not change it.
  return mesh && mesh->IsLoaded();
}

void CSkinnedObject::Attach(CSkinnedMesh* mesh, std::vector<skin::ObjectAnimation> animations) {
  ReleaseAll();
  mesh_ = mesh;
  animations_ = std::move(animations);
  Bind();
  Play(0, false, 1.0f);
}

void CSkinnedObject::Bind() {
  binding_ = -1;
  // The first playable animation in list order becomes the binding.
  for (std::size_t i = 0; i < animations_.size() && binding_ < 0; ++i) {
    const CSkeletalAnimation* animation = animations_[i].animation;
    if (animation && animation->IsPlayable()) binding_ = static_cast<int>(i);
  }
  const std::size_t fileBones = mesh_ ? mesh_->BoneCount() : 0;
  boneSlots_.assign(fileBones, skin::kNoSlot);
  // Without a binding there is one slot per file bone, and RebuildPalette leaves the bind pose
  // since no track can play.
  if (binding_ < 0) {
    slotCount_ = fileBones;
    pose_.Resize(slotCount_);
    RebuildPalette();
    return;
  }
  const std::vector<std::string>& slotNames = animations_[static_cast<std::size_t>(binding_)].animation->BoneNames();
  slotCount_ = slotNames.size();
  // The first slot of every name (files may hold thousands of bones).
  std::unordered_map<std::string, std::uint32_t> slotByName;
  // emplace keeps the first slot of a repeated name.
  for (std::size_t s = 0; s < slotNames.size(); ++s) slotByName.emplace(slotNames[s], static_cast<std::uint32_t>(s));
  auto slotOf = [&](const std::string& name) {
    auto found = slotByName.find(name);
    return found == slotByName.end() ? skin::kNoSlot : found->second;
  };
  if (mesh_) {
    const skin::Skeleton& skeleton = mesh_->Skeleton();
    // FileBones turns the file index into the bone's place in the skeleton list, where its name is
    // stored.
    for (std::size_t b = 0; b < fileBones; ++b) boneSlots_[b] = slotOf(skeleton.Bones()[skeleton.FileBones()[b]].name);
  }
  for (std::size_t i = 0; i < animations_.size(); ++i) {
    skin::ObjectAnimation& entry = animations_[i];
    entry.boneOfSlot.assign(slotCount_, skin::kNoSlot);
    if (!entry.animation || !entry.animation->IsPlayable()) continue;
    if (static_cast<int>(i) == binding_) {
      // The binding animation's own bones are the slots, so each slot maps to itself.
      for (std::uint32_t s = 0; s < slotCount_; ++s) entry.boneOfSlot[s] = s;
      continue;
    }
    const std::vector<std::string>& names = entry.animation->BoneNames();
    for (std::size_t bone = 0; bone < names.size(); ++bone) {
      const std::uint32_t slot = slotOf(names[bone]);
      // A repeated name in another animation overwrites the earlier one, so the last bone of that
      // name drives the slot.
      if (slot != skin::kNoSlot) entry.boneOfSlot[slot] = static_cast<std::uint32_t>(bone);
    }
  }
  pose_.Resize(slotCount_);
  RebuildPalette();
}

void CSkinnedObject::PoseFrame(int index, std::uint32_t frame, skin::Pose& out) const {
  // The resize comes first, so an early return still leaves slotCount_ slots.
  out.Resize(slotCount_);
  if (!mesh_ || index < 0 || static_cast<std::size_t>(index) >= animations_.size()) return;
  const skin::ObjectAnimation& entry = animations_[static_cast<std::size_t>(index)];
  if (!entry.animation) return;
  const std::span<const render::Matrix> locals = entry.animation->Frame(frame);
  if (locals.empty()) return;
  const skin::Skeleton& skeleton = mesh_->Skeleton();
  const std::vector<skin::Bone>& bones = skeleton.Bones();
  const std::vector<std::uint32_t>& fileBones = skeleton.FileBones();
  // Bones the animation does not drive keep their loaded local transform.
  locals_.resize(bones.size());
  worlds_.resize(bones.size());
  for (std::size_t i = 0; i < bones.size(); ++i) locals_[i] = bones[i].bind;
  // A file bone that has a slot, and a source bone in this animation, takes that frame's local
  // matrix instead of its bind one.
  for (std::size_t b = 0; b < fileBones.size(); ++b) {
    const std::uint32_t slot = boneSlots_[b];
    if (slot == skin::kNoSlot || slot >= entry.boneOfSlot.size()) continue;
    const std::uint32_t source = entry.boneOfSlot[slot];
    if (source < locals.size()) locals_[fileBones[b]] = locals[source];
  }
  // Parents come before children in the skeleton list, so one pass sees each parent's world before
  // its children use it. A bone without a parent uses its local as its world.
  for (std::size_t i = 0; i < bones.size(); ++i)
    worlds_[i] = bones[i].parent == skin::kNoBone ? locals_[i] : locals_[i] * worlds_[bones[i].parent];
  for (std::size_t b = 0; b < fileBones.size(); ++b)
    if (boneSlots_[b] != skin::kNoSlot) out.SetSlot(boneSlots_[b], worlds_[fileBones[b]]);
}

skin::Pose CSkinnedObject::FramePose(int index, std::uint32_t frame) const {
  skin::Pose pose;
  PoseFrame(index, frame, pose);
  return pose;
}

void CSkinnedObject::Play(int index, bool loop, float speed) {
  if (index < 0 || static_cast<std::size_t>(index) >= animations_.size()) return;
  const CSkeletalAnimation* animation = animations_[static_cast<std::size_t>(index)].animation;
  if (!animation || !animation->IsPlayable()) return;
  skin::Track track;
  track.animation = index;
  track.startFrame = 0;
  track.endFrame = animation->FrameCount();
  track.currentFrame = 0;
  // A one-frame animation keeps next equal to current, so no blend happens.
  track.nextFrame = animation->FrameCount() > 1 ? 1 : 0;
  track.speed = speed;
  // At speed 0, frameDuration keeps 1 / rate, but Advance refuses a speed that is not positive, so
  // the track stands still.
  track.frameRate = animation->Rate() * speed;
  track.frameDuration = 1.0f / animation->Rate();
  if (speed != 0.0f) track.frameDuration /= speed;
  track.loop = loop;
  track.playing = true;
  track_ = std::move(track);
  // The poses are built at once, so the palette is valid before the first Update.
  RefreshTrackPoses();
}

void CSkinnedObject::RefreshTrackPoses() {
  skin::Track& t = track_;
  if (t.animation < 0) return;
  // A new Track starts with currentPosed at kNoSlot, which forces a pose. After that, a frame is
  // posed again only when the track has moved off it.
  if (t.currentPosed != t.currentFrame) {
    PoseFrame(t.animation, t.currentFrame, t.current);
    t.currentPosed = t.currentFrame;
  }
  if (t.nextFrame == t.currentFrame) {
    t.output = t.current;
  } else {
    if (t.nextPosed != t.nextFrame) {
      PoseFrame(t.animation, t.nextFrame, t.next);
      t.nextPosed = t.nextFrame;
    }
    // Phase 0 gives the current frame and phase 1 gives the next.
    t.output.Blend(t.current, t.next, t.phase);
  }
  pose_ = t.output;
  RebuildPalette();
}

void CSkinnedObject::RebuildPalette() {
  if (!mesh_) {
    palette_.clear();
    return;
  }
  const std::vector<render::Matrix>& bind = mesh_->Skeleton().BindWorld();
  // The palette starts as the bind world, by file index, so bones without a slot keep it.
  palette_ = bind;
  if (track_.animation < 0) return;
  for (std::size_t b = 0; b < palette_.size() && b < boneSlots_.size(); ++b) {
    const std::uint32_t slot = boneSlots_[b];
    if (slot != skin::kNoSlot && slot < pose_.Size()) palette_[b] = pose_.Matrix(slot);
  }
}

void CSkinnedObject::Update(float seconds) {
  reported_.clear();
  if (track_.animation < 0) return;
  // p0 and fresh are taken before Advance, which moves the frames and clears fresh.
  const double p0 = track_.currentFrame + static_cast<double>(track_.phase);
  const bool fresh = track_.fresh;
  const bool advanced = track_.Advance(seconds);
  if (advanced) track_.fresh = false;
  RefreshTrackPoses();
  // Keys are gathered only when the track moved and is still playing after the step.
  if (!advanced || !track_.playing) return;
  const double p1 = track_.currentFrame + static_cast<double>(track_.phase);
  for (const skin::AnimationKey& key : animations_[static_cast<std::size_t>(track_.animation)].keys) {
    const double k = key.frame;
    // Example without a wrap: p0 2.5 and p1 4.0 report keys in (2.5, 4]. After a wrap, p0 8.7 and
    // p1 1.2 report keys above 8.7 or at most 1.2.
    const bool passed = p0 <= p1 ? ((k > p0 || (fresh && k == p0)) && k <= p1) : (k > p0 || k <= p1);
    if (passed) reported_.push_back(key.name);
  }
}

void CSkinnedObject::Draw(render::Device& device, const render::Matrix& transform, CCubeTexture* cube,
                          render::Vec3 lightDirection) {
  if (mesh_) mesh_->Draw(device, palette_, transform, cube, lightDirection);
}

void CSkinnedObject::DrawGeometryOnly(render::Device& device, const render::Matrix& transform) {
  if (mesh_) mesh_->DrawGeometryOnly(device, palette_, transform);
}

// The box is the bind pose box; animated poses are not measured.
model::BoundingBox CSkinnedObject::Bounds() const { return mesh_ ? mesh_->BindBounds() : model::BoundingBox{}; }
