#pragma once
// CScene: the scene resource of a stage, loaded from a .tsn file and shared
// through the resource manager (GetScene in stage_resources.h). It holds the
// venue's static geometry (each mesh with its own vertex buffer and vertex
// layout, pre-lit vertex colours and an optional light-map coordinate set),
// its materials sorted into the thirteen render buckets, the mirrors (planar
// reflections rendered into a texture), and the lights, helper nodes and
// splines that the stage interprets.

#include "model/model.h"
#include "model/model_materials.h"
#include "model/render_mode.h"
#include "render/device.h"
#include "render/math.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

class CMaterial;
class CRefManager;
class CSettings;
namespace formats {
struct TsnFile;
}

namespace scene {

// Vertex layouts of scene meshes: position, [normal], colour, uv, [light-map uv].
constexpr std::uint32_t kSceneFormatColour = render::fvf::kXYZ | render::fvf::kDiffuse | render::fvf::kTex1;
constexpr std::uint32_t kSceneFormatColourLightMap = render::fvf::kXYZ | render::fvf::kDiffuse | render::fvf::kTex2;
constexpr std::uint32_t kSceneFormatNormal =
    render::fvf::kXYZ | render::fvf::kNormal | render::fvf::kDiffuse | render::fvf::kTex1;
constexpr std::uint32_t kSceneFormatNormalLightMap =
    render::fvf::kXYZ | render::fvf::kNormal | render::fvf::kDiffuse | render::fvf::kTex2;
std::uint32_t SceneVertexFormat(bool hasNormals, bool hasLightMap);

// A subset of a scene mesh: one face group with its material and its light
// map (the light-map material's base image), or none.
struct SceneSubset : model::ModelSubset {
  std::uint32_t mesh = 0;
  CMaterial* lightMap = nullptr; // a reference held while the scene lives
};

struct SceneMesh {
  std::uint32_t format = 0;
  std::uint32_t stride = 0;
  render::Vec3 pivot;
  std::uint32_t vertexCount = 0;
  std::unique_ptr<render::VertexBuffer> vertexBuffer;
  std::unique_ptr<render::IndexBuffer> indexBuffer;
  // Per vertex, for meshes with normal-mapped subsets.
  std::vector<render::Vec3> tangents, binormals, normals;
};

// A planar mirror: a reflective material and the plane (a, b, c, d) it lies
// in, its normal facing the side it reflects.
struct Mirror {
  CMaterial* material = nullptr;
  render::Vec4 plane;
};

// Mirror render-target size (texels per side).
constexpr std::uint32_t kMirrorTargetSize = 512;

// The average of the unit normals of `triangles` (corners as stored), or
// false when it has no length (no plane).
bool AverageNormal(std::span<const render::Vec3> positions, std::span<const std::uint32_t> indices,
                   render::Vec3& normal);

// The texture matrix that maps camera-space positions to the screen
// position they project to under `projection` (a projected lookup of three
// coordinates), biased into texture space.
render::Matrix ReflectionTextureMatrix(const render::Matrix& projection);

class CScene {
public:
  CScene(CRefManager* resources, CSettings* settings);
  ~CScene();
  CScene(const CScene&) = delete;
  CScene& operator=(const CScene&) = delete;

  // Loads a .tsn file; `reflections` gives mirror materials their render
  // targets. False leaves the scene empty.
  bool Load(render::Device& device, const std::string& file, bool reflections);
  bool LoadFromBytes(render::Device& device, std::span<const std::uint8_t> bytes, const std::string& folder,
                     bool reflections, std::string* error = nullptr);

  // Per-frame preparation for the camera (nothing is cached per frame yet).
  void PrepareFrame() {}
  // Draws the static geometry. `projection` gives the field of the
  // reflection lookup (the projection the mirrors were rendered with);
  // `reflectionTexture` (may be null) replaces every mirror's own target.
  void Draw(render::Device& device, const render::Matrix& view, const render::Matrix& projection,
            render::Texture* reflectionTexture = nullptr);

  bool IsLoaded() const { return loaded_; }
  render::Vec3 Ambient() const { return ambient_; }
  render::Vec3 Background() const { return background_; }
  std::uint32_t PackedAmbient() const { return Pack(ambient_); }
  std::uint32_t PackedBackground() const { return Pack(background_); }

  const std::vector<SceneMesh>& Meshes() const { return meshes_; }
  const std::vector<SceneSubset>& Subsets() const { return subsets_; }
  const model::RenderBuckets& Buckets() const { return buckets_; }
  const std::vector<Mirror>& Mirrors() const { return mirrors_; }
  bool HasMirrors() const { return !mirrors_.empty(); }
  const std::vector<model::ModelLight>& Lights() const { return lights_; }
  const std::vector<model::ModelHelper>& Helpers() const { return helpers_; }
  const std::vector<model::ModelSpline>& Splines() const { return splines_; }
  const std::vector<model::LoadedMaterial>& Materials() const { return materials_; }
  const model::BoundingBox& Bounds() const { return bounds_; }
  std::uint32_t TriangleCount() const { return triangleCount_; }
  CSettings* Settings() const { return settings_; }

private:
  static std::uint32_t Pack(render::Vec3 c);
  bool Build(render::Device& device, const formats::TsnFile& file, const std::string& folder, bool reflections);
  void Reset();

  CRefManager* resources_;
  CSettings* settings_;
  bool loaded_ = false;
  render::Vec3 ambient_, background_;
  std::vector<model::LoadedMaterial> materials_;
  std::vector<SceneMesh> meshes_;
  std::vector<SceneSubset> subsets_;
  model::RenderBuckets buckets_;
  std::vector<Mirror> mirrors_;
  std::vector<model::ModelLight> lights_;
  std::vector<model::ModelHelper> helpers_;
  std::vector<model::ModelSpline> splines_;
  model::BoundingBox bounds_;
  std::uint32_t triangleCount_ = 0;
};

} // namespace scene
