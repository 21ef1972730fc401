/*
 * Loads a .tam morph animation into memory and serves blended frames from it. Load reads the file,
 * ReadTam parses it and Build checks its counts before filling positions and normals per frame,
 * tag origins and rotations, materials, subsets and one vertex buffer. Frame numbers from
 * animation lists go through StoredFrame or StoredFrameIndex, which apply the frame map and frame
 * factor. Refresh rewrites the shared buffer with a blend of two frames, skipping the write when
 * that blend is already there. TagTransform gives the matching tag matrix, and Draw renders
 * whatever Refresh last wrote.
 */
#include "model/morph_model.h"

#include <algorithm>
#include <cmath>

#include "base/path.h"
#include "formats/tam.h"
#include "model/model_draw.h"
#include "platform/file_system.h"
#include "platform/trace.h"
#include "render/device.h"
#include "render/ref_manager.h"

namespace {

using render::Vec3;

Vec3 ToVec3(const formats::Vec3f& v) { return {v.x, v.y, v.z}; }

// The three axes fill the rows of the rotation part; the quaternion is normalised so TagTransform
// can Slerp between frames.
render::Quaternion RotationOf(const formats::TamTagFrame& frame) {
  render::Matrix m;
  for (int row = 0; row < 3; ++row) {
    const Vec3 axis = ToVec3(frame.axes[static_cast<std::size_t>(row)]);
    m.m[row][0] = axis.x;
    m.m[row][1] = axis.y;
    m.m[row][2] = axis.z;
  }
  return render::Normalize(render::QuaternionRotationMatrix(m));
}

} // namespace

CMorphModel::CMorphModel(CRefManager* resources, CSettings* settings) : resources_(resources), settings_(settings) {}

CMorphModel::~CMorphModel() { Reset(); }

void CMorphModel::Reset() {
  geometry_.Clear(resources_);
  loaded_ = false;
  name_.clear();
  frameCount_ = 0;
  frameFactor_ = 1.0f;
  frameMap_.clear();
  vertexTotal_ = 0;
  positions_.clear();
  normals_.clear();
  tags_.clear();
  bounds_ = {};
  materials_.clear();
  blended_.clear();
  lastCurrent_ = lastNext_ = 0;
  lastPhase_ = 0.0f;
}

bool CMorphModel::Load(render::Device& device, const std::string& file) {
  Reset();
  std::vector<std::uint8_t> bytes;
  if (!platform::ReadFile(file, bytes)) {
    platform::Trace("Morph model: cannot open %s\n", file.c_str());
    return false;
  }
  std::string error;
  if (!LoadFromBytes(device, bytes, base::DirectoryPart(file), &error))
    platform::Trace("Morph model: %s not loaded: %s\n", file.c_str(), error.c_str());
  // True means only that the file was read; a parse or build failure is traced and leaves the
  // model empty.
  return true;
}

bool CMorphModel::LoadFromBytes(render::Device& device, std::span<const std::uint8_t> bytes,
                                const std::string& textureFolder, std::string* error) {
  Reset();
  formats::TamFile file;
  std::string reason;
  if (!formats::ReadTam(bytes, file, &reason)) {
    if (error) *error = reason;
    return false;
  }
  // A failed Build may have filled part of the data, so Reset clears it again and IsLoaded stays
  // false.
  if (!Build(device, file, bytes.size(), textureFolder, error)) {
    Reset();
    return false;
  }
  loaded_ = true;
  return true;
}

bool CMorphModel::Build(render::Device& device, const formats::TamFile& file, std::size_t fileBytes,
                        const std::string& textureFolder, std::string* error) {
  auto fail = [&](const char* reason) {
    if (error) *error = reason;
    return false;
  };
  // Both counts are used later as indices and scales; zero frames would also make ClampFrame
  // underflow.
  if (file.frameCount == 0 || file.divisor == 0) return fail("no frames or a divisor of 0");
  if (file.vertexTotal > model::kMaxModelVertices) return fail("more than 65536 vertices");
  const std::uint64_t vertexFrames = std::uint64_t{file.vertexTotal} * file.frameCount;
  // The cap grows with the file: kMaxVertexFrames is 4 << 20 (4194304), and a 64 MiB file raises
  // it to 8388608.
  if (vertexFrames > std::max<std::uint64_t>(kMaxVertexFrames, fileBytes / 8))
    return fail("more vertex frames than the file can describe");
  // Tag frames are stored frame-major, one per tag per frame: the frame f of tag t sits at f *
  // tags + t.
  if (file.tagFrames.size() != std::size_t{file.tags.size()} * file.frameCount) return fail("tag frames missing");

  frameCount_ = file.frameCount;
  frameFactor_ = file.FrameFactor();
  vertexTotal_ = file.vertexTotal;
  // A frame map is used only from version 3 and only when it has exactly one entry per stored
  // frame.
  if (file.version >= 3 && file.frameMap.size() == file.frameCount) frameMap_ = file.frameMap;
  name_ = file.surfaces.empty() ? std::string() : file.surfaces.front().name;

  // A null manager gives geometry-only materials, and the same source is passed to LayOutSubsets.
  CRefManager* materialSource = resources_;
  const std::vector<std::string> textureNames = model::ModelTextureNames(file.textures);
  materials_ = model::LoadModelMaterials(materialSource, device, file.materials, textureNames, textureFolder);

  const float scale = file.scale;
  for (std::size_t t = 0; t < file.tags.size(); ++t) {
    model::MorphTag tag;
    tag.name = file.tags[t].name;
    tag.userText = file.tags[t].userText.hasUserText ? file.tags[t].userText.text : std::string();
    tag.origins.reserve(frameCount_);
    tag.rotations.reserve(frameCount_);
    for (std::uint32_t f = 0; f < frameCount_; ++f) {
      const formats::TamTagFrame& frame = file.tagFrames[std::size_t{f} * file.tags.size() + t];
      tag.origins.push_back(ToVec3(frame.origin) * scale);
      tag.rotations.push_back(RotationOf(frame));
    }
    tags_.push_back(std::move(tag));
  }

  // Every frame of every vertex; a surface with fewer stored frames keeps
  // its last one, vertices past the surfaces stay at the origin.
  const float vertexScale = file.VertexScale();
  positions_.assign(static_cast<std::size_t>(vertexFrames), Vec3{});
  normals_.assign(static_cast<std::size_t>(vertexFrames), Vec3{0, 1, 0});
  blended_.assign(vertexTotal_, model::ModelVertex{});
  std::vector<model::IndexedTriangle> triangles;
  std::uint32_t vertexBase = 0;
  for (const formats::TamSurface& surface : file.surfaces) {
    // Surfaces are packed one after another into the single vertex range; vertexBase is the first
    // vertex of the current surface.
    if (std::uint64_t{vertexBase} + surface.vertexCount > vertexTotal_) return fail("surfaces beyond vertexTotal");
    if (surface.vertices.size() != std::size_t{surface.frameCount} * surface.vertexCount)
      return fail("surface vertices missing");
    for (std::uint32_t f = 0; f < frameCount_; ++f) {
      if (surface.frameCount == 0) break;
      // Example: a surface storing 3 frames in a 10-frame file repeats its frame 2 for frames 3 to
      // 9.
      const std::uint32_t stored = std::min(f, surface.frameCount - 1);
      for (std::uint32_t v = 0; v < surface.vertexCount; ++v) {
        const formats::MorphVertex& source = surface.vertices[std::size_t{stored} * surface.vertexCount + v];
        // Positions and normals are laid out frame-major, one block of vertexTotal_ entries per
        // frame, as Positions() documents.
        const std::size_t index = std::size_t{vertexTotal_} * f + vertexBase + v;
        positions_[index] = ToVec3(formats::DecodeMorphPosition(source, vertexScale));
        normals_[index] = ToVec3(formats::DecodeMorphNormal(source));
      }
    }
    // UVs do not animate, so they are written once into blended_; missing UVs stay at their
    // default.
    for (std::uint32_t v = 0; v < surface.vertexCount && v < surface.uvs.size(); ++v) {
      blended_[vertexBase + v].u = surface.uvs[v].u;
      blended_[vertexBase + v].v = surface.uvs[v].v;
    }
    for (const formats::TamTriangle& triangle : surface.triangles) {
      model::IndexedTriangle out;
      bool valid = true;
      for (std::size_t k = 0; k < 3; ++k) {
        const std::int32_t v = triangle.vertices[k];
        // Indices are checked against their own surface and then offset by vertexBase; a triangle
        // with any bad index is dropped.
        valid = valid && v >= 0 && static_cast<std::uint32_t>(v) < surface.vertexCount;
        out.v[k] = vertexBase + static_cast<std::uint32_t>(valid ? v : 0);
      }
      if (!valid) continue;
      out.material = model::ClampMaterialIndex(triangle.material, materials_.size());
      triangles.push_back(out);
    }
    vertexBase += surface.vertexCount;
  }
  // The bounds cover every vertex in every frame, so they hold whichever blend is drawn.
  for (const Vec3& p : positions_) bounds_.Add(p);

  // blended_ starts as stored frame 0, which matches lastCurrent_ = lastNext_ = 0 and lastPhase_ =
  // 0, so a first Refresh(0, 0, 0) rightly skips the write.
  for (std::uint32_t v = 0; v < vertexTotal_; ++v) {
    model::ModelVertex& out = blended_[v];
    out.x = positions_[v].x, out.y = positions_[v].y, out.z = positions_[v].z;
    out.nx = normals_[v].x, out.ny = normals_[v].y, out.nz = normals_[v].z;
  }
  model::SubsetLayout layout = model::LayOutSubsets(triangles, materials_, materialSource);
  model::FinishSubsets(layout.subsets, layout.indices, blended_);
  geometry_.subsets = std::move(layout.subsets);
  geometry_.FillBuckets();
  // A model without triangles uploads no buffers; a refused upload is traced but the load still
  // succeeds.
  if (!triangles.empty() && !geometry_.Upload(device, blended_, layout.indices))
    platform::Trace("Morph model: the device refused the buffers\n");
  // Runs only after LayOutSubsets, so the loader's references are released once the subsets have
  // been built from them.
  model::ReleaseLoaderReferences(resources_, materials_);
  return true;
}

double CMorphModel::StoredFrame(std::int64_t frame) const {
  if (frameMap_.empty()) return static_cast<double>(frame) * frameFactor_;
  std::size_t last = 0;
  // Picks the last map entry not above frame. Example: map {0, 10, 30}, factor 0.5, frame 20 gives
  // 1 + (20 - 10) * 0.5 = 6; without a map, frame 7 gives 3.5.
  for (std::size_t i = 0; i < frameMap_.size(); ++i)
    if (frameMap_[i] <= frame) last = i;
  return static_cast<double>(last) + static_cast<double>(frame - std::int64_t{frameMap_[last]}) * frameFactor_;
}

std::uint32_t CMorphModel::StoredFrameIndex(std::int64_t frame) const {
  if (frameCount_ == 0) return 0;
  // Rounds half up, so 3.5 gives 4. NaN and values up to 0 give 0, and anything past the end gives
  // frameCount_ - 1.
  const double rounded = std::floor(StoredFrame(frame) + 0.5);
  if (!(rounded > 0)) return 0;
  return rounded >= frameCount_ - 1 ? frameCount_ - 1 : static_cast<std::uint32_t>(rounded);
}

void CMorphModel::Refresh(std::uint32_t current, std::uint32_t next, float phase) {
  if (!loaded_ || frameCount_ == 0) return;
  current = ClampFrame(current);
  next = ClampFrame(next);
  // The cache test uses exact equality, so any change of phase rewrites every vertex.
  if (current == lastCurrent_ && next == lastNext_ && phase == lastPhase_) return;
  const Vec3* p0 = positions_.data() + std::size_t{vertexTotal_} * current;
  const Vec3* p1 = positions_.data() + std::size_t{vertexTotal_} * next;
  const Vec3* n0 = normals_.data() + std::size_t{vertexTotal_} * current;
  const Vec3* n1 = normals_.data() + std::size_t{vertexTotal_} * next;
  for (std::uint32_t v = 0; v < vertexTotal_; ++v) {
    model::ModelVertex& out = blended_[v];
    out.x = p0[v].x + phase * (p1[v].x - p0[v].x);
    out.y = p0[v].y + phase * (p1[v].y - p0[v].y);
    out.z = p0[v].z + phase * (p1[v].z - p0[v].z);
    out.nx = n0[v].x + phase * (n1[v].x - n0[v].x);
    out.ny = n0[v].y + phase * (n1[v].y - n0[v].y);
    out.nz = n0[v].z + phase * (n1[v].z - n0[v].z);
  }
  geometry_.WriteVertices(blended_.data(), blended_.size());
  lastCurrent_ = current;
  lastNext_ = next;
  lastPhase_ = phase;
}

render::Matrix CMorphModel::TagTransform(std::size_t tag, std::uint32_t current, std::uint32_t next,
                                         float phase) const {
  if (tag >= tags_.size() || frameCount_ == 0) return render::Matrix::Identity();
  const model::MorphTag& t = tags_[tag];
  current = ClampFrame(current);
  next = ClampFrame(next);
  // The rotation is spherically interpolated between quaternions, while the origin is lerped.
  render::Matrix m = render::RotationQuaternion(render::Slerp(t.rotations[current], t.rotations[next], phase));
  const Vec3 origin = render::Lerp(t.origins[current], t.origins[next], phase);
  // The translation goes in row 3, the same row convention RotationOf uses for the axes.
  m.m[3][0] = origin.x;
  m.m[3][1] = origin.y;
  m.m[3][2] = origin.z;
  return m;
}

void CMorphModel::Draw(render::Device& device, const render::Matrix& transform, CCubeTexture* cube,
                       render::Vec3 lightDirection) {
  // The draw settings are read from settings_ on every draw.
  model::DrawModel(device, model::ReadDrawSettings(settings_), geometry_, transform, cube, lightDirection);
}

void CMorphModel::DrawGeometryOnly(render::Device& device, const render::Matrix& transform) {
  model::DrawModelGeometryOnly(device, geometry_, transform);
}
