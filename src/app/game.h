#pragma once
// CGame: the game application. Owns the settings, the resource manager
// (which holds the sound system), the music player, the state queue, the
// screens and the frame-rate label with its font; routes window input to the
// running screen, runs the per-state work of each frame and draws it through
// the render device.

#include "app/command_line.h"
#include "app/dx8_app.h"
#include "app/input_script.h"
#include "app/play_link.h"
#include "audio/music_player.h"
#include "audio/sound_resources.h"
#include "base/game_state_queue.h"
#include "frontend/loading_menu.h"
#include "frontend/menu_system.h"
#include "gameplay/play_screen.h"
#include "overlay/frame_rate_label.h"
#include "render/ref_manager.h"

#include <functional>
#include <memory>
#include <string>

class CHardwareInfo;
class CJoystick;
class CSettings;
class SoundBank;
namespace gameplay {
class Autoplay;
class ResourceSoundCache;
class SoundBankPlaySounds;
} // namespace gameplay
namespace audio::engine {
class System;
}
namespace platform {
class VirtualJoystick;
}

class CGame : public CDX8App {
public:
  static constexpr const char* kGameTitle = "Chordbane";
  static constexpr const char* kConfigFile = "config.dat";

  // Sets the working directory to the program directory, loads the
  // configuration and starts the sound system (the silent output when
  // headless; a machine without a sound device falls back to it too).
  explicit CGame(const app::AppOptions& options);
  ~CGame() override;

  bool HandleMessage(const platform::Message& message) override;
  app::Result InitOnce() override;
  app::Result CreateDeviceObjects() override;
  app::Result RestoreDeviceObjects() override;
  app::Result Update() override;
  app::Result Render() override;
  app::Result InvalidateDeviceObjects() override;
  app::Result DeleteDeviceObjects() override;
  app::Result ShutdownOnce() override;
  bool QuitRequested() override { return quitRequested_; }
  void OnDeactivate() override;
  void OnActivate() override;

  // Saves a picture of the screen as the next SCREENSHOTS/<n>.bmp (Print
  // Screen): the device's front buffer as a BMP file, or whatever the writer
  // set here does with the path.
  using ScreenshotWriter = std::function<bool(const std::string& path)>;
  void SetScreenshotWriter(ScreenshotWriter writer) { screenshotWriter_ = std::move(writer); }
  void TakeScreenshot();

  CSettings* Settings() const { return settings_.get(); }
  CHardwareInfo* Hardware() const { return hardware_.get(); }
  GameStateQueue* StateQueue() const { return stateQueue_.get(); }
  frontend::MenuSystem* Menus() const { return menus_.get(); }
  frontend::CLoadingMenu* LoadingScreen() const { return loadingScreen_.get(); }
  app::PlayScreenLink& PlayLink() { return playLink_; }
  gameplay::PlayScreen* Play() const { return play_.get(); }
  CJoystick* Joystick() const { return joystick_.get(); }
  SoundBank* PlaySoundBank() const { return playBank_.get(); }
  MusicPlayer* Music() const { return music_.get(); }
  CRefManager* Resources() const { return resources_.get(); }
  audio::engine::System* SoundSystem() const { return resources_ ? audio::SoundSystem(*resources_) : nullptr; }
  overlay::FrameRateLabel* FpsLabel() const { return fpsLabel_.get(); }
  using CDX8App::Device;
  bool ObjectsCreated() const { return objectsCreated_; }
  bool AssetsLoaded() const { return assetsLoaded_; }
  int FramesRendered() const { return framesRendered_; }
  int FramesUpdated() const { return framesUpdated_; }

protected:
  // Per-frame work of the current state.
  void RunStateWork(float dt);
  // Start-up step after the first state-1 frame: loads the screens' assets
  // behind the loading screen and saves the configuration.
  void LoadAssets();
  // Settings read into the framework (frame-rate text, vertical sync).
  void ApplySettings();
  void ApplyGamma();
  // Stamps VERSION and writes config.dat.
  void SaveConfiguration();
  // (0, 0, SCREENWIDTH, SCREENHEIGHT), depth 0 to 1.
  render::Viewport SceneViewport(const render::Device& device) const;
  // The loading screen as one whole frame.
  void PresentLoadingScreen();
  // The frame's due input-script commands, posted as window messages.
  void RunInputScript(float dt);
  void SaveNamedScreenshot(const std::string& name);
  // An input script's "set": the integer setting of that name.
  void ApplyScriptSetting(const std::string& name, int value);
  // The keyboard and mouse of the screen that receives input in the current
  // state (nullptr for none).
  CKeyboardState* InputKeyboard() const;
  CMouseState* InputMouse() const;
  // The play screen with its joystick and sound bank (first frame).
  void CreatePlayScreen();
  // Command-line play: --song start, autoplay input, timed screenshots and
  // pause.
  void StartCommandLineSong();
  void DriveAutoplay();
  void CheckTimedActions();

  app::AppOptions options_;
  std::unique_ptr<CHardwareInfo> hardware_;
  std::unique_ptr<CSettings> settings_;
  std::unique_ptr<CRefManager> resources_;
  std::unique_ptr<MusicPlayer> music_;
  std::unique_ptr<GameStateQueue> stateQueue_;
  std::unique_ptr<frontend::CLoadingMenu> loadingScreen_;
  std::unique_ptr<CJoystick> joystick_;
  app::PlayScreenLink playLink_;
  std::unique_ptr<frontend::MenuSystem> menus_;
  app::InputScriptPlayer script_;
  std::unique_ptr<platform::VirtualJoystick> scriptJoystick_;
  int scriptMouseX_ = 0, scriptMouseY_ = 0;
  std::unique_ptr<gameplay::ResourceSoundCache> playSoundCache_;
  std::unique_ptr<SoundBank> playBank_;
  std::unique_ptr<gameplay::SoundBankPlaySounds> playSounds_;
  std::unique_ptr<gameplay::PlayScreen> play_;
  std::unique_ptr<gameplay::Autoplay> autoplay_;
  bool commandLineSongStarted_ = false;
  bool screenshotDue_ = false;
  std::size_t nextTimedScreenshot_ = 0;
  bool pauseDone_ = false;
  std::unique_ptr<overlay::FrameRateLabel> fpsLabel_;
  ScreenshotWriter screenshotWriter_;

  bool wantFullScreen_ = false;
  bool deviceObjectsCreated_ = false;
  bool objectsCreated_ = false;
  bool assetsLoaded_ = false;
  int framesRendered_ = 0;
  int framesUpdated_ = 0;
  bool quitRequested_ = false;
  bool frameLimitQueued_ = false;
};

namespace app {

// The entry point's work: builds the game from the command line, titles it
// "Strumvale", creates it and runs it. Returns the exit code (0 also when
// start-up ends quietly because another copy runs).
int RunGame(const AppOptions& options);

} // namespace app
