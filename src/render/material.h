#pragma once
// CMaterial: how a surface or picture reaches the screen. Lighting colours,
// up to five images (base, alpha, layer, bump, extra), an optional cube map,
// a three-slot texture animation (scroll and flip-book) and an optional
// render target. Materials are made and shared by the resource manager.
//
// The colour-plus-alpha convention: a picture whose transparency is a
// second, grey-scale image of the same size (its name adds "a" before the
// extension) is loaded with LoadBaseWithAlpha, which merges the grey levels
// into the picture's alpha.

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "render/device.h"
#include "render/texture.h"

class CCubeTexture;
class CRefManager;
namespace render {
class VideoSource;
}

// One slot of texture animation. Offsets are never wrapped: texture
// addressing repeats.
struct TextureAnimation {
  bool flipBook = false;
  bool scroll = false;
  float speedU = 0, speedV = 0; // texture units per second
  float offsetU = 0, offsetV = 0;
  float frameTimer = 0;
  float frameTime = 0; // seconds
  float invRows = 1, invColumns = 1;
  std::int32_t columns = 1, rows = 1;
  std::uint32_t frameCounter = 0;

  void Update(float seconds);
};

struct MaterialFlags {
  bool writesDepth = true;
  bool anythingLoaded = false;
  bool renderTargetCreated = false;
  bool hasAlpha = false;
  bool colourKeyed = false;
  bool blendAlpha = false;
  bool blendAdditive = false;
  bool image2Loaded = false;
  bool reflective = false;
  bool renderTargetWanted = false;
  bool hasAlphaImage = false;
  bool image3Loaded = false;
  bool image4Loaded = false;
  bool cubeLoaded = false;
  bool baseLoaded = false;
  bool basePlaceholder = false;
};

class CMaterial {
public:
  static constexpr std::uint32_t kOverlayAdditive = 6;
  static constexpr std::uint32_t kOverlayMultiplicative = 7;
  static constexpr int kAnimationSlots = 3;
  static constexpr std::uint32_t kPlaceholderSize = 32;

  // `resources` (may be null) provides videos and cube maps and takes them
  // back when the material is destroyed.
  explicit CMaterial(CRefManager* resources = nullptr);
  ~CMaterial();
  CMaterial(const CMaterial&) = delete;
  CMaterial& operator=(const CMaterial&) = delete;

  // Slot loading (names are stored upper-cased).
  void LoadBase(render::Device& device, const std::string& name, bool colourKeyOn, std::uint32_t colourKey);
  void LoadBaseWithAlpha(render::Device& device, const std::string& name, const std::string& alphaName);
  void LoadImage2(render::Device& device, const std::string& name);
  void LoadImage3(render::Device& device, const std::string& name);
  void LoadImage4(render::Device& device, const std::string& name);
  void LoadCube(render::Device& device, const std::string& name);

  // The size of the first of base, alpha image, image 2, base video and
  // image-2 video that exists; 0 when none does.
  std::uint32_t GetWidth() const;
  std::uint32_t GetHeight() const;

  // Texture animation.
  void SetScroll(int slot, float uSpeed, float vSpeed);
  void SetFrames(int slot, std::int32_t columns, std::int32_t rows, float frameTime);
  void UpdateAnimation(float seconds);
  const TextureAnimation& Animation(int slot) const { return animation_[ClampSlot(slot)]; }
  // Texture matrix moving coordinates by a slot's offsets.
  render::Matrix AnimationMatrix(int slot) const;

  // Render target: a width x height (height 0: square) texture in the back
  // buffer's format that can be drawn into; filled with opaque white when made.
  bool EnableRenderTarget(render::Device& device, std::uint32_t width, std::uint32_t height);
  bool BeginRenderTarget();
  void EndRenderTarget();
  render::Texture* GetRenderTargetTexture() const { return renderTarget_.get(); }
  std::uint32_t RenderTargetWidth() const { return targetWidth_; }
  std::uint32_t RenderTargetHeight() const { return targetHeight_; }
  // Device reset: the target is released, and made again when wanted.
  void InvalidateRenderTarget();
  void RestoreRenderTarget(render::Device& device);

  // Textures. The device textures to bind: the base's (a video's when the
  // base is a video) and image 2's.
  CTexture* GetBase() const { return base_.get(); }
  CTexture* GetAlphaImage() const { return alpha_.get(); }
  CTexture* GetImage2() const { return image2_.get(); }
  CTexture* GetImage3() const { return image3_.get(); }
  CTexture* GetImage4() const { return image4_.get(); }
  render::VideoSource* GetBaseVideo() const { return baseVideo_; }
  render::VideoSource* GetImage2Video() const { return image2Video_; }
  CCubeTexture* GetCube() const { return cube_; }
  render::Texture* BaseDeviceTexture() const;
  render::Texture* Image2DeviceTexture() const;

  const std::string& ImageName(int index) const {
    return names_[static_cast<std::size_t>(index < 0 || index > 5 ? 0 : index)];
  }
  const std::string& CubeName() const { return names_[5]; }

  // Lighting colours.
  render::Material& Lighting() { return lighting_; }
  const render::Material& Lighting() const { return lighting_; }

  MaterialFlags& Flags() { return flags_; }
  const MaterialFlags& Flags() const { return flags_; }
  bool HasAlpha() const { return flags_.hasAlpha; }
  bool IsLoaded() const { return flags_.anythingLoaded; }

  std::uint32_t OverlayKind() const { return overlayKind_; }
  void SetOverlayKind(std::uint32_t kind) { overlayKind_ = kind; }
  std::uint32_t DataId() const { return dataId_; }
  void SetDataId(std::uint32_t id) { dataId_ = id; }

private:
  static std::size_t ClampSlot(int slot) {
    return static_cast<std::size_t>(slot < 0 ? 0 : slot >= kAnimationSlots ? kAnimationSlots - 1 : slot);
  }
  // An "AVI" name that exists, opened as a video; a failed video becomes a
  // placeholder texture. True when the slot was handled as a video.
  bool LoadVideoSlot(render::Device& device, const std::string& name, render::VideoSource*& video,
                     std::unique_ptr<CTexture>& placeholder);
  void ReleaseVideo(render::VideoSource*& video);
  void CopyBaseFlags();

  CRefManager* resources_;
  render::Material lighting_;
  // Images 0..4 and the cube map.
  std::array<std::string, 6> names_;
  std::unique_ptr<CTexture> base_, alpha_, image2_, image3_, image4_;
  render::VideoSource* baseVideo_ = nullptr;
  render::VideoSource* image2Video_ = nullptr;
  CCubeTexture* cube_ = nullptr;
  std::uint32_t overlayKind_ = kOverlayAdditive;
  std::uint32_t dataId_ = 0;
  std::uint32_t targetWidth_ = 128, targetHeight_ = 128;
  std::unique_ptr<render::Texture> renderTarget_;
  render::Device* targetDevice_ = nullptr;
  bool targetActive_ = false;
  MaterialFlags flags_;
  std::array<TextureAnimation, kAnimationSlots> animation_;
};
