#pragma once
// MenuSystem: owns the five menus, runs the current one, changes between
// them with the animated screen transition, draws the 3D backdrop and the
// mouse pointer, and starts the menu music.

#include "frontend/menu.h"
#include "frontend/menu_sounds.h"
#include "frontend/screen_transition.h"
#include "input/keyboard_state.h"
#include "input/mouse_state.h"
#include "scene/camera.h"

#include <array>
#include <memory>

class CModel;
class MusicPlayer;

namespace frontend {

enum MenuIndex : int {
  kMainMenu = 0,
  kSetMenu = 2,
  kDifficultyMenu = 3,
  kResultsMenu = 4,
  kControlMenu = 5,
  kCalibrationMenu = 6,
  kMenuSlots = 11
};

class MenuSystem {
public:
  static constexpr float kMaxFrameTime = 0.3f;
  static constexpr int kMenuMusicVolume = 50;

  // `music` and `context.joystick` / `context.play` may be null.
  MenuSystem(const MenuContext& context, MusicPlayer* music);
  ~MenuSystem();
  MenuSystem(const MenuSystem&) = delete;
  MenuSystem& operator=(const MenuSystem&) = delete;

  // Once, during the start-up loading: the five menus and their assets, the
  // transition, the pointer, the font and the backdrop.
  void LoadAssets();
  // Changes to menu `index` (an empty slot is ignored). Immediate: shows it
  // at once behind the in phase (first entry, return from a song); else the
  // current page goes out first.
  void Enter(int index, bool immediate);
  void Update(float dt);
  // The game's off-screen pass: the page capture the transition waits for.
  void RenderOffscreen();
  void Draw3D();
  void Draw2D();
  void RestoreDeviceObjects();
  void DeleteDeviceObjects();
  void OnKey(platform::MessageKind message, std::uint32_t key);
  void OnMouse(const platform::Message& message);
  // Game state 8: the current menu's OnEnter and fresh input states.
  void ResetMenus();
  // Game state 4: the current menu's OnExit and the unused resources freed.
  void LeaveMenus();
  // After loading and after every song: the menu music starts afresh (at
  // once when a menu is already current, else with the next Enter); the
  // backdrop shows again.
  void BuildBackdrop();
  // The window closes or the game quits: a menu left half-way undoes what
  // it must not keep (the control menu's unconfirmed bindings).
  void AbandonCurrent();

  int CurrentIndex() const { return current_; }
  CMenu* Current() const { return current_ >= 0 ? menus_[static_cast<std::size_t>(current_)].get() : nullptr; }
  CMenu* Menu(int index) const;
  const ScreenTransition& Transition() const { return transition_; }
  bool BackdropActive() const { return backdropActive_; }
  float Clock() const { return clock_; }
  MenuSounds& Sounds() { return sounds_; }
  CKeyboardState& Keyboard() { return keyboard_; }
  CMouseState& Mouse() { return mouse_; }
  // Installs a menu in a slot (tests build menus of their own).
  void SetMenu(int index, std::unique_ptr<CMenu> menu);

private:
  void StartMusic();
  void CapturePendingPage();
  render::Matrix PlaneWorld() const;

  MenuContext context_;
  MusicPlayer* music_;
  MenuSounds sounds_;
  CKeyboardState keyboard_;
  CMouseState mouse_;
  CCamera camera_;
  std::array<std::unique_ptr<CMenu>, kMenuSlots> menus_;
  int current_ = -1;
  ScreenTransition transition_;
  CModel* backdrop_ = nullptr;
  CMaterial* pointerMaterial_ = nullptr;
  std::unique_ptr<CSprite> pointer_;
  MenuFont font_;
  bool backdropActive_ = false;
  bool assetsLoaded_ = false;
  bool capturePending_ = false;
  int captureMenu_ = -1; // the page the pending capture shows
  float clock_ = 0.0f;
};

} // namespace frontend
