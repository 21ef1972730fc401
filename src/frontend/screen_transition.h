#pragma once
// The animated change from one menu page to the next. The page is drawn
// into a render target; during the out phase (0.5 s) the captured page rides
// the transition model's animation 1 away while the screen fades to black;
// then the new page is captured and shown, and during the in phase (0.5 s)
// animation 0 brings it in while the fade lifts.

#include "render/math.h"

#include <functional>
#include <memory>

class CMorphObject;
class CModel;
class CRefManager;
class CSettings;
class FadeQuad;
class ScreenCapture;

namespace render {
class Device;
}

namespace frontend {

class ScreenTransition {
public:
  enum Phase : int {
    kNone = 0,
    kOut = 1,
    kIn = 2
  };
  static constexpr float kPhaseSeconds = 0.5f;
  static constexpr int kCaptureSize = 1024;

  ScreenTransition();
  ~ScreenTransition();
  ScreenTransition(const ScreenTransition&) = delete;
  ScreenTransition& operator=(const ScreenTransition&) = delete;

  // The morph object and plane, the capture target and the fade quad. Any
  // of them may be missing; the timing runs all the same.
  void Load(render::Device& device, CRefManager& resources, CSettings& settings);
  void Release();
  // After a device restore: refills the fade quad and clears the capture.
  void RestoreDeviceObjects(render::Device& device, const CSettings& settings);

  // Draws a page into the capture target with the 2D overlay set-up.
  void Capture(render::Device& device, const std::function<void()>& drawPage);
  void StartOut();
  void StartIn();
  // Advances the running phase. Returns true once when the out phase has
  // run for more than 0.5 s (the caller then captures and shows the new page
  // and calls StartIn); the in phase ends by itself after 0.5 s.
  bool Advance(float dt);

  int CurrentPhase() const { return phase_; }
  bool Running() const { return phase_ != kNone; }
  float OutTimer() const { return outTimer_; }
  float InTimer() const { return inTimer_; }
  // (0, 0, 0, alpha) of the fade for the running phase.
  float FadeAlpha() const;

  // The animated plane carrying the captured page, seen by `view` and
  // `projection`.
  void DrawPlane(render::Device& device, const render::Matrix& world, const render::Matrix& view);
  void DrawFade(render::Device& device);

  ScreenCapture* CaptureTarget() const { return capture_.get(); }
  CMorphObject* Morph() const { return morph_; }
  int CaptureCount() const { return captures_; }

private:
  void PlayAnimation(int index);
  void DrawFlatPage(render::Device& device, const render::Matrix& world);

  CRefManager* resources_ = nullptr;
  CMorphObject* morph_ = nullptr;
  CModel* plane_ = nullptr;
  std::unique_ptr<ScreenCapture> capture_;
  std::unique_ptr<FadeQuad> fade_;
  int phase_ = kNone;
  float outTimer_ = 0.0f;
  float inTimer_ = 0.0f;
  int captures_ = 0;
};

} // namespace frontend
