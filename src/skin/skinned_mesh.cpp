/*
 * Turns a .tsm character into a skeleton, per-vertex bone influences, and vertices laid out in the
 * static model's material subsets, uploaded to one vertex buffer and one index buffer. Load reads
 * the file and LoadFromBytes parses it and runs Build. Any failure ends in Reset, so the mesh is
 * left empty with loaded_ false. After loading, Skin recomputes the vertices from a bone palette
 * and rewrites the vertex buffer, skipping both when the palette matches the last one. Draw and
 * DrawGeometryOnly skin first. A device reset drops the vertex buffer and remakes it from the kept
 * vertices.
 */
#include "skin/skinned_mesh.h"

#include <cstring>

#include "base/path.h"
#include "formats/asset_codec.h"
#include "formats/tsm.h"
#include "model/model_draw.h"
#include "platform/file_system.h"
#include "platform/trace.h"
#include "render/device.h"
#include "render/ref_manager.h"

namespace {

render::Vec3 ToVec3(const formats::Vec3f& v) { return {v.x, v.y, v.z}; }

// The empty test keeps memcmp away from null data pointers. Because the comparison is bitwise,
// -0.0 and 0.0 count as different, which only costs one extra recompute.
bool SamePalette(const std::vector<render::Matrix>& last, std::span<const render::Matrix> palette) {
  return last.size() == palette.size() &&
         (palette.empty() || std::memcmp(last.data(), palette.data(), palette.size_bytes()) == 0);
}

} // namespace

CSkinnedMesh::CSkinnedMesh(CRefManager* resources, CSettings* settings) : resources_(resources), settings_(settings) {}

CSkinnedMesh::~CSkinnedMesh() { Reset(); }

// Runs before every load and after a failed Build, so no part of an earlier file survives.
// geometry_.Clear is given the manager so it can hand back what the subsets hold.
void CSkinnedMesh::Reset() {
  geometry_.Clear(resources_);
  loaded_ = false;
  scale_ = 1.0f;
  skeleton_ = skin::Skeleton();
  tags_.clear();
  materials_.clear();
  weights_ = skin::SkinWeights();
  vertices_.clear();
  indices_.clear();
  bindBounds_ = {};
  lastPalette_.clear();
  hasLastPalette_ = false;
}

bool CSkinnedMesh::Load(render::Device& device, const std::string& file) {
  Reset();
  std::vector<std::uint8_t> bytes;
  if (!platform::ReadFile(file, bytes)) {
    platform::Trace("Skinned mesh: cannot open %s\n", file.c_str());
    return false;
  }
  std::string error;
  if (!LoadFromBytes(device, bytes, base::DirectoryPart(file), &error)) {
    platform::Trace("Skinned mesh: %s not loaded: %s\n", file.c_str(), error.c_str());
    return false;
  }
  return true;
}

bool CSkinnedMesh::LoadFromBytes(render::Device& device, std::span<const std::uint8_t> bytes,
                                 const std::string& textureFolder, std::string* error) {
  Reset();
  formats::TsmFile file;
  std::string reason;
  if (!formats::ReadTsm(bytes, file, &reason)) {
    if (error) *error = reason;
    return false;
  }
  // Build can fail after materials and vertices are filled, so Reset clears that partial state
  // again.
  if (!Build(device, file, textureFolder, error)) {
    Reset();
    return false;
  }
  loaded_ = true;
  return true;
}

bool CSkinnedMesh::Build(render::Device& device, const formats::TsmFile& file, const std::string& textureFolder,
                         std::string* error) {
  // The check comes before any allocation; 16-bit indices cannot reach past this vertex count.
  if (file.VertexTotal() > model::kMaxModelVertices) {
    if (error) *error = "more than 65536 vertices";
    return false;
  }
  scale_ = file.scale;
  skeleton_.Build(file.bones, scale_);
  for (const formats::TsmTag& tag : file.tags)
    tags_.push_back({tag.name, tag.userText.hasUserText ? tag.userText.text : std::string()});

  const std::vector<std::string> textureNames = model::ModelTextureNames(file.textures);
  materials_ = model::LoadModelMaterials(resources_, device, file.materials, textureNames, textureFolder);

  std::vector<model::IndexedTriangle> triangles;
  vertices_.reserve(file.VertexTotal());
  for (const formats::TsmMesh& mesh : file.meshes) {
    // Triangle indices in the file are local to their own mesh, and adding base moves them into
    // the shared list. For example, if the first mesh has 100 vertices, index 5 of the second mesh
    // becomes 105.
    const auto base = static_cast<std::uint32_t>(vertices_.size());
    std::size_t next = 0;
    for (std::size_t v = 0; v < mesh.VertexCount(); ++v) {
      model::ModelVertex vertex;
      // A vertex without texture coordinates keeps the default u and v of ModelVertex.
      if (v < mesh.texCoords.size()) {
        vertex.u = mesh.texCoords[v].u;
        vertex.v = mesh.texCoords[v].v;
      }
      vertices_.push_back(vertex);
      weights_.BeginVertex();
      // Influences of all vertices lie back to back, and next walks through them across vertices.
      // The clamp stops a bad count from reading past the end: a count of 3 with 2 influences left
      // reads 2.
      const std::size_t count = std::min<std::size_t>(mesh.influenceCounts[v], mesh.influences.size() - next);
      for (std::size_t i = 0; i < count; ++i) {
        const formats::TsmInfluence& influence = mesh.influences[next++];
        // The normal is moved into the game's frame by swapping Y and Z. The offset is scaled like
        // the bone translations so that both stay in one unit.
        const render::Vec3 normal = ToVec3(formats::SwapYZ(formats::DecodeNormal(influence.normal)));
        weights_.Add(influence.bone, influence.weight, ToVec3(influence.offset) * scale_, normal);
      }
    }
    for (const formats::TsmTriangle& t : mesh.triangles) {
      model::IndexedTriangle triangle;
      for (std::size_t k = 0; k < 3; ++k) triangle.v[k] = base + t.vertices[k];
      triangle.material = model::ClampMaterialIndex(t.material, materials_.size());
      triangles.push_back(triangle);
    }
  }
  // Skin refuses a palette shorter than BonesUsed, so the file's bone count must cover it.
  if (weights_.BonesUsed() > skeleton_.FileBoneCount()) {
    // The reader refuses such files; kept as a guard for the skinning loop.
    if (error) *error = "an influence names a bone the file does not have";
    model::ReleaseLoaderReferences(resources_, materials_);
    return false;
  }

  // The bind pose gives the first vertices and the box around them.
  skin::SkinVertices(weights_, skeleton_.BindWorld(), vertices_);
  for (const model::ModelVertex& v : vertices_) bindBounds_.Add({v.x, v.y, v.z});

  model::SubsetLayout layout = model::LayOutSubsets(triangles, materials_, resources_);
  model::FinishSubsets(layout.subsets, layout.indices, vertices_);
  geometry_.subsets = std::move(layout.subsets);
  geometry_.FillBuckets();
  indices_ = std::move(layout.indices);
  // Upload is skipped when there are no triangles. A refused upload is only traced: the mesh stays
  // loaded, and Skin skips the buffer write while vertexBuffer is null.
  if (!indices_.empty() && !geometry_.Upload(device, vertices_, indices_))
    platform::Trace("Skinned mesh: the device refused the mesh's buffers\n");
  model::ReleaseLoaderReferences(resources_, materials_);
  // The vertices already hold the bind pose, so remembering it lets SkinBindPose right after
  // loading return without recomputing.
  lastPalette_ = skeleton_.BindWorld();
  hasLastPalette_ = true;
  return true;
}

bool CSkinnedMesh::Skin(std::span<const render::Matrix> palette) {
  if (!loaded_ || palette.size() < weights_.BonesUsed()) return false;
  if (hasLastPalette_ && SamePalette(lastPalette_, palette)) return true;
  if (!skin::SkinVertices(weights_, palette, vertices_)) return false;
  ++skinCount_;
  // With no vertex buffer, after a failed upload or a reset, the vertices are still recomputed and
  // the pose is remembered.
  if (geometry_.vertexBuffer && !geometry_.WriteVertices(vertices_.data(), vertices_.size())) {
    // Not written: forget the pose so the next call writes again.
    hasLastPalette_ = false;
    return false;
  }
  lastPalette_.assign(palette.begin(), palette.end());
  hasLastPalette_ = true;
  return true;
}

void CSkinnedMesh::Draw(render::Device& device, std::span<const render::Matrix> palette,
                        const render::Matrix& transform, CCubeTexture* cube, render::Vec3 lightDirection) {
  if (!loaded_) return;
  // Skin's result is ignored: a short palette draws whatever the buffer last held.
  Skin(palette);
  model::DrawModel(device, model::ReadDrawSettings(settings_), geometry_, transform, cube, lightDirection);
}

void CSkinnedMesh::DrawGeometryOnly(render::Device& device, std::span<const render::Matrix> palette,
                                    const render::Matrix& transform) {
  if (!loaded_) return;
  Skin(palette);
  model::DrawModelGeometryOnly(device, geometry_, transform);
}

void CSkinnedMesh::InvalidateDeviceObjects() {
  geometry_.vertexBuffer.reset();
  hasLastPalette_ = false;
  lastPalette_.clear();
}

void CSkinnedMesh::RestoreDeviceObjects(render::Device& device) {
  hasLastPalette_ = false;
  lastPalette_.clear();
  // The buffer is remade only for a loaded mesh whose index buffer exists (the upload succeeded)
  // and whose vertex buffer is gone, so a second restore creates nothing.
  if (!loaded_ || vertices_.empty() || !geometry_.indexBuffer || geometry_.vertexBuffer) return;
  // Vertices are capped at 65536 at 32 bytes each, which is at most 2 MiB, so the size fits in 32
  // bits.
  const auto bytes = static_cast<std::uint32_t>(vertices_.size() * sizeof(model::ModelVertex));
  geometry_.vertexBuffer = device.CreateVertexBuffer(bytes, model::kModelVertexFormat);
  if (!geometry_.vertexBuffer || !geometry_.WriteVertices(vertices_.data(), vertices_.size()))
    platform::Trace("Skinned mesh: the vertex buffer could not be made again after a reset\n");
}
