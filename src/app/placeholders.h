#pragma once
// Stand-ins for the subsystems the game shell owns but which are built
// elsewhere (resource manager, music player, loading screen, menu system,
// play screen, font and frame-rate label). Each offers the calls the shell
// makes, and the screens carry the keyboard and mouse states the shell
// routes input to, so the loop, the game states and the shutdown order run
// before the real subsystems are wired in.

#include "input/keyboard_state.h"
#include "input/mouse_state.h"

#include <string>

namespace app {

class ResourceManagerPlaceholder {
public:
  void Update() {}
  void PurgeUnused() {}
  void InvalidateDeviceObjects() {}
  void RestoreDeviceObjects() {}
};

class MusicPlayerPlaceholder {
public:
  void Update() {}
  void Stop() {}
  void SetMuted(bool muted) { muted_ = muted; }
  bool Muted() const { return muted_; }

private:
  bool muted_ = false;
};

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

class PlayScreenPlaceholder : public ScreenPlaceholder {
public:
  void Reset() {}
  void StartSong() {}
  void UnloadSong() {}
};

class TextLabelPlaceholder {
public:
  explicit TextLabelPlaceholder(std::string text) : text_(std::move(text)) {}
  void SetText(const std::string& text) { text_ = text; }
  const std::string& Text() const { return text_; }
  void Draw() {}

private:
  std::string text_;
};

class FontPlaceholder {};

} // namespace app
