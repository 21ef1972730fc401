#pragma once
// Stand-ins for the screens the game shell owns but which are built
// elsewhere (loading screen, menu system). Each offers the
// calls the shell makes, and the screens carry the keyboard and mouse
// states the shell routes input to, so the loop, the game states and the
// shutdown order run before the real screens are wired in.

#include "input/keyboard_state.h"
#include "input/mouse_state.h"

#include <string>

namespace app {

class LoadingScreenPlaceholder {
public:
  void Init() {}
  void Draw() {}
  void Present() {}
};

// A screen: receives routed input and is updated and drawn by state.
class ScreenPlaceholder {
public:
  CKeyboardState& Keyboard() { return keyboard_; }
  CMouseState& Mouse() { return mouse_; }

  void Update(float dt) {
    keyboard_.ClearPressed();
    mouse_.ClearPressed();
  }
  void LoadAssets() {}
  void RenderOffscreen() {}
  void Render3D() {}
  void Render2D() {}
  void RestoreDeviceObjects() {}

private:
  CKeyboardState keyboard_;
  CMouseState mouse_;
};

class MenuSystemPlaceholder : public ScreenPlaceholder {
public:
  void Enter(int menu) { currentMenu_ = menu; }
  void Leave() {}
  void ResetScreens() {}
  void RebuildBackdrop() {}
  int CurrentMenu() const { return currentMenu_; }

private:
  int currentMenu_ = -1;
};

} // namespace app
