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

CDX8App::CDX8App() : sleep_(platform::SleepMilliseconds) {}

CDX8App::~CDX8App() {
  device_.reset();
  window_.reset();
  // Offscreen, the video system stays up until the process exits: closing it
  // unloads the OpenGL driver the window's context was left to (see
  // Cleanup3DEnvironment), and a later start in the same process finds it
  // running. With a display it is closed so the desktop gets its mode back.
  if (videoStarted_ && !(headless_ && contextLeftToExit_)) platform::ShutdownVideo();
}

void CDX8App::SetWindowTitle(const std::string& title) {
  title_ = title;
  if (window_) window_->SetTitle(title_);
}

bool CDX8App::PeekMessage(Message& message) {
  if (queue_.Empty() && window_) window_->PumpMessages(queue_);
  return queue_.Peek(message);
}

void CDX8App::ApplyWindowStyle() {
  if (!window_) return;
  if (windowed_) {
    window_->SetFullScreen(false, clientWidth_, clientHeight_);
    window_->SetClientSize(clientWidth_, clientHeight_);
  }
}

Result CDX8App::Create() {
  platform::OsVersion os = platform::GetOsVersion();
  platform::Trace("%s %s\n", os.name.c_str(), os.release.c_str());

  // Only one copy runs; a second one ends without a word.
  switch (instanceLock_.Acquire(kInstanceName, lockDirectory_)) {
    case platform::InstanceLock::Outcome::Acquired:
      break;
    case platform::InstanceLock::Outcome::HeldElsewhere:
      platform::Trace("Another copy is running\n");
      return app::kFail;
    case platform::InstanceLock::Outcome::Unavailable:
      // Nowhere to keep the lock: run without the single-copy guard rather
      // than refuse to start.
      platform::Trace("No single-instance lock at %s\n",
                      platform::InstanceLock::LockPath(kInstanceName, lockDirectory_).c_str());
      break;
  }

  std::string reason;
  if (!platform::InitVideo(headless_, &reason)) {
    platform::Trace("Video start-up failed: %s\n", reason.c_str());
    platform::SetMessageBoxesHeadless(true);
    return DisplayErrorMsg(app::kNoDirect3D);
  }
  videoStarted_ = true;
  headless_ = platform::VideoHeadless();
  platform::SetMessageBoxesHeadless(headless_);

  if (!headless_ && !app::DesktopDepthSupported(platform::DesktopBitsPerPixel())) {
    platform::ShowMessageBox(title_, app::kColorDepthMessage, platform::MessageBoxIcon::Error);
    return app::kFail;
  }

  if (!window_) {
    platform::WindowDesc desc;
    desc.title = title_;
    desc.clientWidth = clientWidth_;
    desc.clientHeight = clientHeight_;
    // Offscreen frames are for tests and captures, which compare exact
    // pixels; they are drawn without multisampling.
    desc.wantMultisample = multisample_ && !headless_;
    window_ = platform::Window::Create(desc, &reason);
    if (!window_) {
      platform::Trace("Window creation failed: %s\n", reason.c_str());
      return DisplayErrorMsg(app::kNoDirect3D);
    }
  }

  DeviceCandidate candidate{window_->RendererName(), true, headless_};
  if (!app::AdapterAllowsFullScreen(candidate.adapterName)) fullScreenAllowed_ = false;
  if (headless_) fullScreenAllowed_ = false;
  if (!AcceptDevice(candidate)) return DisplayErrorMsg(app::kNoCompatibleDevices);
  windowed_ = !(startFullScreen_ && fullScreenAllowed_);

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

std::unique_ptr<render::Device> CDX8App::MakeDevice(std::string* error) {
  if (!window_ || !window_->HasGLContext()) {
    // Only an offscreen window runs without a context: its frames go
    // nowhere, so they are recorded and dropped.
    platform::Trace("No OpenGL context: drawing to the recording device\n");
    return std::make_unique<render::NullDevice>(static_cast<std::uint32_t>(clientWidth_),
                                                static_cast<std::uint32_t>(clientHeight_));
  }
  int drawableWidth = 0, drawableHeight = 0;
  window_->GetDrawableSize(drawableWidth, drawableHeight);
  render::GlDeviceOptions options;
  options.width = static_cast<std::uint32_t>(clientWidth_);
  options.height = static_cast<std::uint32_t>(clientHeight_);
  // Offscreen frames are compared pixel for pixel: no multisampling there.
  options.samples = multisample_ && !headless_ ? 4 : 0;
  platform::Window* window = window_.get();
  options.swapBuffers = [window] { window->Present(); };
  options.windowWidth = static_cast<std::uint32_t>(drawableWidth > 0 ? drawableWidth : clientWidth_);
  options.windowHeight = static_cast<std::uint32_t>(drawableHeight > 0 ? drawableHeight : clientHeight_);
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
  if (window_ && !windowed_ && !window_->SetFullScreen(true, clientWidth_, clientHeight_)) windowed_ = true;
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
  if (window_ && window_->HasGLContext()) {
    window_->LeaveContextToProcessExit();
    contextLeftToExit_ = true;
  }
  window_.reset();
}

Result CDX8App::Reset3DEnvironment() {
  InvalidateDeviceObjects();
  return RestoreDeviceObjects();
}

Result CDX8App::Rebuild3DEnvironment() {
  InvalidateDeviceObjects();
  DeleteDeviceObjects();
  return Initialize3DEnvironment();
}

Result CDX8App::ToggleFullScreen() {
  if (!window_) return app::kFail;
  bool toFullScreen = windowed_;
  if (toFullScreen && !fullScreenAllowed_) return app::kOk;
  windowed_ = !windowed_;
  ApplyWindowStyle();
  bool ok = window_->SetFullScreen(!windowed_, clientWidth_, clientHeight_);
  if (ok && windowed_) {
    window_->SetClientSize(clientWidth_, clientHeight_);
  }
  if (!ok) {
    windowed_ = true;
    window_->SetFullScreen(false, clientWidth_, clientHeight_);
    return DisplayErrorMsg(app::kResetFailed);
  }
  Reset3DEnvironment();
  window_->Raise();
  return app::kOk;
}

Result CDX8App::ResizeDevice(int width, int height) {
  if (width <= 0 || height <= 0) return app::kOk;
  clientWidth_ = width;
  clientHeight_ = height;
  if (!window_) return app::kOk;
  bool ok = windowed_ ? (window_->SetClientSize(width, height), true) : window_->SetFullScreen(true, width, height);
  if (!ok) {
    windowed_ = true;
    window_->SetFullScreen(false, width, height);
    window_->SetClientSize(width, height);
    return DisplayErrorMsg(app::kResetFailed);
  }
  return Reset3DEnvironment();
}

void CDX8App::ApplyGammaRamp(const std::array<std::uint16_t, 256>& ramp) {
  if (window_ && !headless_) window_->SetGammaRamp(ramp);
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
      OnActivate();
      return true;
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
