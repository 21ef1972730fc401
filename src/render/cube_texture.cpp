/*
 * Manages one device cube texture. LoadFromFile copies level 0 of each face of a cube image into a
 * one-level texture, and Create makes a blank or render-target cube. Invalidate and Restore drop
 * the texture and rebuild it around a device reset from the stored name, size and kind. Drawing
 * into a dynamic cube goes BeginCube, then Face for each face, then End.
 */
#include "render/cube_texture.h"

#include "base/text.h"
#include "platform/trace.h"
#include "render/image.h"
#include "render/resource_names.h"
#include "render/texture.h"

// End closes any face still bound as a render target before the texture is freed.
CCubeTexture::~CCubeTexture() { End(); }

bool CCubeTexture::LoadFromFile(render::Device& device, const std::string& name) {
  name_ = base::ToUpper(name);
  // Invalidate runs first, so the old texture is released even if loading fails. Because kind_ and
  // name_ are set before the load, Restore tries the file again after a failure.
  Invalidate();
  kind_ = kFromFile;
  device_ = &device;
  render::Image image, top;
  std::string error;
  if (!render::LoadImageFile(name, image, &error)) {
    platform::Trace("Cube map %s not loaded: %s\n", name.c_str(), error.c_str());
    return false;
  }
  if (!image.IsCube()) {
    platform::Trace("Cube map %s not loaded: not a cube map\n", name.c_str());
    return false;
  }
  // One mip level.
  if (!render::CreateImage(image.width, image.height, image.format, 1, 6, top)) return false;
  // Only level 0 of each face is copied, so the file's smaller mips are dropped.
  for (std::uint32_t face = 0; face < 6; ++face) top.Level(0, face) = image.Level(0, face);
  top.sourceFormat = image.sourceFormat;
  texture_ = render::CreateTextureFromImage(device, top, render::TextureUsage::Managed);
  if (!texture_) return false;
  size_ = texture_->Width();
  loaded_ = true;
  return true;
}

bool CCubeTexture::Create(render::Device& device, std::uint32_t size, std::uint32_t kind) {
  // A file kind cannot be rebuilt from a size alone, so it becomes blank, and Restore then calls
  // Create rather than loading name_.
  if (kind == kFromFile) kind = kBlank;
  Invalidate();
  kind_ = kind;
  size_ = size;
  device_ = &device;
  const bool dynamic = kind == kDynamic;
  // kind_ and size_ are already stored here, so after this failure Restore tries again.
  if (dynamic && !device.GetCaps().renderToTexture) return false;
  texture_ = device.CreateCubeTexture(size, 1, device.BackBufferFormat(),
                                      dynamic ? render::TextureUsage::RenderTarget : render::TextureUsage::Managed);
  loaded_ = texture_ != nullptr;
  return loaded_;
}

void CCubeTexture::Invalidate() {
  if (!loaded_) return;
  End();
  texture_.reset();
  loaded_ = false;
}

bool CCubeTexture::Restore(render::Device& device) {
  if (loaded_) return true;
  // A file cube with no name cannot be reloaded.
  if (kind_ == kFromFile) return name_.empty() ? false : LoadFromFile(device, name_);
  return Create(device, size_, kind_);
}

bool CCubeTexture::BeginCube() {
  // Refuses a second BeginCube before End, and any cube not made dynamic.
  if (!loaded_ || kind_ != kDynamic || !device_ || drawing_) return false;
  drawing_ = true;
  return true;
}

bool CCubeTexture::Face(std::uint32_t index) {
  if (!drawing_ || index >= 6) return false;
  // The previous face's target is ended first, so at most one face is bound. A failed bind leaves
  // faceActive_ false.
  if (faceActive_) device_->EndRenderTarget();
  faceActive_ = device_->BeginRenderTarget(*texture_, render::CubeFace(index));
  return faceActive_;
}

void CCubeTexture::End() {
  // Clears both flags even when no face is open, so End also closes a BeginCube that had no Face.
  if (faceActive_ && device_) device_->EndRenderTarget();
  faceActive_ = false;
  drawing_ = false;
}
