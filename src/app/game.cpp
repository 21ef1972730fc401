/*
 * Drives the game on top of the framework. The constructor loads the settings and starts audio.
 * The device callbacks create, restore and tear down device objects. Each Update runs the timer,
 * the state queue, the input script and the command-line actions, and then Render draws the
 * current screen. The play screen and menus are built on the first Update, assets load once the
 * queue reaches STATE_ENTER_FRONTEND with parameter 0, and per-state work waits for two rendered
 * frames. Window input goes to the menus in the front end and to the play screen's keyboard and
 * mouse in the play states.
 */
#include "app/game.h"

#include "app/display_checks.h"
#include "app/frame_timer.h"
#include "app/hardware_probe.h"
#include "app/render_defaults.h"
#include "app/screenshots.h"
#include "app/utilities.h"
#include "audio/audio_startup.h"
#include "audio/engine/sound.h"
#include "audio/sound_bank.h"
#include "audio/sound_loader.h"
#include "audio/sound_resources.h"
#include "gameplay/autoplay.h"
#include "gameplay/play_sounds.h"
#include "input/actions.h"
#include "input/joystick.h"
#include "platform/file_system.h"
#include "platform/joystick_device.h"
#include "platform/trace.h"
#include "render/texel.h"
#include "render/video_texture.h"
#include "settings/hardware_info.h"
#include "settings/settings.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

using app::Result;
using platform::Message;
using platform::MessageKind;

namespace {

// Client sizes the window accepts; the settings themselves are left as
// configured.
int WindowExtent(int configured, int fallback) {
  // A value of zero or below means unset; for example 0 gives the fallback, 100 gives 320 and
  // 10000 gives 8192.
  if (configured <= 0) return fallback;
  return std::clamp(configured, 320, 8192);
}

bool IsPlayState(int state) {
  // The four states in which the play screen gets input and draws.
  return state == STATE_PLAYING || state == STATE_SONG_INTRO || state == STATE_PAUSED || state == STATE_SONG_OVER;
}

struct ModeSetting {
  SettingId id;
  int width;
  int height;
};
// Resolution switches with their sizes; CreateDeviceObjects zeroes each switch whose size no
// full-screen mode offers.
constexpr ModeSetting kModeSettings[] = {
    {SettingId::RES_800X600, 800, 600},     {SettingId::RES_1024X768, 1024, 768},
    {SettingId::RES_1152X864, 1152, 864},   {SettingId::RES_1280X1024, 1280, 1024},
    {SettingId::RES_1600X1200, 1600, 1200}, {SettingId::RES_1280X768, 1280, 768},
    {SettingId::RES_1920X1200, 1920, 1200},
};

std::string AbsoluteDirectory(const std::string& directory) {
  std::error_code error;
  std::filesystem::path path = std::filesystem::absolute(directory, error);
  // When absolute() fails, the text is kept as given; a slash is appended only when it is missing.
  std::string text = error ? directory : path.lexically_normal().string();
  if (text.empty() || text.back() != '/') text += '/';
  return text;
}

} // namespace

CGame::CGame(const app::AppOptions& options) : options_(options) {
  // The script is named relative to where the game was started from.
  if (!options.inputScript.empty()) {
    // The whole file is read in binary; an unreadable file or a parse error only prints to stderr
    // and leaves script_ default-constructed, so the game still runs.
    std::ifstream file(options.inputScript, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    std::vector<app::ScriptCommand> commands;
    std::string error;
    if (!file) {
      std::fprintf(stderr, "strumvale: cannot read the input script %s\n", options.inputScript.c_str());
    } else if (!app::ParseInputScript(text.str(), commands, error)) {
      std::fprintf(stderr, "strumvale: %s: %s\n", options.inputScript.c_str(), error.c_str());
    } else {
      script_ = app::InputScriptPlayer(std::move(commands));
    }
  }
  SetWindowTitle(kGameTitle);
  // The override is set before the directory is read, so the settings, the resources, the music
  // and the working directory all use it.
  if (!options.dataDirectory.empty()) app::SetProgramDirectory(AbsoluteDirectory(options.dataDirectory));
  std::string directory = app::ProgramDirectory();
  platform::SetWorkingDirectory(directory);

  hardware_ = std::make_unique<CHardwareInfo>();
  settings_ = std::make_unique<CSettings>(hardware_.get(), directory, directory);
  settings_->LoadConfig(kConfigFile);
  // The window starts windowed; full screen follows once the assets are
  // loaded.
  AppConfig config;
  config.clientWidth = WindowExtent(settings_->GetInt(SettingId::SCREENWIDTH), 640);
  config.clientHeight = WindowExtent(settings_->GetInt(SettingId::SCREENHEIGHT), 480);
  config.multisample = settings_->GetInt(SettingId::FSAA) != 0;
  // Only a VSYNC value of exactly 1 turns vertical sync on; FSAA counts as on for any nonzero
  // value.
  config.verticalSync = settings_->GetInt(SettingId::VSYNC) == 1;
  config.headless = options.headless;
  config.lockDirectory = options.lockDirectory;
  Configure(config);
  // Remembered and applied at the end of LoadAssets, so the loading screens are drawn windowed.
  wantFullScreen_ = settings_->GetInt(SettingId::FULLSCREEN) == 1;

  resources_ = std::make_unique<CRefManager>(settings_.get(), directory);
  render::InstallVideoTextures(*resources_);
  audio::engine::InitOptions audioOptions;
  audioOptions.output = options.headless ? audio::engine::OutputType::Silent : audio::engine::OutputType::Auto;
  std::unique_ptr<audio::engine::System> system = InitAudio(audioOptions);
  audio::engine::System* sound = system.get();
  // The resource manager takes ownership of the sound system; the raw `sound` pointer is valid
  // only while resources_ lives, which is why music_ is always reset before resources_.
  audio::InstallSoundSystem(*resources_, std::move(system));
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
  // of its owners in their order: music before the sound system it plays on,
  // the screens before the resources they hold.
  menus_.reset();
  loadingScreen_.reset();
  fpsLabel_.reset();
  autoplay_.reset();
  play_.reset();
  playSounds_.reset();
  playBank_.reset();
  playSoundCache_.reset();
  music_.reset();
  resources_.reset();
}

CKeyboardState* CGame::InputKeyboard() const {
  // Returns null after ShutdownOnce has dropped the queue, outside the play states, or before the
  // play screen exists.
  if (!stateQueue_) return nullptr;
  int state = stateQueue_->State();
  if (IsPlayState(state) && play_) return &play_->Keyboard();
  return nullptr;
}

CMouseState* CGame::InputMouse() const {
  if (!stateQueue_) return nullptr;
  int state = stateQueue_->State();
  if (IsPlayState(state) && play_) return &play_->Mouse();
  return nullptr;
}

bool CGame::HandleMessage(const Message& message) {
  // Alt+Enter is the framework's (window mode), never a screen's Enter.
  if ((message.kind == MessageKind::SysKeyDown || message.kind == MessageKind::SysKeyUp) &&
      message.wParam == platform::vk::kReturn) {
    return CDX8App::HandleMessage(message);
  }
  // Before the framework is ready, or while it is closing, messages go straight to the framework
  // without any screen seeing them.
  if (Ready() && !Closing()) {
    if (platform::IsKeyMessage(message.kind)) {
      // Print Screen reaches the window as a release only on some systems;
      // taking the picture on release gives one picture per press on all.
      bool released = message.kind == MessageKind::KeyUp || message.kind == MessageKind::SysKeyUp;
      if (message.wParam == platform::vk::kSnapshot && released) TakeScreenshot();
      // In the front end only the menus see keys; in the play states the play keyboard sees them;
      // in any other state no screen gets the key.
      if (stateQueue_ && stateQueue_->State() == STATE_FRONTEND && menus_) {
        menus_->OnKey(message.kind, message.wParam);
      } else if (CKeyboardState* keyboard = InputKeyboard()) {
        keyboard->OnMessage(message.kind, message.wParam);
      }
      // Alt combinations stop here so they never reach window management.
      if (platform::IsSystemKeyMessage(message.kind)) return true;
    } else if (platform::IsMouseMessage(message.kind)) {
      if (stateQueue_ && stateQueue_->State() == STATE_FRONTEND && menus_) {
        menus_->OnMouse(message);
      } else if (CMouseState* mouse = InputMouse()) {
        mouse->OnMessage(message.kind, message.wParam);
      }
    }
  }
  // Handled non-system keys and mouse messages still reach the framework afterwards.
  return CDX8App::HandleMessage(message);
}

Result CGame::InitOnce() {
  // The global timer starts stopped, and a stopped timer reports 0 elapsed, so without this Start
  // every frame's dt would be 0.
  app::DXUtil_Timer(app::TimerCommand::Start);
  return app::kOk;
}

void CGame::ApplySettings() {
  if (!settings_) return;
  SetVerticalSyncWanted(settings_->GetInt(SettingId::VSYNC) == 1);
}

void CGame::ApplyGamma() {
  // The ramp is built from the GAMMARAMP setting; it is reapplied on activation and on the second
  // rendered frame.
  if (settings_) ApplyGammaRamp(app::GammaRamp(settings_->GetInt(SettingId::GAMMARAMP)));
}

void CGame::SaveConfiguration() {
  if (!settings_) return;
  // VERSION is stamped on every save; a failed write is only traced.
  settings_->SetFloat(FloatSettingId::VERSION, kGameVersion);
  if (!settings_->SaveConfig()) platform::Trace("Could not save %s\n", kConfigFile);
}

Result CGame::CreateDeviceObjects() {
  // Marks that a final DeleteDeviceObjects has settings worth saving.
  deviceObjectsCreated_ = true;
  // The hardware pass: the device is detected once per run, the settings
  // are adjusted to it every time the device objects are made.
  if (render::Device* device = Device(); device && hardware_) {
    if (!hardware_->Detected()) hardware_->Detect(app::ReadAdapterFacts(*device));
    settings_->ApplyHardwareDefaults();
  }
  ApplySettings();
  // The font picture and its widths; when they are missing the label draws
  // nothing.
  if (render::Device* device = Device(); device && resources_) {
    // Any earlier label is replaced on each device creation; DeleteDeviceObjects always resets it.
    fpsLabel_ = std::make_unique<overlay::FrameRateLabel>();
    fpsLabel_->Create(*device, *resources_);
  }
  stateQueue_->Queue(STATE_FRONTEND, 0.0f);
  if (render::Device* device = Device(); device && resources_) {
    // Rebuilt per device creation and released by every DeleteDeviceObjects, final or not.
    loadingScreen_ = std::make_unique<frontend::CLoadingMenu>(*settings_, *resources_);
    loadingScreen_->Init(*device);
  }

  // An offscreen run has no real display modes to offer.
  if (!Headless()) {
    const std::vector<platform::DisplaySize>& modes = FullScreenModes();
    // A switch is zeroed when no offered mode matches both width and height; for example, if
    // 1920x1200 is not offered, RES_1920X1200 becomes 0. Nothing here sets a switch back on.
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
  // Render defaults and the resources' device objects are set up again on every restore.
  if (device && settings_) app::ApplyRenderDefaults(*device, *settings_);
  if (resources_ && device) resources_->RestoreDeviceObjects(*device);
  if (play_ && device) play_->RestoreDeviceObjects(*device);
  if (menus_) menus_->RestoreDeviceObjects();
  return app::kOk;
}

Result CGame::InvalidateDeviceObjects() {
  // Only the resource manager gives up device objects here; the play screen and menus only restore
  // theirs.
  if (resources_) resources_->InvalidateDeviceObjects();
  return app::kOk;
}

Result CGame::DeleteDeviceObjects() {
  platform::Trace("Delete Device Objects\n");
  // Only the final tear-down at exit deletes the owners that live for the
  // whole run; a re-creation of the device keeps them and only its own
  // device objects are made again.
  bool final = Closing();
  // A menu left half-way (the control menu's unconfirmed bindings) is undone
  // before the configuration is written.
  if (final && menus_) menus_->AbandonCurrent();
  // A start-up that never created device objects writes no configuration; clearing the flag stops
  // a second delete from saving again.
  if (final && deviceObjectsCreated_) SaveConfiguration();
  deviceObjectsCreated_ = false;
  loadingScreen_.reset();
  if (final) {
    menus_.reset();
    autoplay_.reset();
    // The play screen is reset before the joystick, sound bank and cache it was given, and the
    // menus before all of them.
    play_.reset();
    playSounds_.reset();
    playBank_.reset();
    playSoundCache_.reset();
    joystick_.reset();
    // A later Update would build the play screen and menus again.
    objectsCreated_ = false;
  }
  platform::Trace("Delete FPS Text\n");
  fpsLabel_.reset();
  if (final) {
    // The music goes before the resource manager that owns its sound system.
    music_.reset();
    platform::Trace("Delete Ref Manager\n");
    resources_.reset();
    platform::Trace("Done Deleting Ref Manager\n");
  }
  return app::kOk;
}

Result CGame::ShutdownOnce() {
  // With the settings and queue gone, Update and Render return at once and
  // InputKeyboard/InputMouse return null.
  settings_.reset();
  hardware_.reset();
  stateQueue_.reset();
  return app::kOk;
}

void CGame::OnDeactivate() {
  // Music is muted while the window is inactive; OnActivate unmutes it and reapplies gamma.
  if (music_) music_->Mute();
  CDX8App::OnDeactivate();
}

void CGame::OnActivate() {
  if (music_) music_->Unmute();
  ApplyGamma();
  CDX8App::OnActivate();
}

void CGame::TakeScreenshot() {
  // No pictures before the first Update has built the screens.
  if (!objectsCreated_) return;
  std::string path = app::NextScreenshotPath(app::ProgramDirectory());
  // An empty path means the screenshot directory could not be made.
  if (path.empty()) {
    platform::Trace("Could not create the screenshot directory\n");
    return;
  }
  bool saved = false;
  // A writer set by SetScreenshotWriter takes precedence over the device; with neither, nothing is
  // saved.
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

void CGame::PresentLoadingScreen() {
  render::Device* device = Device();
  if (loadingScreen_ && device) loadingScreen_->Present(*device);
}

void CGame::LoadAssets() {
  // The loading screen is presented between steps so the window keeps showing it during the loads.
  // The configuration is saved before the loads, after any hardware defaults were applied. menus_
  // and playBank_ exist because the first Update built them before this can run.
  PresentLoadingScreen();
  ApplySettings();
  SaveConfiguration();
  PresentLoadingScreen();
  if (render::Device* device = Device()) play_->Load(*device, *resources_);
  if (playBank_) gameplay::LoadPlaySounds(*playBank_);
  PresentLoadingScreen();
  menus_->LoadAssets();
  menus_->BuildBackdrop();
  PresentLoadingScreen();
  assetsLoaded_ = true;
  // Full screen is entered only after the assets are loaded, and only when the window is still
  // windowed.
  if (wantFullScreen_ && Windowed()) ToggleFullScreen();
}

void CGame::RunStateWork(float dt) {
  switch (stateQueue_->State()) {
    case STATE_ENTER_FRONTEND:
      // The front end is entered with the queued parameter, and FRONTEND is queued at once so this
      // entry runs only once.
      menus_->Enter(stateQueue_->Param(), false);
      menus_->Update(dt);
      stateQueue_->Queue(STATE_FRONTEND, 0.0f);
      break;
    case STATE_FRONTEND:
      menus_->Update(dt);
      break;
    case STATE_START_SONG:
      music_->Stop();
      menus_->LeaveMenus();
      play_->Reset();
      PresentLoadingScreen();
      // Queues the intro, or the set list when the chart cannot be played.
      play_->StartSong();
      autoplay_.reset();
      // Any earlier autoplayer is dropped, so it never drives a new chart; a new one is made only
      // with the option set and a loaded chart.
      if (options_.autoplay && play_->Chart()) autoplay_ = std::make_unique<gameplay::Autoplay>(*play_->Chart());
      break;
    case STATE_PLAYING:
    case STATE_SONG_INTRO:
    case STATE_PAUSED:
    case STATE_SONG_OVER:
      // The autoplayer presses keys only while playing, never during the intro, pause or song
      // over.
      if (stateQueue_->State() == STATE_PLAYING) DriveAutoplay();
      play_->Update(dt);
      CheckTimedActions();
      break;
    case STATE_RETURN_TO_FRONTEND:
      PresentLoadingScreen();
      // This is the returning entry (true), unlike the entry from STATE_ENTER_FRONTEND.
      menus_->Enter(stateQueue_->Param(), true);
      PresentLoadingScreen();
      autoplay_.reset();
      play_->UnloadSong();
      PresentLoadingScreen();
      menus_->ResetMenus();
      menus_->BuildBackdrop();
      PresentLoadingScreen();
      stateQueue_->Queue(STATE_FRONTEND, 0.0f);
      // Runs after the song is unloaded, so the song's resources count as unused.
      resources_->PurgeUnused();
      break;
    case STATE_QUIT:
      // The framework reads this flag through QuitRequested.
      quitRequested_ = true;
      break;
    default:
      break;
  }
}

Result CGame::Update() {
  if (!settings_ || !stateQueue_) return app::kOk;
  // Seconds since the previous Update's reading; it is 0 while the timer is stopped.
  float dt = static_cast<float>(app::DXUtil_Timer(app::TimerCommand::GetElapsedTime));
  // A fixed frame time makes a run repeatable (screenshots at chart times).
  if (options_.fixedDt > 0.0f) dt = options_.fixedDt;
  ++framesUpdated_;

  // First Update: two black frames, then the play screen and the menus. The menus' context holds
  // raw pointers, so each object it names must outlive menus_; the destructor and the final
  // DeleteDeviceObjects reset menus_ first.
  if (!objectsCreated_) {
    PresentBlackFrame();
    PresentBlackFrame();
    CreatePlayScreen();
    // Linked before the menus are built, since the menus reach the play screen through playLink_.
    playLink_.SetPlayScreen(play_.get());
    frontend::MenuContext context;
    context.device = Device();
    context.settings = settings_.get();
    context.resources = resources_.get();
    context.states = stateQueue_.get();
    context.joystick = joystick_.get();
    context.play = &playLink_;
    menus_ = std::make_unique<frontend::MenuSystem>(context, music_.get());
    // Parameter 0 here is what lets the STATE_ENTER_FRONTEND check further down trigger
    // LoadAssets.
    stateQueue_->Leave(0, 0.0f);
    objectsCreated_ = true;
  }

  // The 100 ms sleep comes after this frame's dt was read, so it adds to the next frame's dt.
  if (!Active() && Windowed()) Sleep(100);

  if (music_) music_->Update();
  if (resources_) {
    resources_->Update(dt);
    // The sound system is reached through the resource manager that owns it.
    if (audio::engine::System* sound = audio::SoundSystem(*resources_)) sound->Update(dt);
  }

  // Frames are counted from 1 because the counter is raised first, so a value of 0 never fires.
  if (options_.screenshotAtFrame >= 0 && framesUpdated_ == options_.screenshotAtFrame) TakeScreenshot();
  RunInputScript(dt);
  // The frame drawn after the chart reached a screenshot time is on show now.
  if (screenshotDue_) {
    screenshotDue_ = false;
    TakeScreenshot();
  }
  // The quit is queued only once; for example, a maxFrames of 0 queues it on the first Update.
  if (options_.maxFrames >= 0 && !frameLimitQueued_ && framesUpdated_ >= options_.maxFrames) {
    stateQueue_->Queue(STATE_QUIT, 0.0f);
    frameLimitQueued_ = true;
  }
  stateQueue_->Update(dt);

  // Runs only once, on the first front-end entry with parameter 0; if the window started closing
  // during the loads, the frame ends there.
  if (stateQueue_->State() == STATE_ENTER_FRONTEND && stateQueue_->Param() == 0 && !assetsLoaded_) {
    LoadAssets();
    if (Closing()) return app::kOk;
    StartCommandLineSong();
  }
  // State work waits until Render has counted two frames, the second of which applied gamma.
  if (framesRendered_ >= 2) RunStateWork(dt);

  // The label keeps its old text while the framework's frame-rate text is empty.
  if (settings_->GetInt(SettingId::SHOWFPS) > 0 && fpsLabel_ && !FrameRateText().empty()) {
    fpsLabel_->SetText(FrameRateText());
  }
  // The VSYNC setting is passed on each frame, so a change made in the menus takes effect.
  SetVerticalSyncWanted(settings_->GetInt(SettingId::VSYNC) == 1);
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
  // Nothing is drawn until the first Update has built the screens, or after ShutdownOnce.
  if (!objectsCreated_ || !settings_ || !stateQueue_) return app::kOk;
  // The counter goes 0 to 1 on the first frame and 1 to 2 on the second, where gamma is applied,
  // then stays at 2.
  if (framesRendered_ == 0) {
    framesRendered_ = 1;
  } else if (framesRendered_ == 1) {
    ApplyGamma();
    framesRendered_ = 2;
  }

  int state = stateQueue_->State();
  bool menuState = state == STATE_ENTER_FRONTEND || state == STATE_FRONTEND;
  bool playState = IsPlayState(state);

  // Offscreen passes run before BeginScene.
  if (menuState) menus_->RenderOffscreen();
  render::Device* device = Device();
  if (playState && device) play_->RenderOffscreen(*device);

  // The multisample state is set only on devices that report multisample support.
  if (device && device->GetCaps().maxMultisamples > 0) {
    device->SetRenderState(render::RenderState::MultisampleAntialias,
                           settings_->GetInt(SettingId::FSAA) != 0 ? 1u : 0u);
  }
  if (device) {
    device->BeginScene();
    device->SetViewport(SceneViewport(*device));
    device->Clear(render::clear::kTarget | render::clear::kZBuffer, 0xFF000000u, 1.0f, 0);
  }
  if (menuState) menus_->Draw3D();
  if (playState && device) play_->Render(*device);

  if (framesRendered_ >= 2 && device) {
    overlay::DrawOverlayPass(
        *device, *settings_,
        [&] {
          if (menuState) menus_->Draw2D();
          if (playState) play_->Render2D(*device);
        },
        fpsLabel_.get());
  }
  if (device) device->EndScene();

  // A mode change resizes the device with the same bounds used for the window.
  if (settings_->TakeModeChanged()) {
    ResizeDevice(WindowExtent(settings_->GetInt(SettingId::SCREENWIDTH), 640),
                 WindowExtent(settings_->GetInt(SettingId::SCREENHEIGHT), 480));
  }
  // Multisampling follows the FSAA setting on each frame unless the window is closing.
  if (!Closing()) ApplyMultisampling(settings_->GetInt(SettingId::FSAA) != 0);
  return app::kOk;
}

void CGame::SaveNamedScreenshot(const std::string& name) {
  std::string directory = app::ProgramDirectory() + "SCREENSHOTS/";
  std::error_code error;
  // A failure to create the directory is ignored; the save itself then fails and is traced.
  std::filesystem::create_directories(directory, error);
  std::string path = directory + name + ".bmp";
  bool saved = false;
  if (screenshotWriter_) {
    saved = screenshotWriter_(path);
  } else if (render::Device* device = Device()) {
    saved = render::SaveScreenshot(*device, path);
  }
  if (!saved) platform::Trace("Could not save %s\n", path.c_str());
}

void CGame::RunInputScript(float dt) {
  if (script_.Finished()) return;
  // The virtual joystick is created the first time a script that uses the joystick runs.
  if (script_.UsesJoystick() && !scriptJoystick_) scriptJoystick_ = std::make_unique<platform::VirtualJoystick>();
  for (const app::ScriptCommand& command : script_.Advance(dt, stateQueue_->State())) {
    // A value above 0.5 counts as pressed.
    bool down = command.value > 0.5f;
    // Packs the last moved mouse position with x in the low 16 bits and y in the high 16 bits; for
    // example (100, 50) gives 100 | 50 << 16 = 3276900.
    std::uint32_t position = static_cast<std::uint32_t>(scriptMouseX_) | static_cast<std::uint32_t>(scriptMouseY_)
                                                                             << 16;
    switch (command.kind) {
      case app::ScriptCommand::kKey:
        PostMessage({down ? MessageKind::KeyDown : MessageKind::KeyUp, static_cast<std::uint32_t>(command.code), 0});
        break;
      case app::ScriptCommand::kMove:
        scriptMouseX_ = command.x;
        scriptMouseY_ = command.y;
        PostMessage({MessageKind::MouseMove, 0,
                     static_cast<std::uint32_t>(command.x) | static_cast<std::uint32_t>(command.y) << 16});
        break;
      case app::ScriptCommand::kClick: {
        static constexpr MessageKind kDown[] = {MessageKind::LButtonDown, MessageKind::RButtonDown,
                                                MessageKind::MButtonDown};
        static constexpr MessageKind kUp[] = {MessageKind::LButtonUp, MessageKind::RButtonUp, MessageKind::MButtonUp};
        // Click codes index left (0), right (1) and middle (2).
        PostMessage({down ? kDown[command.code] : kUp[command.code], 0, position});
        break;
      }
      case app::ScriptCommand::kButton:
        if (scriptJoystick_) scriptJoystick_->SetButton(command.code, down);
        break;
      case app::ScriptCommand::kAxis:
        if (scriptJoystick_)
          scriptJoystick_->SetAxis(command.code, static_cast<std::int16_t>(command.value * 32767.0f));
        break;
      case app::ScriptCommand::kScreenshot:
        SaveNamedScreenshot(command.name);
        break;
      case app::ScriptCommand::kSetting:
        ApplyScriptSetting(command.name, command.code);
        break;
      case app::ScriptCommand::kWaitState:
        // No action here.
        break;
    }
  }
}

void CGame::ApplyScriptSetting(const std::string& name, int value) {
  // Linear search over the integer settings by name; the first match is set, and an unknown name
  // only warns.
  for (int i = 0; i < CSettings::kIntCount; ++i) {
    const SettingId id = static_cast<SettingId>(i);
    if (name != CSettings::Name(id)) continue;
    settings_->SetInt(id, value);
    // Gamma is otherwise applied on activation; a script sees it at once.
    if (id == SettingId::GAMMARAMP) ApplyGamma();
    return;
  }
  std::fprintf(stderr, "strumvale: the input script sets an unknown setting %s\n", name.c_str());
}

void CGame::CreatePlayScreen() {
  // Built in dependency order: the joystick and the cache, the bank on the cache, the play sounds
  // on the bank, and the play screen on the settings, joystick and queue.
  joystick_ = std::make_unique<CJoystick>();
  audio::engine::System* sound = SoundSystem();
  playSoundCache_ = std::make_unique<gameplay::ResourceSoundCache>(*resources_);
  playBank_ = std::make_unique<SoundBank>(sound, playSoundCache_.get());
  playSounds_ = std::make_unique<gameplay::SoundBankPlaySounds>(*playBank_);
  play_ = std::make_unique<gameplay::PlayScreen>(*settings_, *joystick_, stateQueue_.get());
  play_->SetSounds(playSounds_.get());
  play_->SetAudioSystem(sound);
  play_->SetProgramDirectory(app::ProgramDirectory());
}

void CGame::StartCommandLineSong() {
  // Runs once, only with a song path and a play screen.
  if (options_.songPath.empty() || commandLineSongStarted_ || !play_) return;
  commandLineSongStarted_ = true;
  play_->SetChartPath(options_.songPath);
  play_->SetDifficulty(options_.difficulty);
  // Switches state at once instead of queueing.
  stateQueue_->SetNow(STATE_START_SONG);
}

void CGame::DriveAutoplay() {
  if (!autoplay_ || !play_ || !play_->Chart()) return;
  // The autoplayer presses the player's keys: the same path as a person at
  // the keyboard.
  const gameplay::InputFrame input = autoplay_->Next(*play_, play_->JudgeNow());
  gameplay::PressKeys(input, play_->Keyboard(), *settings_);
}

void CGame::CheckTimedActions() {
  if (!play_ || !play_->Chart()) return;
  const float now = play_->Chart()->Now();
  const int state = stateQueue_->State();
  // At most one time is consumed per frame and none during the intro; for example, with times {5,
  // 10} and the chart already at 12, the picture for 5 is due this frame and the one for 10 on the
  // next frame.
  if (nextTimedScreenshot_ < options_.screenshotTimes.size() && state != STATE_SONG_INTRO &&
      now >= options_.screenshotTimes[nextTimedScreenshot_]) {
    ++nextTimedScreenshot_;
    screenshotDue_ = true;
  } else if (nextTimedScreenshot_ < options_.screenshotTimes.size() && state == STATE_SONG_OVER &&
             play_->OverTimer() >= 0.35f) {
    // Times the song never reached: one picture of the song-over screen.
    nextTimedScreenshot_ = options_.screenshotTimes.size();
    screenshotDue_ = true;
  }
  // The pause happens once, at the first playing frame at or past pauseAt.
  if (options_.pauseAt >= 0.0f && !pauseDone_ && state == STATE_PLAYING && now >= options_.pauseAt) {
    pauseDone_ = true;
    // As if Esc were pressed; it is let go once the pause shows.
    play_->Keyboard().OnMessage(MessageKind::KeyDown, platform::vk::kEscape);
  } else if (pauseDone_ && state == STATE_PAUSED && play_->Keyboard().IsKeyHeld(platform::vk::kEscape)) {
    play_->Keyboard().OnMessage(MessageKind::KeyUp, platform::vk::kEscape);
  }
}

namespace app {

int RunGame(const AppOptions& options) {
  auto game = std::make_unique<CGame>(options);
  // Replaces the kGameTitle that the constructor set.
  game->SetWindowTitle("Strumvale");
  // A failed Create returns 0 without running.
  if (Failed(game->Create())) return 0;
  int code = game->Run();
  // The game is destroyed before the missing-file report is printed.
  game.reset();
  if (options.reportMissing) {
    std::printf("missing data files: %zu\n", platform::MissingFileCount());
    for (const std::string& name : platform::MissingFiles()) std::printf("  %s\n", name.c_str());
  }
  return code;
}

} // namespace app
