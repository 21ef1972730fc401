#include "app/game.h"

#include "app/display_checks.h"
#include "app/frame_timer.h"
#include "app/render_defaults.h"
#include "app/screenshots.h"
#include "app/utilities.h"
#include "audio/audio_startup.h"
#include "audio/engine/sound.h"
#include "audio/sound_loader.h"
#include "platform/file_system.h"
#include "platform/trace.h"
#include "render/texel.h"
#include "settings/settings.h"

#include <algorithm>
#include <filesystem>

using app::Result;
using platform::Message;
using platform::MessageKind;

namespace {

// Client sizes the window accepts; the settings themselves are left as
// configured.
int WindowExtent(int configured, int fallback) {
  if (configured <= 0) return fallback;
  return std::clamp(configured, 320, 8192);
}

bool IsPlayState(int state) {
  return state == STATE_PLAYING || state == STATE_SONG_INTRO || state == STATE_PAUSED || state == STATE_SONG_OVER;
}

struct ModeSetting {
  SettingId id;
  int width;
  int height;
};
constexpr ModeSetting kModeSettings[] = {
    {SettingId::RES_800X600, 800, 600},     {SettingId::RES_1024X768, 1024, 768},
    {SettingId::RES_1152X864, 1152, 864},   {SettingId::RES_1280X1024, 1280, 1024},
    {SettingId::RES_1600X1200, 1600, 1200}, {SettingId::RES_1280X768, 1280, 768},
    {SettingId::RES_1920X1200, 1920, 1200},
};

std::string AbsoluteDirectory(const std::string& directory) {
  std::error_code error;
  std::filesystem::path path = std::filesystem::absolute(directory, error);
  std::string text = error ? directory : path.lexically_normal().string();
  if (text.empty() || text.back() != '/') text += '/';
  return text;
}

// Sounds for the resource manager's cache: made by the sound system and
// given back to it when the cache lets them go.
render::ResourcePtr<audio::engine::Sound> MakeCachedSound(audio::engine::System* system, const std::string& path,
                                                          bool loop) {
  audio::engine::Sound* sound =
      LoadSound(system, path, loop ? audio::engine::kModeLooping : audio::engine::kModeOneShot);
  if (!sound) return render::NullResourcePtr<audio::engine::Sound>();
  return render::ResourcePtr<audio::engine::Sound>(sound, [](audio::engine::Sound* s) { s->Release(); });
}

} // namespace

CGame::CGame(const app::AppOptions& options) : options_(options) {
  SetWindowTitle(kGameTitle);
  SetHeadless(options.headless);
  SetInstanceLockDirectory(options.lockDirectory);
  if (!options.dataDirectory.empty()) app::SetProgramDirectory(AbsoluteDirectory(options.dataDirectory));
  std::string directory = app::ProgramDirectory();
  platform::SetWorkingDirectory(directory);

  settings_ = std::make_unique<CSettings>(hardware_, directory, directory);
  settings_->LoadConfig(kConfigFile);
  clientWidth_ = WindowExtent(settings_->GetInt(SettingId::SCREENWIDTH), 640);
  clientHeight_ = WindowExtent(settings_->GetInt(SettingId::SCREENHEIGHT), 480);
  wantFullScreen_ = settings_->GetInt(SettingId::FULLSCREEN) == 1;
  vsyncWanted_ = settings_->GetInt(SettingId::VSYNC) == 1;
  multisample_ = settings_->GetInt(SettingId::FSAA) != 0;

  resources_ = std::make_unique<CRefManager>(settings_.get(), directory);
  audio::engine::InitOptions audioOptions;
  audioOptions.output = options.headless ? audio::engine::OutputType::Silent : audio::engine::OutputType::Auto;
  std::unique_ptr<audio::engine::System> system = InitAudio(audioOptions);
  audio::engine::System* sound = system.get();
  if (system) resources_->SetSoundSystem(render::MakeResourcePtr(std::move(system)));
  resources_->SetSoundFactory(
      [sound](const std::string& path, bool loop) { return MakeCachedSound(sound, path, loop); });
  CSettings* settings = settings_.get();
  music_ = std::make_unique<MusicPlayer>(
      sound,
      [settings] {
        MusicVolumes volumes;
        volumes.master = settings->GetInt(SettingId::MASTERVOLUME);
        volumes.sfx = settings->GetInt(SettingId::SFXVOLUME);
        volumes.music = settings->GetInt(SettingId::MUSICVOLUME);
        return volumes;
      },
      directory);
  stateQueue_ = std::make_unique<GameStateQueue>();
}

CGame::~CGame() {
  // A game that never ran its shutdown (start-up ended early) still lets go
  // of its owners in their order: music before the sound system it plays on.
  fpsLabel_.reset();
  music_.reset();
  resources_.reset();
}

app::ScreenPlaceholder* CGame::InputScreen() const {
  if (!stateQueue_) return nullptr;
  int state = stateQueue_->State();
  if (state == STATE_FRONTEND) return menus_.get();
  if (IsPlayState(state)) return play_.get();
  return nullptr;
}

bool CGame::HandleMessage(const Message& message) {
  if (ready_ && !closing_) {
    if (platform::IsKeyMessage(message.kind)) {
      // Print Screen reaches the window as a release only on some systems;
      // taking the picture on release gives one picture per press on all.
      bool released = message.kind == MessageKind::KeyUp || message.kind == MessageKind::SysKeyUp;
      if (message.wParam == platform::vk::kSnapshot && released) TakeScreenshot();
      if (app::ScreenPlaceholder* screen = InputScreen()) screen->Keyboard().OnMessage(message.kind, message.wParam);
      // Alt combinations stop here so they never reach window management.
      if (platform::IsSystemKeyMessage(message.kind)) return true;
    } else if (platform::IsMouseMessage(message.kind)) {
      if (app::ScreenPlaceholder* screen = InputScreen()) screen->Mouse().OnMessage(message.kind, message.wParam);
    }
  }
  return CDX8App::HandleMessage(message);
}

Result CGame::InitOnce() {
  app::DXUtil_Timer(app::TimerCommand::Start);
  return app::kOk;
}

void CGame::ApplySettings() {
  if (!settings_) return;
  vsyncWanted_ = settings_->GetInt(SettingId::VSYNC) == 1;
}

void CGame::ApplyGamma() {
  if (settings_) ApplyGammaRamp(app::GammaRamp(settings_->GetInt(SettingId::GAMMARAMP)));
}

void CGame::SaveConfiguration() {
  if (!settings_) return;
  settings_->SetFloat(FloatSettingId::VERSION, kGameVersion);
  if (!settings_->SaveConfig()) platform::Trace("Could not save %s\n", kConfigFile);
}

Result CGame::CreateDeviceObjects() {
  deviceObjectsCreated_ = true;
  // The hardware pass adjusts the settings once hardware detection is wired
  // in; until then the configured values stand.
  ApplySettings();
  // The font picture and its widths; when they are missing the label draws
  // nothing.
  if (render::Device* device = Device(); device && resources_) {
    fpsLabel_ = std::make_unique<overlay::FrameRateLabel>();
    fpsLabel_->Create(*device, *resources_);
  }
  stateQueue_->Queue(STATE_FRONTEND, 0.0f);
  loadingScreen_ = std::make_unique<app::LoadingScreenPlaceholder>();
  loadingScreen_->Init();

  // An offscreen run has no real display modes to offer.
  if (!headless_) {
    std::vector<platform::DisplaySize> modes = platform::FullScreenModes();
    for (const ModeSetting& mode : kModeSettings) {
      bool offered = std::any_of(modes.begin(), modes.end(), [&](const platform::DisplaySize& size) {
        return size.width == mode.width && size.height == mode.height;
      });
      if (!offered) settings_->SetInt(mode.id, 0);
    }
  }
  return app::kOk;
}

Result CGame::RestoreDeviceObjects() {
  ApplySettings();
  render::Device* device = Device();
  if (device && settings_) app::ApplyRenderDefaults(*device, *settings_);
  if (resources_ && device) resources_->RestoreDeviceObjects(*device);
  if (play_) play_->RestoreDeviceObjects();
  if (menus_) menus_->RestoreDeviceObjects();
  return app::kOk;
}

Result CGame::InvalidateDeviceObjects() {
  if (resources_) resources_->InvalidateDeviceObjects();
  return app::kOk;
}

Result CGame::DeleteDeviceObjects() {
  platform::Trace("Delete Device Objects\n");
  // Only the final tear-down at exit deletes the owners that live for the
  // whole run; a re-creation of the device keeps them and only its own
  // device objects are made again.
  bool final = closing_;
  if (final && deviceObjectsCreated_) SaveConfiguration();
  deviceObjectsCreated_ = false;
  loadingScreen_.reset();
  if (final) {
    menus_.reset();
    play_.reset();
    objectsCreated_ = false;
  }
  platform::Trace("Delete FPS Text\n");
  fpsLabel_.reset();
  if (final) {
    music_.reset();
    platform::Trace("Delete Ref Manager\n");
    resources_.reset();
    platform::Trace("Done Deleting Ref Manager\n");
  }
  return app::kOk;
}

Result CGame::ShutdownOnce() {
  settings_.reset();
  hardware_ = nullptr;
  stateQueue_.reset();
  return app::kOk;
}

void CGame::OnDeactivate() {
  if (music_) music_->Mute();
  CDX8App::OnDeactivate();
}

void CGame::OnActivate() {
  if (music_) music_->Unmute();
  ApplyGamma();
  CDX8App::OnActivate();
}

void CGame::TakeScreenshot() {
  if (!objectsCreated_) return;
  std::string path = app::NextScreenshotPath(app::ProgramDirectory());
  if (path.empty()) {
    platform::Trace("Could not create the screenshot directory\n");
    return;
  }
  bool saved = false;
  if (screenshotWriter_) {
    saved = screenshotWriter_(path);
  } else if (render::Device* device = Device()) {
    saved = render::SaveScreenshot(*device, path);
  } else {
    platform::Trace("Screenshot %s: no renderer to capture from\n", path.c_str());
    return;
  }
  if (!saved) platform::Trace("Could not save %s\n", path.c_str());
}

void CGame::LoadAssets() {
  loadingScreen_->Present();
  ApplySettings();
  SaveConfiguration();
  loadingScreen_->Present();
  play_->LoadAssets();
  loadingScreen_->Present();
  menus_->LoadAssets();
  menus_->RebuildBackdrop();
  loadingScreen_->Present();
  assetsLoaded_ = true;
  if (wantFullScreen_ && windowed_) ToggleFullScreen();
}

void CGame::RunStateWork(float dt) {
  switch (stateQueue_->State()) {
    case STATE_ENTER_FRONTEND:
      menus_->Enter(stateQueue_->Param());
      menus_->Update(dt);
      stateQueue_->Queue(STATE_FRONTEND, 0.0f);
      break;
    case STATE_FRONTEND:
      menus_->Update(dt);
      break;
    case STATE_START_SONG:
      music_->Stop();
      menus_->Leave();
      play_->Reset();
      loadingScreen_->Draw();
      play_->StartSong();
      stateQueue_->Queue(STATE_SONG_INTRO, 0.0f);
      break;
    case STATE_PLAYING:
    case STATE_SONG_INTRO:
    case STATE_PAUSED:
    case STATE_SONG_OVER:
      play_->Update(dt);
      break;
    case STATE_RETURN_TO_FRONTEND:
      loadingScreen_->Present();
      menus_->Enter(stateQueue_->Param());
      loadingScreen_->Present();
      play_->UnloadSong();
      loadingScreen_->Present();
      menus_->ResetScreens();
      menus_->RebuildBackdrop();
      loadingScreen_->Present();
      stateQueue_->Queue(STATE_FRONTEND, 0.0f);
      resources_->PurgeUnused();
      break;
    case STATE_QUIT:
      quitRequested_ = true;
      break;
    default:
      break;
  }
}

Result CGame::Update() {
  if (!settings_ || !stateQueue_) return app::kOk;
  float dt = static_cast<float>(app::DXUtil_Timer(app::TimerCommand::GetElapsedTime));
  ++framesUpdated_;

  if (!objectsCreated_) {
    PresentBlackFrame();
    play_ = std::make_unique<app::PlayScreenPlaceholder>();
    menus_ = std::make_unique<app::MenuSystemPlaceholder>();
    stateQueue_->Leave(0, 0.0f);
    objectsCreated_ = true;
  }

  if (!active_ && windowed_) Sleep(100);

  if (music_) music_->Update();
  if (resources_) {
    resources_->Update(dt);
    if (audio::engine::System* sound = resources_->SoundSystem()) sound->Update(dt);
  }

  if (options_.screenshotAtFrame >= 0 && framesUpdated_ == options_.screenshotAtFrame) TakeScreenshot();
  if (options_.maxFrames >= 0 && !frameLimitQueued_ && framesUpdated_ >= options_.maxFrames) {
    stateQueue_->Queue(STATE_QUIT, 0.0f);
    frameLimitQueued_ = true;
  }
  stateQueue_->Update(dt);

  if (stateQueue_->State() == STATE_ENTER_FRONTEND && stateQueue_->Param() == 0 && !assetsLoaded_) {
    LoadAssets();
    if (closing_) return app::kOk;
  }
  if (framesRendered_ >= 2) RunStateWork(dt);

  if (settings_->GetInt(SettingId::SHOWFPS) > 0 && fpsLabel_ && !frameRateText_.empty()) {
    fpsLabel_->SetText(frameRateText_);
  }
  vsyncWanted_ = settings_->GetInt(SettingId::VSYNC) == 1;
  return app::kOk;
}

render::Viewport CGame::SceneViewport(const render::Device& device) const {
  // The configured screen size, kept within the back buffer.
  std::uint32_t width = device.BackBufferWidth();
  std::uint32_t height = device.BackBufferHeight();
  int configuredWidth = settings_->GetInt(SettingId::SCREENWIDTH);
  int configuredHeight = settings_->GetInt(SettingId::SCREENHEIGHT);
  if (configuredWidth > 0) width = std::min(width, static_cast<std::uint32_t>(configuredWidth));
  if (configuredHeight > 0) height = std::min(height, static_cast<std::uint32_t>(configuredHeight));
  return {0, 0, width, height, 0.0f, 1.0f};
}

Result CGame::Render() {
  if (!objectsCreated_ || !settings_ || !stateQueue_) return app::kOk;
  if (framesRendered_ == 0) {
    framesRendered_ = 1;
  } else if (framesRendered_ == 1) {
    ApplyGamma();
    framesRendered_ = 2;
  }

  int state = stateQueue_->State();
  bool menuState = state == STATE_ENTER_FRONTEND || state == STATE_FRONTEND;
  bool playState = IsPlayState(state);

  if (state == STATE_FRONTEND) menus_->RenderOffscreen();
  if (playState) play_->RenderOffscreen();

  render::Device* device = Device();
  if (device && device->GetCaps().maxMultisamples > 0) {
    device->SetRenderState(render::RenderState::MultisampleAntialias,
                           settings_->GetInt(SettingId::FSAA) != 0 ? 1u : 0u);
  }
  if (device) {
    device->BeginScene();
    device->SetViewport(SceneViewport(*device));
    device->Clear(render::clear::kTarget | render::clear::kZBuffer, 0xFF000000u, 1.0f, 0);
  }
  if (menuState) menus_->Render3D();
  if (playState) play_->Render3D();

  if (framesRendered_ >= 2 && device) {
    overlay::DrawOverlayPass(
        *device, *settings_,
        [&] {
          if (menuState) menus_->Render2D();
          if (playState) play_->Render2D();
        },
        fpsLabel_.get());
  }
  if (device) device->EndScene();

  if (settings_->TakeModeChanged()) {
    ResizeDevice(settings_->GetInt(SettingId::SCREENWIDTH), settings_->GetInt(SettingId::SCREENHEIGHT));
  }
  return app::kOk;
}

namespace app {

int RunGame(const AppOptions& options) {
  auto game = std::make_unique<CGame>(options);
  game->SetWindowTitle("Strumvale");
  if (Failed(game->Create())) return 0;
  int code = game->Run();
  game.reset();
  return code;
}

} // namespace app
