#pragma once
// CTexture: one image loaded from a file (or made blank) as a device
// texture, with the flags the materials and the model loader read.

#include <cstdint>
#include <memory>
#include <string>

#include "render/device.h"

namespace render {
struct Image;

// A device texture holding an image's levels (its format made drawable when
// the device does not take it as it is). nullptr when it cannot be made.
std::unique_ptr<Texture> CreateTextureFromImage(Device& device, const Image& image,
                                                TextureUsage usage = TextureUsage::Managed);

// True for the texture formats that count as carrying alpha: A8R8G8B8,
// A1R5G5B5, A4R4G4B4, A8, DXT3 and DXT5, and images whose file layout was
// A8B8G8R8.
bool FormatHasAlpha(PixelFormat format, PixelFormat sourceFormat = PixelFormat::Unknown);
} // namespace render

class CTexture {
public:
  CTexture() = default;
  CTexture(const CTexture&) = delete;
  CTexture& operator=(const CTexture&) = delete;

  // Loads an image file. With a colour key the texture is A8R8G8B8 with one
  // level and texels of exactly that colour become transparent black;
  // without, it keeps the file's format and a file of one level gets a full
  // mip chain (a compressed one is decompressed to A8R8G8B8 for it).
  bool Load(render::Device& device, const std::string& file, bool colourKeyOn, std::uint32_t colourKey);
  // A width x height X8R8G8B8 texture with a full mip chain, opaque black
  // (it has no alpha).
  bool CreateBlank(render::Device& device, std::uint32_t width, std::uint32_t height);
  // The same picture in another format with a full mip chain.
  bool ConvertFormat(render::Device& device, render::PixelFormat format);
  // Puts the alpha image's grey levels into this texture's alpha (see
  // texture.cpp). regenerateMips other than 1 rebuilds the mip chain.
  bool MergeAlpha(render::Device& device, CTexture& alpha, int regenerateMips);
  // Takes over a device texture (tests, tools, render targets).
  void Adopt(std::unique_ptr<render::Texture> texture, const std::string& name = {});
  void Release();

  render::Texture* GetTexture() const { return texture_.get(); }
  std::uint32_t Width() const { return width_; }
  std::uint32_t Height() const { return height_; }
  render::PixelFormat Format() const;
  const std::string& Name() const { return name_; }
  bool IsLoaded() const { return loaded_; }
  bool HasAlpha() const { return hasAlpha_; }
  bool IsColourKeyed() const { return colourKeyed_; }

private:
  void TakeSize();

  std::uint32_t width_ = 0, height_ = 0;
  std::string name_;
  bool loaded_ = false;
  bool hasAlpha_ = false;
  bool colourKeyed_ = false;
  std::unique_ptr<render::Texture> texture_;
};
