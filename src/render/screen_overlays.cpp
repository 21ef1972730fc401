/*
 * Sets up the fixed-function device state for screen-space drawing and builds three overlay
 * helpers on it. Colours are packed from floats into 32-bit ARGB words, and every stage change
 * goes through wrappers that cast the enums and target stage 0. FadeQuad and BandOverlay each own
 * a four-vertex buffer drawn as a two-triangle strip and filled from the settings screen size.
 * ScreenCapture borrows a material from CRefManager and brackets off-screen drawing between Begin
 * and End. Each Draw or End resets only part of what it changed, so call order decides what the
 * next pass inherits.
 */
#include "render/screen_overlays.h"

#include <cmath>
#include <cstring>

#include "render/material.h"
#include "render/ref_manager.h"
#include "settings/settings.h"

namespace render {

// Values at or above 1 saturate, and values at or below 0 give 0; NaN also gives 0 because it
// fails the c > 0 test. Otherwise adding 0.5 before truncating rounds to nearest, e.g. 0.5 gives
// 127.5 + 0.5 = 128.
std::uint8_t PackChannel(float c) {
  if (c >= 1.0f) return 255;
  if (!(c > 0.0f)) return 0; // also NaN
  return static_cast<std::uint8_t>(std::trunc(c * 255.0f + 0.5f));
}

// Alpha goes in the top byte, then red, green and blue, so (0, 0, 0, 0.8) packs to 0xCC000000
// because 0.8 gives 204.
std::uint32_t PackColour(float r, float g, float b, float a) {
  return (std::uint32_t(PackChannel(a)) << 24) | (std::uint32_t(PackChannel(r)) << 16) |
         (std::uint32_t(PackChannel(g)) << 8) | PackChannel(b);
}

namespace {

void SetState(Device& device, RenderState state, std::uint32_t value) { device.SetRenderState(state, value); }
void SetState(Device& device, RenderState state, Blend value) {
  device.SetRenderState(state, static_cast<std::uint32_t>(value));
}
void SetStage(Device& device, TextureStageState state, TextureOp op) {
  device.SetTextureStageState(0, state, static_cast<std::uint32_t>(op));
}
void SetStage(Device& device, TextureStageState state, std::uint32_t value) {
  device.SetTextureStageState(0, state, value);
}

void AlphaBlending(Device& device) {
  SetState(device, RenderState::AlphaBlendEnable, 1);
  SetState(device, RenderState::SrcBlend, Blend::SrcAlpha);
  SetState(device, RenderState::DestBlend, Blend::InvSrcAlpha);
}

// Sets stage 0 to first x current. On stage 0, current is the vertex diffuse colour, so kTexture
// gives texture x vertex colour and kDiffuse multiplies the vertex colour by itself.
void ModulateStage0(Device& device, TextureStageState op, TextureStageState arg1, TextureStageState arg2,
                    std::uint32_t first) {
  SetStage(device, op, TextureOp::Modulate);
  SetStage(device, arg1, first);
  SetStage(device, arg2, texarg::kCurrent);
}

float ScreenWidth(const CSettings& settings) { return static_cast<float>(settings.GetInt(SettingId::SCREENWIDTH)); }
float ScreenHeight(const CSettings& settings) { return static_cast<float>(settings.GetInt(SettingId::SCREENHEIGHT)); }

} // namespace

void BeginOverlayPass(Device& device) {
  device.SetTransform(TransformType::Projection, OrthoLH(1024.0f, 768.0f, 1.0f, 10.0f));
  device.SetTransform(TransformType::View, Matrix::Identity());
  device.SetTransform(TransformType::World, Matrix::Identity());
  SetState(device, RenderState::Lighting, 0);
  AlphaBlending(device);
  SetState(device, RenderState::ZEnable, 0);
  SetState(device, RenderState::ZWriteEnable, 0);
  // Images show their own colour and alpha (the vertices are white), whatever
  // an off-screen pass left on stage 0.
  ModulateStage0(device, TextureStageState::ColorOp, TextureStageState::ColorArg1, TextureStageState::ColorArg2,
                 texarg::kTexture);
  ModulateStage0(device, TextureStageState::AlphaOp, TextureStageState::AlphaArg1, TextureStageState::AlphaArg2,
                 texarg::kTexture);
}

void EndOverlayPass(Device& device) {
  SetState(device, RenderState::ZEnable, 1);
  SetState(device, RenderState::ZWriteEnable, 1);
  SetState(device, RenderState::Lighting, 1);
  SetState(device, RenderState::AlphaBlendEnable, 0);
  SetState(device, RenderState::SrcBlend, Blend::One);
  SetState(device, RenderState::DestBlend, Blend::Zero);
}

} // namespace render

using namespace render;

// ---------------------------------------------------------------------------
bool FadeQuad::Create(Device& device, const CSettings& settings) {
  // A null buffer is tolerated: Fill returns early and the result reports the failure. The colour
  // is reset here, so a SetColour made before Create is lost.
  buffer_ = device.CreateVertexBuffer(4 * sizeof(FadeVertex), kFadeVertexFormat);
  colour_[0] = colour_[1] = colour_[2] = 0;
  colour_[3] = 0.8f;
  Fill(device, settings);
  return buffer_ != nullptr;
}

void FadeQuad::Fill(Device&, const CSettings& settings) {
  if (!buffer_) return;
  const float w = ScreenWidth(settings), h = ScreenHeight(settings);
  const std::uint32_t colour = PackColour(colour_[0], colour_[1], colour_[2], colour_[3]);
  // In this order the corners form a triangle strip of two triangles covering the screen. z 0 and
  // rhw 1 mark them as already-transformed pixels.
  const FadeVertex corners[4] = {
      {0, h, 0, 1, colour}, {0, 0, 0, 1, colour}, {w, h, 0, 1, colour}, {w, 0, 0, 1, colour}};
  void* bytes = nullptr;
  if (!buffer_->Lock(0, 0, &bytes)) return;
  std::memcpy(bytes, corners, sizeof corners);
  buffer_->Unlock();
}

void FadeQuad::SetColour(float r, float g, float b, float a) {
  colour_[0] = r;
  colour_[1] = g;
  colour_[2] = b;
  colour_[3] = a;
  WriteColours();
}

// Rewrites only the colour field of the four vertices in place and keeps the positions from the
// last Fill, so a colour change needs no settings.
void FadeQuad::WriteColours() {
  if (!buffer_) return;
  void* bytes = nullptr;
  if (!buffer_->Lock(0, 0, &bytes)) return;
  FadeVertex* vertices = static_cast<FadeVertex*>(bytes);
  const std::uint32_t colour = PackColour(colour_[0], colour_[1], colour_[2], colour_[3]);
  for (int i = 0; i < 4; ++i) vertices[i].colour = colour;
  buffer_->Unlock();
}

void FadeQuad::Draw(Device& device) {
  if (!buffer_) return;
  SetState(device, RenderState::Lighting, 0);
  SetState(device, RenderState::ZWriteEnable, 0);
  SetState(device, RenderState::ZEnable, 0);
  AlphaBlending(device);
  // Colour and alpha are both diffuse x current, which is the vertex value squared. An alpha of
  // 0.8 (204/255) therefore draws at about 0.64 opacity.
  ModulateStage0(device, TextureStageState::ColorOp, TextureStageState::ColorArg1, TextureStageState::ColorArg2,
                 texarg::kDiffuse);
  ModulateStage0(device, TextureStageState::AlphaOp, TextureStageState::AlphaArg1, TextureStageState::AlphaArg2,
                 texarg::kDiffuse);
  device.SetVertexFormat(kFadeVertexFormat);
  device.SetStreamSource(buffer_.get(), sizeof(FadeVertex));
  device.DrawPrimitive(PrimitiveType::TriangleStrip, 0, 2);

  // Afterwards the depth test is back on, blending is off, stage 0 is texture x current for colour
  // and diffuse x current for alpha, and the factors are one and zero. Depth writes and lighting
  // are left off.
  SetState(device, RenderState::ZEnable, 1);
  SetState(device, RenderState::AlphaBlendEnable, 0);
  ModulateStage0(device, TextureStageState::ColorOp, TextureStageState::ColorArg1, TextureStageState::ColorArg2,
                 texarg::kTexture);
  ModulateStage0(device, TextureStageState::AlphaOp, TextureStageState::AlphaArg1, TextureStageState::AlphaArg2,
                 texarg::kDiffuse);
  SetState(device, RenderState::SrcBlend, Blend::One);
  SetState(device, RenderState::DestBlend, Blend::Zero);
}

void FadeQuad::Release() { buffer_.reset(); }

// ---------------------------------------------------------------------------
ScreenCapture::~ScreenCapture() { Release(); }

bool ScreenCapture::Create(Device& device, CRefManager& resources, const CSettings& settings, std::uint32_t size) {
  // Release runs first, so a second Create returns the previous material before requesting
  // another. The empty names with the final true ask for a unique material.
  Release();
  settings_ = &settings;
  resources_ = &resources;
  material_ = resources.GetMaterial(device, {}, {}, {}, {}, {}, true);
  const bool ok = material_ && material_->EnableRenderTarget(device, size, 0);
  // Runs even when no target could be made, so the screen size is still recorded; the clear inside
  // is skipped without a texture.
  Rebuild(device, settings);
  return ok;
}

void ScreenCapture::Rebuild(Device& device, const CSettings& settings) {
  settings_ = &settings;
  width_ = ScreenWidth(settings);
  height_ = ScreenHeight(settings);
  if (material_ && material_->GetRenderTargetTexture() && material_->BeginRenderTarget()) {
    device.Clear(clear::kTarget | clear::kZBuffer, 0x00000000u, 1.0f, 0);
    material_->EndRenderTarget();
  }
}

bool ScreenCapture::Begin(Device& device) {
  if (!material_ || !settings_) return false;
  // FOV is stored in degrees, and the factor is pi / 180, so 60 becomes about 1.047 radians. The
  // aspect uses the size remembered by Rebuild or End, e.g. 1024 / 768 = 1.333, and is 1 when the
  // height is 0.
  const float fov = settings_->GetFloat(FloatSettingId::FOV) * 0.01745329252f;
  const float aspect = height_ > 0 ? width_ / height_ : 1.0f;
  const Matrix projection = PerspectiveFovLH(fov, aspect, settings_->GetFloat(FloatSettingId::NEARCLIP),
                                             settings_->GetFloat(FloatSettingId::FARCLIP));
  if (!material_->BeginRenderTarget()) return false;
  device.Clear(clear::kTarget | clear::kZBuffer, 0x00000000u, 1.0f, 0);
  device.SetTransform(TransformType::Projection, projection);
  SetState(device, RenderState::SrcBlend, Blend::One);
  SetState(device, RenderState::DestBlend, Blend::Zero);
  return true;
}

void ScreenCapture::End(Device& device) {
  if (!material_ || !settings_) return;
  if (ScreenWidth(*settings_) != width_ || ScreenHeight(*settings_) != height_) {
    // The size changed without a restore: remember it; the target is not
    // cleared while it is being drawn into.
    width_ = ScreenWidth(*settings_);
    height_ = ScreenHeight(*settings_);
  }
  device.SetTransform(TransformType::Projection, OrthoLH(1024.0f, 768.0f, 1.0f, 10.0f));
  device.SetTransform(TransformType::World, Matrix::Identity());
  device.SetTransform(TransformType::View, Matrix::Identity());
  SetState(device, RenderState::ZEnable, 1);
  SetState(device, RenderState::ZWriteEnable, 1);
  SetState(device, RenderState::AlphaBlendEnable, 0);
  ModulateStage0(device, TextureStageState::ColorOp, TextureStageState::ColorArg1, TextureStageState::ColorArg2,
                 texarg::kTexture);
  ModulateStage0(device, TextureStageState::AlphaOp, TextureStageState::AlphaArg1, TextureStageState::AlphaArg2,
                 texarg::kDiffuse);
  SetState(device, RenderState::SrcBlend, Blend::One);
  SetState(device, RenderState::DestBlend, Blend::Zero);
  material_->EndRenderTarget();
}

Texture* ScreenCapture::GetTexture() const { return material_ ? material_->GetRenderTargetTexture() : nullptr; }

// The target is ended before the reference goes back to the manager. material_ is cleared even
// without a manager, so GetTexture then returns null and a second Release does nothing.
void ScreenCapture::Release() {
  if (material_ && resources_) {
    material_->EndRenderTarget();
    resources_->Release(material_);
  }
  material_ = nullptr;
}

// ---------------------------------------------------------------------------
bool BandOverlay::Create(Device& device, CRefManager&, const CSettings& settings) {
  // The manager is unused. As in FadeQuad, a null buffer shows only in the return value, after
  // Rebuild has still recorded the screen size.
  buffer_ = device.CreateVertexBuffer(4 * sizeof(OverlayVertex), kOverlayVertexFormat);
  Rebuild(device, settings);
  return buffer_ != nullptr;
}

void BandOverlay::Rebuild(Device&, const CSettings& settings) {
  width_ = ScreenWidth(settings);
  height_ = ScreenHeight(settings);
  if (!buffer_) return;
  const float w = width_, h = height_;
  // The top edge at 44.5 % is opaque white and the bottom edge at 60 % has alpha 0. v takes the
  // same fractions, so the band shows the matching slice of a screen-sized texture. At height 768
  // it spans about 341.8 to 460.8 pixels.
  const OverlayVertex corners[4] = {
      {0, 0.6f * h, 0, 1, 0x00FFFFFFu, 0, 0.6f},
      {0, 0.445f * h, 0, 1, 0xFFFFFFFFu, 0, 0.445f},
      {w, 0.6f * h, 0, 1, 0x00FFFFFFu, 1, 0.6f},
      {w, 0.445f * h, 0, 1, 0xFFFFFFFFu, 1, 0.445f},
  };
  void* bytes = nullptr;
  if (!buffer_->Lock(0, 0, &bytes)) return;
  std::memcpy(bytes, corners, sizeof corners);
  buffer_->Unlock();
}

void BandOverlay::Draw(Device& device) {
  if (!buffer_) return;
  SetState(device, RenderState::ZEnable, 0);
  SetState(device, RenderState::ZWriteEnable, 0);
  AlphaBlending(device);
  // Colour is texture x white vertex colour, which is just the texture. Alpha is vertex alpha x
  // itself, so the fade follows the squared vertex alpha and ignores the texture's alpha.
  ModulateStage0(device, TextureStageState::ColorOp, TextureStageState::ColorArg1, TextureStageState::ColorArg2,
                 texarg::kTexture);
  ModulateStage0(device, TextureStageState::AlphaOp, TextureStageState::AlphaArg1, TextureStageState::AlphaArg2,
                 texarg::kDiffuse);
  device.SetVertexFormat(kOverlayVertexFormat);
  device.SetStreamSource(buffer_.get(), sizeof(OverlayVertex));
  device.DrawPrimitive(PrimitiveType::TriangleStrip, 0, 2);
  // Only the alpha stage goes back to texture x current; depth and blending stay as set above.
  ModulateStage0(device, TextureStageState::AlphaOp, TextureStageState::AlphaArg1, TextureStageState::AlphaArg2,
                 texarg::kTexture);
}

void BandOverlay::Release() { buffer_.reset(); }
