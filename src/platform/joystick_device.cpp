/*
 * Implements the joystick source on SDL's joystick API, plus a virtual SDL guitar joystick that
 * tests drive. SdlJoystickSource keeps one open SDL joystick and a force-feedback flag. Open picks
 * a device; Read polls it and copies at most 8 axes and 128 buttons, and a detached device closes
 * itself so the next Open searches again. VirtualJoystick attaches on construction, sets values
 * through an open handle of its own device, and detaches on destruction. Both start the joystick
 * subsystem on demand; neither quits it.
 */
#include "platform/joystick_device.h"

#include <SDL.h>

namespace platform {
namespace {

bool InitJoystickSubsystem() {
  // A subsystem already started elsewhere is reused.
  if (SDL_WasInit(SDL_INIT_JOYSTICK)) return true;
  return SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0;
}

class SdlJoystickSource final : public JoystickSource {
public:
  ~SdlJoystickSource() override { Close(); }

  bool Open() override {
    Close();
    if (!InitJoystickSubsystem()) return false;
    // Updates SDL's joystick state before the devices are counted.
    SDL_JoystickUpdate();
    const int count = SDL_NumJoysticks();
    // A force-feedback controller is preferred, else the first one.
    for (int i = 0; i < count && !joystick_; ++i) {
      SDL_Joystick* candidate = SDL_JoystickOpen(i);
      // A candidate without force feedback is closed again at once.
      if (candidate && SDL_JoystickIsHaptic(candidate) == SDL_TRUE) {
        joystick_ = candidate;
        forceFeedback_ = true;
      } else if (candidate) {
        SDL_JoystickClose(candidate);
      }
    }
    // Runs only when no force-feedback device was found; it keeps the first device that opens.
    for (int i = 0; i < count && !joystick_; ++i) joystick_ = SDL_JoystickOpen(i);
    return joystick_ != nullptr;
  }

  bool IsOpen() const override { return joystick_ != nullptr; }
  bool HasForceFeedback() const override { return forceFeedback_; }

  bool Read(JoystickRawState& out) override {
    if (!joystick_) return false;
    SDL_JoystickUpdate();
    // A device that is no longer attached is closed, so IsOpen turns false and Open must be called
    // again.
    if (!SDL_JoystickGetAttached(joystick_)) {
      Close();
      return false;
    }
    // Reset first, so axes and buttons the device lacks stay 0 and up.
    out = JoystickRawState{};
    const int axes = SDL_JoystickNumAxes(joystick_);
    // Axes beyond the array size are ignored; buttons are capped the same way below.
    for (int i = 0; i < axes && i < kJoystickAxes; ++i) out.axes[i] = SDL_JoystickGetAxis(joystick_, i);
    const int buttons = SDL_JoystickNumButtons(joystick_);
    for (int i = 0; i < buttons && i < kJoystickButtons; ++i) out.buttons[i] = SDL_JoystickGetButton(joystick_, i) != 0;
    return true;
  }

  void Close() override {
    if (joystick_) SDL_JoystickClose(joystick_);
    joystick_ = nullptr;
    forceFeedback_ = false;
  }

private:
  SDL_Joystick* joystick_ = nullptr;
  bool forceFeedback_ = false;
};

} // namespace

std::unique_ptr<JoystickSource> CreateSdlJoystickSource() { return std::make_unique<SdlJoystickSource>(); }

struct VirtualJoystick::Handle {
  SDL_Joystick* joystick = nullptr;
};

// If attaching fails, Attached() stays false and a later Attach() can retry.
VirtualJoystick::VirtualJoystick() : handle_(std::make_unique<Handle>()) { Attach(); }

VirtualJoystick::~VirtualJoystick() { Detach(); }

bool VirtualJoystick::Attach() {
  if (Attached()) return true;
  if (!InitJoystickSubsystem()) return false;
  SDL_VirtualJoystickDesc desc;
  SDL_zero(desc);
  desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
  desc.type = SDL_JOYSTICK_TYPE_GUITAR;
  // The counts match the constants, so the range checks in SetAxis and SetButton cover exactly the
  // device's axes and buttons.
  desc.naxes = kJoystickAxes;
  desc.nbuttons = kJoystickButtons;
  desc.name = "Strumvale virtual guitar";
  const int deviceIndex = SDL_JoystickAttachVirtualEx(&desc);
  if (deviceIndex < 0) return false;
  // Values are set through an open handle of the virtual device.
  handle_->joystick = SDL_JoystickOpen(deviceIndex);
  if (!handle_->joystick) {
    // Detached again so no unopened virtual device stays listed.
    SDL_JoystickDetachVirtual(deviceIndex);
    return false;
  }
  index_ = deviceIndex;
  return true;
}

void VirtualJoystick::Detach() {
  if (!Attached()) return;
  // The instance id must be read while the handle is still open.
  const SDL_JoystickID id = SDL_JoystickInstanceID(handle_->joystick);
  SDL_JoystickClose(handle_->joystick);
  handle_->joystick = nullptr;
  // The device index may have moved since attaching; find it by instance id.
  for (int i = 0; i < SDL_NumJoysticks(); ++i) {
    if (SDL_JoystickIsVirtual(i) && SDL_JoystickGetDeviceInstanceID(i) == id) {
      SDL_JoystickDetachVirtual(i);
      break;
    }
  }
  index_ = -1;
  // Lets SDL's joystick state reflect the removal right away.
  SDL_JoystickUpdate();
}

bool VirtualJoystick::SetButton(int button, bool down) {
  if (!Attached() || button < 0 || button >= kJoystickButtons) return false;
  return SDL_JoystickSetVirtualButton(handle_->joystick, button, down ? 1 : 0) == 0;
}

bool VirtualJoystick::SetAxis(int axis, std::int16_t value) {
  if (!Attached() || axis < 0 || axis >= kJoystickAxes) return false;
  return SDL_JoystickSetVirtualAxis(handle_->joystick, axis, value) == 0;
}

} // namespace platform
