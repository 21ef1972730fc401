/*
 * Builds and draws the frame-rate text and runs the 2D overlay pass. FrameRateLabel owns its font
 * and label and holds one material reference from the resource manager, which Release hands back.
 * Create calls Release first, so calling it twice does not keep two references. DrawOverlayPass
 * puts the screen layer and the label between the overlay begin and end calls.
 */
#include "overlay/frame_rate_label.h"

#include <cstdio>

#include "render/font.h"
#include "render/material.h"
#include "render/ref_manager.h"
#include "render/screen_overlays.h"
#include "settings/settings.h"

namespace overlay {

std::string FormatFrameRate(float framesPerSecond) {
  char text[64];
  // Two decimals, so 59.9412 shows as "FPS : 59.94".
  std::snprintf(text, sizeof text, "FPS : %.02f", static_cast<double>(framesPerSecond));
  return text;
}

FrameRateLabel::FrameRateLabel() = default;
FrameRateLabel::~FrameRateLabel() { Release(); }

void FrameRateLabel::Create(render::Device& device, CRefManager& resources) {
  Release();
  resources_ = &resources;
  material_ = resources.GetImageMaterial(device, kFontImage, kFontAlphaImage);
  font_ = std::make_unique<CFont>(resources.NormalizeKey(kFontWidths));
  label_ = std::make_unique<CTextLabel>(device, material_, font_.get(), "FPS : 0", 0.0f, 0.0f, kScale,
                                        CTextLabel::kLeft, false, kVirtualWidth, kVirtualHeight);
}

void FrameRateLabel::SetText(const std::string& text) {
  if (label_) label_->SetText(text);
}

void FrameRateLabel::Draw(render::Device& device) {
  if (label_) label_->Draw(device);
}

void FrameRateLabel::Release() {
  // The label is dropped first because it was built with pointers to the font and the material.
  label_.reset();
  font_.reset();
  if (material_ && resources_) resources_->Release(material_);
  material_ = nullptr;
}

void DrawOverlayPass(render::Device& device, const CSettings& settings, const std::function<void()>& screenLayer,
                     FrameRateLabel* frameRate) {
  render::BeginOverlayPass(device);
  if (screenLayer) screenLayer();
  // The label is skipped when none is passed or SHOWFPS is zero or below, but the end call still
  // runs so the 3D defaults come back.
  if (frameRate && settings.GetInt(SettingId::SHOWFPS) > 0) frameRate->Draw(device);
  render::EndOverlayPass(device);
}

} // namespace overlay
