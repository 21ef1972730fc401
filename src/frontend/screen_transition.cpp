/*
 * Runs the page change between menu screens. Load takes the morph object, the plane model, a
 * render-target capture and a fade quad, and any of these may be missing. Capture draws a page
 * into the target. StartOut and StartIn pick animation 1 or 0 and reset their own timer, and
 * Advance steps the timer and the morph each frame. FadeAlpha derives the black overlay's alpha
 * from the timers, while DrawPlane textures whichever geometry is available with the captured page
 * and DrawFade covers it. Release runs before each load and on destruction, so a reload never
 * keeps the old resources.
 */
#include "frontend/screen_transition.h"

#include "frontend/menu_art.h"
#include "model/model.h"
#include "model/model_resources.h"
#include "model/morph_model.h"
#include "model/morph_object.h"
#include "render/ref_manager.h"
#include "render/screen_overlays.h"
#include "settings/settings.h"

namespace frontend {

using render::RenderState;
using render::TextureStageState;

ScreenTransition::ScreenTransition() = default;

ScreenTransition::~ScreenTransition() { Release(); }

void ScreenTransition::Load(render::Device& device, CRefManager& resources, CSettings& settings) {
  // Releasing first lets Load be called again: the previous morph, plane, capture and fade are
  // handed back before they are replaced.
  Release();
  resources_ = &resources;
  morph_ = CreateMorphObject(resources, device, art::kTransitionMorph);
  plane_ = GetModel(resources, device, art::kTransitionPlane);
  capture_ = std::make_unique<ScreenCapture>();
  // A capture or fade that fails to create is dropped and its pointer left null. Every later use
  // checks that pointer, and the timing still runs.
  if (!capture_->Create(device, resources, settings, kCaptureSize)) capture_.reset();
  fade_ = std::make_unique<FadeQuad>();
  if (!fade_->Create(device, settings)) fade_.reset();
}

void ScreenTransition::Release() {
  if (capture_) capture_->Release();
  capture_.reset();
  if (fade_) fade_->Release();
  fade_.reset();
  // Models go back to the manager they came from. If Load never ran, resources_ is null and only
  // the pointers are reset.
  if (resources_) {
    if (morph_) resources_->Release(morph_);
    if (plane_) resources_->Release(plane_);
  }
  morph_ = nullptr;
  plane_ = nullptr;
}

void ScreenTransition::RestoreDeviceObjects(render::Device& device, const CSettings& settings) {
  if (fade_) fade_->Fill(device, settings);
  if (capture_) capture_->Rebuild(device, settings);
}

void ScreenTransition::Capture(render::Device& device, const std::function<void()>& drawPage) {
  // The count rises even when there is no target or Begin fails, so it counts requests rather than
  // finished captures.
  ++captures_;
  if (!capture_ || !capture_->Begin(device)) return;
  // drawPage runs between the overlay pass calls, so the page is drawn into the target with the 2D
  // overlay set-up.
  render::BeginOverlayPass(device);
  if (drawPage) drawPage();
  render::EndOverlayPass(device);
  capture_->End(device);
}

void ScreenTransition::PlayAnimation(int index) {
  // Without a morph object the phases still time out, and only the animation is skipped.
  if (morph_) morph_->Play(index, false, 1.0f);
}

void ScreenTransition::StartOut() {
  // Each start resets only its own timer, so the other phase's timer keeps its last value until
  // its own start.
  PlayAnimation(1);
  phase_ = kOut;
  outTimer_ = 0.0f;
}

void ScreenTransition::StartIn() {
  PlayAnimation(0);
  phase_ = kIn;
  inTimer_ = 0.0f;
}

bool ScreenTransition::Advance(float dt) {
  if (phase_ == kOut) {
    outTimer_ += dt;
    if (morph_) morph_->Update(dt);
    // phase_ is not changed here. It stays kOut, with the timer and morph still advancing, until
    // the caller's StartIn switches it.
    return outTimer_ > kPhaseSeconds;
  }
  if (phase_ == kIn) {
    inTimer_ += dt;
    if (morph_) morph_->Update(dt);
    // The in phase ends by itself: once inTimer_ passes 0.5 s, phase_ returns to kNone and later
    // calls do nothing.
    if (inTimer_ > kPhaseSeconds) phase_ = kNone;
  }
  return false;
}

float ScreenTransition::FadeAlpha() const {
  // Both ramps span the 0.5 s phase. Out rises from 0 to 1 (outTimer_ 0.25 gives 0.5), and in
  // falls from 1 to 0 (inTimer_ 0.25 gives 0.5). Timers past the phase give values beyond that
  // range, which go to SetColour as they are.
  if (phase_ == kOut) return 2.0f * outTimer_;
  if (phase_ == kIn) return 1.0f - 2.0f * inTimer_;
  return 0.0f;
}

void ScreenTransition::DrawPlane(render::Device& device, const render::Matrix& world, const render::Matrix& view) {
  // The page shows its own colours unlit, whatever the model's materials say.
  device.SetRenderState(RenderState::Lighting, 0);
  // With culling off, the page stays visible while the animation turns its back towards the
  // viewer.
  device.SetRenderState(RenderState::CullMode, static_cast<std::uint32_t>(render::CullMode::None));
  // With no capture target, stage 0 has no texture bound.
  device.SetTexture(0, capture_ ? capture_->GetTexture() : nullptr);
  // SelectArg1 on both colour and alpha takes each straight from the captured texture, so vertex
  // colour and material play no part.
  device.SetTextureStageState(0, TextureStageState::ColorOp, static_cast<std::uint32_t>(render::TextureOp::SelectArg1));
  device.SetTextureStageState(0, TextureStageState::ColorArg1, render::texarg::kTexture);
  device.SetTextureStageState(0, TextureStageState::AlphaOp, static_cast<std::uint32_t>(render::TextureOp::SelectArg1));
  device.SetTextureStageState(0, TextureStageState::AlphaArg1, render::texarg::kTexture);
  // Fallback order: the morph object's animated geometry first, then the static plane, then a flat
  // textured quad.
  if (morph_ && morph_->Morph() && morph_->Morph()->Geometry().Drawable()) {
    morph_->DrawGeometryOnly(device, world * view, true);
  } else if (plane_ && plane_->IsLoaded() && plane_->Geometry().Drawable()) {
    plane_->DrawGeometryOnly(device, world * view);
  } else {
    // The flat quad goes through the device's own transforms, so the view is set here, while the
    // other two paths receive world * view already combined.
    device.SetTransform(render::TransformType::View, view);
    DrawFlatPage(device, world);
  }
  // Unbinds the page and puts stage 0 back to modulating with the current colour, with
  // counter-clockwise culling and lighting on.
  device.SetTexture(0, nullptr);
  device.SetTextureStageState(0, TextureStageState::ColorOp, static_cast<std::uint32_t>(render::TextureOp::Modulate));
  device.SetTextureStageState(0, TextureStageState::ColorArg2, render::texarg::kCurrent);
  device.SetTextureStageState(0, TextureStageState::AlphaOp, static_cast<std::uint32_t>(render::TextureOp::Modulate));
  device.SetTextureStageState(0, TextureStageState::AlphaArg2, render::texarg::kCurrent);
  device.SetRenderState(RenderState::CullMode, static_cast<std::uint32_t>(render::CullMode::CounterClockwise));
  device.SetRenderState(RenderState::Lighting, 1);
}

void ScreenTransition::DrawFlatPage(render::Device& device, const render::Matrix& world) {
  // Without the transition models the page stays flat on the screen while
  // the fade runs over it.
  struct PageVertex {
    float x, y, z, u, v;
  };
  // The quad spans -1..1 in x and y at z = 0, with v growing downwards so the texture's top row
  // sits at the top. Its four vertices in strip order make two triangles.
  static constexpr PageVertex kQuad[4] = {
      {-1.0f, 1.0f, 0.0f, 0.0f, 0.0f},
      {1.0f, 1.0f, 0.0f, 1.0f, 0.0f},
      {-1.0f, -1.0f, 0.0f, 0.0f, 1.0f},
      {1.0f, -1.0f, 0.0f, 1.0f, 1.0f},
  };
  device.SetTransform(render::TransformType::World, world);
  device.SetVertexFormat(render::fvf::kXYZ | render::fvf::kTex1);
  device.DrawPrimitiveUP(render::PrimitiveType::TriangleStrip, 2, kQuad, sizeof(PageVertex));
}

void ScreenTransition::DrawFade(render::Device& device) {
  if (!fade_) return;
  // The fade is always black, and only its alpha follows the phase.
  fade_->SetColour(0.0f, 0.0f, 0.0f, FadeAlpha());
  fade_->Draw(device);
}

} // namespace frontend
