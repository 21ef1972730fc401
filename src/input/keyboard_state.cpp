#include "input/keyboard_state.h"

#include "platform/window.h"

// Updates held and pressed flags from key messages and refreshes the Caps Lock state from the
// system keyboard.
void CKeyboardState::OnMessage(platform::MessageKind message, std::uint32_t key) {
  using platform::MessageKind;
  if (key < kKeys) {
    switch (message) {
      case MessageKind::KeyDown:
      case MessageKind::SysKeyDown:
        // Repeated key-down messages for a held key do not set pressed again.
        if (!held_[key]) pressed_[key] = 1;
        held_[key] = 1;
        break;
      case MessageKind::KeyUp:
      case MessageKind::SysKeyUp:
        pressed_[key] = 0;
        held_[key] = 0;
        break;
      default:
        break;
    }
  }
  // Runs for every message, including ignored key codes.
  platform::GetKeyboardState(systemState_);
  capsLock_ = systemState_[platform::vk::kCapital] != 0;
}
