#pragma once
// CSkinnedMesh: a character loaded from a .tsm file and shared through the
// resource manager (GetSkinnedMesh in skin_resources.h): its skeleton, its
// tags, and its meshes with their materials and per-vertex bone influences.
// All meshes share one vertex buffer of 32-byte vertices, rewritten on the
// processor whenever an object draws the mesh in another pose, and one
// index buffer; subsets and render buckets are those of a static model, so
// drawing goes through the same material passes.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "model/model_geometry.h"
#include "model/model_materials.h"
#include "model/render_mode.h"
#include "render/math.h"
#include "skin/skeleton.h"
#include "skin/skinning.h"

class CCubeTexture;
class CRefManager;
class CSettings;
namespace formats {
struct TsmFile;
}
namespace render {
class Device;
}

namespace skin {

struct MeshTag {
  std::string name;
  std::string userText; // version-2 files only
};

} // namespace skin

class CSkinnedMesh {
public:
  // Either pointer may be null: without a resource manager no material is
  // loaded; without settings drawing uses the default settings.
  CSkinnedMesh(CRefManager* resources, CSettings* settings);
  ~CSkinnedMesh();
  CSkinnedMesh(const CSkinnedMesh&) = delete;
  CSkinnedMesh& operator=(const CSkinnedMesh&) = delete;

  // Loads `file`, its images from the file's folder. False when the file
  // cannot be read, is not a valid .tsm file or needs more vertices than
  // 16-bit indices reach: the mesh is then empty and draws nothing.
  bool Load(render::Device& device, const std::string& file);
  bool LoadFromBytes(render::Device& device, std::span<const std::uint8_t> bytes, const std::string& textureFolder,
                     std::string* error = nullptr);

  bool IsLoaded() const { return loaded_; }
  float Scale() const { return scale_; }
  const skin::Skeleton& Skeleton() const { return skeleton_; }
  // Bones of the file, by file index (influences name these numbers).
  std::size_t BoneCount() const { return skeleton_.FileBoneCount(); }
  const std::vector<skin::MeshTag>& Tags() const { return tags_; }
  const skin::SkinWeights& Weights() const { return weights_; }
  const model::ModelGeometry& Geometry() const { return geometry_; }
  const std::vector<model::ModelSubset>& Subsets() const { return geometry_.subsets; }
  const std::vector<std::uint32_t>& Indices() const { return indices_; }
  // The vertices as last skinned (texture coordinates as loaded).
  const std::vector<model::ModelVertex>& Vertices() const { return vertices_; }
  // The box around the bind pose.
  const model::BoundingBox& BindBounds() const { return bindBounds_; }
  bool HasReflectiveSubsets() const { return geometry_.HasReflectiveSubsets(); }
  CSettings* Settings() const { return settings_; }

  // Recomputes the vertices from `palette` (one matrix per file bone, by
  // bone number) and writes them into the vertex buffer. When the palette
  // is byte for byte the one skinned last, nothing is recomputed. A buffer
  // that cannot be written skips this frame (the next call tries again).
  // False when nothing could be skinned (no geometry, short palette).
  bool Skin(std::span<const render::Matrix> palette);
  // Skins with the bind pose of the skeleton.
  bool SkinBindPose() { return Skin(skeleton_.BindWorld()); }

  // Skins with `palette`, then draws like a static model: `transform`
  // (object to camera) becomes the view transform, lights are in the
  // mesh's own space, `cube` (may be null) is the environment reflective
  // buckets reflect.
  void Draw(render::Device& device, std::span<const render::Matrix> palette, const render::Matrix& transform,
            CCubeTexture* cube, render::Vec3 lightDirection);
  void DrawGeometryOnly(render::Device& device, std::span<const render::Matrix> palette,
                        const render::Matrix& transform);

  // Device reset: the vertex buffer is released, then made again and
  // refilled with the last vertices (coordinates included); the remembered
  // pose is forgotten so the next Skin recomputes.
  void InvalidateDeviceObjects();
  void RestoreDeviceObjects(render::Device& device);

  // How many times the vertices were recomputed (tests, statistics).
  std::uint64_t SkinCount() const { return skinCount_; }

private:
  bool Build(render::Device& device, const formats::TsmFile& file, const std::string& textureFolder,
             std::string* error);
  void Reset();
  bool Upload();

  CRefManager* resources_;
  CSettings* settings_;
  bool loaded_ = false;
  float scale_ = 1.0f;
  skin::Skeleton skeleton_;
  std::vector<skin::MeshTag> tags_;
  std::vector<model::LoadedMaterial> materials_;
  skin::SkinWeights weights_;
  model::ModelGeometry geometry_;
  std::vector<model::ModelVertex> vertices_;
  std::vector<std::uint32_t> indices_;
  model::BoundingBox bindBounds_;
  std::vector<render::Matrix> lastPalette_;
  bool hasLastPalette_ = false;
  std::uint64_t skinCount_ = 0;
};
