#pragma once
// glTF alpha modes in the terms the game draws by. A game material is
// blended exactly when its base texture has an alpha channel (or it has an
// opacity map or a colour key), always by the texture's alpha and under the
// game's fixed alpha test; the model format has no blend mode, alpha
// reference or material alpha. So a mode is carried by the texture the
// material names:
//
// - OPAQUE: a texture with an alpha channel is written again without one.
// - MASK: alpha (texture alpha × base colour alpha) becomes 0 below the
//   cut-off and 1 from it on, so the game's blending and test keep exactly
//   the texels the file keeps.
// - BLEND: a base colour alpha below 1 is multiplied into the texture's
//   alpha; without a texture, a one-texel white image carries it.
//
// The written image is a PNG named after the source and the mode.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace exporters::assimp_host {

enum class AlphaMode {
  Opaque,
  Mask,
  Blend
};

struct AlphaUse {
  AlphaMode mode = AlphaMode::Opaque;
  float cutoff = 0.5f; // MASK only
  float factor = 1.0f; // the base colour's alpha
};

// A texture written for an alpha mode.
struct AlphaTexture {
  std::string name; // file name, no folder
  std::vector<std::uint8_t> bytes;
};

enum class AlphaResult {
  Unchanged,  // the game already draws the texture as the mode asks
  Rewritten,  // `out` holds the texture to use instead
  Unreadable, // the image cannot be decoded (or is too large)
};

// The texture that draws `image` (the bytes of a PNG, JPEG, TGA or BMP file
// named `sourceName`) as `use` asks.
AlphaResult TextureForAlphaMode(std::span<const std::uint8_t> image, const std::string& sourceName, const AlphaUse& use,
                                AlphaTexture& out);

// For a material without a texture: the one-texel image carrying the base
// colour's alpha, or nothing when the material is drawn opaque anyway.
// `stem` starts the file name.
std::optional<AlphaTexture> UntexturedAlpha(const std::string& stem, const AlphaUse& use);

} // namespace exporters::assimp_host
