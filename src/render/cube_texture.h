#pragma once
// CCubeTexture: a cube map loaded from a cube DDS file, a blank one, or a
// dynamic one rendered into face by face.

#include <cstdint>
#include <memory>
#include <string>

#include "render/device.h"

class CCubeTexture {
public:
  enum Kind : std::uint32_t {
    kFromFile = 0,
    kBlank = 2,
    kDynamic = 3
  };

  CCubeTexture() = default;
  CCubeTexture(const CCubeTexture&) = delete;
  CCubeTexture& operator=(const CCubeTexture&) = delete;
  ~CCubeTexture();

  // Level 0 of every face of a cube DDS file, in the file's format.
  bool LoadFromFile(render::Device& device, const std::string& name);
  // A size x size cube in the back buffer's format (kind 0 becomes blank);
  // dynamic cubes can be drawn into.
  bool Create(render::Device& device, std::uint32_t size, std::uint32_t kind);
  // Releases the device texture (before a device reset).
  void Invalidate();
  // Makes the texture again as it was made (after a device reset).
  bool Restore(render::Device& device);

  // Dynamic cubes: BeginCube, then Face(i) before drawing face i, then End.
  bool BeginCube();
  bool Face(std::uint32_t index);
  void End();

  render::Texture* GetTexture() const { return texture_.get(); }
  bool IsLoaded() const { return loaded_; }
  std::uint32_t Size() const { return size_; }
  std::uint32_t GetKind() const { return kind_; }
  const std::string& Name() const { return name_; }

private:
  std::unique_ptr<render::Texture> texture_;
  render::Device* device_ = nullptr;
  std::string name_;
  std::uint32_t size_ = 64;
  std::uint32_t kind_ = kFromFile;
  bool loaded_ = false;
  bool drawing_ = false;
  bool faceActive_ = false;
};
