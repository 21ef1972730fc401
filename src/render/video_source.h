#pragma once
// What materials and the resource manager need of a video texture: a
// texture that changes as time advances. The video decoder implements it;
// until a decoder is registered with the resource manager, every video
// reports itself not loaded.

#include <cstdint>

namespace render {

class Texture;

class VideoSource {
public:
  virtual ~VideoSource() = default;
  virtual bool IsLoaded() const = 0;
  virtual std::uint32_t Width() const = 0;
  virtual std::uint32_t Height() const = 0;
  virtual Texture* GetTexture() const = 0;
  // Advances the video by `seconds` and shows the frame due.
  virtual void Update(float seconds) = 0;
};

// A video that could not be opened.
class UnloadedVideo final : public VideoSource {
public:
  bool IsLoaded() const override { return false; }
  std::uint32_t Width() const override { return 0; }
  std::uint32_t Height() const override { return 0; }
  Texture* GetTexture() const override { return nullptr; }
  void Update(float) override {}
};

} // namespace render
