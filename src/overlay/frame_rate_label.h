#pragma once
// The game application's own font and frame-rate label, and its 2D overlay
// pass.

#include <functional>
#include <memory>
#include <string>

#include "overlay/text_label.h"
#include "render/device.h"

class CFont;
class CMaterial;
class CRefManager;
class CSettings;

namespace overlay {

// "FPS : %.02f".
std::string FormatFrameRate(float framesPerSecond);

class FrameRateLabel {
public:
  static constexpr const char* kFontImage = "FONT/font.png";
  static constexpr const char* kFontAlphaImage = "FONT/fonta.png";
  static constexpr const char* kFontWidths = "FONT/font.ini";
  static constexpr float kScale = 0.25f;

  FrameRateLabel();
  ~FrameRateLabel();
  FrameRateLabel(const FrameRateLabel&) = delete;
  FrameRateLabel& operator=(const FrameRateLabel&) = delete;

  // The font picture with its alpha image through the resource manager,
  // the width file read directly, and the label "FPS : 0" at (0, 0), scale
  // 0.25, on the 1024 x 768 virtual screen.
  void Create(render::Device& device, CRefManager& resources);
  // The frame-rate text of the frame loop ("FPS : 59.94").
  void SetText(const std::string& text);
  void Draw(render::Device& device);
  // Drops the label and gives the font picture back to the manager.
  void Release();

  CFont* Font() const { return font_.get(); }
  CMaterial* FontMaterial() const { return material_; }
  CTextLabel* Label() const { return label_.get(); }

private:
  CRefManager* resources_ = nullptr;
  CMaterial* material_ = nullptr;
  std::unique_ptr<CFont> font_;
  std::unique_ptr<CTextLabel> label_;
};

// One 2D overlay pass of a frame: the 2D set-up (render::BeginOverlayPass),
// the current screen's 2D layer, the frame-rate label when SHOWFPS > 0, then
// the 3D defaults again.
void DrawOverlayPass(render::Device& device, const CSettings& settings, const std::function<void()>& screenLayer,
                     FrameRateLabel* frameRate);

} // namespace overlay
