#pragma once
// Texture entries and material records: the blocks that .tmd, .tsn, .tsm and
// .tam files share. Values are kept as stored; index rules that belong to
// building a model (a texture slot outside the table means none, material
// 0xFFFF means the last material) are applied by the model builders.

#include "formats/asset_codec.h"
#include "formats/binary_io.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace formats {

namespace detail {
class Parser;
}

struct Color3f {
  float r = 0.0f;
  float g = 0.0f;
  float b = 0.0f;
  friend bool operator==(const Color3f&, const Color3f&) = default;
};

// A colour as three 16-bit values of floor(c × 255 + 0.5) (EncodeColor).
struct Color16 {
  std::uint16_t r = 0;
  std::uint16_t g = 0;
  std::uint16_t b = 0;
  friend bool operator==(const Color16&, const Color16&) = default;
};

Color16 EncodeColor(Color3f color);
Color3f DecodeColor(Color16 color);

struct TextureEntry {
  std::string name;        // bitmap file name without a directory part
  std::uint32_t index = 0; // the entry's own position, as stored
  friend bool operator==(const TextureEntry&, const TextureEntry&) = default;
};

// Scrolling and flip-book animation of one texture layer. The optional parts
// are stored only when their flag is non-zero.
struct LayerAnimation {
  std::uint32_t hasScroll = 0;
  float scrollU = 0.0f;
  float scrollV = 0.0f;
  std::uint32_t hasFrames = 0;
  std::uint16_t framesH = 1;
  std::uint16_t framesV = 1;
  float frameTime = 0.0f;
  friend bool operator==(const LayerAnimation&, const LayerAnimation&) = default;
};

// The engine's per-material properties block. The defaults are what a
// material without the engine's attribute is written as.
struct MaterialProperties {
  std::uint32_t collideable = 1;
  std::uint32_t visible = 1;
  std::uint32_t dataId = 0;
  std::uint32_t hasColorKey = 0;
  Color16 colorKey;                     // stored only when hasColorKey is non-zero
  std::array<LayerAnimation, 2> layers; // base layer, second layer
  std::uint32_t renderLast = 0;
  std::uint32_t renderFirst = 0;
  friend bool operator==(const MaterialProperties&, const MaterialProperties&) = default;
};

// Map slots of a material record, in stored order.
enum TextureSlot : int {
  kSlotDiffuse = 0,
  kSlotOpacity = 1,
  kSlotReflection = 2,
  kSlotSelfIllum = 3,
  kSlotBump = 4,
  kSlotRefraction = 5,
  kSlotFilter = 6,
  kTextureSlotCount = 7,
};

struct MaterialRecord {
  std::string name;
  std::uint32_t index = 0;    // the record's own position, as stored
  std::uint32_t twoSided = 0; // 1 when two-sided
  MaterialProperties properties;
  Color16 diffuse;
  Color16 ambient;
  Color16 specular;
  Color16 selfIllumColor;
  float shininess = 0.0f;         // 0..1
  float shininessStrength = 0.0f; // specular level
  // Texture entry index per slot (TextureSlot order), -1 for none. Kept as
  // stored, even when outside the texture table.
  std::array<std::int32_t, kTextureSlotCount> textureSlots{-1, -1, -1, -1, -1, -1, -1};
  friend bool operator==(const MaterialRecord&, const MaterialRecord&) = default;
};

// The texture names stored at their entries' own indices in a table of
// `tableSize` slots; entries whose index falls outside the table are dropped.
std::vector<std::string> TextureNamesByIndex(const std::vector<TextureEntry>& entries, std::size_t tableSize);

// Smallest stored sizes, used to bound counts before allocating.
inline constexpr std::size_t kMinTextureEntryBytes = 1 + 4;
inline constexpr std::size_t kMinMaterialRecordBytes = 1 + 4 + 4 + 40 + 4 * 6 + 2 * 4 + 7 * 4;

namespace detail {
bool ReadTextureEntries(Parser& p, std::uint32_t count, std::vector<TextureEntry>& out);
bool ReadMaterialRecords(Parser& p, std::uint32_t count, std::vector<MaterialRecord>& out);
void WriteTextureEntries(ByteWriter& out, const std::vector<TextureEntry>& entries);
void WriteMaterialRecords(ByteWriter& out, const std::vector<MaterialRecord>& materials);
void ReadColor(ByteReader& in, Color16& color);
void WriteColor(ByteWriter& out, const Color16& color);
void ReadVec3(ByteReader& in, Vec3f& v);
void WriteVec3(ByteWriter& out, const Vec3f& v);
} // namespace detail

} // namespace formats
