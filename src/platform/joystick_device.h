#pragma once
// Thin access to SDL joysticks for the game's joystick object: open the
// first joystick found, read its raw state, notice when it is gone. Also
// SDL virtual joysticks, which tests and the headless simulator drive.

#include <array>
#include <cstdint>
#include <memory>

namespace platform {

inline constexpr int kJoystickButtons = 128;
inline constexpr int kJoystickAxes = 8;

struct JoystickRawState {
  // Axis values as SDL reports them, -32768..32767; missing axes are 0.
  std::array<std::int16_t, kJoystickAxes> axes{};
  // Button states; missing buttons are up.
  std::array<bool, kJoystickButtons> buttons{};
};

// The device a joystick object reads from. The SDL implementation below is
// the game's; tests may supply their own.
class JoystickSource {
public:
  virtual ~JoystickSource() = default;
  // Tries once to open a device (the first with force feedback, else the
  // first found). False when there is none.
  virtual bool Open() = 0;
  virtual bool IsOpen() const = 0;
  virtual bool HasForceFeedback() const = 0;
  // Reads the current state. False when the device has gone (unplugged);
  // the device is then closed and the next Open() looks for one again.
  virtual bool Read(JoystickRawState& out) = 0;
  virtual void Close() = 0;
};

// The SDL joystick source. Initialises SDL's joystick subsystem on first use.
std::unique_ptr<JoystickSource> CreateSdlJoystickSource();

// A virtual joystick attached to SDL (SDL_JoystickAttachVirtual): it is
// listed like a plugged-in device until destroyed.
class VirtualJoystick {
public:
  VirtualJoystick();
  ~VirtualJoystick();
  VirtualJoystick(const VirtualJoystick&) = delete;
  VirtualJoystick& operator=(const VirtualJoystick&) = delete;

  bool Attached() const { return index_ >= 0; }
  bool SetButton(int button, bool down);
  // Value in -32768..32767.
  bool SetAxis(int axis, std::int16_t value);
  // Detaches (as if unplugged); Attach() plugs it in again.
  void Detach();
  bool Attach();

private:
  int index_ = -1;
  struct Handle;
  std::unique_ptr<Handle> handle_;
};

} // namespace platform
