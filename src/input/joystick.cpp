/*
 * Wraps a device source and turns each poll's raw read into button edges and scaled axes. When the
 * source is closed or a read fails, all state is cleared and every query returns nothing until a
 * later poll reacquires the device.
 */
#include "input/joystick.h"

#include <cmath>
#include <cstdlib>

namespace {

constexpr int kRange = 1000;
constexpr int kDeadZone = 10; // 1% of the range, on the X axis only
constexpr float kFlickPosition = 0.07f;
constexpr float kFlickChange = 0.05f;

} // namespace

CJoystick::CJoystick() : CJoystick(platform::CreateSdlJoystickSource()) {}

// Tries to open the device at once, so Ready() can be true before the first poll.
CJoystick::CJoystick(std::unique_ptr<platform::JoystickSource> source) : source_(std::move(source)) { TryAcquire(); }

CJoystick::~CJoystick() {
  if (source_) source_->Close();
}

bool CJoystick::TryAcquire() {
  if (!source_) return false;
  ready_ = source_->IsOpen() || source_->Open();
  forceFeedback_ = ready_ && source_->HasForceFeedback();
  return ready_;
}

int CJoystick::ScaleAxis(std::int16_t raw, bool deadZone) {
  // -32768..32767 onto -1000..1000, rounded to whole device units.
  double value = raw < 0 ? raw / 32768.0 : raw / 32767.0;
  double units = value * kRange;
  if (deadZone) {
    double magnitude = std::fabs(units);
    if (magnitude < kDeadZone) return 0;
    // Rescales so the range still ends at 1000: raw 16384 gives about 500.0, then (500.0 - 10) *
    // 1000 / 990, about 495.
    units = std::copysign((magnitude - kDeadZone) * kRange / (kRange - kDeadZone), units);
  }
  return static_cast<int>(std::lround(units));
}

void CJoystick::Poll() {
  // One attempt per poll to find a device; no waiting while it is gone.
  if (!ready_ || !source_->IsOpen()) {
    if (!TryAcquire()) return;
  }
  platform::JoystickRawState raw;
  if (!source_->Read(raw)) {
    // Gone: nothing stays held; the next poll looks for a device again.
    ready_ = false;
    forceFeedback_ = false;
    down_.fill(false);
    pressed_.fill(false);
    axis_.fill(0.0f);
    previousAxis_.fill(0.0f);
    return;
  }
  // Saved before the new read, so the axis delta spans exactly one poll.
  previousAxis_ = axis_;
  for (int i = 0; i < kAxes; ++i) axis_[i] = ScaleAxis(raw.axes[i], i == 0) / static_cast<float>(kRange);
  for (int i = 0; i < kButtons; ++i) {
    const bool isDown = raw.buttons[i];
    // Pressed is true only on the poll a button changes from up to down.
    pressed_[i] = isDown && !down_[i];
    down_[i] = isDown;
  }
}

bool CJoystick::IsButtonDown(int button) const { return ready_ && button >= 0 && button < kButtons && down_[button]; }

bool CJoystick::IsButtonPressed(int button) const {
  return ready_ && button >= 0 && button < kButtons && pressed_[button];
}

float CJoystick::GetAxis(int axis) const { return ready_ && axis >= 0 && axis < kAxes ? axis_[axis] : 0.0f; }

float CJoystick::GetAxisDelta(int axis) const {
  return ready_ && axis >= 0 && axis < kAxes ? axis_[axis] - previousAxis_[axis] : 0.0f;
}

bool CJoystick::IsAxisFlicked(int axis, int direction) const {
  if (axis < 0 || axis >= kAxes) return false;
  const float sign = direction >= 0 ? 1.0f : -1.0f;
  const float value = GetAxis(axis);
  const float delta = GetAxisDelta(axis);
  const float deltaSign = delta >= 0.0f ? 1.0f : -1.0f;
  // Moving from 0.02 to 0.10 in the positive direction is a flick (0.10 > 0.07, change 0.08 >
  // 0.05). An axis that stays at 0.10 is not, since its change is 0, so a held push counts once.
  return value * sign > kFlickPosition && deltaSign == sign && std::fabs(delta) > kFlickChange;
}
