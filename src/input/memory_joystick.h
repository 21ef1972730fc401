#pragma once
// MemoryJoystick: a joystick device that lives in memory. Code sets its
// buttons and axes; a CJoystick built over CreateSource() reads them on each
// poll exactly as it reads a plugged-in controller, without going through
// SDL. The headless simulator plays through one.

#include "platform/joystick_device.h"

#include <cstdint>
#include <memory>

namespace input {

class MemoryJoystick {
public:
  MemoryJoystick();
  ~MemoryJoystick();
  MemoryJoystick(const MemoryJoystick&) = delete;
  MemoryJoystick& operator=(const MemoryJoystick&) = delete;

  // False for a button outside 0..kJoystickButtons-1.
  bool SetButton(int button, bool down);
  // Value in -32768..32767; false for an axis outside 0..kJoystickAxes-1.
  bool SetAxis(int axis, std::int16_t value);
  // Unplugged, a source reports the device gone and finds it again once it
  // is plugged back in.
  void SetPlugged(bool plugged);

  // A source reading this device. It may outlive the device: it then reads
  // as unplugged.
  std::unique_ptr<platform::JoystickSource> CreateSource() const;

  struct State; // shared with the sources

private:
  std::shared_ptr<State> state_;
};

} // namespace input
