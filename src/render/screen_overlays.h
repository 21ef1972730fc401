#pragma once
// Screen-space helpers drawn in screen pixels (pre-transformed vertices):
// - FadeQuad: one coloured quad over the whole screen.
// - ScreenCapture: a square render target a picture is drawn into off screen.
// - BandOverlay: a horizontal band (44.5 % to 60 % of the screen height)
//   showing the texture bound on stage 0, opaque at its top edge and fading
//   out towards its bottom edge.
// The screen size is always the settings SCREENWIDTH x SCREENHEIGHT.

#include <cstdint>
#include <memory>

#include "render/device.h"

class CSettings;
class CRefManager;
class CMaterial;

namespace render {

// A float colour channel as a byte: 255 from 1 up, 0 from 0 down, else
// trunc(c * 255 + 0.5).
std::uint8_t PackChannel(float c);
std::uint32_t PackColour(float r, float g, float b, float a);

struct FadeVertex {
  float x, y, z, rhw;
  std::uint32_t colour;
};
static_assert(sizeof(FadeVertex) == 20);
constexpr std::uint32_t kFadeVertexFormat = fvf::kXYZRHW | fvf::kDiffuse;

struct OverlayVertex {
  float x, y, z, rhw;
  std::uint32_t colour;
  float u, v;
};
static_assert(sizeof(OverlayVertex) == 28);
constexpr std::uint32_t kOverlayVertexFormat = fvf::kXYZRHW | fvf::kDiffuse | fvf::kTex1;

} // namespace render

class FadeQuad {
public:
  // Colour starts as (0, 0, 0, 0.8).
  bool Create(render::Device& device, const CSettings& settings);
  // Writes the corners (0, H), (0, 0), (W, H), (W, 0); after every restore.
  void Fill(render::Device& device, const CSettings& settings);
  void SetColour(float r, float g, float b, float a);
  // Covers the screen with opacity a * a and colour (r * r, g * g, b * b).
  void Draw(render::Device& device);
  void Release();

  const float* Colour() const { return colour_; }
  render::VertexBuffer* Buffer() const { return buffer_.get(); }

private:
  void WriteColours();

  std::unique_ptr<render::VertexBuffer> buffer_;
  float colour_[4] = {0, 0, 0, 0.8f};
};

class ScreenCapture {
public:
  ~ScreenCapture();
  // A size x size render target in a material of its own (unique).
  bool Create(render::Device& device, CRefManager& resources, const CSettings& settings, std::uint32_t size);
  // Remembers the screen size and clears the target to transparent black.
  void Rebuild(render::Device& device, const CSettings& settings);
  // Perspective projection from FOV, NEARCLIP and FARCLIP, then drawing
  // goes into the target (cleared) until End.
  bool Begin(render::Device& device);
  // Ends the target and leaves the 1024 x 768 orthographic 2D set-up.
  void End(render::Device& device);
  render::Texture* GetTexture() const;
  CMaterial* Material() const { return material_; }
  void Release();

private:
  const CSettings* settings_ = nullptr;
  CRefManager* resources_ = nullptr;
  CMaterial* material_ = nullptr;
  float width_ = 0, height_ = 0;
};

class BandOverlay {
public:
  bool Create(render::Device& device, CRefManager& resources, const CSettings& settings);
  void Rebuild(render::Device& device, const CSettings& settings);
  // Draws with the texture the caller bound on stage 0.
  void Draw(render::Device& device);
  void Release();

  render::VertexBuffer* Buffer() const { return buffer_.get(); }

private:
  std::unique_ptr<render::VertexBuffer> buffer_;
  float width_ = 0, height_ = 0;
};

namespace render {

// The 2D overlay pass: orthographic projection of the 1024 x 768 virtual
// screen (near 1, far 10), identity world and view, lighting off, alpha
// blending (source alpha, inverse source alpha), depth test and writes off,
// stage 0 colour and alpha = texture x vertex.
void BeginOverlayPass(Device& device);
// Back to the 3D defaults: depth test and writes on, lighting on, blending
// off with factors one and zero.
void EndOverlayPass(Device& device);

} // namespace render
