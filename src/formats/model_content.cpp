/*
 * Reads and writes the body of model and scene files: a scale and six counts, then the texture,
 * material, mesh, light, helper and spline tables in that order. While reading, the Parser is
 * named after each table and record, every count is bounded against the bytes left before anything
 * is allocated, and corner, vertex, texture-coordinate, normal and face indices are range-checked.
 * The writers mirror each reader field for field and take every count from a vector size. The
 * `scene` flag switches on the hasUV2 field, the interleaved second coordinate set and the
 * light-map materials.
 */
#include "formats/model_content.h"

#include "formats/parse_support.h"

#include <algorithm>

namespace formats {
namespace detail {
namespace {

// The arrays below are copied in bulk; their records must have no padding.
static_assert(sizeof(Vec3f) == 12 && sizeof(Vec2f) == 8 && sizeof(PackedNormal) == 2);
// Color16 and face triples are copied in bulk as well, so each must be exactly its packed fields.
static_assert(sizeof(Color16) == 6 && sizeof(std::array<std::uint32_t, 3>) == 12);

// Pivot 12, corner count 4, vertex count 4, hasUV 2, hasNormals 2, colour count 4, face count 4
// and group count 4 make 36 bytes for a mesh with empty tables. A scene mesh adds 2 for hasUV2.
constexpr std::size_t kMinMeshBytes = 12 + 4 + 4 + 2 + 2 + 4 + 4 + 4;
// Material 2 plus face count 4; a light-map material adds 2.
constexpr std::size_t kMinFaceGroupBytes = 2 + 4;
// An empty name's terminator, type 2, four vectors and the colour at 12 bytes each, intensity 4
// and the user-text flag 2 make 69 bytes.
constexpr std::size_t kMinLightBytes = 1 + 2 + 5 * 12 + 4 + 2;
// Terminator, position and three axes at 12 bytes each, and the user-text flag: 51 bytes.
constexpr std::size_t kMinHelperBytes = 1 + 4 * 12 + 2;
// Terminator, position, spline count and user-text flag: 17 bytes.
constexpr std::size_t kMinSplineRecordBytes = 1 + 12 + 2 + 2;
// Knot count plus the closed byte.
constexpr std::size_t kMinSplineBytes = 2 + 1;

// Returns true for an empty vector, so a table that is absent passes.
bool AllBelow(const std::vector<std::uint32_t>& indices, std::size_t limit) {
  return std::all_of(indices.begin(), indices.end(), [limit](std::uint32_t i) { return i < limit; });
}

// The text follows only when the flag is non-zero. The final Ok also covers the flag read.
bool ReadUserText(Parser& p, UserText& out) {
  out.hasUserText = p.in.U16();
  if (out.hasUserText) out.text = p.in.ZString();
  return p.Ok();
}

void WriteUserText(ByteWriter& out, const UserText& userText) {
  out.U16(userText.hasUserText);
  if (userText.hasUserText) WriteText(out, userText.text);
}

// With two sets, the file interleaves each corner's first and second index (8 bytes per corner),
// so both vectors are filled in one pass. A single set is one packed u32 array.
bool ReadCornerTables(Parser& p, bool twoSets, std::size_t cornerCount, MeshRecord& mesh) {
  if (!twoSets) return p.Array(mesh.cornerUV, cornerCount, "texture-coordinate index");
  if (!p.Bounded(cornerCount, 8, "texture-coordinate index pair")) return false;
  mesh.cornerUV.resize(cornerCount);
  mesh.cornerUV2.resize(cornerCount);
  for (std::size_t i = 0; i < cornerCount; ++i) {
    mesh.cornerUV[i] = p.in.U32();
    mesh.cornerUV2[i] = p.in.U32();
  }
  return p.Ok();
}

// faceCount is kept as stored and is never compared with the groups. Each face's three corner
// indices must lie below cornerCount.
bool ReadFaceGroups(Parser& p, bool lightMapMaterials, std::size_t cornerCount, MeshRecord& mesh) {
  std::uint32_t groupCount = 0;
  mesh.faceCount = p.in.U32();
  std::size_t minGroupBytes = kMinFaceGroupBytes + (lightMapMaterials ? 2 : 0);
  if (!p.Count(groupCount, minGroupBytes, "face group")) return false;
  mesh.groups.resize(groupCount);
  for (FaceGroup& group : mesh.groups) {
    group.material = p.in.U16();
    if (lightMapMaterials) group.lightMapMaterial = p.in.U16();
    std::uint32_t faceCount = 0;
    if (!p.Count(faceCount, 12, "face")) return false;
    if (!p.Array(group.faces, faceCount, "face")) return false;
    for (const auto& face : group.faces) {
      if (face[0] >= cornerCount || face[1] >= cornerCount || face[2] >= cornerCount) {
        return p.Fail("a face refers to a corner beyond the corner count " + std::to_string(cornerCount));
      }
    }
  }
  return true;
}

bool ReadMesh(Parser& p, bool scene, MeshRecord& mesh) {
  ReadVec3(p.in, mesh.pivot);
  // Only scene meshes store hasUV2; for a model the field is left untouched.
  if (scene) mesh.hasUV2 = p.in.U16();
  std::uint32_t cornerCount = 0;
  std::uint32_t count = 0;
  // Corners come before vertices in the file, so their vertex indices can only be checked after
  // the vertex table below has been read.
  if (!p.Count(cornerCount, 4, "corner")) return false;
  if (!p.Array(mesh.cornerVertex, cornerCount, "corner")) return false;
  if (!p.Count(count, 12, "vertex") || !p.Array(mesh.vertices, count, "vertex")) return false;
  if (!AllBelow(mesh.cornerVertex, mesh.vertices.size())) {
    return p.Fail("a corner refers to a vertex beyond the vertex count " + std::to_string(count));
  }

  mesh.hasUV = p.in.U16();
  if (mesh.hasUV) {
    // The second set is present only for a scene mesh with a non-zero hasUV2. Both index tables
    // point into the one merged uvs array.
    if (!ReadCornerTables(p, scene && mesh.hasUV2, cornerCount, mesh)) return false;
    if (!p.Count(count, 8, "texture coordinate") || !p.Array(mesh.uvs, count, "texture coordinate")) {
      return false;
    }
    // cornerUV2 stays empty for a single set, and AllBelow passes it.
    if (!AllBelow(mesh.cornerUV, count) || !AllBelow(mesh.cornerUV2, count)) {
      return p.Fail("a corner refers to a texture coordinate beyond the count " + std::to_string(count));
    }
  }

  mesh.hasNormals = p.in.U16();
  if (mesh.hasNormals) {
    if (!p.Array(mesh.cornerNormal, cornerCount, "normal index")) return false;
    if (!p.Count(count, 2, "normal") || !p.Array(mesh.normals, count, "normal")) return false;
    if (!AllBelow(mesh.cornerNormal, count)) {
      return p.Fail("a corner refers to a normal beyond the normal count " + std::to_string(count));
    }
  }

  // The colour count is only bounded by the bytes left; it is not compared with the corner count.
  if (!p.Count(count, 6, "colour") || !p.Array(mesh.colors, count, "colour")) return false;
  // Face groups carry a light-map material under the same condition as the second coordinate set.
  if (!ReadFaceGroups(p, scene && mesh.hasUV2, cornerCount, mesh)) return false;
  return p.Ok();
}

// Mirrors ReadMesh field by field. Corner tables shorter than cornerCount are padded with index 0,
// so the stored layout matches the corner count that is written.
void WriteMesh(ByteWriter& out, bool scene, const MeshRecord& mesh) {
  const std::size_t cornerCount = mesh.CornerCount();
  const bool twoSets = scene && mesh.hasUV2;
  WriteVec3(out, mesh.pivot);
  if (scene) out.U16(mesh.hasUV2);
  out.U32(static_cast<std::uint32_t>(cornerCount));
  WriteArray(out, mesh.cornerVertex);
  out.U32(static_cast<std::uint32_t>(mesh.vertices.size()));
  WriteArray(out, mesh.vertices);

  out.U16(mesh.hasUV);
  if (mesh.hasUV) {
    // For example, with cornerCount 3 and cornerUV {4, 5}, the third pair's first index is written
    // as 0.
    if (twoSets) {
      for (std::size_t i = 0; i < cornerCount; ++i) {
        out.U32(i < mesh.cornerUV.size() ? mesh.cornerUV[i] : 0);
        out.U32(i < mesh.cornerUV2.size() ? mesh.cornerUV2[i] : 0);
      }
    } else {
      WriteU32Table(out, mesh.cornerUV, cornerCount);
    }
    out.U32(static_cast<std::uint32_t>(mesh.uvs.size()));
    WriteArray(out, mesh.uvs);
  }

  out.U16(mesh.hasNormals);
  if (mesh.hasNormals) {
    WriteU32Table(out, mesh.cornerNormal, cornerCount);
    out.U32(static_cast<std::uint32_t>(mesh.normals.size()));
    WriteArray(out, mesh.normals);
  }

  out.U32(static_cast<std::uint32_t>(mesh.colors.size()));
  WriteArray(out, mesh.colors);
  out.U32(mesh.faceCount);
  out.U32(static_cast<std::uint32_t>(mesh.groups.size()));
  for (const FaceGroup& group : mesh.groups) {
    out.U16(group.material);
    // Written under the same condition that ReadFaceGroups uses to read it.
    if (twoSets) out.U16(group.lightMapMaterial);
    out.U32(static_cast<std::uint32_t>(group.faces.size()));
    WriteArray(out, group.faces);
  }
}

bool ReadLight(Parser& p, LightRecord& light) {
  light.name = p.in.ZString();
  light.type = p.in.U16();
  ReadVec3(p.in, light.position);
  ReadVec3(p.in, light.axisX);
  ReadVec3(p.in, light.axisY);
  ReadVec3(p.in, light.direction);
  // A braced list evaluates its elements left to right, so the three reads land in r, g, b order.
  light.color = {p.in.F32(), p.in.F32(), p.in.F32()};
  light.intensity = p.in.F32();
  // ReadUserText ends with Ok, which also reports an overrun in any of the fields above.
  return ReadUserText(p, light.userText);
}

void WriteLight(ByteWriter& out, const LightRecord& light) {
  WriteText(out, light.name);
  out.U16(light.type);
  WriteVec3(out, light.position);
  WriteVec3(out, light.axisX);
  WriteVec3(out, light.axisY);
  WriteVec3(out, light.direction);
  out.F32(light.color.r);
  out.F32(light.color.g);
  out.F32(light.color.b);
  out.F32(light.intensity);
  WriteUserText(out, light.userText);
}

bool ReadHelper(Parser& p, HelperRecord& helper) {
  helper.name = p.in.ZString();
  ReadVec3(p.in, helper.position);
  ReadVec3(p.in, helper.axisX);
  ReadVec3(p.in, helper.axisY);
  ReadVec3(p.in, helper.axisZ);
  return ReadUserText(p, helper.userText);
}

void WriteHelper(ByteWriter& out, const HelperRecord& helper) {
  WriteText(out, helper.name);
  WriteVec3(out, helper.position);
  WriteVec3(out, helper.axisX);
  WriteVec3(out, helper.axisY);
  WriteVec3(out, helper.axisZ);
  WriteUserText(out, helper.userText);
}

bool ReadSpline(Parser& p, SplineRecord& record) {
  record.name = p.in.ZString();
  ReadVec3(p.in, record.position);
  std::uint16_t splineCount = p.in.U16();
  // Ok is tested first because an overrun leaves splineCount at 0, which would pass the bound and
  // hide the failure.
  if (!p.Ok() || !p.Bounded(splineCount, kMinSplineBytes, "spline")) return false;
  record.splines.resize(splineCount);
  for (Spline& spline : record.splines) {
    std::uint16_t knotCount = p.in.U16();
    spline.closed = p.in.U8();
    // Each knot is a packed 12-byte vector copied in bulk, and Array bounds knotCount against the
    // bytes left.
    if (!p.Ok() || !p.Array(spline.knots, knotCount, "knot")) return false;
  }
  return ReadUserText(p, record.userText);
}

void WriteSpline(ByteWriter& out, const SplineRecord& record) {
  WriteText(out, record.name);
  WriteVec3(out, record.position);
  // Both counts are stored as u16, so at most 65535 splines, and 65535 knots per spline, are
  // written and the rest are not. For example, 70000 knots store their first 65535.
  std::size_t splineCount = std::min<std::size_t>(record.splines.size(), 0xFFFF);
  out.U16(static_cast<std::uint16_t>(splineCount));
  for (std::size_t s = 0; s < splineCount; ++s) {
    const Spline& spline = record.splines[s];
    std::size_t knotCount = std::min<std::size_t>(spline.knots.size(), 0xFFFF);
    out.U16(static_cast<std::uint16_t>(knotCount));
    out.U8(spline.closed);
    out.Bytes(spline.knots.data(), knotCount * sizeof(Vec3f));
  }
  WriteUserText(out, record.userText);
}

// Shared table loop: At(name) comes first so that a bad count is reported without an index, then
// each record is named with its index before readOne runs. It stops at the first record readOne
// refuses.
template <class Record, class ReadOne>
bool ReadRecords(Parser& p, const char* name, std::uint32_t count, std::size_t minBytes, std::vector<Record>& out,
                 ReadOne readOne) {
  p.At(name);
  if (!p.Bounded(count, minBytes, name)) return false;
  out.resize(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    p.At(name, i);
    if (!readOne(p, out[i])) return false;
  }
  return true;
}

} // namespace

bool ReadModelContent(Parser& p, bool scene, ModelContent& out) {
  p.At("header");
  // The header holds the scale, then counts in mesh, light, helper, spline, material, texture
  // order. The tables themselves follow in a different order: textures, materials, meshes, lights,
  // helpers, splines.
  out.scale = p.in.F32();
  std::uint32_t meshCount = p.in.U32();
  std::uint32_t lightCount = p.in.U32();
  std::uint32_t helperCount = p.in.U32();
  std::uint32_t splineCount = p.in.U32();
  std::uint32_t materialCount = p.in.U32();
  std::uint32_t textureCount = p.in.U32();
  if (!p.Ok()) return false;
  // Every table follows the header, so each count is bounded by what is left.
  const std::size_t minMeshBytes = kMinMeshBytes + (scene ? 2 : 0);
  if (!p.Bounded(meshCount, minMeshBytes, "mesh") || !p.Bounded(lightCount, kMinLightBytes, "light") ||
      !p.Bounded(helperCount, kMinHelperBytes, "helper") || !p.Bounded(splineCount, kMinSplineRecordBytes, "spline")) {
    return false;
  }
  // The texture and material counts are bounded inside their own readers.
  if (!ReadTextureEntries(p, textureCount, out.textures)) return false;
  if (!ReadMaterialRecords(p, materialCount, out.materials)) return false;
  // Binds scene so that ReadMesh fits the two-argument callback ReadRecords calls.
  auto readMesh = [scene](Parser& parser, MeshRecord& mesh) { return ReadMesh(parser, scene, mesh); };
  // The && chain stops at the first table that fails, leaving the Parser's first message in place.
  return ReadRecords(p, "mesh", meshCount, minMeshBytes, out.meshes, readMesh) &&
         ReadRecords(p, "light", lightCount, kMinLightBytes, out.lights, ReadLight) &&
         ReadRecords(p, "helper", helperCount, kMinHelperBytes, out.helpers, ReadHelper) &&
         ReadRecords(p, "spline", splineCount, kMinSplineRecordBytes, out.splines, ReadSpline);
}

// Counts go out in header order, and the tables follow in the order the reader expects, with
// textures and materials first.
void WriteModelContent(ByteWriter& out, bool scene, const ModelContent& content) {
  out.F32(content.scale);
  out.U32(static_cast<std::uint32_t>(content.meshes.size()));
  out.U32(static_cast<std::uint32_t>(content.lights.size()));
  out.U32(static_cast<std::uint32_t>(content.helpers.size()));
  out.U32(static_cast<std::uint32_t>(content.splines.size()));
  out.U32(static_cast<std::uint32_t>(content.materials.size()));
  out.U32(static_cast<std::uint32_t>(content.textures.size()));
  WriteTextureEntries(out, content.textures);
  WriteMaterialRecords(out, content.materials);
  for (const MeshRecord& mesh : content.meshes) WriteMesh(out, scene, mesh);
  for (const LightRecord& light : content.lights) WriteLight(out, light);
  for (const HelperRecord& helper : content.helpers) WriteHelper(out, helper);
  for (const SplineRecord& spline : content.splines) WriteSpline(out, spline);
}

} // namespace detail
} // namespace formats
