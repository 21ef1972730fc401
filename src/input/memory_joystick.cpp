/*
 * Backs a joystick with a State that the owning MemoryJoystick writes and each MemorySource reads.
 * Sources hold only a weak pointer, so once the device is destroyed every later Open or Read fails
 * as if unplugged. A source must be opened before Read returns data. A failed Read or an unplug
 * closes it, and a new Open succeeds once the device is plugged in again.
 */
#include "input/memory_joystick.h"

namespace input {

struct MemoryJoystick::State {
  platform::JoystickRawState raw;
  bool plugged = true;
};

namespace {

class MemorySource final : public platform::JoystickSource {
public:
  explicit MemorySource(std::weak_ptr<const MemoryJoystick::State> state) : state_(std::move(state)) {}

  bool Open() override {
    const auto state = state_.lock();
    open_ = state && state->plugged;
    return open_;
  }
  bool IsOpen() const override { return open_; }
  bool HasForceFeedback() const override { return false; }
  bool Read(platform::JoystickRawState& out) override {
    const auto state = state_.lock();
    // Any one of the three conditions drops the source to closed, so after a replug the caller
    // must Open again before reads resume.
    if (!open_ || !state || !state->plugged) {
      open_ = false;
      return false;
    }
    out = state->raw;
    return true;
  }
  void Close() override { open_ = false; }

private:
  std::weak_ptr<const MemoryJoystick::State> state_;
  bool open_ = false;
};

} // namespace

MemoryJoystick::MemoryJoystick() : state_(std::make_shared<State>()) {}

MemoryJoystick::~MemoryJoystick() = default;

bool MemoryJoystick::SetButton(int button, bool down) {
  if (button < 0 || button >= platform::kJoystickButtons) return false;
  state_->raw.buttons[static_cast<std::size_t>(button)] = down;
  return true;
}

bool MemoryJoystick::SetAxis(int axis, std::int16_t value) {
  if (axis < 0 || axis >= platform::kJoystickAxes) return false;
  state_->raw.axes[static_cast<std::size_t>(axis)] = value;
  return true;
}

void MemoryJoystick::SetPlugged(bool plugged) { state_->plugged = plugged; }

std::unique_ptr<platform::JoystickSource> MemoryJoystick::CreateSource() const {
  return std::make_unique<MemorySource>(state_);
}

} // namespace input
