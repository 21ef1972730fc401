/*
 * Reads and writes .tam morph animation files. ReadTamContent finds the version from the leading
 * tag, then reads the header counts, the shared texture and material tables, the tags, the
 * frame-major tag frames, the frame map from version 3 on, and then each surface. ReadSurface
 * reaches its three sections through offsets relative to the surface start and reports where the
 * next surface begins. WriteTam keeps the same order, and WriteSurface writes zero offsets that it
 * patches as each section starts. One Parser carries the read position and failure state through
 * all the readers.
 */
#include "formats/tam.h"

#include "formats/parse_support.h"

#include <algorithm>

namespace formats {

// WriteTam writes the larger of this sum and vertexTotal, so the reader's check that surface
// vertices never exceed vertexTotal holds for written files.
std::size_t TamFile::SurfaceVertexSum() const {
  std::size_t total = 0;
  for (const TamSurface& surface : surfaces) total += surface.vertexCount;
  return total;
}

namespace {

using detail::Parser;

constexpr std::size_t kNameBytes = 64;
// 64 name bytes plus ten 4-byte fields: triangleOffset sits at 84, uvOffset at 92, vertexOffset at
// 96 and endOffset at 100, the positions WriteSurface patches.
constexpr std::size_t kSurfaceHeaderBytes = 104;
constexpr std::size_t kTagFrameBytes = 48;
// Entry i is version i + 2; both the reader's detection loop and the writer index this table that
// way.
constexpr const char* kVersionTags[] = {"V2.0", "V3.0", "V4.0"};
// These pin the in-memory records to their on-disk sizes so they can be copied as raw bytes, as
// the writer does with vertices and tag frames.
static_assert(sizeof(TamTagFrame) == kTagFrameBytes && sizeof(TamTriangle) == 16);
static_assert(sizeof(MorphVertex) == 8 && sizeof(Vec2f) == 8);

// Zero records used to pad tables that are shorter than their announced counts.
const MorphVertex kZeroVertex{};
const TamTagFrame kZeroTagFrame{};

// Counts and offsets are read signed so negative values can be rejected; offsets are relative to
// the surface start.
struct SurfaceHeader {
  std::int32_t frameCount = 0;
  std::int32_t vertexCount = 0;
  std::int32_t triangleCount = 0;
  std::int32_t triangleOffset = 0;
  std::int32_t uvOffset = 0;
  std::int32_t vertexOffset = 0;
  std::int32_t endOffset = 0;
};

// True when `count` elements of `size` bytes at `offset` lie inside the
// surface, after its header.
bool SectionInSurface(std::int32_t offset, std::uint64_t count, std::size_t size, std::int32_t end) {
  // offset <= end is tested first, so end - offset is never negative. Example: offset 104, end 304
  // and 10 triangles of 16 bytes give 160 <= 200, so the section fits.
  return offset >= static_cast<std::int32_t>(kSurfaceHeaderBytes) && offset <= end &&
         count * size <= static_cast<std::uint64_t>(end - offset);
}

// Validates the whole header before reading any section, then sets `next` to start + endOffset;
// the caller seeks there, so bytes after the last section are skipped.
bool ReadSurface(Parser& p, const TamFile& file, TamSurface& surface, std::size_t& next) {
  const std::size_t start = p.in.Offset();
  if (!p.Bounded(1, kSurfaceHeaderBytes, "surface header")) return false;
  SurfaceHeader h;
  surface.name = p.in.FixedString(kNameBytes);
  surface.flags = p.in.I32();
  h.frameCount = p.in.I32();
  surface.shaderCount = p.in.I32();
  h.vertexCount = p.in.I32();
  h.triangleCount = p.in.I32();
  h.triangleOffset = p.in.I32();
  surface.shaderOffset = p.in.I32();
  h.uvOffset = p.in.I32();
  h.vertexOffset = p.in.I32();
  h.endOffset = p.in.I32();
  // One check after all ten reads catches a truncated header.
  if (!p.Ok()) return false;
  if (h.frameCount < 0 || h.vertexCount < 0 || h.triangleCount < 0) return p.Fail("a count is negative");
  // After the negativity check the cast keeps the value, so a surface may store fewer frames than
  // the file but never more.
  if (static_cast<std::uint32_t>(h.frameCount) > file.frameCount) {
    return p.Fail("the surface stores " + std::to_string(h.frameCount) + " frames of the file's " +
                  std::to_string(file.frameCount));
  }
  // endOffset counts from the surface start, so it is compared with the bytes left from there
  // rather than with the file size.
  if (h.endOffset <= 0 || static_cast<std::size_t>(h.endOffset) > p.in.Size() - start) {
    return p.Fail("end offset " + std::to_string(h.endOffset) + " lies outside the file");
  }
  // Two 31-bit counts multiply to at most 2^62, which fits in 64 bits.
  const std::uint64_t morphCount = std::uint64_t(h.frameCount) * std::uint64_t(h.vertexCount);
  if (!SectionInSurface(h.triangleOffset, std::uint64_t(h.triangleCount), sizeof(TamTriangle), h.endOffset) ||
      !SectionInSurface(h.uvOffset, std::uint64_t(h.vertexCount), sizeof(Vec2f), h.endOffset) ||
      !SectionInSurface(h.vertexOffset, morphCount, sizeof(MorphVertex), h.endOffset)) {
    return p.Fail("a section lies outside its surface");
  }
  // The counts are stored only after every bounds check has passed.
  surface.frameCount = static_cast<std::uint32_t>(h.frameCount);
  surface.vertexCount = static_cast<std::uint32_t>(h.vertexCount);

  // Each section is found by seeking, so the sections may appear in any order within the surface.
  p.in.Seek(start + static_cast<std::size_t>(h.triangleOffset));
  if (!p.Array(surface.triangles, std::uint64_t(h.triangleCount), "triangle")) return false;
  for (const TamTriangle& t : surface.triangles) {
    for (std::int32_t v : t.vertices) {
      if (v < 0 || v >= h.vertexCount) {
        return p.Fail("a triangle refers to vertex " + std::to_string(v) + " of " + std::to_string(h.vertexCount));
      }
    }
    if (t.material < 0) return p.Fail("a triangle has the negative material " + std::to_string(t.material));
  }
  p.in.Seek(start + static_cast<std::size_t>(h.uvOffset));
  if (!p.Array(surface.uvs, std::uint64_t(h.vertexCount), "texture coordinate")) return false;
  p.in.Seek(start + static_cast<std::size_t>(h.vertexOffset));
  if (!p.Array(surface.vertices, morphCount, "vertex")) return false;
  next = start + static_cast<std::size_t>(h.endOffset);
  return true;
}

// Version 4 stores a zero-terminated name, a 16-bit flag and, when the flag is set,
// zero-terminated user text; earlier versions store a 64-byte name only.
bool ReadTags(Parser& p, TamFile& out, std::uint32_t tagCount) {
  out.tags.resize(tagCount);
  for (std::uint32_t i = 0; i < tagCount; ++i) {
    p.At("tag", i);
    TamTag& tag = out.tags[i];
    if (out.version >= 4) {
      tag.name = p.in.ZString();
      tag.userText.hasUserText = p.in.U16();
      if (tag.userText.hasUserText) tag.userText.text = p.in.ZString();
    } else {
      tag.name = p.in.FixedString(kNameBytes);
    }
    if (!p.Ok()) return false;
  }
  return true;
}

bool ReadTamContent(Parser& p, std::span<const std::uint8_t> bytes, TamFile& out) {
  out.version = 1;
  // Every tag is tested and the last match wins; with no match the file is version 1 and is read
  // from offset 0.
  for (int i = 0; i < 3; ++i) {
    if (detail::StartsWithTag(bytes, kVersionTags[i])) out.version = i + 2;
  }
  if (out.version >= 2) {
    // Skips the four-character tag and its zero byte.
    p.in.Skip(5);
    out.scale = p.in.F32();
    out.divisor = p.in.U32();
  } else {
    out.scale = 1.0f;
    out.divisor = 64;
  }
  out.frameCount = p.in.U32();
  out.reduction = p.in.U32();
  std::uint32_t tagCount = p.in.U32();
  std::uint32_t surfaceCount = p.in.U32();
  out.vertexTotal = p.in.U32();
  out.reserved = p.in.U32();
  std::uint32_t materialCount = p.in.U32();
  std::uint32_t textureCount = p.in.U32();
  if (!p.Ok()) return false;
  if (out.divisor == 0) return p.Fail("the divisor is 0");
  if (out.frameCount == 0) return p.Fail("the frame count is 0");
  // Checked before any resize so that huge counts fail at once: a surface needs at least its
  // 104-byte header, and a version-4 tag at least 3 bytes (zero byte plus flag).
  if (!p.Bounded(surfaceCount, kSurfaceHeaderBytes, "surface") ||
      !p.Bounded(tagCount, out.version >= 4 ? 3 : kNameBytes, "tag")) {
    return false;
  }
  if (!detail::ReadTextureEntries(p, textureCount, out.textures)) return false;
  if (!detail::ReadMaterialRecords(p, materialCount, out.materials)) return false;
  if (!ReadTags(p, out, tagCount)) return false;
  p.At("tag frames");
  // frameCount × tagCount is formed in 64 bits.
  if (!p.Array(out.tagFrames, std::uint64_t{out.frameCount} * tagCount, "tag frame")) return false;
  if (out.version >= 3) {
    p.At("frame map");
    if (!p.Array(out.frameMap, out.frameCount, "frame map entry")) return false;
  }

  out.surfaces.resize(surfaceCount);
  // The running sum may end below vertexTotal but fails as soon as it exceeds it.
  std::uint64_t vertexSum = 0;
  for (std::uint32_t i = 0; i < surfaceCount; ++i) {
    p.At("surface", i);
    std::size_t next = 0;
    if (!ReadSurface(p, out, out.surfaces[i], next)) return false;
    vertexSum += out.surfaces[i].vertexCount;
    if (vertexSum > out.vertexTotal) {
      return p.Fail("the surfaces hold more vertices than vertexTotal " + std::to_string(out.vertexTotal));
    }
    // Continues at the surface's end offset, not where the vertex read stopped.
    p.in.Seek(next);
  }
  return true;
}

void WriteSurface(ByteWriter& out, const TamSurface& surface) {
  const std::size_t start = out.Size();
  // Stores the current length relative to the surface start into the given header field. Example:
  // 2 triangles, 3 vertices, 1 frame give offsets 104, 136, 160 and end 184.
  auto patch = [&](std::size_t field) { out.PatchU32(start + field, static_cast<std::uint32_t>(out.Size() - start)); };
  detail::WriteFixedName(out, surface.name, kNameBytes);
  out.I32(surface.flags);
  out.U32(surface.frameCount);
  out.I32(surface.shaderCount);
  out.U32(surface.vertexCount);
  // The triangle count comes from the vector, while the uv and vertex sections are sized by the
  // vertexCount and frameCount fields.
  out.U32(static_cast<std::uint32_t>(surface.triangles.size()));
  out.U32(0); // triangleOffset
  out.I32(surface.shaderOffset);
  out.U32(0); // uvOffset
  out.U32(0); // vertexOffset
  out.U32(0); // endOffset
  patch(84);
  detail::WriteArray(out, surface.triangles);
  patch(92);
  for (std::size_t v = 0; v < surface.vertexCount; ++v) {
    // Missing uvs are written as (0, 0) and extra ones are dropped, so exactly vertexCount pairs
    // follow.
    Vec2f uv = v < surface.uvs.size() ? surface.uvs[v] : Vec2f{};
    out.F32(uv.u);
    out.F32(uv.v);
  }
  patch(96);
  const std::size_t morphCount = std::size_t{surface.frameCount} * surface.vertexCount;
  // The vertex data is cut or zero-padded to exactly frameCount × vertexCount records.
  const std::size_t stored = std::min(morphCount, surface.vertices.size());
  out.Bytes(surface.vertices.data(), stored * sizeof(MorphVertex));
  for (std::size_t i = stored; i < morphCount; ++i) out.Bytes(&kZeroVertex, sizeof(MorphVertex));
  patch(100);
}

} // namespace

bool ReadTam(std::span<const std::uint8_t> bytes, TamFile& out, std::string* error) {
  Parser p(bytes, "tam");
  // The output is reset first, so nothing from an earlier file remains.
  out = TamFile{};
  bool ok = ReadTamContent(p, bytes, out);
  return p.Finish(ok, error);
}

std::vector<std::uint8_t> WriteTam(const TamFile& file) {
  ByteWriter out;
  // Version 1 writes no tag, scale or divisor, and the reader then uses 1 and 64.
  const int version = std::clamp(file.version, 1, 4);
  if (version >= 2) {
    // The tag and its zero byte are the five bytes the reader skips.
    out.ZString(kVersionTags[version - 2]);
    out.F32(file.scale);
    out.U32(file.divisor);
  }
  out.U32(file.frameCount);
  out.U32(file.reduction);
  out.U32(static_cast<std::uint32_t>(file.tags.size()));
  out.U32(static_cast<std::uint32_t>(file.surfaces.size()));
  out.U32(static_cast<std::uint32_t>(std::max<std::size_t>(file.vertexTotal, file.SurfaceVertexSum())));
  out.U32(file.reserved);
  out.U32(static_cast<std::uint32_t>(file.materials.size()));
  out.U32(static_cast<std::uint32_t>(file.textures.size()));
  detail::WriteTextureEntries(out, file.textures);
  detail::WriteMaterialRecords(out, file.materials);
  for (const TamTag& tag : file.tags) {
    if (version >= 4) {
      detail::WriteText(out, tag.name);
      out.U16(tag.userText.hasUserText);
      if (tag.userText.hasUserText) detail::WriteText(out, tag.userText.text);
    } else {
      detail::WriteFixedName(out, tag.name, kNameBytes);
    }
  }
  const std::size_t tagFrameCount = std::size_t{file.frameCount} * file.tags.size();
  // As with surface vertices, tag frames are cut or zero-padded to frameCount × tags records.
  const std::size_t storedTagFrames = std::min(tagFrameCount, file.tagFrames.size());
  out.Bytes(file.tagFrames.data(), storedTagFrames * sizeof(TamTagFrame));
  for (std::size_t i = storedTagFrames; i < tagFrameCount; ++i) out.Bytes(&kZeroTagFrame, sizeof(TamTagFrame));
  if (version >= 3) detail::WriteU32Table(out, file.frameMap, file.frameCount);
  for (const TamSurface& surface : file.surfaces) WriteSurface(out, surface);
  return std::move(out.Data());
}

} // namespace formats
