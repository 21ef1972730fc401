#pragma once
// A joystick device whose state a test sets directly, for CJoystick and the
// play screen without SDL.

#include "platform/joystick_device.h"

#include <memory>

namespace test {

struct FakeJoystickState {
  platform::JoystickRawState raw;
  bool present = true; // false: unplugged
  bool forceFeedback = false;
  int openAttempts = 0;
};

class FakeJoystickSource final : public platform::JoystickSource {
public:
  explicit FakeJoystickSource(std::shared_ptr<FakeJoystickState> state) : state_(std::move(state)) {}
  bool Open() override {
    ++state_->openAttempts;
    open_ = state_->present;
    return open_;
  }
  bool IsOpen() const override { return open_; }
  bool HasForceFeedback() const override { return open_ && state_->forceFeedback; }
  bool Read(platform::JoystickRawState& out) override {
    if (!open_ || !state_->present) {
      open_ = false;
      return false;
    }
    out = state_->raw;
    return true;
  }
  void Close() override { open_ = false; }

private:
  std::shared_ptr<FakeJoystickState> state_;
  bool open_ = false;
};

} // namespace test
