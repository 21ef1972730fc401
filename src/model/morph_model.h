#pragma once
// CMorphModel: the shared data of a morph animation (.tam): every vertex's
// position and normal in every stored frame, the tags (named frames of
// reference carried along by the animation), and the materials, subsets and
// render buckets of a model. Its vertex buffer holds one blended frame,
// rewritten by each playing CMorphObject right before it draws.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "model/model_geometry.h"
#include "model/render_mode.h"
#include "render/math.h"

class CCubeTexture;
class CRefManager;
class CSettings;
namespace formats {
struct TamFile;
}
namespace render {
class Device;
}

namespace model {

struct MorphTag {
  std::string name;
  std::string userText;                      // version 4 files only
  std::vector<render::Vec3> origins;         // per stored frame, scaled
  std::vector<render::Quaternion> rotations; // per stored frame
};

} // namespace model

class CMorphModel {
public:
  // Vertex-frames (positions and normals of every vertex in every frame)
  // kept in memory at most, unless the file itself stores more.
  static constexpr std::uint64_t kMaxVertexFrames = 4u << 20;

  CMorphModel(CRefManager* resources, CSettings* settings);
  ~CMorphModel();
  CMorphModel(const CMorphModel&) = delete;
  CMorphModel& operator=(const CMorphModel&) = delete;

  // Returns whether the file existed. A file that does not exist, is not a
  // valid .tam file or needs more vertices than 16-bit indices reach leaves
  // the data empty; drawing then does nothing.
  bool Load(render::Device& device, const std::string& file);
  // The same from the bytes of a file; false when they do not load.
  bool LoadFromBytes(render::Device& device, std::span<const std::uint8_t> bytes, const std::string& textureFolder,
                     std::string* error = nullptr);

  bool IsLoaded() const { return loaded_; }
  const std::string& Name() const { return name_; }
  std::uint32_t FrameCount() const { return frameCount_; }
  float FrameFactor() const { return frameFactor_; }
  const std::vector<std::uint32_t>& FrameMap() const { return frameMap_; }
  std::uint32_t VertexTotal() const { return vertexTotal_; }
  // Index = VertexTotal() * frame + vertex.
  const std::vector<render::Vec3>& Positions() const { return positions_; }
  const std::vector<render::Vec3>& Normals() const { return normals_; }
  const std::vector<model::MorphTag>& Tags() const { return tags_; }
  const model::BoundingBox& Bounds() const { return bounds_; }
  const std::vector<model::ModelSubset>& Subsets() const { return geometry_.subsets; }
  const model::RenderBuckets& Buckets() const { return geometry_.buckets; }
  const model::ModelGeometry& Geometry() const { return geometry_; }
  const std::vector<model::LoadedMaterial>& Materials() const { return materials_; }
  bool HasReflectiveSubsets() const { return geometry_.HasReflectiveSubsets(); }
  CSettings* Settings() const { return settings_; }

  // A frame number of the unreduced animation (as the animation list names
  // it) as a stored frame: through the frame map when there is one, scaled by
  // the frame factor; not rounded or clamped.
  double StoredFrame(std::int64_t frame) const;
  // The same rounded to the nearest frame and clamped to the stored frames.
  std::uint32_t StoredFrameIndex(std::int64_t frame) const;

  // Writes the blend of frames `current` and `next` by `phase` into the
  // vertex buffer, unless that blend is already there. Frames are clamped to
  // the stored ones.
  void Refresh(std::uint32_t current, std::uint32_t next, float phase);
  // The blended vertices last written (for tests and tools).
  const std::vector<model::ModelVertex>& BlendedVertices() const { return blended_; }

  // A tag's transform at a blend of two frames: rotation by spherical
  // interpolation, translation by linear interpolation. Identity for an
  // unknown tag.
  render::Matrix TagTransform(std::size_t tag, std::uint32_t current, std::uint32_t next, float phase) const;

  void Draw(render::Device& device, const render::Matrix& transform, CCubeTexture* cube, render::Vec3 lightDirection);
  void DrawGeometryOnly(render::Device& device, const render::Matrix& transform);

private:
  bool Build(render::Device& device, const formats::TamFile& file, std::size_t fileBytes,
             const std::string& textureFolder, std::string* error);
  void Reset();
  std::uint32_t ClampFrame(std::uint32_t frame) const { return frame < frameCount_ ? frame : frameCount_ - 1; }

  CRefManager* resources_;
  CSettings* settings_;
  bool loaded_ = false;
  std::string name_;
  std::uint32_t frameCount_ = 0;
  float frameFactor_ = 1.0f;
  std::vector<std::uint32_t> frameMap_;
  std::uint32_t vertexTotal_ = 0;
  std::vector<render::Vec3> positions_;
  std::vector<render::Vec3> normals_;
  std::vector<model::MorphTag> tags_;
  model::BoundingBox bounds_;
  std::vector<model::LoadedMaterial> materials_;
  model::ModelGeometry geometry_;
  std::vector<model::ModelVertex> blended_;
  std::uint32_t lastCurrent_ = 0, lastNext_ = 0;
  float lastPhase_ = 0.0f;
};
