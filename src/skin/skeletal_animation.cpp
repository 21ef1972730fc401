/*
 * Loads a .tsa file into a CSkeletalAnimation. Load reads the bytes and traces failures,
 * LoadFromBytes resets the object and parses the file, and Build turns every bone and tag sample
 * into a scaled matrix. Bone samples are stored frame-major so that Frame can return one
 * contiguous span per frame. Tag tracks are reordered to follow the mesh's tag list.
 */
#include "skin/skeletal_animation.h"

#include "formats/tsa.h"
#include "platform/file_system.h"
#include "platform/trace.h"
#include "skin/skeleton.h"
#include "skin/skinned_mesh.h"

bool CSkeletalAnimation::Load(const std::string& file, const std::string& name, float listRate, float meshScale,
                              const std::vector<skin::MeshTag>& meshTags) {
  std::vector<std::uint8_t> bytes;
  if (!platform::ReadFile(file, bytes)) {
    platform::Trace("Skeletal animation: cannot open %s\n", file.c_str());
    *this = CSkeletalAnimation();
    name_ = name;
    fileName_ = file;
    listRate_ = rate_ = listRate;
    return false;
  }
  std::string error;
  const bool ok = LoadFromBytes(bytes, name, listRate, meshScale, meshTags, &error);
  // Set after LoadFromBytes because that call resets the whole object, which would clear a value
  // set earlier.
  fileName_ = file;
  if (!ok) platform::Trace("Skeletal animation: %s not loaded: %s\n", file.c_str(), error.c_str());
  return ok;
}

bool CSkeletalAnimation::LoadFromBytes(std::span<const std::uint8_t> bytes, const std::string& name, float listRate,
                                       float meshScale, const std::vector<skin::MeshTag>& meshTags,
                                       std::string* error) {
  *this = CSkeletalAnimation();
  name_ = name;
  listRate_ = rate_ = listRate;
  formats::TsaFile file;
  std::string reason;
  if (!formats::ReadTsa(bytes, file, &reason)) {
    if (error) *error = reason;
    return false;
  }
  Build(file, meshScale, meshTags);
  loaded_ = true;
  return true;
}

void CSkeletalAnimation::Build(const formats::TsaFile& file, float meshScale,
                               const std::vector<skin::MeshTag>& meshTags) {
  frameFactor_ = file.FrameFactor();
  // Example: a list rate of 30 and a frame factor of 0.5 give 15 frames per second.
  rate_ = listRate_ * frameFactor_;
  frameCount_ = static_cast<std::uint32_t>(file.SampleCount());
  boneNames_ = file.boneNames;
  sampleFrames_ = file.sampleFrames;
  // frames_ follows the file's sample order; Frame expects it to hold frameCount_ times the bone
  // count matrices.
  frames_.reserve(file.boneSamples.size());
  for (const formats::TransformRecord& record : file.boneSamples)
    frames_.push_back(skin::RecordMatrix(record, meshScale));

  // Tag tracks in the mesh's tag order, then the file's other tags.
  const std::size_t tagCount = file.tagNames.size();
  std::vector<bool> used(tagCount, false);
  auto track = [&](std::size_t tag) {
    skin::TagTrack t;
    t.name = file.tagNames[tag];
    for (std::uint32_t sample = 0; sample < frameCount_; ++sample) {
      const render::Matrix m = skin::RecordMatrix(file.TagSample(sample, tag), meshScale);
      t.positions.push_back({m.m[3][0], m.m[3][1], m.m[3][2]});
      t.rotations.push_back(render::Normalize(render::QuaternionRotationMatrix(m)));
    }
    used[tag] = true;
    return t;
  };
  for (const skin::MeshTag& meshTag : meshTags) {
    // found == tagCount means no match. used[] gives each file tag to at most one mesh tag, so two
    // mesh tags with the same name take two file tags of that name in order.
    std::size_t found = tagCount;
    for (std::size_t tag = 0; tag < tagCount && found == tagCount; ++tag)
      if (!used[tag] && file.tagNames[tag] == meshTag.name) found = tag;
    if (found == tagCount) {
      // A mesh tag the file lacks still gets a track, named EMPTY with no samples, so the index of
      // a track matches the index of its mesh tag.
      tagTracks_.push_back({kEmptyTagName, {}, {}});
    } else {
      tagTracks_.push_back(track(found));
    }
  }
  for (std::size_t tag = 0; tag < tagCount; ++tag)
    if (!used[tag]) tagTracks_.push_back(track(tag));
}

std::span<const render::Matrix> CSkeletalAnimation::Frame(std::uint32_t frame) const {
  if (frame >= frameCount_ || boneNames_.empty()) return {};
  // Example: with 3 bones, frame 2 is matrices 6 to 8 of frames_.
  return std::span<const render::Matrix>(frames_).subspan(std::size_t{frame} * boneNames_.size(), boneNames_.size());
}
