#pragma once
// CDX8App: the application framework around one window with its OpenGL
// context. It creates the window, runs the message loop, times frames and
// calls a fixed set of virtual hooks (declared below in their slot order);
// the game derives from it.

#include "app/errors.h"
#include "platform/instance_lock.h"
#include "platform/message_queue.h"
#include "platform/window.h"
#include "render/device.h"

#include <functional>
#include <memory>
#include <string>

// What the framework found to draw with, offered to AcceptDevice.
struct DeviceCandidate {
  std::string adapterName; // the renderer's name
  bool windowed = true;
  bool offscreen = false; // no display: frames go nowhere
};

class CDX8App {
public:
  static constexpr const char* kDefaultTitle = "GAME";
  static constexpr const char* kInstanceName = "Strumvale";

  CDX8App();

  // 0: start-up checks, window, context and device objects. Fails quietly
  // when another copy of the game runs; other failures are reported once.
  virtual app::Result Create();
  // 1: the message loop; returns the Quit message's code.
  virtual int Run();
  // 2: window messages; true when the message was consumed.
  virtual bool HandleMessage(const platform::Message& message);
  // 3
  virtual ~CDX8App();
  // 4: before every (re)creation of the 3D environment.
  virtual void ApplyWindowStyle();
  // 5: once before the 3D environment exists.
  virtual app::Result InitOnce() { return app::kOk; }
  // 6: during device selection.
  virtual bool AcceptDevice(const DeviceCandidate& candidate) { return true; }
  // 7 to 13: device object lifecycle and the frame.
  virtual app::Result CreateDeviceObjects() { return app::kOk; }
  virtual app::Result RestoreDeviceObjects() { return app::kOk; }
  virtual app::Result Update() { return app::kOk; }
  virtual app::Result Render() { return app::kOk; }
  virtual app::Result InvalidateDeviceObjects() { return app::kOk; }
  virtual app::Result DeleteDeviceObjects() { return app::kOk; }
  virtual app::Result ShutdownOnce() { return app::kOk; }
  // 14, 15: left mouse button, client coordinates.
  virtual void OnMouseDown(int x, int y) {}
  virtual void OnMouseUp(int x, int y) {}
  // 16: polled on every idle pass of the loop; true closes the window.
  virtual bool QuitRequested() { return false; }
  // 17, 18
  virtual void OnDeactivate() { active_ = false; }
  virtual void OnActivate() { active_ = true; }

  // The window title (and window text once the window exists).
  void SetWindowTitle(const std::string& title);
  const std::string& WindowTitle() const { return title_; }

  // Runs without a display on the offscreen video driver.
  void SetHeadless(bool headless) { headless_ = headless; }
  // Where the single-instance lock lives ("" = the default place).
  void SetInstanceLockDirectory(std::string directory) { lockDirectory_ = std::move(directory); }

  // The message queue the loop reads (window events arrive through it).
  void PostMessage(const platform::Message& message) { queue_.Post(message); }
  // Takes the next message without waiting: queued first, then window events.
  bool PeekMessage(platform::Message& message);

  bool Ready() const { return ready_; }
  bool Active() const { return active_; }
  bool Closing() const { return closing_; }
  bool Minimized() const { return minimized_; }
  bool Windowed() const { return windowed_; }
  const std::string& FrameRateText() const { return frameRateText_; }

protected:
  // One frame: lost-device handling, Update, Render unless minimised, frame
  // rate, present, vertical sync.
  app::Result Render3DEnvironment();
  // Window close: tear down the 3D environment, ShutdownOnce, release the
  // instance lock, post Quit. Runs once.
  void Shutdown();
  // Reports a failure once (message box) and closes the window.
  app::Result DisplayErrorMsg(app::Result code);

  // Device object lifecycle around the window's context.
  app::Result Initialize3DEnvironment();
  void Cleanup3DEnvironment();
  // Invalidate, then restore (what a device reset does).
  app::Result Reset3DEnvironment();
  // Full re-creation: invalidate and delete, then create and restore. Owners
  // that live for the whole run survive it (the hooks know it is not the
  // final tear-down because Closing() is false).
  app::Result Rebuild3DEnvironment();
  // Switches between windowed and full screen; falls back to windowed and
  // reports on failure.
  app::Result ToggleFullScreen();
  // Applies a new client size (windowed) or display mode (full screen).
  app::Result ResizeDevice(int width, int height);
  // Sets the display gamma ramp (no effect without a display).
  void ApplyGammaRamp(const std::array<std::uint16_t, 256>& ramp);

  void Sleep(int milliseconds) { sleep_(milliseconds); }
  void SetSleepFunction(std::function<void(int)> sleep) { sleep_ = std::move(sleep); }

  platform::Window* Window() const { return window_.get(); }
  render::Device* Device() const { return device_.get(); }

  // The render device for the window: the OpenGL device on the window's
  // context, drawing a SCREENWIDTH x SCREENHEIGHT back buffer that Present
  // shows in the window; the recording device when an offscreen window has
  // no context. nullptr (with a reason) when the context cannot carry the
  // device.
  virtual std::unique_ptr<render::Device> MakeDevice(std::string* error);
  // Takes a device made elsewhere (tests); Initialize3DEnvironment then keeps
  // it instead of making one.
  void UseDevice(std::unique_ptr<render::Device> device) { device_ = std::move(device); }
  // One cleared black frame, shown at once.
  void PresentBlackFrame();

  std::unique_ptr<platform::Window> window_;
  // Made with the 3D environment; released before the window (its context).
  std::unique_ptr<render::Device> device_;
  platform::MessageQueue queue_;
  platform::InstanceLock instanceLock_;
  app::ErrorReporter errors_;
  std::string title_ = kDefaultTitle;
  std::string lockDirectory_;

  bool headless_ = false;
  bool videoStarted_ = false;
  bool contextLeftToExit_ = false;
  bool windowed_ = true;
  bool startFullScreen_ = false;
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
  bool multisample_ = false; // ask the window for a multisampled back buffer
  bool showCursor_ = true;
  bool clipCursor_ = false;
  std::string frameRateText_;
  bool vsyncWanted_ = false;
  bool vsyncCurrent_ = false;
  int vsyncRefused_ = -1; // the swap interval the context refused, -1 when none

private:
  void UpdateFrameRate();
  void ApplyVerticalSync();

  std::function<void(int)> sleep_;
  double frameRateStart_ = -1.0;
  int framesCounted_ = 0;
};
