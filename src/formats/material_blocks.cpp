/*
 * Converts colours between float and 16-bit forms, places texture names by their stored index, and
 * reads and writes the texture-entry and material-record blocks field for field. Each reader
 * bounds its count against the bytes left before resizing, then reads one record in stored order
 * and checks the Parser once for that record, relying on the reader's sticky failure. Each writer
 * emits the same fields in the same order and leaves the count to its caller, so a reader and its
 * writer must change together.
 */
#include "formats/material_blocks.h"

#include "formats/parse_support.h"

namespace formats {

Color16 EncodeColor(Color3f color) { return {EncodeColor(color.r), EncodeColor(color.g), EncodeColor(color.b)}; }

Color3f DecodeColor(Color16 color) { return {DecodeColor(color.r), DecodeColor(color.g), DecodeColor(color.b)}; }

// Starts from tableSize empty names, and a later entry with a duplicate index overwrites an
// earlier one. For example, entries ("a", 2) and ("b", 5) with tableSize 3 give {"", "", "a"}, and
// "b" is dropped.
std::vector<std::string> TextureNamesByIndex(const std::vector<TextureEntry>& entries, std::size_t tableSize) {
  std::vector<std::string> names(tableSize);
  for (const TextureEntry& entry : entries) {
    if (entry.index < tableSize) names[entry.index] = entry.name;
  }
  return names;
}

namespace detail {

// Six bytes in red, green, blue order. An overrun leaves zeros and sets the reader's failure flag,
// which the caller checks.
void ReadColor(ByteReader& in, Color16& color) {
  color.r = in.U16();
  color.g = in.U16();
  color.b = in.U16();
}

void WriteColor(ByteWriter& out, const Color16& color) {
  out.U16(color.r);
  out.U16(color.g);
  out.U16(color.b);
}

void ReadVec3(ByteReader& in, Vec3f& v) {
  v.x = in.F32();
  v.y = in.F32();
  v.z = in.F32();
}

void WriteVec3(ByteWriter& out, const Vec3f& v) {
  out.F32(v.x);
  out.F32(v.y);
  out.F32(v.z);
}

namespace {

// A layer takes 8 bytes with both flags zero, 16 with one flag set and 24 with both. The optional
// fields are read only under a non-zero flag, so WriteLayer must test the same flags.
void ReadLayer(ByteReader& in, LayerAnimation& layer) {
  layer.hasScroll = in.U32();
  if (layer.hasScroll) {
    layer.scrollU = in.F32();
    layer.scrollV = in.F32();
  }
  layer.hasFrames = in.U32();
  if (layer.hasFrames) {
    layer.framesH = in.U16();
    layer.framesV = in.U16();
    layer.frameTime = in.F32();
  }
}

void WriteLayer(ByteWriter& out, const LayerAnimation& layer) {
  out.U32(layer.hasScroll);
  if (layer.hasScroll) {
    out.F32(layer.scrollU);
    out.F32(layer.scrollV);
  }
  out.U32(layer.hasFrames);
  if (layer.hasFrames) {
    out.U16(layer.framesH);
    out.U16(layer.framesV);
    out.F32(layer.frameTime);
  }
}

// With no colour key and plain layers, this block is 4 × 4 + 2 × 8 + 2 × 4 = 40 bytes, which is
// the 40 in kMinMaterialRecordBytes.
void ReadProperties(ByteReader& in, MaterialProperties& props) {
  props.collideable = in.U32();
  props.visible = in.U32();
  props.dataId = in.U32();
  props.hasColorKey = in.U32();
  if (props.hasColorKey) ReadColor(in, props.colorKey);
  for (LayerAnimation& layer : props.layers) ReadLayer(in, layer);
  props.renderLast = in.U32();
  props.renderFirst = in.U32();
}

void WriteProperties(ByteWriter& out, const MaterialProperties& props) {
  out.U32(props.collideable);
  out.U32(props.visible);
  out.U32(props.dataId);
  out.U32(props.hasColorKey);
  if (props.hasColorKey) WriteColor(out, props.colorKey);
  for (const LayerAnimation& layer : props.layers) WriteLayer(out, layer);
  out.U32(props.renderLast);
  out.U32(props.renderFirst);
}

} // namespace

// Bounds count at 5 bytes per entry (an empty name's terminator plus the index) before resizing,
// so a huge count fails instead of allocating. Ok is checked after each entry so that the message
// names that entry.
bool ReadTextureEntries(Parser& p, std::uint32_t count, std::vector<TextureEntry>& out) {
  if (!p.Bounded(count, kMinTextureEntryBytes, "texture")) return false;
  out.resize(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    p.At("texture", i);
    out[i].name = p.in.ZString();
    out[i].index = p.in.U32();
    if (!p.Ok()) return false;
  }
  return true;
}

bool ReadMaterialRecords(Parser& p, std::uint32_t count, std::vector<MaterialRecord>& out) {
  // kMinMaterialRecordBytes sums to 109 bytes, so a count of 1000 needs at least 109000 bytes
  // left.
  if (!p.Bounded(count, kMinMaterialRecordBytes, "material")) return false;
  out.resize(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    p.At("material", i);
    MaterialRecord& m = out[i];
    m.name = p.in.ZString();
    m.index = p.in.U32();
    m.twoSided = p.in.U32();
    ReadProperties(p.in, m.properties);
    ReadColor(p.in, m.diffuse);
    ReadColor(p.in, m.ambient);
    ReadColor(p.in, m.specular);
    ReadColor(p.in, m.selfIllumColor);
    m.shininess = p.in.F32();
    m.shininessStrength = p.in.F32();
    for (std::int32_t& slot : m.textureSlots) slot = p.in.I32();
    // One check per record covers every read above, since an overrun leaves zeros and sets the
    // sticky flag.
    if (!p.Ok()) return false;
  }
  return true;
}

// Writes no count, because WriteModelContent writes all counts in its header.
void WriteTextureEntries(ByteWriter& out, const std::vector<TextureEntry>& entries) {
  for (const TextureEntry& entry : entries) {
    WriteText(out, entry.name);
    out.U32(entry.index);
  }
}

void WriteMaterialRecords(ByteWriter& out, const std::vector<MaterialRecord>& materials) {
  for (const MaterialRecord& m : materials) {
    WriteText(out, m.name);
    out.U32(m.index);
    out.U32(m.twoSided);
    WriteProperties(out, m.properties);
    WriteColor(out, m.diffuse);
    WriteColor(out, m.ambient);
    WriteColor(out, m.specular);
    WriteColor(out, m.selfIllumColor);
    out.F32(m.shininess);
    out.F32(m.shininessStrength);
    for (std::int32_t slot : m.textureSlots) out.I32(slot);
  }
}

} // namespace detail
} // namespace formats
