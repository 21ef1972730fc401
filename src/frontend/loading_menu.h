#pragma once
// CLoadingMenu: the picture shown while assets load, over the backdrop
// plane. The game presents it after each loading step, outside its frame
// loop.

#include "frontend/menu.h"
#include "scene/camera.h"

#include <memory>

class CModel;

namespace frontend {

class CLoadingMenu {
public:
  static constexpr float kPictureWidth = 800.0f;
  static constexpr float kPictureHeight = 600.0f;

  CLoadingMenu(CSettings& settings, CRefManager& resources);
  ~CLoadingMenu();
  CLoadingMenu(const CLoadingMenu&) = delete;
  CLoadingMenu& operator=(const CLoadingMenu&) = delete;

  // The backdrop model and the loading picture.
  void Init(render::Device& device);
  // A whole frame: (when clearFirst) begin and clear to black, the backdrop
  // plane stretched to the screen's shape, the picture in the 2D pass, end
  // and present at once.
  void Present(render::Device& device, bool clearFirst = true);
  int PresentCount() const { return presents_; }
  CSprite* Picture() const { return picture_.get(); }

private:
  CSettings& settings_;
  CRefManager& resources_;
  CCamera camera_;
  CModel* backdrop_ = nullptr;
  CMaterial* material_ = nullptr;
  std::unique_ptr<CSprite> picture_;
  int presents_ = 0;
};

} // namespace frontend
