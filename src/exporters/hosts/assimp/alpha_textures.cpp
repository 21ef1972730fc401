/*
 * Rewrites a texture's alpha so that the game, which blends only by texture alpha, draws it as a
 * glTF alpha mode asks, and encodes the result as PNG in memory; it also builds a one-texel image
 * for untextured materials. TextureForAlphaMode first reads only the header, so it can skip images
 * that would not change. It then decodes to RGBA and maps each alpha through DrawnAlpha. It writes
 * three channels when every texel ends opaque and four otherwise. File names join the source stem
 * with a tag taken from the mode, cut-off and factor.
 */
#include "exporters/hosts/assimp/alpha_textures.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

// Both libraries are kept private to this file (the game's image code
// carries its own copy of the writer).
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_ONLY_TGA
#define STBI_ONLY_BMP
#define STBI_NO_STDIO
// stb_image refuses any image wider or taller than this.
#define STBI_MAX_DIMENSIONS 16384
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wtype-limits"
#include <stb_image.h>
#include <stb_image_write.h>
#pragma GCC diagnostic pop

namespace exporters::assimp_host {

namespace {

// Images with more texels than this are left alone (as embedded images too
// large to write are).
constexpr std::uint64_t kMaxTexels = std::uint64_t{1} << 26;

// Rounds 0..1 to 0..255: a cut-off of 0.5 gives 128 and a factor of 0.4 gives 102.
int Byte(float value) { return static_cast<int>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f)); }

std::string Stem(const std::string& name) {
  const std::size_t dot = name.rfind('.');
  // A dot at the start is not an extension, so ".png" stays whole.
  return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

// "_opaque", "_mask128", "_alpha102", "_mask128_alpha204": what the image
// was made for, so that each use gets its own file and equal uses share one.
std::string Tag(const AlphaUse& use, bool opaque) {
  if (opaque) return "_opaque";
  std::string tag;
  if (use.mode == AlphaMode::Mask) tag += "_mask" + std::to_string(Byte(use.cutoff));
  if (use.factor < 1.0f) tag += "_alpha" + std::to_string(Byte(use.factor));
  return tag;
}

// Output callback for stb_image_write: it appends each chunk to the byte vector given as context.
void AppendBytes(void* context, void* data, int size) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(context);
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  out->insert(out->end(), bytes, bytes + size);
}

std::vector<std::uint8_t> EncodePng(const std::uint8_t* texels, int width, int height, int channels) {
  std::vector<std::uint8_t> out;
  // A failed encode leaves an empty vector, and callers treat that as failure.
  if (!stbi_write_png_to_func(AppendBytes, &out, width, height, channels, texels, width * channels)) out.clear();
  return out;
}

// A non-finite factor falls back to 1, and a non-finite cut-off falls back to 0.5.
float Factor(const AlphaUse& use) { return std::isfinite(use.factor) ? std::clamp(use.factor, 0.0f, 1.0f) : 1.0f; }
float Cutoff(const AlphaUse& use) { return std::isfinite(use.cutoff) ? use.cutoff : 0.5f; }

// The alpha a texel of alpha `a` (0..255) is drawn with.
std::uint8_t DrawnAlpha(std::uint8_t a, const AlphaUse& use) {
  // E.g. alpha 200 with factor 0.5 gives 0.392: Mask with cut-off 0.5 turns it into 0, and Blend
  // turns it into 100.
  const float alpha = static_cast<float>(a) / 255.0f * Factor(use);
  switch (use.mode) {
    case AlphaMode::Opaque:
      return 255;
    case AlphaMode::Mask:
      // The test is inclusive, so an alpha exactly at the cut-off is kept.
      return alpha >= Cutoff(use) ? 255 : 0;
    case AlphaMode::Blend:
      break;
  }
  return static_cast<std::uint8_t>(Byte(alpha));
}

} // namespace

AlphaResult TextureForAlphaMode(std::span<const std::uint8_t> image, const std::string& sourceName, const AlphaUse& use,
                                AlphaTexture& out) {
  if (image.empty() || image.size() > static_cast<std::size_t>(INT32_MAX)) return AlphaResult::Unreadable;
  const auto* data = reinterpret_cast<const stbi_uc*>(image.data());
  const int length = static_cast<int>(image.size());
  int width = 0, height = 0, channels = 0;
  if (!stbi_info_from_memory(data, length, &width, &height, &channels)) return AlphaResult::Unreadable;
  if (width <= 0 || height <= 0 || std::uint64_t(width) * std::uint64_t(height) > kMaxTexels) {
    return AlphaResult::Unreadable;
  }
  const bool hasAlpha = channels == 2 || channels == 4;
  // Every texel would be drawn as it already is: nothing to do.
  if (!hasAlpha && (use.mode == AlphaMode::Opaque || DrawnAlpha(255, use) == 255)) return AlphaResult::Unchanged;
  // Blend with factor 1 keeps the texture's own alpha, which the game already blends by.
  if (hasAlpha && use.mode == AlphaMode::Blend && Factor(use) >= 1.0f) return AlphaResult::Unchanged;

  // Four channels are forced so that alpha is always byte 3 of each texel.
  std::unique_ptr<stbi_uc, void (*)(void*)> texels(stbi_load_from_memory(data, length, &width, &height, &channels, 4),
                                                   stbi_image_free);
  if (!texels) return AlphaResult::Unreadable;
  const std::size_t count = std::size_t(width) * std::size_t(height);
  stbi_uc* rgba = texels.get();
  bool allOpaque = true;
  for (std::size_t i = 0; i < count; ++i) {
    stbi_uc& a = rgba[i * 4 + 3];
    a = DrawnAlpha(a, use);
    allOpaque &= a == 255;
  }
  if (allOpaque && !hasAlpha) return AlphaResult::Unchanged;
  if (allOpaque) {
    // Written without an alpha channel, the game loads it as opaque.
    for (std::size_t i = 0; i < count; ++i) std::copy_n(rgba + i * 4, 3, rgba + i * 3);
    out.bytes = EncodePng(rgba, width, height, 3);
  } else {
    out.bytes = EncodePng(rgba, width, height, 4);
  }
  if (out.bytes.empty()) return AlphaResult::Unreadable;
  // E.g. "wood.tga" under Mask with cut-off 0.5 and factor 1 becomes "wood_mask128.png".
  out.name = Stem(sourceName) + Tag(use, allOpaque) + ".png";
  return AlphaResult::Rewritten;
}

std::optional<AlphaTexture> UntexturedAlpha(const std::string& stem, const AlphaUse& use) {
  const std::uint8_t alpha = DrawnAlpha(255, use);
  if (alpha == 255) return std::nullopt;
  const std::uint8_t texel[4] = {255, 255, 255, alpha};
  AlphaTexture out;
  out.bytes = EncodePng(texel, 1, 1, 4);
  if (out.bytes.empty()) return std::nullopt;
  AlphaUse named = use;
  if (use.mode == AlphaMode::Mask) named.factor = 1.0f; // a mask leaves only 0 or 1
  // Past the early return, a Mask texel is always 0, so "_masked" needs no cut-off; Blend with
  // factor 0.4 gives stem plus "_alpha102.png".
  out.name = stem + (use.mode == AlphaMode::Mask ? std::string("_masked") : Tag(named, false)) + ".png";
  return out;
}

} // namespace exporters::assimp_host
