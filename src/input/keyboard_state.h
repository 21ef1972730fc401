#pragma once
// Keyboard state of one screen, fed with the window's key messages while the
// screen is active. "Pressed" is the edge since the last ClearPressed (auto-
// repeat does not raise it again); "held" follows the key.

#include "platform/messages.h"

#include <array>
#include <cstdint>

class CKeyboardState {
public:
  static constexpr int kKeys = 512;

  // A key message (down, up, system down, system up) for virtual key `key`.
  // Other messages and keys outside 0..511 are ignored. Afterwards the system
  // keyboard state is copied and the Caps Lock flag updated.
  void OnMessage(platform::MessageKind message, std::uint32_t key);

  bool IsKeyPressed(int key) const { return InRange(key) && pressed_[static_cast<std::size_t>(key)] != 0; }
  bool IsKeyHeld(int key) const { return InRange(key) && held_[static_cast<std::size_t>(key)] != 0; }
  bool CapsLock() const { return capsLock_; }
  // The system keyboard state as of the last message (256 bytes by
  // virtual-key code, 0x80 for down keys).
  const std::array<std::uint8_t, 256>& SystemState() const { return systemState_; }

  // Clears every pressed flag (at the end of the screen's frame update).
  void ClearPressed() { pressed_.fill(0); }
  // Clears pressed and held (when a screen becomes active).
  void ClearAll() {
    pressed_.fill(0);
    held_.fill(0);
  }

private:
  static bool InRange(int key) { return key >= 0 && key < kKeys; }

  std::array<std::uint8_t, kKeys> pressed_{};
  std::array<std::uint8_t, kKeys> held_{};
  std::array<std::uint8_t, 256> systemState_{};
  bool capsLock_ = false;
};
