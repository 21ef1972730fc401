#include "app/dx8_app.h"

#include "app/display_checks.h"
#include "app/frame_timer.h"
#include "platform/clock.h"
#include "platform/message_box.h"
#include "platform/system_info.h"
#include "platform/trace.h"
#include "render/gl/gl_device.h"
#include "render/null/null_device.h"

#include <cstdio>

using app::Result;
using platform::Message;
using platform::MessageKind;

CDX8App::CDX8App()
    : errors_([this](const std::string& caption, const std::string& text) { showMessage_(caption, text); }),
      showMessage_([](const std::string& caption, const std::string& text) {
        platform::ShowMessageBox(caption, text, platform::MessageBoxIcon::Error);
      }),
      sleep_(platform::SleepMilliseconds) {}

CDX8App::~CDX8App() {
  device_.reset();
  window_.reset();
  if (videoStarted_) platform::ShutdownVideo();
}

void CDX8App::Configure(const AppConfig& config) {
  config_ = config;
  clientWidth_ = config.clientWidth > 0 ? config.clientWidth : 640;
  clientHeight_ = config.clientHeight > 0 ? config.clientHeight : 480;
  multisample_ = config.multisample;
  vsyncWanted_ = config.verticalSync;
  headless_ = config.headless;
}

void CDX8App::MarkReady() {
  ready_ = true;
  active_ = true;
}

void CDX8App::SetWindowTitle(const std::string& title) {
  title_ = title;
  if (window_) window_->SetTitle(title_);
}

bool CDX8App::PeekMessage(Message& message) {
  if (queue_.Empty() && window_) {
    platform::MessageQueue pumped;
    window_->PumpMessages(pumped);
    Message event;
    while (pumped.Peek(event)) queue_.Post(MouseToBackBuffer(event));
  }
  return queue_.Peek(message);
}

Message CDX8App::MouseToBackBuffer(const Message& message) const {
  if (!platform::IsMouseMessage(message.kind) || !window_) return message;
  int windowWidth = 0, windowHeight = 0;
  window_->GetClientSize(windowWidth, windowHeight);
  if (windowWidth <= 0 || windowHeight <= 0 || (windowWidth == clientWidth_ && windowHeight == clientHeight_)) {
    return message;
  }
  // A window of another size (full screen in a different display mode)
  // shows the back buffer letterboxed: positions are given in back-buffer
  // pixels, as the screens expect.
  const render::PresentRect shown =
      render::LetterboxRect(static_cast<std::uint32_t>(clientWidth_), static_cast<std::uint32_t>(clientHeight_),
                            static_cast<std::uint32_t>(windowWidth), static_cast<std::uint32_t>(windowHeight));
  if (shown.width == 0 || shown.height == 0) return message;
  const int x = platform::SignedLowWord(message.lParam);
  const int y = platform::SignedHighWord(message.lParam);
  const int mappedX = static_cast<int>((static_cast<long long>(x) - shown.x) * clientWidth_ / shown.width);
  const int mappedY = static_cast<int>((static_cast<long long>(y) - shown.y) * clientHeight_ / shown.height);
  Message mapped = message;
  mapped.lParam = platform::MakeLong(static_cast<std::uint16_t>(static_cast<std::int16_t>(mappedX)),
                                     static_cast<std::uint16_t>(static_cast<std::int16_t>(mappedY)));
  return mapped;
}

void CDX8App::ApplyWindowStyle() {
  if (!window_) return;
  if (windowed_) {
    window_->SetFullScreen(false, clientWidth_, clientHeight_);
    window_->SetClientSize(clientWidth_, clientHeight_);
  }
}

CDX8App::StartupSteps CDX8App::PlatformStartupSteps() {
  StartupSteps steps;
  steps.acquireInstance = [this] { return instanceLock_.Acquire(kInstanceName, config_.lockDirectory); };
  steps.startVideo = [this](std::string* reason) {
    if (!platform::InitVideo(headless_, reason)) return false;
    videoStarted_ = true;
    headless_ = platform::VideoHeadless();
    return true;
  };
  steps.desktopBitsPerPixel = [this] { return headless_ ? 0 : platform::DesktopBitsPerPixel(); };
  steps.displayModes = [this] {
    // An offscreen run has no real display to switch.
    return headless_ ? std::vector<platform::DisplaySize>{} : platform::FullScreenModes();
  };
  steps.createWindow = [this](std::string* reason) { return CreateGameWindow(reason); };
  steps.adapterName = [this] { return window_ ? window_->RendererName() : std::string(); };
  return steps;
}

bool CDX8App::CreateGameWindow(std::string* reason) {
  if (window_) return true;
  platform::WindowDesc desc;
  desc.title = title_;
  desc.clientWidth = clientWidth_;
  desc.clientHeight = clientHeight_;
  window_ = platform::Window::Create(desc, reason);
  return window_ != nullptr;
}

Result CDX8App::Create() {
  if (!startupSteps_.acquireInstance) startupSteps_ = PlatformStartupSteps();
  const StartupSteps& steps = startupSteps_;
  platform::OsVersion os = platform::GetOsVersion();
  platform::Trace("%s %s\n", os.name.c_str(), os.release.c_str());

  // Only one copy runs; a second one ends without a word.
  switch (steps.acquireInstance()) {
    case platform::InstanceLock::Outcome::Acquired:
      break;
    case platform::InstanceLock::Outcome::HeldElsewhere:
      platform::Trace("Another copy is running\n");
      return app::kFail;
    case platform::InstanceLock::Outcome::Unavailable:
      // Nowhere to keep the lock: run without the single-copy guard rather
      // than refuse to start.
      platform::Trace("No single-instance lock at %s\n",
                      platform::InstanceLock::LockPath(kInstanceName, config_.lockDirectory).c_str());
      break;
  }

  // The video system stands where the Direct3D object stood: it has to run
  // before the desktop's depth can be read.
  std::string reason;
  if (!steps.startVideo(&reason)) {
    platform::Trace("Video start-up failed: %s\n", reason.c_str());
    platform::SetMessageBoxesHeadless(true);
    return DisplayErrorMsg(app::kNoDirect3D);
  }
  platform::SetMessageBoxesHeadless(headless_);

  if (!app::DesktopDepthSupported(steps.desktopBitsPerPixel())) {
    showMessage_(title_, app::kColorDepthMessage);
    if (!closing_) HandleMessage({MessageKind::Close, 0, 0});
    return app::kFail;
  }

  fullScreenModes_ = app::UsableModes(steps.displayModes());

  if (!steps.createWindow(&reason)) {
    platform::Trace("Window creation failed: %s\n", reason.c_str());
    return DisplayErrorMsg(app::kNoDirect3D);
  }
  // The adapter's name comes from the window's OpenGL context, so it is
  // read once the window exists.
  DeviceCandidate candidate{steps.adapterName(), true, headless_};
  if (!app::AdapterAllowsFullScreen(candidate.adapterName)) fullScreenAllowed_ = false;
  if (headless_) fullScreenAllowed_ = false;
  if (!AcceptDevice(candidate)) return DisplayErrorMsg(app::kNoCompatibleDevices);
  windowed_ = !app::StartFullScreen(config_.startFullScreen, fullScreenAllowed_, fullScreenModes_);

  if (Result result = InitOnce(); app::Failed(result)) return DisplayErrorMsg(result);
  if (Result result = Initialize3DEnvironment(); app::Failed(result)) {
    if (result != app::kMediaNotFound)
      DisplayErrorMsg(result);
    else
      Shutdown();
    return result;
  }
  ready_ = true;
  active_ = true;
  if (window_) window_->ShowCursor(showCursor_);
  return app::kOk;
}

std::uint32_t CDX8App::WantedSamples() const {
  // Offscreen frames are compared pixel for pixel: no multisampling there.
  return multisample_ && !headless_ ? kMultisamples : 0;
}

render::PresentParameters CDX8App::WantedPresentParameters() const {
  render::PresentParameters parameters;
  parameters.width = static_cast<std::uint32_t>(clientWidth_);
  parameters.height = static_cast<std::uint32_t>(clientHeight_);
  parameters.samples = WantedSamples();
  int drawableWidth = 0, drawableHeight = 0;
  if (window_) window_->GetDrawableSize(drawableWidth, drawableHeight);
  parameters.windowWidth = static_cast<std::uint32_t>(drawableWidth > 0 ? drawableWidth : clientWidth_);
  parameters.windowHeight = static_cast<std::uint32_t>(drawableHeight > 0 ? drawableHeight : clientHeight_);
  return parameters;
}

std::unique_ptr<render::Device> CDX8App::MakeDevice(std::string* error) {
  if (!window_ || !window_->HasGLContext()) {
    // Only an offscreen window runs without a context: its frames go
    // nowhere, so they are recorded and dropped.
    platform::Trace("No OpenGL context: drawing to the recording device\n");
    return std::make_unique<render::NullDevice>(static_cast<std::uint32_t>(clientWidth_),
                                                static_cast<std::uint32_t>(clientHeight_));
  }
  const render::PresentParameters wanted = WantedPresentParameters();
  render::GlDeviceOptions options;
  options.width = wanted.width;
  options.height = wanted.height;
  options.samples = wanted.samples;
  platform::Window* window = window_.get();
  options.swapBuffers = [window] { window->Present(); };
  options.windowWidth = wanted.windowWidth;
  options.windowHeight = wanted.windowHeight;
  std::unique_ptr<render::Device> device = render::CreateGlDevice(options, error);
  if (!device && options.samples > 0) {
    // Multisampling is a wish; without it the device may still be made.
    options.samples = 0;
    device = render::CreateGlDevice(options, error);
  }
  return device;
}

void CDX8App::PresentBlackFrame() {
  if (device_) {
    device_->SetViewport({0, 0, device_->BackBufferWidth(), device_->BackBufferHeight(), 0.0f, 1.0f});
    device_->Clear(render::clear::kTarget | render::clear::kZBuffer, 0xFF000000u, 1.0f, 0);
    device_->Present();
  } else if (window_) {
    window_->ClearToBlack();
    window_->Present();
  }
}

Result CDX8App::Initialize3DEnvironment() {
  ApplyWindowStyle();
  if (window_ && !windowed_ && !window_->SetFullScreen(true, clientWidth_, clientHeight_)) {
    windowed_ = true;
    ApplyWindowStyle();
  }
  if (window_) window_->SetSwapInterval(vsyncCurrent_ ? 1 : 0);
  if (!device_ && window_) {
    std::string reason;
    device_ = MakeDevice(&reason);
    if (!device_) {
      platform::Trace("Render device creation failed: %s\n", reason.c_str());
      return app::kNoDirect3D;
    }
  }

  Result result = CreateDeviceObjects();
  if (app::Failed(result)) {
    DeleteDeviceObjects();
    return result;
  }
  result = RestoreDeviceObjects();
  if (app::Failed(result)) {
    InvalidateDeviceObjects();
    return result;
  }
  return app::kOk;
}

void CDX8App::Cleanup3DEnvironment() {
  InvalidateDeviceObjects();
  DeleteDeviceObjects();
  device_.reset();
  window_.reset();
}

Result CDX8App::Reset3DEnvironment() {
  InvalidateDeviceObjects();
  if (device_ && !device_->Reset(WantedPresentParameters())) {
    platform::Trace("Device reset to %dx%d failed\n", clientWidth_, clientHeight_);
    return app::kResetFailed;
  }
  return RestoreDeviceObjects();
}

Result CDX8App::Rebuild3DEnvironment() {
  InvalidateDeviceObjects();
  DeleteDeviceObjects();
  return Initialize3DEnvironment();
}

bool CDX8App::ApplyDisplayMode() {
  if (!window_) return true;
  if (!windowed_) return window_->SetFullScreen(true, clientWidth_, clientHeight_);
  if (!window_->SetFullScreen(false, clientWidth_, clientHeight_)) return false;
  window_->SetClientSize(clientWidth_, clientHeight_);
  return true;
}

Result CDX8App::FallBackToWindowed(Result failure) {
  windowed_ = true;
  if (window_) {
    window_->SetFullScreen(false, clientWidth_, clientHeight_);
    window_->SetClientSize(clientWidth_, clientHeight_);
  }
  // A device that can still show the window keeps running after the report
  // closes it, so the tear-down finds consistent objects.
  Reset3DEnvironment();
  return DisplayErrorMsg(failure == app::kOutOfVideoMemory ? failure : app::kResetFailed);
}

Result CDX8App::ToggleFullScreen() {
  if (!window_) return app::kFail;
  bool toFullScreen = windowed_;
  if (toFullScreen && !fullScreenAllowed_) return app::kOk;
  windowed_ = !windowed_;
  ApplyWindowStyle();
  if (!ApplyDisplayMode()) return FallBackToWindowed(app::kResetFailed);
  if (Result result = Reset3DEnvironment(); app::Failed(result)) return FallBackToWindowed(result);
  window_->Raise();
  return app::kOk;
}

Result CDX8App::ResizeDevice(int width, int height) {
  if (width <= 0 || height <= 0) return app::kOk;
  clientWidth_ = width;
  clientHeight_ = height;
  if (!window_ && !device_) return app::kOk;
  if (!ApplyDisplayMode()) return FallBackToWindowed(app::kResetFailed);
  if (Result result = Reset3DEnvironment(); app::Failed(result)) return FallBackToWindowed(result);
  return app::kOk;
}

Result CDX8App::ApplyMultisampling(bool multisample) {
  if (multisample == multisample_) return app::kOk;
  multisample_ = multisample;
  // A device without multisampling has nothing to change.
  if (!device_ || device_->GetCaps().maxMultisamples == 0) return app::kOk;
  if (device_->GetPresentParameters().samples == WantedSamples()) return app::kOk;
  if (Result result = Reset3DEnvironment(); app::Failed(result)) return FallBackToWindowed(result);
  return app::kOk;
}

void CDX8App::FollowWindowSize() {
  if (!device_ || !window_) return;
  render::PresentParameters current = device_->GetPresentParameters();
  render::PresentParameters wanted = WantedPresentParameters();
  if (current.windowWidth == wanted.windowWidth && current.windowHeight == wanted.windowHeight) return;
  // Only where the picture is shown changes; the back buffer stays.
  current.windowWidth = wanted.windowWidth;
  current.windowHeight = wanted.windowHeight;
  device_->Reset(current);
}

void CDX8App::ApplyGammaRamp(const std::array<std::uint16_t, 256>& ramp) {
  // The ramp is applied when the device shows its back buffer, so it acts on
  // the game's picture alone, on every window system (X11 and Wayland
  // compositors often refuse display gamma), and never outlives the game.
  if (!device_) return;
  render::GammaRamp deviceRamp;
  deviceRamp.red = deviceRamp.green = deviceRamp.blue = ramp;
  device_->SetGammaRamp(deviceRamp);
}

Result CDX8App::DisplayErrorMsg(Result code) {
  Result result = errors_.Report(code, title_);
  if (!closing_) HandleMessage({MessageKind::Close, 0, 0});
  return result;
}

int CDX8App::Run() {
  Message message;
  for (;;) {
    if (PeekMessage(message)) {
      if (message.kind == MessageKind::Quit) return static_cast<int>(message.wParam);
      HandleMessage(message);
      continue;
    }
    if (closing_) {
      // Shutdown always posts Quit; an empty queue here means it was taken
      // elsewhere, so end the loop rather than spin.
      return 0;
    }
    if (minimized_) Sleep(100);
    if (ready_) {
      if (app::Failed(Render3DEnvironment())) {
        if (++frameFailures_ >= 3) HandleMessage({MessageKind::Close, 0, 0});
      } else {
        frameFailures_ = 0;
      }
    } else {
      Sleep(1);
    }
    if (!closing_ && QuitRequested()) HandleMessage({MessageKind::Close, 0, 0});
  }
}

Result CDX8App::Render3DEnvironment() {
  if (deviceLost_) {
    // An OpenGL context is not lost the way a Direct3D device is; a lost
    // flag only asks for the device objects to be rebuilt.
    if (app::Failed(Reset3DEnvironment())) return app::kResetFailed;
    deviceLost_ = false;
  }
  if (Result result = Update(); app::Failed(result)) return result;
  if (closing_) return app::kOk;
  if (!minimized_) {
    if (Result result = Render(); app::Failed(result)) return result;
  }
  UpdateFrameRate();
  // The window system can give the window another size than SDL reports
  // (a full-screen request that no window manager carries out keeps the old
  // size), or change it without a size message: every frame is shown in
  // the window's real size.
  FollowWindowSize();
  if (device_) {
    device_->Present();
  } else if (window_) {
    window_->Present();
  }
  ApplyVerticalSync();
  return app::kOk;
}

void CDX8App::UpdateFrameRate() {
  double now = app::DXUtil_Timer(app::TimerCommand::GetAbsoluteTime);
  if (frameRateStart_ < 0.0) frameRateStart_ = now;
  ++framesCounted_;
  if (now - frameRateStart_ > 1.0) {
    char text[64];
    std::snprintf(text, sizeof text, "FPS : %.02f", static_cast<double>(framesCounted_) / (now - frameRateStart_));
    frameRateText_ = text;
    frameRateStart_ = now;
    framesCounted_ = 0;
  }
}

void CDX8App::ApplyVerticalSync() {
  if (vsyncWanted_ == vsyncCurrent_ || !window_) return;
  int interval = vsyncWanted_ ? 1 : 0;
  if (interval == vsyncRefused_) return;
  if (window_->SetSwapInterval(interval)) {
    vsyncCurrent_ = vsyncWanted_;
  } else {
    vsyncRefused_ = interval;
  }
}

void CDX8App::Shutdown() {
  if (closing_) return;
  closing_ = true;
  ready_ = false;
  Cleanup3DEnvironment();
  ShutdownOnce();
  instanceLock_.Release();
  queue_.PostQuit(0);
}

bool CDX8App::HandleMessage(const Message& message) {
  switch (message.kind) {
    case MessageKind::Size:
      if (message.wParam == platform::kSizeMinimized) {
        minimized_ = true;
        maximized_ = false;
        OnDeactivate();
        return true;
      }
      if (message.wParam == platform::kSizeMaximized) {
        // The game keeps its configured size: maximising restores it.
        maximized_ = false;
        if (window_) window_->Restore();
      } else if (minimized_) {
        minimized_ = false;
        if (window_) window_->Restore();
      }
      // A new window size (full screen, or the window manager) changes
      // where the back buffer is shown.
      if (message.lParam != 0) FollowWindowSize();
      OnActivate();
      return true;
    case MessageKind::SysKeyDown:
      // Alt+Enter switches between windowed and full screen (once per press).
      if (message.wParam == platform::vk::kReturn && !(message.lParam & platform::kKeyPreviouslyDown) && ready_) {
        ToggleFullScreen();
        return true;
      }
      return message.wParam == platform::vk::kReturn;
    case MessageKind::SysKeyUp:
      return message.wParam == platform::vk::kReturn;
    case MessageKind::SetFocus:
      OnActivate();
      return true;
    case MessageKind::KillFocus:
      OnDeactivate();
      return true;
    case MessageKind::Paint:
      if (!ready_ && windowed_ && window_ && !closing_) {
        Render();
        if (device_) {
          device_->Present();
        } else {
          window_->Present();
        }
      }
      return true;
    case MessageKind::Close:
      Shutdown();
      return true;
    case MessageKind::LButtonDown:
      OnMouseDown(platform::SignedLowWord(message.lParam), platform::SignedHighWord(message.lParam));
      return true;
    case MessageKind::LButtonUp:
      OnMouseUp(platform::SignedLowWord(message.lParam), platform::SignedHighWord(message.lParam));
      return true;
    default:
      return false;
  }
}
