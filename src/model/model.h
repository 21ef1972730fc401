#pragma once
// CModel: a static model loaded from a .tmd file and shared through the
// resource manager (GetModel in model_resources.h). Loading turns the file's
// meshes into one vertex buffer and one 16-bit index buffer, cut into one
// draw subset per material and sorted into the thirteen render buckets. The
// model also keeps a collision mesh, its bounding box, and the lights,
// helper nodes and splines exported with it, which the stage reads to place
// further objects and camera paths.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "model/collision_mesh.h"
#include "model/model_geometry.h"
#include "model/render_mode.h"
#include "render/math.h"

class CCubeTexture;
class CRefManager;
class CSettings;
namespace formats {
struct ModelContent;
struct TmdFile;
} // namespace formats
namespace render {
class Device;
}

namespace model {

// A light exported with a model (position scaled; the two axes of the file
// are not kept).
struct ModelLight {
  std::string name;
  std::uint16_t type = 0; // 0 omni, 1 target spot, 2 directional, 3 free spot, 4 target directional
  render::Vec3 position;
  render::Vec3 direction;
  render::Vec3 colour;
  float intensity = 1.0f;
  std::string userText;
};

// A helper (dummy or point) node: its scaled position and its orientation,
// whose rows are the node's three axes.
struct ModelHelper {
  std::string name;
  render::Vec3 position;
  render::Matrix orientation;
  std::string userText;
};

// The first spline of a shape as a path: knots relative to the origin.
struct ModelSpline {
  std::string name;
  render::Vec3 origin;
  std::vector<render::Vec3> points;
  bool closed = false;
  std::string userText;
};

// The lights, helpers and splines of a model or scene file, positions
// multiplied by `scale`.
void ReadNodeRecords(const formats::ModelContent& file, float scale, std::vector<ModelLight>& lights,
                     std::vector<ModelHelper>& helpers, std::vector<ModelSpline>& splines);

} // namespace model

class CModel {
public:
  // Either pointer may be null: without a resource manager no material is
  // loaded; without settings drawing uses the default settings.
  CModel(CRefManager* resources, CSettings* settings);
  ~CModel();
  CModel(const CModel&) = delete;
  CModel& operator=(const CModel&) = delete;

  // Loads `file`. An empty `textureFolder` means the folder of `file`.
  // `ignorePivots` places every mesh at the origin; without `withMaterials`
  // no material is requested and subsets have none. False (the model stays
  // empty and draws nothing) when the file cannot be read, is not a valid
  // model file, or needs more vertices than 16-bit indices reach.
  bool Load(render::Device& device, const std::string& file, const std::string& textureFolder, bool ignorePivots,
            bool withMaterials);
  // The same from the bytes of a file.
  bool LoadFromBytes(render::Device& device, std::span<const std::uint8_t> bytes, const std::string& textureFolder,
                     bool ignorePivots, bool withMaterials, std::string* error = nullptr);

  // Drawing (see model_draw.h).
  void Draw(render::Device& device, const render::Matrix& transform, render::Vec3 lightDirection);
  void Draw(render::Device& device, const render::Matrix& transform, CCubeTexture* cube, render::Vec3 lightDirection);
  void DrawGeometryOnly(render::Device& device, const render::Matrix& transform);

  bool IsLoaded() const { return loaded_; }
  // True when bucket Reflective or ReflectiveLast holds a subset: those need
  // an environment cube map from the caller.
  bool HasReflectiveSubsets() const { return geometry_.HasReflectiveSubsets(); }

  const std::vector<model::ModelSubset>& Subsets() const { return geometry_.subsets; }
  const model::RenderBuckets& Buckets() const { return geometry_.buckets; }
  const std::vector<std::uint32_t>& Bucket(model::RenderMode mode) const {
    return geometry_.buckets[static_cast<std::size_t>(mode)];
  }
  const model::ModelGeometry& Geometry() const { return geometry_; }
  // The built vertices (positions, normals, coordinates) and indices as
  // uploaded; the positions are what the stage and morph code read.
  const std::vector<model::ModelVertex>& Vertices() const { return vertices_; }
  const std::vector<render::Vec3>& Positions() const { return positions_; }
  const std::vector<std::uint32_t>& Indices() const { return indices_; }
  const model::BoundingBox& Bounds() const { return bounds_; }
  const model::CollisionMesh& Collision() const { return collision_; }
  const std::vector<model::ModelLight>& Lights() const { return lights_; }
  const std::vector<model::ModelHelper>& Helpers() const { return helpers_; }
  const std::vector<model::ModelSpline>& Splines() const { return splines_; }
  // The material table as loaded (render mode and image names per record).
  const std::vector<model::LoadedMaterial>& Materials() const { return materials_; }
  std::uint32_t MaterialCount() const { return materialCount_; }
  std::uint32_t TriangleCount() const { return triangleCount_; }
  std::uint32_t FaceGroupCount() const { return faceGroupCount_; }
  CRefManager* Resources() const { return resources_; }
  CSettings* Settings() const { return settings_; }

private:
  bool Build(render::Device& device, const formats::TmdFile& file, const std::string& textureFolder, bool ignorePivots,
             bool withMaterials, std::string* error);
  void Reset();

  CRefManager* resources_;
  CSettings* settings_;
  bool loaded_ = false;
  std::vector<model::LoadedMaterial> materials_;
  std::uint32_t materialCount_ = 0;
  std::uint32_t triangleCount_ = 0;
  std::uint32_t faceGroupCount_ = 0;
  model::ModelGeometry geometry_;
  std::vector<model::ModelVertex> vertices_;
  std::vector<render::Vec3> positions_;
  std::vector<std::uint32_t> indices_;
  model::BoundingBox bounds_;
  model::CollisionMesh collision_;
  std::vector<model::ModelLight> lights_;
  std::vector<model::ModelHelper> helpers_;
  std::vector<model::ModelSpline> splines_;
};
