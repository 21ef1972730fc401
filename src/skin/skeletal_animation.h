#pragma once
// CSkeletalAnimation: one .tsa file loaded for one skinned mesh, shared
// through the resource manager (GetSkeletalAnimation in skin_resources.h).
// Every sample holds a local matrix per bone of the file, translations
// scaled by the mesh's scale factor; bones are matched to the mesh's
// skeleton by name when an object binds its animations. The loaded data is
// never changed afterwards, so one animation serves any number of objects.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "render/math.h"

namespace formats {
struct TsaFile;
}

namespace skin {

struct MeshTag;

// A tag's transform in every sample. Tags follow the mesh's tag order; a
// mesh tag the file lacks is named "EMPTY" and has no samples, and file tags
// the mesh does not have follow the mesh's.
struct TagTrack {
  std::string name;
  std::vector<render::Vec3> positions;       // scaled
  std::vector<render::Quaternion> rotations; // per sample
};

} // namespace skin

class CSkeletalAnimation {
public:
  static constexpr const char* kEmptyTagName = "EMPTY";

  CSkeletalAnimation() = default;

  // Loads `file` for a mesh of scale `meshScale` and tags `meshTags`.
  // `listRate` is the rate the animation list gives (frames per second of
  // the unreduced animation). False when the file cannot be read or is not a
  // valid .tsa file; the animation then has no frames.
  bool Load(const std::string& file, const std::string& name, float listRate, float meshScale,
            const std::vector<skin::MeshTag>& meshTags);
  bool LoadFromBytes(std::span<const std::uint8_t> bytes, const std::string& name, float listRate, float meshScale,
                     const std::vector<skin::MeshTag>& meshTags, std::string* error = nullptr);

  bool IsLoaded() const { return loaded_; }
  // Loaded with at least one frame: something to play.
  bool IsPlayable() const { return loaded_ && frameCount_ > 0; }
  const std::string& Name() const { return name_; }
  const std::string& FileName() const { return fileName_; }
  // Frames per second: the list rate times FrameFactor().
  float Rate() const { return rate_; }
  // clamp((100 - compression) / 100, 0.1, 1) of the file (1 when not loaded).
  float FrameFactor() const { return frameFactor_; }
  std::uint32_t FrameCount() const { return frameCount_; }
  std::uint32_t BoneCount() const { return static_cast<std::uint32_t>(boneNames_.size()); }
  const std::vector<std::string>& BoneNames() const { return boneNames_; }
  // The local matrix of every bone (file order) in frame `frame`; empty for
  // a frame the animation does not have.
  std::span<const render::Matrix> Frame(std::uint32_t frame) const;
  // The frame number of each sample as the file gives it.
  const std::vector<std::uint32_t>& SampleFrames() const { return sampleFrames_; }
  const std::vector<skin::TagTrack>& TagTracks() const { return tagTracks_; }

private:
  void Build(const formats::TsaFile& file, float meshScale, const std::vector<skin::MeshTag>& meshTags);

  bool loaded_ = false;
  std::string name_;
  std::string fileName_;
  float listRate_ = 0.0f;
  float rate_ = 0.0f;
  float frameFactor_ = 1.0f;
  std::uint32_t frameCount_ = 0;
  std::vector<std::string> boneNames_;
  std::vector<render::Matrix> frames_; // frame-major: frameCount x bones
  std::vector<std::uint32_t> sampleFrames_;
  std::vector<skin::TagTrack> tagTracks_;
};
