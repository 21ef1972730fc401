/*
 * Reads and writes .tsm skinned mesh files, along with the 30-byte transform records shared with
 * .tsa. ReadTsmContent reads the header counts, the texture and material tables and the tags,
 * which carry user text only in the V2.0 layout. It then reads each mesh block and checks the
 * header's vertexTotal against them, and reads the bones last. Influence bone indices are checked
 * only then, once the bone count is known. WriteTsm keeps the same order, and WriteMeshBlock
 * patches each block's offsets as its sections begin.
 */
#include "formats/tsm.h"

#include "formats/parse_support.h"

namespace formats {

std::array<Vec3f, 3> DecodeRotationRows(const TransformRecord& record) {
  auto row = [](const std::array<std::int16_t, 3>& r) {
    return Vec3f{DecodeRotation(r[0]), DecodeRotation(r[1]), DecodeRotation(r[2])};
  };
  return {row(record.axisX), row(record.axisY), row(record.axisZ)};
}

void EncodeRotationRows(const std::array<Vec3f, 3>& rows, TransformRecord& record) {
  auto row = [](const Vec3f& v) {
    return std::array<std::int16_t, 3>{EncodeRotation(v.x), EncodeRotation(v.y), EncodeRotation(v.z)};
  };
  record.axisX = row(rows[0]);
  record.axisY = row(rows[1]);
  record.axisZ = row(rows[2]);
}

std::size_t TsmFile::VertexTotal() const {
  std::size_t total = 0;
  for (const TsmMesh& mesh : meshes) total += mesh.VertexCount();
  return total;
}

namespace detail {

// A translation followed by nine 16-bit rotation values, row by row.
void ReadTransform(ByteReader& in, TransformRecord& record) {
  ReadVec3(in, record.translation);
  for (auto* row : {&record.axisX, &record.axisY, &record.axisZ}) {
    for (std::int16_t& value : *row) value = in.I16();
  }
}

void WriteTransform(ByteWriter& out, const TransformRecord& record) {
  WriteVec3(out, record.translation);
  for (const auto* row : {&record.axisX, &record.axisY, &record.axisZ}) {
    for (std::int16_t value : *row) out.I16(value);
  }
}

} // namespace detail

namespace {

using detail::Parser;

// 64 name bytes plus nine 4-byte fields: trianglesOffset sits at 80, texCoordsOffset at 88,
// verticesOffset at 92 and endOffset at 96.
constexpr std::size_t kBlockHeaderBytes = 100;
constexpr std::size_t kNameBytes = 64;
// Smallest bone record: an empty name's zero byte, the parent index and a transform, 35 bytes.
constexpr std::size_t kMinBoneBytes = 1 + 4 + kTransformRecordBytes;
static_assert(sizeof(TsmTriangle) == 16 && sizeof(Vec2f) == 8);

struct BlockHeader {
  std::uint32_t vertexCount = 0;
  std::uint32_t triangleCount = 0;
  std::uint32_t trianglesOffset = 0;
  std::uint32_t texCoordsOffset = 0;
  std::uint32_t verticesOffset = 0;
  std::uint32_t endOffset = 0;
};

// True when `count` elements of `size` bytes starting at `offset` lie inside
// the block, after its header.
bool SectionInBlock(std::uint32_t offset, std::uint64_t count, std::size_t size, std::uint32_t end) {
  // The offsets are unsigned; offset <= end is tested first, so end - offset cannot wrap.
  return offset >= kBlockHeaderBytes && offset <= end && count * size <= end - offset;
}

// Influences of all vertices are appended to one flat list, and each vertex's count is checked
// before its influences are read. Example: 50 bytes left before blockEnd allow 50 / 22 = 2
// influences; the division avoids multiplying a large count.
bool ReadVertices(Parser& p, std::size_t blockEnd, std::uint32_t vertexCount, TsmMesh& mesh) {
  mesh.influenceCounts.resize(vertexCount);
  mesh.influences.reserve(vertexCount);
  for (std::uint32_t& count : mesh.influenceCounts) {
    count = p.in.U32();
    std::size_t offset = p.in.Offset();
    if (!p.Ok()) return false;
    if (offset > blockEnd || count > (blockEnd - offset) / kInfluenceBytes) {
      return p.Fail("a vertex's influences run past the end of its block");
    }
    for (std::uint32_t i = 0; i < count; ++i) {
      TsmInfluence& influence = mesh.influences.emplace_back();
      influence.bone = p.in.U32();
      detail::ReadVec3(p.in, influence.offset);
      influence.normal.latitude = p.in.U8();
      influence.normal.longitude = p.in.U8();
      influence.weight = p.in.F32();
    }
  }
  return p.Ok();
}

bool ReadMeshBlock(Parser& p, TsmMesh& mesh, std::size_t& nextBlock) {
  const std::size_t start = p.in.Offset();
  if (!p.Bounded(1, kBlockHeaderBytes, "mesh block header")) return false;
  BlockHeader h;
  mesh.name = p.in.FixedString(kNameBytes);
  mesh.flags = p.in.U32();
  mesh.materialSlots = p.in.U32();
  h.vertexCount = p.in.U32();
  h.triangleCount = p.in.U32();
  h.trianglesOffset = p.in.U32();
  mesh.reserved = p.in.U32();
  h.texCoordsOffset = p.in.U32();
  h.verticesOffset = p.in.U32();
  h.endOffset = p.in.U32();
  if (!p.Ok()) return false;
  // The end must at least cover the header and must lie within the bytes left from the block
  // start.
  if (h.endOffset < kBlockHeaderBytes || h.endOffset > p.in.Size() - start) {
    return p.Fail("end offset " + std::to_string(h.endOffset) + " lies outside the file");
  }
  if (!SectionInBlock(h.trianglesOffset, h.triangleCount, sizeof(TsmTriangle), h.endOffset) ||
      !SectionInBlock(h.texCoordsOffset, h.vertexCount, sizeof(Vec2f), h.endOffset) ||
      !SectionInBlock(h.verticesOffset, h.vertexCount, 4, h.endOffset)) {
    return p.Fail("a section lies outside its block");
  }

  p.in.Seek(start + h.trianglesOffset);
  if (!p.Array(mesh.triangles, h.triangleCount, "triangle")) return false;
  for (const TsmTriangle& t : mesh.triangles) {
    // The indices are unsigned, so only the upper bound needs checking.
    if (t.vertices[0] >= h.vertexCount || t.vertices[1] >= h.vertexCount || t.vertices[2] >= h.vertexCount) {
      return p.Fail("a triangle refers to a vertex beyond the vertex count " + std::to_string(h.vertexCount));
    }
  }
  p.in.Seek(start + h.texCoordsOffset);
  if (!p.Array(mesh.texCoords, h.vertexCount, "texture coordinate")) return false;
  p.in.Seek(start + h.verticesOffset);
  if (!ReadVertices(p, start + h.endOffset, h.vertexCount, mesh)) return false;
  // The caller resumes at the block's end offset, skipping any trailing bytes.
  nextBlock = start + h.endOffset;
  return true;
}

// Every parent is -1 or a bone index, and following parents from any bone
// reaches a root: the bones form a forest without cycles.
bool ParentsFormForest(const std::vector<TsmBone>& bones) {
  enum State : std::uint8_t {
    kUnseen,
    kOnPath,
    kDone
  };
  // A bone is marked kOnPath while its parent chain is walked and kDone once that chain is known
  // to reach a root, so each bone is walked once overall.
  std::vector<State> state(bones.size(), kUnseen);
  std::vector<std::size_t> path;
  for (std::size_t i = 0; i < bones.size(); ++i) {
    path.clear();
    std::size_t b = i;
    for (;;) {
      if (state[b] == kDone) break;
      // Meeting a bone already on the current path means a cycle. Example: 0's parent is 1 and 1's
      // parent is 0, so the walk from 0 comes back to 0.
      if (state[b] == kOnPath) return false;
      state[b] = kOnPath;
      path.push_back(b);
      std::int32_t parent = bones[b].parent;
      if (parent == -1) break;
      if (parent < 0 || static_cast<std::size_t>(parent) >= bones.size()) return false;
      b = static_cast<std::size_t>(parent);
    }
    for (std::size_t done : path) state[done] = kDone;
  }
  return true;
}

bool ReadBones(Parser& p, TsmFile& out) {
  p.At("bones");
  std::uint32_t boneCount = 0;
  // Rejects a bone count that would need more than the remaining bytes at 35 bytes per bone.
  if (!p.Count(boneCount, kMinBoneBytes, "bone")) return false;
  out.bones.resize(boneCount);
  for (std::uint32_t i = 0; i < boneCount; ++i) {
    p.At("bone", i);
    TsmBone& bone = out.bones[i];
    bone.name = p.in.ZString();
    bone.parent = p.in.I32();
    detail::ReadTransform(p.in, bone.bind);
    if (!p.Ok()) return false;
  }
  p.At("bones");
  if (!ParentsFormForest(out.bones)) return p.Fail("a bone parent is out of range or forms a cycle");
  // Meshes were read before the bones, so their influence indices can only be checked now.
  for (const TsmMesh& mesh : out.meshes) {
    for (const TsmInfluence& influence : mesh.influences) {
      if (influence.bone >= boneCount) {
        return p.Fail("an influence refers to bone " + std::to_string(influence.bone) + " of " +
                      std::to_string(boneCount));
      }
    }
  }
  return true;
}

bool ReadTsmContent(Parser& p, TsmFile& out) {
  out.version = p.in.FixedString(5);
  out.scale = p.in.F32();
  std::uint32_t meshCount = p.in.U32();
  std::uint32_t vertexTotal = p.in.U32();
  std::uint32_t tagCount = p.in.U32();
  std::uint32_t materialCount = p.in.U32();
  std::uint32_t textureCount = p.in.U32();
  if (!p.Ok()) return false;
  const bool version2 = out.IsVersion2();
  // A version-2 tag needs at least its zero byte and the 16-bit flag; a version-1 tag only the
  // zero byte.
  if (!p.Bounded(meshCount, kBlockHeaderBytes, "mesh") || !p.Bounded(tagCount, version2 ? 3 : 1, "tag")) {
    return false;
  }
  if (!detail::ReadTextureEntries(p, textureCount, out.textures)) return false;
  if (!detail::ReadMaterialRecords(p, materialCount, out.materials)) return false;

  out.tags.resize(tagCount);
  for (std::uint32_t i = 0; i < tagCount; ++i) {
    p.At("tag", i);
    out.tags[i].name = p.in.ZString();
    if (version2) {
      out.tags[i].userText.hasUserText = p.in.U16();
      if (out.tags[i].userText.hasUserText) out.tags[i].userText.text = p.in.ZString();
    }
    if (!p.Ok()) return false;
  }

  out.meshes.resize(meshCount);
  std::uint64_t vertexSum = 0;
  for (std::uint32_t i = 0; i < meshCount; ++i) {
    p.At("mesh", i);
    std::size_t next = 0;
    if (!ReadMeshBlock(p, out.meshes[i], next)) return false;
    vertexSum += out.meshes[i].VertexCount();
    p.in.Seek(next);
  }
  p.At("header");
  // Unlike .tam, the total must match exactly.
  if (vertexSum != vertexTotal) {
    return p.Fail("vertexTotal " + std::to_string(vertexTotal) + " differs from the blocks' " +
                  std::to_string(vertexSum) + " vertices");
  }
  return ReadBones(p, out);
}

void WriteMeshBlock(ByteWriter& out, const TsmMesh& mesh) {
  const std::size_t start = out.Size();
  const std::size_t vertexCount = mesh.VertexCount();
  // Stores the current length relative to the block start into the header field at `field`.
  auto patch = [&](std::size_t field) { out.PatchU32(start + field, static_cast<std::uint32_t>(out.Size() - start)); };
  detail::WriteFixedName(out, mesh.name, kNameBytes);
  out.U32(mesh.flags);
  out.U32(mesh.materialSlots);
  out.U32(static_cast<std::uint32_t>(vertexCount));
  out.U32(static_cast<std::uint32_t>(mesh.triangles.size()));
  out.U32(0); // trianglesOffset
  out.U32(mesh.reserved);
  out.U32(0); // texCoordsOffset
  out.U32(0); // verticesOffset
  out.U32(0); // endOffset

  patch(80);
  detail::WriteArray(out, mesh.triangles);
  patch(88);
  // Missing texture coordinates are written as (0, 0) so that exactly vertexCount pairs follow.
  for (std::size_t v = 0; v < vertexCount; ++v) {
    Vec2f st = v < mesh.texCoords.size() ? mesh.texCoords[v] : Vec2f{};
    out.F32(st.u);
    out.F32(st.v);
  }
  patch(92);
  std::size_t next = 0;
  for (std::uint32_t count : mesh.influenceCounts) {
    // Each vertex stores at most the influences left in the list, and the written count matches
    // what follows. Example: counts {2, 2} with 3 influences write 2, then 1.
    std::size_t stored = std::min<std::size_t>(count, mesh.influences.size() - next);
    out.U32(static_cast<std::uint32_t>(stored));
    for (std::size_t i = 0; i < stored; ++i) {
      const TsmInfluence& influence = mesh.influences[next++];
      out.U32(influence.bone);
      detail::WriteVec3(out, influence.offset);
      out.U8(influence.normal.latitude);
      out.U8(influence.normal.longitude);
      out.F32(influence.weight);
    }
  }
  patch(96);
}

} // namespace

bool ReadTsm(std::span<const std::uint8_t> bytes, TsmFile& out, std::string* error) {
  Parser p(bytes, "tsm");
  out = TsmFile{};
  bool ok = ReadTsmContent(p, out);
  return p.Finish(ok, error);
}

std::vector<std::uint8_t> WriteTsm(const TsmFile& file) {
  ByteWriter out;
  out.FixedString(file.version, 5); // all five bytes: "V2.0V" is not "V2.0"
  out.F32(file.scale);
  out.U32(static_cast<std::uint32_t>(file.meshes.size()));
  // Computed from the meshes, so the reader's exact-match check holds.
  out.U32(static_cast<std::uint32_t>(file.VertexTotal()));
  out.U32(static_cast<std::uint32_t>(file.tags.size()));
  out.U32(static_cast<std::uint32_t>(file.materials.size()));
  out.U32(static_cast<std::uint32_t>(file.textures.size()));
  detail::WriteTextureEntries(out, file.textures);
  detail::WriteMaterialRecords(out, file.materials);
  const bool version2 = file.IsVersion2();
  for (const TsmTag& tag : file.tags) {
    detail::WriteText(out, tag.name);
    if (!version2) continue;
    out.U16(tag.userText.hasUserText);
    if (tag.userText.hasUserText) detail::WriteText(out, tag.userText.text);
  }
  for (const TsmMesh& mesh : file.meshes) WriteMeshBlock(out, mesh);
  // Bones come after all mesh blocks, matching the reader.
  out.U32(static_cast<std::uint32_t>(file.bones.size()));
  for (const TsmBone& bone : file.bones) {
    detail::WriteText(out, bone.name);
    out.I32(bone.parent);
    detail::WriteTransform(out, bone.bind);
  }
  return std::move(out.Data());
}

} // namespace formats
