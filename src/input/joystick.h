#pragma once
// CJoystick: the game controller as the game sees it. 128 buttons with
// "down" and "pressed this poll" states and 8 axes (X, Y, Z, X rotation,
// Y rotation, Z rotation, slider 0, slider 1) scaled to -1..1.
//
// Axes are read into the range -1000..1000 and divided by 1000; the X axis
// has a dead zone of 1% of its range (values inside it read 0, values
// outside are rescaled to start from 0). Poll() once per frame before any
// query. With no controller every query reports nothing; each poll makes one
// attempt to find one, so a controller plugged in later is picked up, and an
// unplugged one is looked for again on the next poll.

#include "platform/joystick_device.h"

#include <array>
#include <cstdint>
#include <memory>

class CJoystick {
public:
  static constexpr int kButtons = platform::kJoystickButtons;
  static constexpr int kAxes = platform::kJoystickAxes;

  // The game's joystick, over SDL.
  CJoystick();
  // A joystick over any device source (tests).
  explicit CJoystick(std::unique_ptr<platform::JoystickSource> source);
  ~CJoystick();
  CJoystick(const CJoystick&) = delete;
  CJoystick& operator=(const CJoystick&) = delete;

  // True while a device is open and configured.
  bool Ready() const { return ready_; }
  bool ForceFeedback() const { return forceFeedback_; }

  void Poll();

  bool IsButtonDown(int button) const;
  bool IsButtonPressed(int button) const;
  float GetAxis(int axis) const;
  float GetAxisDelta(int axis) const;
  // The axis was moved past 0.07 in `direction` (>= 0 positive, < 0
  // negative) by more than 0.05 since the previous poll.
  bool IsAxisFlicked(int axis, int direction) const;

  // Scales a raw SDL axis value to the -1000..1000 device range, applying
  // the dead zone when `deadZone` is set.
  static int ScaleAxis(std::int16_t raw, bool deadZone);

private:
  bool TryAcquire();

  std::unique_ptr<platform::JoystickSource> source_;
  bool ready_ = false;
  bool forceFeedback_ = false;
  std::array<bool, kButtons> down_{};
  std::array<bool, kButtons> pressed_{};
  std::array<float, kAxes> axis_{};
  std::array<float, kAxes> previousAxis_{};
};
