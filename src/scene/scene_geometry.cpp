/*
 * Turns a parsed .tsn file into drawable scene geometry. Load reads the file, LoadFromBytes parses
 * it and Build converts each mesh: it merges corners with equal attributes into shared vertices,
 * splits face groups into material subsets (adding reversed copies for two-sided materials),
 * records one mirror plane per reflective material, and fills a vertex and an index buffer.
 * Surviving subsets are then sorted into render buckets by mode. Every load starts with Reset,
 * which releases the material and light-map references the subsets hold; the destructor calls
 * Reset as well.
 */
#include "scene/scene_geometry.h"

#include "base/path.h"
#include "formats/tsn.h"
#include "platform/file_system.h"
#include "platform/trace.h"
#include "render/material.h"
#include "render/ref_manager.h"
#include "settings/settings.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <tuple>

using render::Vec2;
using render::Vec3;

namespace scene {
namespace {

Vec3 ToVec3(const formats::Vec3f& v) { return {v.x, v.y, v.z}; }

// Each 16-bit channel is clamped to 255, not scaled, and alpha is forced opaque; for example r =
// 300, g = 128, b = 0 packs to 0xFFFF8000.
std::uint32_t PackColour(const formats::Color16& c) {
  auto byte = [](std::uint16_t v) { return static_cast<std::uint32_t>(std::min<std::uint16_t>(v, 255)); };
  return 0xFF000000u | byte(c.r) << 16 | byte(c.g) << 8 | byte(c.b);
}

// One vertex of any scene layout before packing.
struct SceneVertex {
  Vec3 position;
  // Defaults are an up normal and opaque white, which a vertex keeps when its mesh lacks that
  // attribute.
  Vec3 normal{0, 1, 0};
  std::uint32_t colour = 0xFFFFFFFFu;
  Vec2 uv, uv2;
};

// The tangent frame of every vertex, for meshes with normal-mapped subsets:
// tangents follow the growth of u across the faces, binormal = normal x
// tangent, all of unit length. A mesh without normals uses the area-weighted
// normals of its faces (`triangles` holds each face once, not the reversed
// copies of two-sided ones).
void BuildTangentFrames(const std::vector<SceneVertex>& vertices, const std::vector<std::uint32_t>& triangles,
                        bool hasNormals, SceneMesh& out) {
  const std::size_t count = vertices.size();
  std::vector<Vec3> positions(count), normals(count);
  std::vector<Vec2> uvs(count);
  for (std::size_t i = 0; i < count; ++i) {
    positions[i] = vertices[i].position;
    uvs[i] = vertices[i].uv;
    if (hasNormals) normals[i] = render::Normalize(vertices[i].normal);
  }
  // Faces are summed without normalising, so each face's cross product (twice its area) weights
  // its corners by size.
  if (!hasNormals) {
    for (std::size_t t = 0; t + 2 < triangles.size(); t += 3) {
      const std::uint32_t a = triangles[t], b = triangles[t + 1], c = triangles[t + 2];
      const Vec3 face = render::Cross(positions[b] - positions[a], positions[c] - positions[a]);
      for (std::uint32_t v : {a, b, c}) normals[v] += face;
    }
    for (Vec3& n : normals) n = render::Normalize(n);
  }
  std::vector<std::uint16_t> indices(triangles.begin(), triangles.end());
  out.tangents = render::ComputeTangents(positions, normals, uvs, indices);
  out.binormals.resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    // A normal that is still zero (for example, a vertex used only by degenerate faces) is
    // replaced by a unit vector perpendicular to its tangent, so the binormal cross product below
    // has length.
    if (normals[i] == Vec3{})
      normals[i] = render::Normalize(render::Cross(out.tangents[i], render::AnyPerpendicular(out.tangents[i])));
    out.binormals[i] = render::Normalize(render::Cross(normals[i], out.tangents[i]));
  }
  out.normals = std::move(normals);
}

// Writes fields in the layout order position, [normal], colour, uv, [uv2]; the caller advances
// `out` by the full stride after each vertex.
void PackVertex(const SceneVertex& v, std::uint32_t format, std::uint8_t* out) {
  auto put = [&out](const void* data, std::size_t bytes) {
    std::memcpy(out, data, bytes);
    out += bytes;
  };
  put(&v.position, 12);
  if (format & render::fvf::kNormal) put(&v.normal, 12);
  put(&v.colour, 4);
  put(&v.uv, 8);
  if (render::fvf::TexCount(format) > 1) put(&v.uv2, 8);
}

model::RenderMode SceneMode(model::RenderMode mode) {
  // The scene never binds a material's own cube map.
  if (mode == model::RenderMode::ReflectiveOwnCube) return model::RenderMode::Reflective;
  if (mode == model::RenderMode::ReflectiveOwnCubeLast) return model::RenderMode::ReflectiveLast;
  return mode;
}

} // namespace

// Chooses among the four layouts; the light-map variants add the second texture set.
std::uint32_t SceneVertexFormat(bool hasNormals, bool hasLightMap) {
  if (hasNormals) return hasLightMap ? kSceneFormatNormalLightMap : kSceneFormatNormal;
  return hasLightMap ? kSceneFormatColourLightMap : kSceneFormatColour;
}

// Each valid triangle adds its unit normal, so a large face counts no more than a small one.
// Triangles with an out-of-range corner are skipped. The !(length > 1e-6) test also rejects NaN,
// and `normal` is left untouched when false is returned.
bool AverageNormal(std::span<const Vec3> positions, std::span<const std::uint32_t> indices, Vec3& normal) {
  Vec3 sum;
  for (std::size_t i = 0; i + 2 < indices.size(); i += 3) {
    if (indices[i] >= positions.size() || indices[i + 1] >= positions.size() || indices[i + 2] >= positions.size())
      continue;
    const Vec3 a = positions[indices[i]], b = positions[indices[i + 1]], c = positions[indices[i + 2]];
    sum += render::Normalize(render::Cross(b - a, c - a));
  }
  const float length = render::Length(sum);
  if (!(length > 1e-6f)) return false;
  normal = sum * (1.0f / length);
  return true;
}

CScene::CScene(CRefManager* resources, CSettings* settings) : resources_(resources), settings_(settings) {}

CScene::~CScene() { Reset(); }

// Each channel is clamped to [0, 1] and scaled to 0..255 by truncation, with negatives and NaN
// giving 0 and alpha left at 0; for example 0.5 gives 127.
std::uint32_t CScene::Pack(Vec3 c) {
  auto channel = [](float v) {
    if (!(v > 0.0f)) return 0u;
    return static_cast<std::uint32_t>(std::min(v, 1.0f) * 255.0f);
  };
  return channel(c.x) << 16 | channel(c.y) << 8 | channel(c.z);
}

void CScene::Reset() {
  // References taken in Build are released before the subsets that hold them are cleared.
  for (SceneSubset& subset : subsets_) {
    if (resources_ && subset.material) resources_->Release(subset.material);
    if (resources_ && subset.lightMap) resources_->Release(subset.lightMap);
  }
  subsets_.clear();
  for (auto& bucket : buckets_) bucket.clear();
  meshes_.clear();
  mirrors_.clear();
  materials_.clear();
  lights_.clear();
  helpers_.clear();
  splines_.clear();
  bounds_ = {};
  triangleCount_ = 0;
  ambient_ = background_ = {};
  loaded_ = false;
}

bool CScene::Load(render::Device& device, const std::string& file, bool reflections) {
  Reset();
  std::vector<std::uint8_t> bytes;
  if (!platform::ReadFile(file, bytes)) {
    platform::Trace("Scene: cannot open %s\n", file.c_str());
    return false;
  }
  std::string error;
  // The file's directory is passed on as the folder in which the materials' textures are looked
  // up.
  if (!LoadFromBytes(device, bytes, base::DirectoryPart(file), reflections, &error)) {
    platform::Trace("Scene: %s not loaded: %s\n", file.c_str(), error.c_str());
    return false;
  }
  return true;
}

bool CScene::LoadFromBytes(render::Device& device, std::span<const std::uint8_t> bytes, const std::string& folder,
                           bool reflections, std::string* error) {
  Reset();
  formats::TsnFile file;
  if (!formats::ReadTsn(bytes, file, error)) return false;
  // A failed parse leaves the scene reset and loaded_ false.
  loaded_ = Build(device, file, folder, reflections);
  return loaded_;
}

bool CScene::Build(render::Device& device, const formats::TsnFile& file, const std::string& folder, bool reflections) {
  const float scale = file.scale;
  ambient_ = {file.ambient.r, file.ambient.g, file.ambient.b};
  background_ = {file.background.r, file.background.g, file.background.b};
  const std::vector<std::string> textureNames = model::ModelTextureNames(file.textures);
  materials_ = model::LoadModelMaterials(resources_, device, file.materials, textureNames, folder);
  // A light-map index of 0xFFFF, or any other outside the table, means no
  // light map (unlike a face group's material, which clamps).
  auto lightMapOf = [&](std::uint16_t index) -> CMaterial* {
    if (index >= materials_.size()) return nullptr;
    return materials_[index].material;
  };

  for (const formats::MeshRecord& mesh : file.meshes) {
    const auto meshIndex = static_cast<std::uint32_t>(meshes_.size());
    const Vec3 pivot = ToVec3(mesh.pivot) * scale;
    const std::size_t corners = mesh.CornerCount();
    // A per-corner table is used only when its size matches the corner count; otherwise the
    // attribute counts as absent.
    const bool hasUV = mesh.hasUV && mesh.cornerUV.size() == corners;
    const bool hasUV2 = mesh.hasUV2 != 0;
    // The second UV table also requires the first; when it is unusable but hasUV2 is set, the mesh
    // still gets the light-map layout and light maps, with uv2 left at (0, 0).
    const bool uv2Table = hasUV && hasUV2 && mesh.cornerUV2.size() == corners;
    const bool hasNormals = mesh.hasNormals && mesh.cornerNormal.size() == corners;
    const bool hasColours = mesh.colors.size() == corners;

    // Vertex building: corners with equal attributes share a vertex.
    using Key = std::tuple<std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t>;
    // Absent attributes use 0xFFFFFFFF in the key, so corners that differ only in unused tables
    // still share one vertex.
    std::map<Key, std::uint32_t> shared;
    std::vector<SceneVertex> vertices;
    std::vector<std::uint32_t> cornerVertex(corners, 0xFFFFFFFFu);
    for (std::size_t c = 0; c < corners; ++c) {
      const std::uint32_t position = mesh.cornerVertex[c];
      // A corner with an out-of-range position keeps the 0xFFFFFFFF marker, and any face that uses
      // it is dropped below.
      if (position >= mesh.vertices.size()) continue;
      const std::uint32_t uv = hasUV ? mesh.cornerUV[c] : 0xFFFFFFFFu;
      const std::uint32_t uv2 = uv2Table ? mesh.cornerUV2[c] : 0xFFFFFFFFu;
      const std::uint32_t normal = hasNormals ? mesh.cornerNormal[c] : 0xFFFFFFFFu;
      const std::uint32_t colour = hasColours ? PackColour(mesh.colors[c]) : 0xFFFFFFFFu;
      const Key key{position, uv, uv2, normal, colour};
      auto found = shared.find(key);
      if (found != shared.end()) {
        cornerVertex[c] = found->second;
        continue;
      }
      SceneVertex v;
      v.position = ToVec3(mesh.vertices[position]) * scale + pivot;
      // V is negated when the coordinates are copied; an index outside the uv table leaves the
      // coordinate at zero.
      if (uv < mesh.uvs.size()) v.uv = {mesh.uvs[uv].u, -mesh.uvs[uv].v};
      if (uv2 < mesh.uvs.size()) v.uv2 = {mesh.uvs[uv2].u, -mesh.uvs[uv2].v};
      if (normal < mesh.normals.size()) {
        // Stored normals are decoded and their Y and Z swapped before use.
        const formats::Vec3f n = formats::SwapYZ(formats::DecodeNormal(mesh.normals[normal]));
        v.normal = ToVec3(n);
      }
      v.colour = colour;
      bounds_.Add(v.position);
      const auto index = static_cast<std::uint32_t>(vertices.size());
      shared.emplace(key, index);
      vertices.push_back(v);
      cornerVertex[c] = index;
    }
    // The mesh is dropped entirely, with no subsets and no buffers, when it has too many shared
    // vertices.
    if (vertices.size() > model::kMaxModelVertices) {
      platform::Trace("Scene: a mesh has more than %zu vertices; skipped\n", model::kMaxModelVertices);
      continue;
    }

    std::vector<Vec3> positions;
    positions.reserve(vertices.size());
    for (const SceneVertex& v : vertices) positions.push_back(v.position);
    std::vector<std::uint32_t> indices, singleSided;
    std::vector<SceneSubset> subsets;
    bool normalMapped = false;
    for (const formats::FaceGroup& group : mesh.groups) {
      const std::uint32_t material = model::ClampMaterialIndex(group.material, materials_.size());
      const model::LoadedMaterial& loaded = materials_[material];
      SceneSubset subset;
      subset.mesh = meshIndex;
      subset.materialIndex = material;
      subset.mode = SceneMode(loaded.mode);
      subset.twoSided = loaded.twoSided;
      subset.visible = loaded.visible;
      // Subsets of one mesh index into the same list, each starting where the previous group
      // ended.
      subset.firstIndex = static_cast<std::uint32_t>(indices.size());
      for (const auto& face : group.faces) {
        std::array<std::uint32_t, 3> v{};
        bool valid = true;
        for (std::size_t k = 0; k < 3; ++k) {
          // Once a corner fails, `valid` stays false, so the face is skipped rather than partly
          // written.
          valid = valid && face[k] < corners && cornerVertex[face[k]] != 0xFFFFFFFFu;
          if (valid) v[k] = cornerVertex[face[k]];
        }
        if (valid) indices.insert(indices.end(), {v[0], v[1], v[2]});
      }
      const std::size_t single = indices.size();
      // singleSided gets each face once, for tangent frames, before two-sided copies are added.
      singleSided.insert(singleSided.end(), indices.begin() + subset.firstIndex, indices.end());
      if (subset.twoSided) {
        // Each face (a, b, c) gains a copy (c, b, a) with reversed winding, appended after the
        // group's own faces.
        for (std::size_t i = subset.firstIndex; i < single; i += 3)
          indices.insert(indices.end(), {indices[i + 2], indices[i + 1], indices[i]});
      }
      // The count includes reversed copies: four faces in a two-sided group give 8.
      subset.triangleCount = static_cast<std::uint32_t>((indices.size() - subset.firstIndex) / 3);
      // Empty groups are dropped before any reference is taken, so Reset has nothing to release
      // for them.
      if (subset.triangleCount == 0) continue;
      if (loaded.material && resources_) subset.material = resources_->AddMaterialRef(loaded.material);
      // Light maps are looked up only for meshes flagged with a second UV set.
      if (hasUV2) {
        if (CMaterial* lightMap = lightMapOf(group.lightMapMaterial); lightMap && resources_)
          subset.lightMap = resources_->AddMaterialRef(lightMap);
      }
      // The mirror plane of a reflective face group.
      if (subset.mode == model::RenderMode::Reflective && subset.material) {
        Vec3 normal;
        const std::span<const std::uint32_t> own(indices.data() + subset.firstIndex, single - subset.firstIndex);
        // Only the first face group with a given material defines its mirror plane; later ones
        // reuse it.
        const bool known = std::any_of(mirrors_.begin(), mirrors_.end(),
                                       [&](const Mirror& m) { return m.material == subset.material; });
        if (!known && AverageNormal(positions, own, normal)) {
          // d is taken from the pivot, so the plane passes through the mesh pivot: normal (0, 1,
          // 0) with pivot (0, 2, 0) gives d = -2, the plane y = 2.
          mirrors_.push_back({subset.material, {normal.x, normal.y, normal.z, -render::Dot(normal, pivot)}});
          // A render target is created only once per material and only when reflections are
          // requested.
          if (reflections && !subset.material->GetRenderTargetTexture())
            subset.material->EnableRenderTarget(device, kMirrorTargetSize, kMirrorTargetSize);
        }
      }
      normalMapped = normalMapped || subset.mode == model::RenderMode::NormalMapped;
      subsets.push_back(subset);
    }
    // No subset survived, so the mesh gets no buffers and no entry in meshes_.
    if (indices.empty()) continue;

    SceneMesh built;
    built.format = SceneVertexFormat(hasNormals, hasUV2);
    built.stride = render::fvf::VertexSize(built.format);
    built.pivot = pivot;
    built.vertexCount = static_cast<std::uint32_t>(vertices.size());
    // Tangent frames are built only when some subset of the mesh uses the normal-mapped mode.
    if (normalMapped) BuildTangentFrames(vertices, singleSided, hasNormals, built);
    built.vertexBuffer = device.CreateVertexBuffer(built.vertexCount * built.stride, built.format);
    built.indexBuffer = device.CreateIndexBuffer(static_cast<std::uint32_t>(indices.size()));
    void* vertexBytes = nullptr;
    std::uint16_t* indexOut = nullptr;
    // If a lock fails, the buffer stays unfilled, but the mesh and its subsets are still kept.
    if (built.vertexBuffer && built.vertexBuffer->Lock(0, 0, &vertexBytes) && vertexBytes) {
      auto* out = static_cast<std::uint8_t*>(vertexBytes);
      for (const SceneVertex& v : vertices) {
        PackVertex(v, built.format, out);
        out += built.stride;
      }
      built.vertexBuffer->Unlock();
    }
    if (built.indexBuffer && built.indexBuffer->Lock(0, 0, &indexOut) && indexOut) {
      // Indices are written as 16-bit values.
      for (std::size_t i = 0; i < indices.size(); ++i) indexOut[i] = static_cast<std::uint16_t>(indices[i]);
      built.indexBuffer->Unlock();
    }
    // Each subset records the range of vertices and the box its indices touch. Subsets join
    // subsets_ only now, after the mesh is kept, so subset.mesh matches the mesh's index in
    // meshes_.
    for (SceneSubset& subset : subsets) {
      std::uint32_t lowest = 0xFFFFFFFFu, highest = 0;
      for (std::size_t i = subset.firstIndex; i < subset.firstIndex + std::size_t{subset.triangleCount} * 3; ++i) {
        lowest = std::min(lowest, indices[i]);
        highest = std::max(highest, indices[i]);
        subset.box.Add(positions[indices[i]]);
      }
      subset.minVertex = lowest;
      subset.maxVertex = highest;
      triangleCount_ += subset.triangleCount;
      subsets_.push_back(subset);
    }
    meshes_.push_back(std::move(built));
  }
  // Buckets are indexed by render mode and hold indices into subsets_, filled once all meshes are
  // built.
  for (std::uint32_t i = 0; i < subsets_.size(); ++i) buckets_[static_cast<std::size_t>(subsets_[i].mode)].push_back(i);
  // Subsets hold their own references by now, so the loader's references can be released.
  model::ReleaseLoaderReferences(resources_, materials_);
  // Lights, helpers and splines use the same scale as the geometry.
  model::ReadNodeRecords(file, scale, lights_, helpers_, splines_);
  // Build reports success even when no mesh produced geometry.
  return true;
}

} // namespace scene
