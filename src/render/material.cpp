/*
 * Loads the images of a material into its slots and records in MaterialFlags what loaded. It also
 * runs texture animation and manages an optional render target. The base and image-2 slots may
 * hold an AVI video from the resource manager instead of a texture, and a video that fails is
 * replaced by a blank placeholder texture. Videos and the cube map are fetched from CRefManager
 * and handed back to it on reload and in the destructor, while textures are owned through
 * unique_ptr. The render target's size and a wanted flag are kept, so InvalidateRenderTarget and
 * RestoreRenderTarget can drop the target and remake it across a device reset.
 */
#include "render/material.h"

#include "base/text.h"
#include "platform/file_system.h"
#include "render/cube_texture.h"
#include "render/ref_manager.h"
#include "render/resource_names.h"
#include "render/texel.h"
#include "render/video_source.h"

// The flip-book advances one frame each time frameTime has passed. Each frame moves u by one
// column, and after `columns` frames u steps back by 1 while v moves down one row. Example with 4
// columns: u goes 0.25, 0.5, 0.75, then 1.0 - 1.0 = 0 with v += 1/rows. Scrolling then adds speed
// times seconds on top.
void TextureAnimation::Update(float seconds) {
  if (flipBook) {
    frameTimer += seconds;
    // At most one frame advances per call, even if `seconds` spans several frame times, and the
    // timer restarts at 0 instead of keeping the excess.
    if (frameTimer > frameTime) {
      ++frameCounter;
      offsetU += invColumns;
      if (columns > 0 && frameCounter >= static_cast<std::uint32_t>(columns)) {
        frameCounter = 0;
        offsetV += invRows;
        offsetU -= 1.0f;
      }
      frameTimer = 0;
    }
  }
  if (scroll) {
    offsetU += seconds * speedU;
    offsetV += seconds * speedV;
  }
}

// Defaults are white diffuse, dim grey ambient, grey specular with alpha 0, no emissive, and a
// tiny non-zero specular power.
CMaterial::CMaterial(CRefManager* resources) : resources_(resources) {
  lighting_.diffuse = {1, 1, 1, 1};
  lighting_.ambient = {0.15f, 0.15f, 0.15f, 1};
  lighting_.specular = {0.4f, 0.4f, 0.4f, 0};
  lighting_.emissive = {0, 0, 0, 0};
  lighting_.power = 0.0001f;
}

// Any active render target is ended on its device before anything is released. Videos and the cube
// map go back to the resource manager, and textures are freed by their unique_ptrs.
CMaterial::~CMaterial() {
  EndRenderTarget();
  ReleaseVideo(baseVideo_);
  ReleaseVideo(image2Video_);
  if (cube_ && resources_) resources_->Release(cube_);
  cube_ = nullptr;
}

// The pointer is nulled even without a resource manager, so the slot no longer refers to the video
// afterwards.
void CMaterial::ReleaseVideo(render::VideoSource*& video) {
  if (video && resources_) resources_->Release(video);
  video = nullptr;
}

// Every caller reaches this only once base_ holds a loaded texture. It copies that texture's alpha
// and colour-key state into the flags.
void CMaterial::CopyBaseFlags() {
  flags_.anythingLoaded = true;
  flags_.baseLoaded = true;
  flags_.hasAlpha = base_->HasAlpha();
  flags_.colourKeyed = base_->IsColourKeyed();
}

bool CMaterial::LoadVideoSlot(render::Device& device, const std::string& name, render::VideoSource*& video,
                              std::unique_ptr<CTexture>& placeholder) {
  // Only names whose Extension3 is AVI and whose file exists count as videos. Anything else
  // returns false and leaves both slot members untouched, so the caller loads a texture instead.
  if (render::Extension3(name) != "AVI" || !platform::FileExists(name)) return false;
  // The old video and old texture are both dropped before the new video is requested, so the slot
  // ends with at most one of them.
  ReleaseVideo(video);
  placeholder.reset();
  video = resources_ ? resources_->GetVideo(device, name, true) : nullptr;
  // A video that opens but does not report loaded is released too. True is still returned, so the
  // caller does not retry the name as an image.
  if (video && video->IsLoaded()) return true;
  ReleaseVideo(video);
  placeholder = std::make_unique<CTexture>();
  placeholder->CreateBlank(device, kPlaceholderSize, kPlaceholderSize);
  return true;
}

void CMaterial::LoadBase(render::Device& device, const std::string& name, bool colourKeyOn, std::uint32_t colourKey) {
  names_[0] = base::ToUpper(name);
  // Video path. A working video marks the base as loaded. A placeholder sets basePlaceholder and
  // takes its flags from the blank texture. In both cases the texture load below is skipped.
  if (LoadVideoSlot(device, name, baseVideo_, base_)) {
    if (baseVideo_) {
      flags_.anythingLoaded = flags_.baseLoaded = true;
    } else if (base_ && base_->IsLoaded()) {
      flags_.basePlaceholder = true;
      CopyBaseFlags();
    }
    return;
  }
  base_ = std::make_unique<CTexture>();
  // If loading fails, base_ stays an unloaded texture and no flags change.
  if (base_->Load(device, name, colourKeyOn, colourKey)) CopyBaseFlags();
}

void CMaterial::LoadBaseWithAlpha(render::Device& device, const std::string& name, const std::string& alphaName) {
  // An existing AVI ignores the alpha name and goes through LoadBase without a colour key, and
  // names_[1] is left as it was.
  if (render::Extension3(name) == "AVI" && platform::FileExists(name)) {
    LoadBase(device, name, false, 0);
    return;
  }
  names_[0] = base::ToUpper(name);
  names_[1] = base::ToUpper(alphaName);
  base_ = std::make_unique<CTexture>();
  alpha_ = std::make_unique<CTexture>();
  // The two images are loaded independently, so a missing picture can still be stood in for by a
  // blank one carrying the alpha image.
  const bool baseLoaded = base_->Load(device, name, false, 0);
  const bool alphaLoaded = alpha_->Load(device, alphaName, false, 0);
  if (!baseLoaded && alphaLoaded) {
    // The picture is missing: a black picture carries the alpha image.
    flags_.basePlaceholder = base_->CreateBlank(device, alpha_->Width(), alpha_->Height());
  }
  // After the blank fallback above, a loaded alpha image is merged into either the real picture or
  // the black one, provided the base is loaded.
  if (alphaLoaded && base_->IsLoaded()) {
    flags_.hasAlphaImage = true;
    base_->MergeAlpha(device, *alpha_, -1);
  }
  // When only the alpha image loaded and no blank could be made, the material still counts as
  // loaded, but every base flag stays false.
  if (base_->IsLoaded())
    CopyBaseFlags();
  else if (alphaLoaded)
    flags_.anythingLoaded = true;
}

void CMaterial::LoadImage2(render::Device& device, const std::string& name) {
  names_[2] = base::ToUpper(name);
  // A video slot counts as loaded even when it fell back to a placeholder texture.
  if (LoadVideoSlot(device, name, image2Video_, image2_)) {
    flags_.image2Loaded = flags_.anythingLoaded = true;
    return;
  }
  image2_ = std::make_unique<CTexture>();
  if (image2_->Load(device, name, false, 0)) flags_.image2Loaded = flags_.anythingLoaded = true;
}

void CMaterial::LoadImage3(render::Device& device, const std::string& name) {
  names_[3] = base::ToUpper(name);
  image3_ = std::make_unique<CTexture>();
  if (image3_->Load(device, name, false, 0)) flags_.image3Loaded = flags_.anythingLoaded = true;
}

void CMaterial::LoadImage4(render::Device& device, const std::string& name) {
  names_[4] = base::ToUpper(name);
  // A DDS name in slot 4 is taken as a cube map. image4_ is left as it was, and the name is stored
  // in names_[5] as well as names_[4].
  if (render::Extension3(name) == "DDS") {
    LoadCube(device, name);
    return;
  }
  image4_ = std::make_unique<CTexture>();
  if (image4_->Load(device, name, false, 0)) flags_.image4Loaded = flags_.anythingLoaded = true;
}

void CMaterial::LoadCube(render::Device& device, const std::string& name) {
  names_[5] = base::ToUpper(name);
  // The name is stored before this check, so it is kept even when no cube is loaded.
  if (render::Extension3(name) != "DDS" || !resources_) return;
  // The previous cube is handed back before the new one is fetched. A null result leaves cube_
  // null.
  if (cube_) resources_->Release(cube_);
  cube_ = resources_->GetCubeTexture(device, name);
  if (cube_ && cube_->IsLoaded()) flags_.cubeLoaded = flags_.anythingLoaded = true;
}

// GetWidth and GetHeight must test the same sources in the same order, so that width and height
// always come from one image or video.
std::uint32_t CMaterial::GetWidth() const {
  if (base_ && base_->IsLoaded()) return base_->Width();
  if (alpha_ && alpha_->IsLoaded()) return alpha_->Width();
  if (image2_ && image2_->IsLoaded()) return image2_->Width();
  if (baseVideo_) return baseVideo_->Width();
  if (image2Video_) return image2Video_->Width();
  return 0;
}

std::uint32_t CMaterial::GetHeight() const {
  if (base_ && base_->IsLoaded()) return base_->Height();
  if (alpha_ && alpha_->IsLoaded()) return alpha_->Height();
  if (image2_ && image2_->IsLoaded()) return image2_->Height();
  if (baseVideo_) return baseVideo_->Height();
  if (image2Video_) return image2Video_->Height();
  return 0;
}

render::Texture* CMaterial::BaseDeviceTexture() const {
  if (baseVideo_) return baseVideo_->GetTexture();
  return base_ ? base_->GetTexture() : nullptr;
}

render::Texture* CMaterial::Image2DeviceTexture() const {
  if (image2Video_) return image2Video_->GetTexture();
  return image2_ ? image2_->GetTexture() : nullptr;
}

// ClampSlot maps an out-of-range slot to the first or last slot instead of failing. The current
// offsets are kept, so the new speeds continue from where the texture is.
void CMaterial::SetScroll(int slot, float uSpeed, float vSpeed) {
  TextureAnimation& a = animation_[ClampSlot(slot)];
  a.speedU = uSpeed;
  a.speedV = vSpeed;
  a.scroll = true;
}

// The frame counter, timer and offsets are not reset, so a new grid continues from the current
// offsets.
void CMaterial::SetFrames(int slot, std::int32_t columns, std::int32_t rows, float frameTime) {
  TextureAnimation& a = animation_[ClampSlot(slot)];
  // A grid of no cells would divide by zero; it counts as one cell.
  a.columns = columns > 0 ? columns : 1;
  a.rows = rows > 0 ? rows : 1;
  a.invColumns = 1.0f / static_cast<float>(a.columns);
  a.invRows = 1.0f / static_cast<float>(a.rows);
  a.frameTime = frameTime;
  a.flipBook = true;
}

void CMaterial::UpdateAnimation(float seconds) {
  for (TextureAnimation& a : animation_) a.Update(seconds);
}

// Coordinates are row vectors, as in Transform. A 2D coordinate (u, v, 1) picks up row 2 in full,
// which shifts u and v by the slot's offsets.
render::Matrix CMaterial::AnimationMatrix(int slot) const {
  const TextureAnimation& a = Animation(slot);
  render::Matrix m;
  m.m[2][0] = a.offsetU;
  m.m[2][1] = a.offsetV;
  return m;
}

// The size is recorded and renderTargetWanted is set before any failure, so RestoreRenderTarget
// can later retry with the same size. If a target already exists, only the stored size changes and
// the existing texture keeps its old size.
bool CMaterial::EnableRenderTarget(render::Device& device, std::uint32_t width, std::uint32_t height) {
  targetWidth_ = width;
  targetHeight_ = height == 0 ? width : height;
  flags_.renderTargetWanted = true;
  if (flags_.renderTargetCreated) return true;
  targetDevice_ = &device;
  if (!device.GetCaps().renderToTexture) return false;
  renderTarget_ = device.CreateTexture(targetWidth_, targetHeight_, 1, device.BackBufferFormat(),
                                       render::TextureUsage::RenderTarget);
  if (!renderTarget_) return false;
  // The target is cleared once, to opaque white with depth 1. If Begin fails the clear is skipped,
  // but the target still counts as created.
  if (device.BeginRenderTarget(*renderTarget_)) {
    device.Clear(render::clear::kTarget | render::clear::kZBuffer, 0xFFFFFFFFu, 1.0f, 0);
    device.EndRenderTarget();
  }
  flags_.renderTargetCreated = true;
  return true;
}

bool CMaterial::BeginRenderTarget() {
  // Nesting is refused: a second Begin while one is active returns false without touching the
  // device.
  if (!renderTarget_ || !targetDevice_ || targetActive_) return false;
  targetActive_ = targetDevice_->BeginRenderTarget(*renderTarget_);
  return targetActive_;
}

void CMaterial::EndRenderTarget() {
  if (targetActive_ && targetDevice_) targetDevice_->EndRenderTarget();
  targetActive_ = false;
}

// Any active drawing is ended first, because the target's texture is destroyed next.
void CMaterial::InvalidateRenderTarget() {
  EndRenderTarget();
  renderTarget_.reset();
  flags_.renderTargetCreated = false;
}

void CMaterial::RestoreRenderTarget(render::Device& device) {
  // Only a target that was wanted and is now missing is remade, at the last requested size.
  if (flags_.renderTargetWanted && !flags_.renderTargetCreated) EnableRenderTarget(device, targetWidth_, targetHeight_);
}
