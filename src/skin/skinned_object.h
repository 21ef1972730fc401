#pragma once
// CSkinnedObject: one placed, playing character: a shared skinned mesh, the
// animations of its list (index = order in the list), the binding of those
// animations to the mesh's skeleton, the playing track and the pose it
// gives. Made by CreateSkinnedObject (skin_resources.h) and never shared.
//
// Binding: the first animation that loaded with at least one frame sets
// the pose slots (one per bone of that animation, in its order); each bone
// of the skeleton takes the slot of the same name, or none. Every other
// animation is matched to those slots by bone name; a slot it has no bone
// for is absent from it and keeps the bone's loaded local transform. A bone
// without a slot, and every bone while nothing plays, is skinned with its
// bind-pose world matrix.
//
// Playback steps frame by frame at the animation's rate times the speed,
// blending the current frame into the next one (model-space rotations by
// spherical interpolation, translations linearly). A looping track wraps
// from the last frame to the first; a non-looping one stops on its last
// frame and holds it. Keys of the animation passed by an update are
// reported by name: those in (p0, p1] of the positions (frame + phase)
// before and after it, or beyond p0 and up to p1 when it wrapped; the first
// update of a track also reports a key right at its start. A key on the
// boundary of two updates is thus reported once.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "model/render_mode.h"
#include "render/math.h"
#include "skin/pose.h"

class CCubeTexture;
class CRefManager;
class CSettings;
class CSkeletalAnimation;
class CSkinnedMesh;
namespace render {
class Device;
}

namespace skin {

inline constexpr std::uint32_t kNoSlot = 0xFFFFFFFFu;

struct AnimationKey {
  std::string name;
  float frame = 0.0f; // list-file frame x the animation's frame factor
};

// One animation of an object's list.
struct ObjectAnimation {
  CSkeletalAnimation* animation = nullptr; // may be null (never loaded)
  std::vector<AnimationKey> keys;
  // For every pose slot, the animation's bone that drives it (kNoSlot:
  // absent). Filled by binding.
  std::vector<std::uint32_t> boneOfSlot;
};

struct Track {
  int animation = -1;
  std::uint32_t startFrame = 0;
  std::uint32_t endFrame = 0;
  std::uint32_t currentFrame = 0;
  std::uint32_t nextFrame = 0;
  float timeInFrame = 0.0f; // seconds
  float phase = 0.0f;       // 0..1 from the current frame to the next
  float speed = 1.0f;
  float frameRate = 0.0f;     // the animation's rate x speed
  float frameDuration = 0.0f; // 1 / rate, divided by speed when it is not 0
  bool loop = false;
  bool playing = false;
  bool looped = false;   // the last update wrapped
  bool finished = false; // a non-looping track reached its end
  bool fresh = true;     // not advanced since it started
  Pose current, next, output;
  // The frames the current and next poses were made from.
  std::uint32_t currentPosed = kNoSlot, nextPosed = kNoSlot;

  // Steps 1 to 4 of an update: advances the frames by `seconds`. Nothing
  // moves while not playing, or when the rate, the speed or `seconds` is
  // not a finite number (or the rate or speed is not positive). Returns
  // false in those cases.
  bool Advance(float seconds);
};

} // namespace skin

class CSkinnedObject {
public:
  CSkinnedObject(CRefManager* resources, CSettings* settings);
  ~CSkinnedObject();
  CSkinnedObject(const CSkinnedObject&) = delete;
  CSkinnedObject& operator=(const CSkinnedObject&) = delete;

  // Gets the mesh, reads the animation list (`listFile`, or "animation.dat"
  // in the mesh's folder when empty), gets every animation it names (a file
  // that does not load is still listed, so indices stay), binds, then plays
  // animation 0 from its first frame, not looping, at speed 1. Needs the
  // resource manager; returns whether the mesh loaded.
  bool Load(render::Device& device, const std::string& meshFile, const std::string& listFile = {});
  // The same with a mesh and animations the caller keeps (nothing is
  // released by this object); key frames are taken as given.
  void Attach(CSkinnedMesh* mesh, std::vector<skin::ObjectAnimation> animations);

  // Starts animation `index` from frame 0, replacing the playing track.
  // Ignored for an index outside the list and for an animation with nothing
  // to play (not loaded, or no frames).
  void Play(int index, bool loop, float speed);
  // Advances the track, rebuilds the pose and collects the keys passed.
  void Update(float seconds);
  // Skins the mesh in this object's pose and draws it (see CSkinnedMesh).
  void Draw(render::Device& device, const render::Matrix& transform, CCubeTexture* cube, render::Vec3 lightDirection);
  void DrawGeometryOnly(render::Device& device, const render::Matrix& transform);

  const std::vector<std::string>& ReportedKeys() const { return reported_; }

  CSkinnedMesh* Mesh() const { return mesh_; }
  const std::vector<skin::ObjectAnimation>& Animations() const { return animations_; }
  std::size_t AnimationCount() const { return animations_.size(); }
  // The animation whose bone order gives the slots (-1: none).
  int BindingAnimation() const { return binding_; }
  std::size_t SlotCount() const { return slotCount_; }
  // The slot of every bone of the mesh's file (kNoSlot: none).
  const std::vector<std::uint32_t>& BoneSlots() const { return boneSlots_; }
  const skin::Track& Track() const { return track_; }
  bool HasTrack() const { return track_.animation >= 0; }
  // The current pose (model-space bone matrices by slot).
  const skin::Pose& CurrentPose() const { return pose_; }
  // The matrix every file bone is skinned with, by bone number.
  const std::vector<render::Matrix>& Palette() const { return palette_; }
  // The box around the mesh's bind pose (empty without a mesh).
  model::BoundingBox Bounds() const;

  // The pose of animation `index` at stored frame `frame` (identity slots
  // for an animation or frame that does not exist).
  skin::Pose FramePose(int index, std::uint32_t frame) const;

private:
  void Bind();
  void ReleaseAll();
  void PoseFrame(int index, std::uint32_t frame, skin::Pose& out) const;
  void RefreshTrackPoses();
  void RebuildPalette();

  CRefManager* resources_;
  CSettings* settings_;
  bool owned_ = false; // mesh and animations came from the resource manager
  CSkinnedMesh* mesh_ = nullptr;
  std::vector<skin::ObjectAnimation> animations_;
  int binding_ = -1;
  std::size_t slotCount_ = 0;
  std::vector<std::uint32_t> boneSlots_;
  skin::Track track_;
  skin::Pose pose_;
  std::vector<render::Matrix> palette_;
  std::vector<std::string> reported_;
  // Scratch matrices of PoseFrame, one per skeleton bone.
  mutable std::vector<render::Matrix> locals_, worlds_;
};
