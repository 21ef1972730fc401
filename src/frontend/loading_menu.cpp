/*
 * Draws a single loading frame on demand. Init fetches the backdrop model and the loading material
 * from the shared resource manager and creates a centred sprite. Present renders the backdrop in
 * 3D and then the sprite in the overlay pass, and presents the frame. The destructor drops the
 * sprite before releasing the material it draws with.
 */
#include "frontend/loading_menu.h"

#include "frontend/menu_art.h"
#include "model/model.h"
#include "model/model_resources.h"
#include "render/ref_manager.h"
#include "render/screen_overlays.h"
#include "settings/settings.h"

#include <cmath>

namespace frontend {

CLoadingMenu::CLoadingMenu(CSettings& settings, CRefManager& resources)
    : settings_(settings), resources_(resources), camera_(settings) {}

CLoadingMenu::~CLoadingMenu() {
  picture_.reset();
  if (material_) resources_.Release(material_);
  if (backdrop_) resources_.Release(backdrop_);
}

void CLoadingMenu::Init(render::Device& device) {
  if (!backdrop_) backdrop_ = GetModel(resources_, device, art::kBackdropPlane);
  // The null checks let Init run again without fetching the resources a second time; only the
  // sprite is recreated.
  if (!material_) material_ = resources_.GetImageMaterial(device, art::kLoading, art::kLoadingAlpha);
  picture_ = std::make_unique<CSprite>(device, material_, kPictureWidth, kPictureHeight, overlay::TexRect{},
                                       CSprite::kAnchorCentre);
  picture_->SetPosition(512.0f, 384.0f);
}

void CLoadingMenu::Present(render::Device& device, bool clearFirst) {
  ++presents_;
  if (clearFirst) {
    device.BeginScene();
    // Clears to opaque black and resets depth to the far value 1.0.
    device.Clear(render::clear::kTarget | render::clear::kZBuffer, 0xFF000000u, 1.0f, 0);
  }
  camera_.Update();
  // This is the distance at which a plane of half-height 1 fills the vertical view; with a 90°
  // field of view, tan(45°) = 1, so the eye sits at z = -1.
  float distance = 1.0f / std::tan(camera_.FovRadians() * 0.5f);
  camera_.eye = {0.0f, 0.0f, -distance};
  camera_.target = {0.0f, 0.0f, 0.0f};
  camera_.Update();
  device.SetTransform(render::TransformType::View, camera_.View());
  device.SetTransform(render::TransformType::Projection, camera_.Projection());
  if (backdrop_) {
    // Models take their whole world-to-view transform.
    backdrop_->Draw(device, render::Scaling(camera_.Aspect(), 1.0f, 1.0f) * camera_.View(),
                    render::Vec3{0.0f, 0.0f, 1.0f});
  }
  render::BeginOverlayPass(device);
  if (picture_) picture_->Draw(device);
  render::EndOverlayPass(device);
  device.EndScene();
  device.Present();
}

} // namespace frontend
