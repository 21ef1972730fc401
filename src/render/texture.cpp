/*
 * Turns decoded images into device textures and manages a CTexture's texture over its lifetime.
 * CreateTextureFromImage moves an image into a format the texture code can encode, creates the
 * device texture and copies each face's levels row by row, filtering any extra levels the device
 * added. CTexture::Load trims colour-keyed images, decompresses and builds mip chains before
 * calling it. CreateBlank, ConvertFormat and Adopt are the other ways to set texture_, and each is
 * followed by TakeSize to refresh the cached width and height. MergeAlpha writes another texture's
 * grey levels into this one's alpha.
 */
#include "render/texture.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "base/text.h"
#include "platform/trace.h"
#include "render/image.h"
#include "render/image_ops.h"
#include "render/resource_names.h"
#include "render/texel.h"

namespace render {

namespace {

// The format a device texture gets for an image stored in `format`.
PixelFormat DrawableFormat(PixelFormat format) {
  // Formats the texel code can encode are kept; any other becomes 32-bit, with or without alpha as
  // HasAlphaChannel decides.
  if (IsTextureFormat(format)) return format;
  return HasAlphaChannel(format) ? PixelFormat::A8R8G8B8 : PixelFormat::X8R8G8B8;
}

bool CopyLevel(Texture& texture, std::uint32_t level, CubeFace face, const Image& image, std::uint32_t face_index) {
  LockedRect rect;
  if (!texture.Lock(level, rect, face)) return false;
  const std::vector<std::uint8_t>& src = image.Level(level, face_index);
  const std::size_t rowBytes = image.RowPitch(level);
  // Compressed levels are copied as rows of 4 x 4 blocks: a height of 6 gives 2 rows, and a height
  // of 1 still gives 1.
  const std::uint32_t rows =
      IsCompressed(image.format) ? std::max(1u, (image.LevelHeight(level) + 3) / 4) : image.LevelHeight(level);
  // Copies only if an image row fits in the locked pitch and the image data holds every row;
  // otherwise nothing is written, but the level is still unlocked.
  bool ok = rowBytes <= rect.pitch && src.size() >= rowBytes * rows;
  for (std::uint32_t y = 0; ok && y < rows; ++y)
    std::memcpy(rect.bits + rect.pitch * y, src.data() + rowBytes * y, rowBytes);
  texture.Unlock(level, face);
  return ok;
}

} // namespace

std::unique_ptr<Texture> CreateTextureFromImage(Device& device, const Image& image, TextureUsage usage) {
  if (image.Empty() || !IsConsistent(image)) return nullptr;
  const PixelFormat format = DrawableFormat(image.format);
  Image converted;
  const Image* source = &image;
  if (format != image.format) {
    if (!ConvertImage(image, format, converted)) return nullptr;
    source = &converted;
  }
  std::unique_ptr<Texture> texture =
      source->IsCube() ? device.CreateCubeTexture(source->width, source->mipLevels, format, usage)
                       : device.CreateTexture(source->width, source->height, source->mipLevels, format, usage);
  if (!texture) return nullptr;
  // Copies no more levels than both the device texture and the image have.
  const std::uint32_t levels = std::min(texture->Levels(), source->mipLevels);
  for (std::uint32_t face = 0; face < source->faces; ++face) {
    for (std::uint32_t level = 0; level < levels; ++level) {
      if (!CopyLevel(*texture, level, CubeFace(face), *source, face)) return nullptr;
    }
  }
  // A device that gave more levels than the image has gets them filtered.
  if (texture->Levels() > levels && !IsCompressed(format)) FilterTexture(*texture);
  return texture;
}

bool FormatHasAlpha(PixelFormat format, PixelFormat sourceFormat) {
  switch (format) {
    case PixelFormat::A8R8G8B8:
    case PixelFormat::A1R5G5B5:
    case PixelFormat::A4R4G4B4:
    case PixelFormat::A8:
    case PixelFormat::DXT3:
    case PixelFormat::DXT5:
      return true;
    default:
      break;
  }
  return sourceFormat == PixelFormat::A8B8G8R8;
}

} // namespace render

using render::PixelFormat;

// Gives Unknown when no texture is held, as after Release or a failed load.
PixelFormat CTexture::Format() const { return texture_ ? texture_->Format() : PixelFormat::Unknown; }

void CTexture::TakeSize() {
  width_ = texture_ ? texture_->Width() : 0;
  height_ = texture_ ? texture_->Height() : 0;
}

void CTexture::Release() {
  texture_.reset();
  loaded_ = hasAlpha_ = colourKeyed_ = false;
  width_ = height_ = 0;
}

bool CTexture::Load(render::Device& device, const std::string& file, bool colourKeyOn, std::uint32_t colourKey) {
  // Releasing first means a failed load leaves the object empty rather than holding the previous
  // texture, while name_ and colourKeyed_ still record this attempt.
  Release();
  name_ = base::ToUpper(file);
  colourKeyed_ = colourKeyOn;

  render::Image image;
  std::string error;
  std::optional<std::uint32_t> key;
  if (colourKeyOn) key = colourKey;
  if (!render::LoadImageFile(file, image, &error, key)) {
    platform::Trace("Texture %s not loaded: %s\n", file.c_str(), error.c_str());
    return false;
  }
  if (colourKeyOn) {
    // One level, 32-bit ARGB.
    render::Image single;
    // Keeps only level 0 of a keyed image; if CreateImage fails, the image keeps all its levels.
    if (image.mipLevels > 1 && render::CreateImage(image.width, image.height, image.format, 1, 1, single)) {
      single.Level(0) = image.Level(0);
      single.sourceFormat = image.sourceFormat;
      image = std::move(single);
    }
  }
  // Whether the picture has alpha is the file's own format's answer, also
  // when it is decompressed below.
  const bool formatAlpha = render::FormatHasAlpha(image.format, image.sourceFormat);
  // Colour-keyed, multi-level and cube images skip this step and go to the device as they are.
  if (!colourKeyOn && image.mipLevels == 1 && image.faces == 1) {
    // A single level gets its mip chain; a compressed one is decompressed
    // for it (there is no encoder to compress the levels again).
    render::Image expanded;
    // If decompression fails the image stays compressed and gets no mip chain.
    if (render::IsCompressed(image.format) && render::DecompressImage(image, expanded)) image = std::move(expanded);
    if (!render::IsCompressed(image.format)) render::GenerateMipChain(image);
  }
  texture_ = render::CreateTextureFromImage(device, image);
  if (!texture_) {
    platform::Trace("Texture %s not loaded: the device refused it\n", file.c_str());
    return false;
  }
  TakeSize();
  // A colour-keyed texture counts as having alpha even when its file format has none.
  hasAlpha_ = colourKeyOn || formatAlpha;
  loaded_ = true;
  return true;
}

bool CTexture::CreateBlank(render::Device& device, std::uint32_t width, std::uint32_t height) {
  Release();
  // Opaque black: nothing behind a placeholder shows through it.
  texture_ = device.CreateTexture(width, height, 0, PixelFormat::X8R8G8B8);
  // 0xFF000000 is alpha 255 with zero colour. If the fill fails, the texture is dropped so the
  // object is left unloaded.
  if (!texture_ || !render::FillTexture(*texture_, 0xFF000000u)) {
    texture_.reset();
    return false;
  }
  TakeSize();
  hasAlpha_ = false;
  loaded_ = true;
  return true;
}

bool CTexture::ConvertFormat(render::Device& device, PixelFormat format) {
  if (!texture_) return false;
  std::unique_ptr<render::Texture> converted = render::ConvertTexture(device, *texture_, format);
  if (!converted) return false;
  // The old texture is replaced only once the converted one exists; hasAlpha_ and the other flags
  // are left unchanged.
  texture_ = std::move(converted);
  TakeSize();
  return true;
}

void CTexture::Adopt(std::unique_ptr<render::Texture> texture, const std::string& name) {
  Release();
  name_ = base::ToUpper(name);
  texture_ = std::move(texture);
  TakeSize();
  // With a null texture the object ends up unloaded with zero size but keeps the name.
  loaded_ = texture_ != nullptr;
  hasAlpha_ = texture_ && render::FormatHasAlpha(texture_->Format());
}

namespace {

// Writes the alpha image's grey level into the texel's alpha, by format:
// A8R8G8B8 takes the green byte, A4R4G4B4 the green nibble; A1R5G5B5 clears
// the alpha bit where the alpha image's blue (its low five bits) is below 18.
void MergeRow(PixelFormat format, std::uint8_t* texels, const std::uint8_t* alpha, std::uint32_t width) {
  switch (format) {
    case PixelFormat::A8R8G8B8:
      for (std::uint32_t x = 0; x < width; ++x) texels[x * 4 + 3] = alpha[x * 4 + 1];
      break;
    case PixelFormat::A4R4G4B4:
      for (std::uint32_t x = 0; x < width; ++x) {
        const std::uint16_t a = std::uint16_t(alpha[x * 2] | (alpha[x * 2 + 1] << 8));
        std::uint16_t t = std::uint16_t(texels[x * 2] | (texels[x * 2 + 1] << 8));
        // Keeps the low 12 colour bits and moves bits 4 to 7 of the alpha texel, its green nibble,
        // into bits 12 to 15.
        t = std::uint16_t((t & 0x0FFF) | (((a >> 4) & 0xF) << 12));
        texels[x * 2] = std::uint8_t(t);
        texels[x * 2 + 1] = std::uint8_t(t >> 8);
      }
      break;
    case PixelFormat::A1R5G5B5:
      for (std::uint32_t x = 0; x < width; ++x) {
        const std::uint16_t a = std::uint16_t(alpha[x * 2] | (alpha[x * 2 + 1] << 8));
        // Clears bit 15, the top bit of the high byte, when the alpha texel's low five bits are
        // below 18: 17 becomes transparent, 18 stays as it was.
        if ((a & 0x1F) < 18) texels[x * 2 + 1] = std::uint8_t(texels[x * 2 + 1] & 0x7F);
      }
      break;
    default:
      break;
  }
}

} // namespace

// Order matters. This texture is first made A8R8G8B8 if it has no alpha, and the alpha texture is
// then converted to this texture's format, so MergeRow reads both with one layout. Sizes are
// compared only after both conversions.
bool CTexture::MergeAlpha(render::Device& device, CTexture& alpha, int regenerateMips) {
  if (!texture_ || !alpha.texture_) return false;
  if (!hasAlpha_ && !ConvertFormat(device, PixelFormat::A8R8G8B8)) return false;
  if (alpha.Format() != Format() && !alpha.ConvertFormat(device, Format())) return false;
  if (alpha.Width() != width_ || alpha.Height() != height_) return false;

  const PixelFormat format = Format();
  // Any other format skips the merge but still returns true and sets hasAlpha_.
  if (format == PixelFormat::A8R8G8B8 || format == PixelFormat::A4R4G4B4 || format == PixelFormat::A1R5G5B5) {
    render::LockedRect target, source;
    if (!texture_->Lock(0, target)) return false;
    // Only level 0 is merged. If the alpha texture cannot be locked, the target is unlocked before
    // returning so it is not left locked.
    if (!alpha.texture_->Lock(0, source, render::CubeFace::PositiveX, true)) {
      texture_->Unlock(0);
      return false;
    }
    for (std::uint32_t y = 0; y < height_; ++y)
      MergeRow(format, target.bits + target.pitch * y, source.bits + source.pitch * y, width_);
    alpha.texture_->Unlock(0);
    texture_->Unlock(0);
  }
  // Level 0 has changed, so the lower levels are rebuilt from it unless regenerateMips is 1;
  // compressed textures are not refiltered.
  if (regenerateMips != 1 && texture_->Levels() > 1 && !render::IsCompressed(format)) render::FilterTexture(*texture_);
  hasAlpha_ = true;
  return true;
}
