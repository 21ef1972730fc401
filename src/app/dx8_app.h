#pragma once
// CDX8App: the application framework around one window with its OpenGL
// context. It creates the window, runs the message loop, times frames and
// calls a fixed set of virtual hooks (each says when it runs); the game
// derives from it, fills an AppConfig before Create and reads the
// framework's state through accessors.

#include "app/errors.h"
#include "platform/instance_lock.h"
#include "platform/message_queue.h"
#include "platform/window.h"
#include "render/device.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// What the framework found to draw with, offered to AcceptDevice.
struct DeviceCandidate {
  std::string adapterName; // the renderer's name
  bool windowed = true;
  bool offscreen = false; // no display: frames go nowhere
};

// What the game decides before Create: the client (back buffer) size, the
// wishes for full screen, multisampling and vertical sync, and where the
// game runs.
struct AppConfig {
  int clientWidth = 640;
  int clientHeight = 480;
  // Full screen from the start when allowed (else windowed).
  bool startFullScreen = false;
  bool multisample = false;
  bool verticalSync = false;
  // Runs without a display on the offscreen video driver.
  bool headless = false;
  // Where the single-instance lock lives ("" = the default place).
  std::string lockDirectory;
};

class CDX8App {
public:
  static constexpr const char* kDefaultTitle = "GAME";
  static constexpr const char* kInstanceName = "Strumvale";

  CDX8App();
  virtual ~CDX8App();

  // Hooks, in the order of their table. Called by the entry point once:
  // start-up checks, window, context and device objects. Fails quietly when
  // another copy of the game runs; other failures are reported once.
  virtual app::Result Create();
  // Called by the entry point once Create succeeded: the message loop;
  // returns the Quit message's code.
  virtual int Run();
  // Every window message; true when the message was consumed.
  virtual bool HandleMessage(const platform::Message& message);
  // Before every (re)creation of the 3D environment and every switch of
  // window mode.
  virtual void ApplyWindowStyle();
  // Once, before the 3D environment exists.
  virtual app::Result InitOnce() { return app::kOk; }
  // While the device is chosen.
  virtual bool AcceptDevice(const DeviceCandidate& candidate) { return true; }
  // After the device was made.
  virtual app::Result CreateDeviceObjects() { return app::kOk; }
  // After the device was made and after every reset.
  virtual app::Result RestoreDeviceObjects() { return app::kOk; }
  // Every frame.
  virtual app::Result Update() { return app::kOk; }
  // Every frame unless minimised.
  virtual app::Result Render() { return app::kOk; }
  // Before every reset and before the device is released.
  virtual app::Result InvalidateDeviceObjects() { return app::kOk; }
  // Before the device is released.
  virtual app::Result DeleteDeviceObjects() { return app::kOk; }
  // When the window closes, after the 3D environment is gone.
  virtual app::Result ShutdownOnce() { return app::kOk; }
  // Left mouse button, back-buffer coordinates.
  virtual void OnMouseDown(int x, int y) {}
  virtual void OnMouseUp(int x, int y) {}
  // On every idle pass of the loop; true closes the window.
  virtual bool QuitRequested() { return false; }
  // Focus lost or minimised; focus gained or restored.
  virtual void OnDeactivate() { active_ = false; }
  virtual void OnActivate() { active_ = true; }

  // Before Create.
  void Configure(const AppConfig& config);
  const AppConfig& Config() const { return config_; }

  // The window title (and window text once the window exists).
  void SetWindowTitle(const std::string& title);
  const std::string& WindowTitle() const { return title_; }

  // The message queue the loop reads (window events arrive through it).
  void PostMessage(const platform::Message& message) { queue_.Post(message); }
  // Takes the next message without waiting: queued first, then window events.
  bool PeekMessage(platform::Message& message);

  bool Ready() const { return ready_; }
  bool Active() const { return active_; }
  bool Closing() const { return closing_; }
  bool Minimized() const { return minimized_; }
  bool Windowed() const { return windowed_; }
  bool Headless() const { return headless_; }
  int ClientWidth() const { return clientWidth_; }
  int ClientHeight() const { return clientHeight_; }
  const std::string& FrameRateText() const { return frameRateText_; }
  // The full-screen modes start-up found (at least 320 x 240).
  const std::vector<platform::DisplaySize>& FullScreenModes() const { return fullScreenModes_; }

  // The platform steps of start-up, in the order Create runs them; tests
  // replace them to script failures.
  struct StartupSteps {
    std::function<platform::InstanceLock::Outcome()> acquireInstance;
    // Starts the video system; false (with a reason) when none starts.
    std::function<bool(std::string* reason)> startVideo;
    // 0 when unknown (offscreen).
    std::function<int()> desktopBitsPerPixel;
    std::function<std::vector<platform::DisplaySize>()> displayModes;
    // Creates the window with its OpenGL context (true when one exists).
    std::function<bool(std::string* reason)> createWindow;
    std::function<std::string()> adapterName;
  };
  void SetStartupSteps(StartupSteps steps) { startupSteps_ = std::move(steps); }
  // Shows an error box; tests replace it to see the messages.
  using ShowMessage = std::function<void(const std::string& caption, const std::string& text)>;
  void SetShowMessage(ShowMessage show) { showMessage_ = std::move(show); }

protected:
  // One frame: lost-device handling, Update, Render unless minimised, frame
  // rate, present, vertical sync.
  app::Result Render3DEnvironment();
  // Window close: tear down the 3D environment, ShutdownOnce, release the
  // instance lock, post Quit. Runs once.
  void Shutdown();
  // Reports a failure once (message box) and closes the window.
  app::Result DisplayErrorMsg(app::Result code);
  // What the end of a successful Create does: ready and active (tests that
  // set up the device objects themselves).
  void MarkReady();

  // Device object lifecycle around the window's context.
  app::Result Initialize3DEnvironment();
  void Cleanup3DEnvironment();
  // Invalidate, reset the device to the wanted back buffer, restore.
  app::Result Reset3DEnvironment();
  // Full re-creation: invalidate and delete, then create and restore. Owners
  // that live for the whole run survive it (the hooks know it is not the
  // final tear-down because Closing() is false).
  app::Result Rebuild3DEnvironment();
  // Switches between windowed and full screen; falls back to windowed and
  // reports on failure.
  app::Result ToggleFullScreen();
  // Applies a new client size (windowed) or display mode (full screen) and
  // resets the device with a back buffer of that size.
  app::Result ResizeDevice(int width, int height);
  // Turns multisampling of the back buffer on or off (FSAA): resets the
  // device once with the new sample count when the device can multisample.
  app::Result ApplyMultisampling(bool multisample);
  // Keeps the device showing its back buffer over the window's current
  // drawable size.
  void FollowWindowSize();
  // Sets the gamma ramp the device applies when it shows a frame.
  void ApplyGammaRamp(const std::array<std::uint16_t, 256>& ramp);
  // Whether frames should wait for the vertical retrace (applied after the
  // next present).
  void SetVerticalSyncWanted(bool wanted) { vsyncWanted_ = wanted; }

  void Sleep(int milliseconds) { sleep_(milliseconds); }
  void SetSleepFunction(std::function<void(int)> sleep) { sleep_ = std::move(sleep); }

  platform::Window* Window() const { return window_.get(); }
  render::Device* Device() const { return device_.get(); }

  // The render device for the window: the OpenGL device on the window's
  // context, drawing a back buffer of the client size that Present shows in
  // the window; the recording device when an offscreen window has no
  // context. nullptr (with a reason) when the context cannot carry the
  // device.
  virtual std::unique_ptr<render::Device> MakeDevice(std::string* error);
  // Takes a device made elsewhere (tests); Initialize3DEnvironment then keeps
  // it instead of making one.
  void UseDevice(std::unique_ptr<render::Device> device) { device_ = std::move(device); }
  // One cleared black frame, shown at once.
  void PresentBlackFrame();

private:
  // Samples of a multisampled back buffer.
  static constexpr std::uint32_t kMultisamples = 4;
  StartupSteps PlatformStartupSteps();
  bool CreateGameWindow(std::string* reason);
  // Mouse positions from window pixels to back-buffer pixels.
  platform::Message MouseToBackBuffer(const platform::Message& message) const;
  std::uint32_t WantedSamples() const;
  // The back buffer of the client size, the FSAA samples, shown over the
  // window's drawable size.
  render::PresentParameters WantedPresentParameters() const;
  // Puts the window into the current mode (windowed_) at the client size.
  bool ApplyDisplayMode();
  // After a failed switch or resize: windowed again, and the failure
  // reported (out of video memory as such, anything else as a failed reset).
  app::Result FallBackToWindowed(app::Result failure);
  void UpdateFrameRate();
  void ApplyVerticalSync();

  AppConfig config_;
  std::unique_ptr<platform::Window> window_;
  // Made with the 3D environment; released before the window (its context).
  std::unique_ptr<render::Device> device_;
  platform::MessageQueue queue_;
  platform::InstanceLock instanceLock_;
  app::ErrorReporter errors_;
  ShowMessage showMessage_;
  StartupSteps startupSteps_;
  std::vector<platform::DisplaySize> fullScreenModes_;
  std::string title_ = kDefaultTitle;

  bool headless_ = false;
  bool videoStarted_ = false;
  bool windowed_ = true;
  bool fullScreenAllowed_ = true;
  bool active_ = false;
  bool ready_ = false;
  bool deviceLost_ = false;
  bool minimized_ = false;
  bool maximized_ = false;
  bool closing_ = false;
  int frameFailures_ = 0;
  int clientWidth_ = 640;
  int clientHeight_ = 480;
  bool multisample_ = false; // FSAA: a multisampled back buffer
  bool showCursor_ = true;
  std::string frameRateText_;
  bool vsyncWanted_ = false;
  bool vsyncCurrent_ = false;
  int vsyncRefused_ = -1; // the swap interval the context refused, -1 when none

  std::function<void(int)> sleep_;
  double frameRateStart_ = -1.0;
  int framesCounted_ = 0;
};
