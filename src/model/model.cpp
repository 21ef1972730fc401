/*
 * Loads a static model from .tmd bytes and turns it into drawable geometry, a collision mesh and
 * node records. Load reads the file and passes its bytes to LoadFromBytes, which parses them and
 * calls Build. Build merges the meshes into model-wide position, coordinate and normal lists and
 * resolves each face corner through them. It then welds corners into vertices with VertexBuilder,
 * lays out per-material subsets, uploads buffers and fills the collision mesh. A parse or build
 * failure runs Reset, leaving the model empty with loaded_ false.
 */
#include "model/model.h"

#include <algorithm>
#include <cstring>

#include "base/path.h"
#include "formats/tmd.h"
#include "model/model_draw.h"
#include "platform/file_system.h"
#include "platform/trace.h"
#include "render/device.h"
#include "render/ref_manager.h"

namespace {

using model::ModelVertex;
using render::Vec2;
using render::Vec3;

Vec3 ToVec3(const formats::Vec3f& v) { return {v.x, v.y, v.z}; }

// Where a corner takes its position, coordinate and normal from, in the
// model-wide lists.
struct Corner {
  std::uint32_t position = 0;
  std::uint32_t uv = 0;
  std::uint32_t normal = 0;
};

// Exact float equality: normals or coordinates that differ only by rounding give separate
// vertices.
bool SameAttributes(const ModelVertex& v, Vec3 normal, Vec2 uv) {
  return v.nx == normal.x && v.ny == normal.y && v.nz == normal.z && v.u == uv.x && v.v == uv.y;
}

// Vertex building: a position used for the first time takes the corner's
// normal and coordinate; a later corner reuses a vertex of the same position
// whose normal and coordinate match exactly, else a new vertex is added.
class VertexBuilder {
public:
  VertexBuilder(const std::vector<Vec3>& positions, const std::vector<Vec2>& uvs, const std::vector<Vec3>& normals)
      : positions_(positions), uvs_(uvs), normals_(normals), first_(positions.size(), kNone) {}

  // Walks the chain of vertices already made for this position. Example: position 7 with vertices
  // 3 then 9 checks 3, then 9; on no match it appends a new vertex and links it after 9, so each
  // chain keeps creation order.
  std::uint32_t VertexFor(const Corner& corner) {
    const Vec2 uv = uvs_[corner.uv];
    const Vec3 normal = normals_[corner.normal];
    std::uint32_t previous = kNone;
    for (std::uint32_t v = first_[corner.position]; v != kNone; v = next_[v]) {
      if (SameAttributes(vertices_[v], normal, uv)) return v;
      previous = v;
    }
    const Vec3 p = positions_[corner.position];
    const auto index = static_cast<std::uint32_t>(vertices_.size());
    vertices_.push_back({p.x, p.y, p.z, normal.x, normal.y, normal.z, uv.x, uv.y});
    next_.push_back(kNone);
    if (previous == kNone)
      first_[corner.position] = index;
    else
      next_[previous] = index;
    return index;
  }

  std::vector<ModelVertex>& Vertices() { return vertices_; }

private:
  static constexpr std::uint32_t kNone = 0xFFFFFFFFu;
  const std::vector<Vec3>& positions_;
  const std::vector<Vec2>& uvs_;
  const std::vector<Vec3>& normals_;
  std::vector<std::uint32_t> first_; // first vertex of each position
  std::vector<std::uint32_t> next_;  // next vertex of the same position
  std::vector<ModelVertex> vertices_;
};

} // namespace

namespace model {

void ReadNodeRecords(const formats::ModelContent& file, float scale, std::vector<ModelLight>& lights,
                     std::vector<ModelHelper>& helpers, std::vector<ModelSpline>& splines) {
  // Positions are multiplied by scale, while directions and colours are copied unscaled.
  for (const formats::LightRecord& record : file.lights) {
    ModelLight light;
    light.name = record.name;
    light.type = record.type;
    light.position = ToVec3(record.position) * scale;
    light.direction = ToVec3(record.direction);
    light.colour = {record.color.r, record.color.g, record.color.b};
    light.intensity = record.intensity;
    // A record without user text leaves userText empty, the same as an empty text.
    light.userText = record.userText.hasUserText ? record.userText.text : std::string();
    lights.push_back(std::move(light));
  }
  for (const formats::HelperRecord& record : file.helpers) {
    ModelHelper helper;
    helper.name = record.name;
    helper.position = ToVec3(record.position) * scale;
    // Each helper axis becomes one row of the orientation matrix, X first.
    const Vec3 axes[3] = {ToVec3(record.axisX), ToVec3(record.axisY), ToVec3(record.axisZ)};
    for (int row = 0; row < 3; ++row) {
      helper.orientation.m[row][0] = axes[row].x;
      helper.orientation.m[row][1] = axes[row].y;
      helper.orientation.m[row][2] = axes[row].z;
    }
    helper.userText = record.userText.hasUserText ? record.userText.text : std::string();
    helpers.push_back(std::move(helper));
  }
  for (const formats::SplineRecord& record : file.splines) {
    ModelSpline spline;
    spline.name = record.name;
    spline.origin = ToVec3(record.position) * scale;
    // Only the first spline of a shape is kept; a shape with no splines yields an origin with no
    // points and closed false.
    if (!record.splines.empty()) {
      spline.closed = record.splines.front().closed != 0;
      for (const formats::Vec3f& knot : record.splines.front().knots) spline.points.push_back(ToVec3(knot) * scale);
    }
    spline.userText = record.userText.hasUserText ? record.userText.text : std::string();
    splines.push_back(std::move(spline));
  }
}

} // namespace model

CModel::CModel(CRefManager* resources, CSettings* settings) : resources_(resources), settings_(settings) {}

CModel::~CModel() { Reset(); }

// Releases the geometry through the resource manager and empties every list, so each load starts
// from nothing; the destructor relies on it as well.
void CModel::Reset() {
  geometry_.Clear(resources_);
  loaded_ = false;
  materials_.clear();
  materialCount_ = triangleCount_ = faceGroupCount_ = 0;
  vertices_.clear();
  positions_.clear();
  indices_.clear();
  bounds_ = {};
  collision_.Clear();
  lights_.clear();
  helpers_.clear();
  splines_.clear();
}

bool CModel::Load(render::Device& device, const std::string& file, const std::string& textureFolder, bool ignorePivots,
                  bool withMaterials) {
  Reset();
  std::vector<std::uint8_t> bytes;
  if (!platform::ReadFile(file, bytes)) {
    platform::Trace("Model: cannot open %s\n", file.c_str());
    return false;
  }
  std::string error;
  // With an empty textureFolder, textures are looked up in base::DirectoryPart of the model's own
  // path.
  const std::string folder = textureFolder.empty() ? base::DirectoryPart(file) : textureFolder;
  if (!LoadFromBytes(device, bytes, folder, ignorePivots, withMaterials, &error)) {
    platform::Trace("Model: %s not loaded: %s\n", file.c_str(), error.c_str());
    return false;
  }
  return true;
}

bool CModel::LoadFromBytes(render::Device& device, std::span<const std::uint8_t> bytes,
                           const std::string& textureFolder, bool ignorePivots, bool withMaterials,
                           std::string* error) {
  Reset();
  formats::TmdFile file;
  std::string reason;
  if (!formats::ReadTmd(bytes, file, &reason)) {
    if (error) *error = reason;
    return false;
  }
  // Build may have filled materials, geometry and lists before failing; this second Reset throws
  // that partial state away.
  if (!Build(device, file, textureFolder, ignorePivots, withMaterials, error)) {
    Reset();
    return false;
  }
  loaded_ = true;
  return true;
}

bool CModel::Build(render::Device& device, const formats::TmdFile& file, const std::string& textureFolder,
                   bool ignorePivots, bool withMaterials, std::string* error) {
  const float scale = file.scale;
  // Without withMaterials, a null manager goes to the material, layout and release helpers alike.
  CRefManager* materialSource = withMaterials ? resources_ : nullptr;
  const std::vector<std::string> textureNames = model::ModelTextureNames(file.textures);
  materials_ = model::LoadModelMaterials(materialSource, device, file.materials, textureNames, textureFolder);
  materialCount_ = static_cast<std::uint32_t>(materials_.size());

  // Shared lists of every mesh; each mesh's indices are offset by the list
  // sizes at its start.
  std::vector<Vec3> positions;
  std::vector<Vec2> uvs;
  std::vector<Vec3> normals;
  std::vector<Corner> corners;
  struct CornerTriangle {
    std::array<std::uint32_t, 3> corner;
    std::uint32_t material;
  };
  std::vector<CornerTriangle> triangles;
  for (const formats::MeshRecord& mesh : file.meshes) {
    // The pivot is scaled like the vertices before it is added. Example: vertex (1,0,0) with scale
    // 2 and pivot (0,5,0) ends at (2,10,0).
    const Vec3 pivot = ignorePivots ? Vec3{} : ToVec3(mesh.pivot) * scale;
    const auto positionBase = static_cast<std::uint32_t>(positions.size());
    for (const formats::Vec3f& v : mesh.vertices) {
      const Vec3 p = ToVec3(v) * scale + pivot;
      positions.push_back(p);
      // The bounds grow with every mesh vertex, including vertices that no triangle uses.
      bounds_.Add(p);
    }
    const auto uvBase = static_cast<std::uint32_t>(uvs.size());
    // Coordinates are used only when the per-corner list covers every corner; otherwise the mesh
    // gets one shared (0,0) entry that all its corners point to.
    const bool hasUV = mesh.hasUV && mesh.cornerUV.size() == mesh.CornerCount();
    if (hasUV) {
      for (const formats::Vec2f& uv : mesh.uvs) uvs.push_back({uv.u, -uv.v});
    } else {
      uvs.push_back({0, 0});
    }
    const auto normalBase = static_cast<std::uint32_t>(normals.size());
    // Same rule as coordinates: without a full per-corner normal list, every corner of the mesh
    // shares the normal (0,1,0).
    const bool hasNormals = mesh.hasNormals && mesh.cornerNormal.size() == mesh.CornerCount();
    if (hasNormals) {
      for (const formats::PackedNormal& n : mesh.normals)
        normals.push_back(ToVec3(formats::SwapYZ(formats::DecodeNormal(n))));
    } else {
      normals.push_back({0, 1, 0});
    }
    const auto cornerBase = static_cast<std::uint32_t>(corners.size());
    for (std::size_t c = 0; c < mesh.CornerCount(); ++c) {
      Corner corner;
      // Corner indices are offset by the list sizes at the mesh's start. Example: with 100
      // positions from earlier meshes, cornerVertex 3 becomes position 103.
      corner.position = positionBase + mesh.cornerVertex[c];
      corner.uv = hasUV ? uvBase + mesh.cornerUV[c] : uvBase;
      corner.normal = hasNormals ? normalBase + mesh.cornerNormal[c] : normalBase;
      // The reader checked every index against its table; a corner that
      // still points outside is dropped with its triangles below.
      if (corner.position >= positions.size() || corner.uv >= uvs.size() || corner.normal >= normals.size())
        corner.position = 0xFFFFFFFFu;
      corners.push_back(corner);
    }
    for (const formats::FaceGroup& group : mesh.groups) {
      // Every face group is counted, even one whose faces are all dropped.
      ++faceGroupCount_;
      const std::uint32_t material = model::ClampMaterialIndex(group.material, materials_.size());
      // The group's material decides whether its surviving faces also go to the collision mesh.
      const bool collideable = materials_[material].collideable;
      for (const auto& face : group.faces) {
        CornerTriangle triangle{{}, material};
        bool valid = true;
        for (std::size_t k = 0; k < 3; ++k) {
          // The sum is taken in 64 bits so a large face index cannot wrap around. The && puts the
          // bound check before corners is indexed, and once valid is false the remaining corners
          // are set to 0 without being read.
          const std::uint64_t corner = std::uint64_t{cornerBase} + face[k];
          valid = valid && face[k] < mesh.CornerCount() && corners[corner].position != 0xFFFFFFFFu;
          triangle.corner[k] = valid ? static_cast<std::uint32_t>(corner) : 0;
        }
        if (!valid) continue;
        triangles.push_back(triangle);
        if (collideable) {
          // Collision triangles use the model-wide position indices, not built vertex indices,
          // which is why collision_.Build later receives this positions list.
          collision_.AddTriangle(corners[triangle.corner[0]].position, corners[triangle.corner[1]].position,
                                 corners[triangle.corner[2]].position);
        }
      }
    }
  }
  triangleCount_ = static_cast<std::uint32_t>(triangles.size());

  // The builder keeps references to the three local lists, which therefore must outlive it; they
  // do, since all three live until Build returns.
  VertexBuilder builder(positions, uvs, normals);
  std::vector<model::IndexedTriangle> indexed;
  indexed.reserve(triangles.size());
  for (const CornerTriangle& t : triangles) {
    model::IndexedTriangle out;
    for (std::size_t k = 0; k < 3; ++k) out.v[k] = builder.VertexFor(corners[t.corner[k]]);
    out.material = t.material;
    indexed.push_back(out);
    // Building stops once the count passes the limit, because the result is rejected below anyway;
    // indexed may then hold only part of the triangles.
    if (builder.Vertices().size() > model::kMaxModelVertices) break;
  }
  std::vector<ModelVertex>& vertices = builder.Vertices();
  if (vertices.size() > model::kMaxModelVertices) {
    platform::Trace("Model: more than %zu vertices after vertex building; not loaded\n", model::kMaxModelVertices);
    if (error) *error = "more than 65536 vertices after vertex building";
    // This path releases the loader's material references itself; LoadFromBytes then runs Reset.
    model::ReleaseLoaderReferences(resources_, materials_);
    return false;
  }

  // The order matters. Subsets are laid out from the indexed triangles, vertices are reordered by
  // first use in the resulting index list, and FinishSubsets sees the reordered data. Only then
  // are buckets filled and buffers uploaded.
  model::SubsetLayout layout = model::LayOutSubsets(indexed, materials_, materialSource);
  model::OrderVerticesByFirstUse(vertices, layout.indices);
  model::FinishSubsets(layout.subsets, layout.indices, vertices);
  geometry_.subsets = std::move(layout.subsets);
  geometry_.FillBuckets();
  // A model with no triangles skips the upload. A refused upload is only traced, and the model
  // still counts as loaded.
  if (!indexed.empty() && !geometry_.Upload(device, vertices, layout.indices)) {
    platform::Trace("Model: the device refused the model's buffers\n");
  }
  collision_.Build(positions);
  // The material references are released on success too, as on the failure path above.
  model::ReleaseLoaderReferences(resources_, materials_);

  vertices_ = std::move(vertices);
  indices_ = std::move(layout.indices);
  positions_.reserve(vertices_.size());
  // positions_ mirrors vertices_ one to one after the reordering, so Positions()[i] is vertex i's
  // position; bounds_ instead covers every mesh vertex.
  for (const ModelVertex& v : vertices_) positions_.push_back({v.x, v.y, v.z});

  model::ReadNodeRecords(file, scale, lights_, helpers_, splines_);
  return true;
}

void CModel::Draw(render::Device& device, const render::Matrix& transform, render::Vec3 lightDirection) {
  // Forwards with a null cube map.
  Draw(device, transform, nullptr, lightDirection);
}

void CModel::Draw(render::Device& device, const render::Matrix& transform, CCubeTexture* cube,
                  render::Vec3 lightDirection) {
  // Draw settings are read from settings_ on every call, so a change shows on the next draw.
  model::DrawModel(device, model::ReadDrawSettings(settings_), geometry_, transform, cube, lightDirection);
}

void CModel::DrawGeometryOnly(render::Device& device, const render::Matrix& transform) {
  model::DrawModelGeometryOnly(device, geometry_, transform);
}
