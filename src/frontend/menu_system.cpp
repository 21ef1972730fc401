/*
 * MenuSystem drives the whole front end: it owns the menu slots, forwards window input, updates
 * and drawing to the current menu, and changes menus through ScreenTransition. Enter hides the old
 * page and queues a capture of it. Once Advance returns true, Update shows the new page, queues
 * its capture and starts the in phase. The capture runs in RenderOffscreen or Draw3D, whichever
 * comes first. While the transition runs, the menu gets no presses, and only the fade, plane and
 * pointer are drawn.
 */
#include "frontend/menu_system.h"

#include "audio/music_player.h"
#include "frontend/calibration_menu.h"
#include "frontend/control_menu.h"
#include "frontend/difficulty_menu.h"
#include "frontend/main_menu.h"
#include "frontend/menu_art.h"
#include "frontend/results_menu.h"
#include "frontend/set_menu.h"
#include "input/joystick.h"
#include "model/model.h"
#include "model/model_resources.h"
#include "render/ref_manager.h"
#include "render/screen_overlays.h"
#include "settings/settings.h"

#include <algorithm>
#include <cmath>

namespace frontend {

namespace {
constexpr float kPointerSize = 32.0f;
} // namespace

// These are set before LoadAssets builds the menus, which copy the context, so every menu can
// reach this system and its sounds.
MenuSystem::MenuSystem(const MenuContext& context, MusicPlayer* music)
    : context_(context), music_(music), camera_(*context.settings) {
  context_.menus = this;
  context_.sounds = &sounds_;
}

MenuSystem::~MenuSystem() { DeleteDeviceObjects(); }

// Out-of-range indices give null; so do empty slots (1 and 7 to 10 unless SetMenu fills them).
CMenu* MenuSystem::Menu(int index) const {
  if (index < 0 || index >= kMenuSlots) return nullptr;
  return menus_[static_cast<std::size_t>(index)].get();
}

void MenuSystem::SetMenu(int index, std::unique_ptr<CMenu> menu) {
  if (index < 0 || index >= kMenuSlots) return;
  menus_[static_cast<std::size_t>(index)] = std::move(menu);
}

// Runs only once. Only empty slots are filled, so menus installed with SetMenu are kept and still
// get their LoadAssets call.
void MenuSystem::LoadAssets() {
  if (assetsLoaded_) return;
  assetsLoaded_ = true;
  if (context_.resources) sounds_.Load(*context_.resources);
  if (!menus_[kMainMenu]) menus_[kMainMenu] = std::make_unique<CMainMenu>(context_);
  if (!menus_[kSetMenu]) menus_[kSetMenu] = std::make_unique<CSetMenu>(context_);
  if (!menus_[kDifficultyMenu]) menus_[kDifficultyMenu] = std::make_unique<CDifficultyMenu>(context_);
  if (!menus_[kResultsMenu]) menus_[kResultsMenu] = std::make_unique<CResultsMenu>(context_);
  if (!menus_[kControlMenu]) menus_[kControlMenu] = std::make_unique<CControlMenu>(context_);
  if (!menus_[kCalibrationMenu]) menus_[kCalibrationMenu] = std::make_unique<CCalibrationMenu>(context_);
  for (auto& menu : menus_) {
    if (menu) menu->LoadAssets();
  }
  if (!context_.device || !context_.resources) return;
  render::Device& device = *context_.device;
  transition_.Load(device, *context_.resources, *context_.settings);
  backdrop_ = GetModel(*context_.resources, device, art::kBackdropPlane);
  pointerMaterial_ = context_.resources->GetImageMaterial(device, art::kPointer, art::kPointerAlpha);
  pointer_ = std::make_unique<CSprite>(device, pointerMaterial_, kPointerSize, kPointerSize, overlay::TexRect{},
                                       CSprite::kAnchorTopLeft);
  font_.Load(device, *context_.resources, art::kFontImage, art::kFontAlpha, art::kFontMetrics);
}

void MenuSystem::DeleteDeviceObjects() {
  // The menus go first and release their own materials. Setting current_ to -1 makes Current()
  // return null afterwards.
  for (auto& menu : menus_) menu.reset();
  current_ = -1;
  transition_.Release();
  pointer_.reset();
  sounds_.Release();
  if (context_.resources) {
    if (backdrop_) context_.resources->Release(backdrop_);
    if (pointerMaterial_) context_.resources->Release(pointerMaterial_);
    font_.Release(*context_.resources);
  }
  backdrop_ = nullptr;
  pointerMaterial_ = nullptr;
}

void MenuSystem::StartMusic() {
  // Does nothing while music is playing; the menu volume is written to the settings before
  // playback starts.
  if (!music_ || music_->IsPlaying()) return;
  if (context_.settings) context_.settings->SetInt(SettingId::MUSICVOLUME, kMenuMusicVolume);
  music_->Update();
  music_->Play(art::kMenuMusic, true);
}

void MenuSystem::Enter(int index, bool immediate) {
  CMenu* next = Menu(index);
  if (!next) return;
  StartMusic();
  CMenu* old = Current();
  // Going normally from the main menu (0) to the set list (2): the main menu is hidden, a capture
  // of page 0 is queued and the out phase starts, while the set list's Show waits for Update. With
  // immediate set, or with no current menu, the new page shows at once and the in phase starts.
  if (!immediate && old) {
    old->Hide();
    capturePending_ = true;
    captureMenu_ = current_;
    transition_.StartOut();
  }
  if (old) old->OnExit();
  current_ = index;
  next->OnEnter();
  if (immediate || !old) {
    next->Show();
    capturePending_ = true;
    captureMenu_ = index;
    transition_.StartIn();
  }
}

void MenuSystem::Update(float dt) {
  // Advance gets the unclamped dt. Only the menu update and the clock are limited: a 1.0 s hitch
  // counts as 0.3.
  if (transition_.Advance(dt)) {
    if (CMenu* menu = Current()) menu->Show();
    capturePending_ = true;
    captureMenu_ = current_;
    transition_.StartIn();
  }
  dt = std::min(dt, kMaxFrameTime);
  // One poll a frame, before any menu asks for pressed buttons.
  if (context_.joystick) context_.joystick->Poll();
  if (CMenu* menu = Current()) {
    if (!transition_.Running()) {
      menu->Update(dt);
    } else {
      // Whatever arrives while the pages change is dropped, not kept for
      // the new menu's first frame.
      menu->Keyboard().ClearPressed();
      menu->Mouse().ClearPressed();
    }
  }
  clock_ += dt;
  // The system's own pressed flags last for a single frame.
  keyboard_.ClearPressed();
  mouse_.ClearPressed();
}

void MenuSystem::CapturePendingPage() {
  // The flag is cleared before drawing, so each request is captured once, by whichever of
  // RenderOffscreen and Draw3D runs first.
  if (!capturePending_) return;
  capturePending_ = false;
  CMenu* menu = Menu(captureMenu_);
  if (!menu || !context_.device) return;
  transition_.Capture(*context_.device, [&] { menu->Draw2D(); });
}

void MenuSystem::RenderOffscreen() { CapturePendingPage(); }

render::Matrix MenuSystem::PlaneWorld() const {
  // The planes are 2 x 2 units facing the camera; stretched to the screen's
  // shape they fill it.
  return render::Scaling(camera_.Aspect(), 1.0f, 1.0f);
}

void MenuSystem::Draw3D() {
  if (!context_.device) return;
  render::Device& device = *context_.device;
  CapturePendingPage();
  camera_.fieldOfView = 0.0f;
  camera_.Update();
  // Puts the eye where a plane 2 units tall exactly fills the vertical view: tan(fov/2) = 1 /
  // distance, so a 90 degree view gives distance 1.
  float distance = 1.0f / std::tan(camera_.FovRadians() * 0.5f);
  camera_.eye = {0.0f, 0.0f, -distance};
  camera_.target = {0.0f, 0.0f, 0.0f};
  camera_.up = {0.0f, 1.0f, 0.0f};
  camera_.Update();
  device.SetTransform(render::TransformType::View, camera_.View());
  device.SetTransform(render::TransformType::Projection, camera_.Projection());
  if (transition_.Running()) {
    transition_.DrawPlane(device, PlaneWorld(), camera_.View());
  } else {
    // Models take their whole world-to-view transform.
    if (backdropActive_ && backdrop_)
      backdrop_->Draw(device, PlaneWorld() * camera_.View(), render::Vec3{0.0f, 0.0f, 1.0f});
    if (CMenu* menu = Current()) menu->Draw3D();
  }
}

void MenuSystem::Draw2D() {
  if (!context_.device) return;
  render::Device& device = *context_.device;
  // During a transition the menu page is not drawn. The pointer still is, always on top, placed
  // from the system's own mouse state.
  if (transition_.Running()) {
    transition_.DrawFade(device);
    render::BeginOverlayPass(device);
  } else if (CMenu* menu = Current()) {
    menu->Draw2D();
  }
  if (pointer_) {
    mouse_.ScaleCursor(context_.settings->GetInt(SettingId::SCREENWIDTH),
                       context_.settings->GetInt(SettingId::SCREENHEIGHT), 1024, 768);
    pointer_->SetPosition(static_cast<float>(mouse_.VirtualX()), static_cast<float>(mouse_.VirtualY()));
    pointer_->Draw(device);
  }
}

void MenuSystem::RestoreDeviceObjects() {
  for (auto& menu : menus_) {
    if (menu) menu->RestoreDeviceObjects();
  }
  if (context_.device) transition_.RestoreDeviceObjects(*context_.device, *context_.settings);
}

// The system's keyboard sees every message; the menu sees them only while no transition runs.
void MenuSystem::OnKey(platform::MessageKind message, std::uint32_t key) {
  keyboard_.OnMessage(message, key);
  CMenu* menu = Current();
  if (!menu) return;
  if (transition_.Running()) {
    // Releases still reach the menu so no key stays held.
    if (message == platform::MessageKind::KeyUp || message == platform::MessageKind::SysKeyUp) {
      menu->OnKey(message, key);
    }
    return;
  }
  menu->OnKey(message, key);
}

void MenuSystem::OnMouse(const platform::Message& message) {
  mouse_.OnMessage(message.kind, message.wParam);
  if (message.kind != platform::MessageKind::MouseWheel) {
    mouse_.SetCursor(static_cast<int>(message.lParam & 0xFFFFu), static_cast<int>(message.lParam >> 16));
  }
  CMenu* menu = Current();
  if (!menu) return;
  // Sent as a plain move, so the menu's cursor keeps tracking but no button press or release
  // reaches the menu.
  if (transition_.Running()) {
    platform::Message moveOnly = message;
    moveOnly.kind = platform::MessageKind::MouseMove;
    menu->OnMouse(moveOnly);
    return;
  }
  menu->OnMouse(message);
}

void MenuSystem::ResetMenus() {
  if (CMenu* menu = Current()) menu->OnEnter();
  keyboard_.ClearAll();
  mouse_.Reset();
}

void MenuSystem::LeaveMenus() {
  if (CMenu* menu = Current()) menu->OnExit();
  if (context_.resources) context_.resources->PurgeUnused();
}

void MenuSystem::BuildBackdrop() {
  if (music_) {
    // Stopping first lets StartMusic's IsPlaying check pass, so StartMusic plays the menu music
    // afresh.
    music_->Stop();
    music_->Update();
  }
  // Back from a song the menu is already entered; without this the menu
  // music would stay silent until the next change of menu.
  if (Current()) StartMusic();
  backdropActive_ = true;
}

// Only the current menu is asked to undo its changes.
void MenuSystem::AbandonCurrent() {
  if (CMenu* menu = Current()) menu->Abandon();
}

} // namespace frontend
