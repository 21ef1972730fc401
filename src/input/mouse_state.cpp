/*
 * Turns window mouse messages into per-button edge, held and double-click flags plus a wheel
 * delta, and maps the cursor from client pixels to a virtual screen. The owner feeds OnMessage,
 * reads the flags and calls ClearPressed to end the frame. UpdateCursor or SetCursor must run
 * before ScaleCursor, which reads the stored client position.
 */
#include "input/mouse_state.h"

#include "platform/window.h"

void CMouseState::Down(Button button) {
  // Only an up-to-down change raises the edge, so a repeated down message while the button is held
  // does not raise it again.
  if (!held_[button]) pressed_[button] = 1;
  held_[button] = 1;
}

void CMouseState::Up(Button button) {
  pressed_[button] = 0;
  held_[button] = 0;
}

void CMouseState::OnMessage(platform::MessageKind message, std::uint32_t wordParam) {
  using platform::MessageKind;
  switch (message) {
    case MessageKind::LButtonDown:
      Down(kLeft);
      break;
    case MessageKind::LButtonUp:
      Up(kLeft);
      break;
    case MessageKind::LButtonDoubleClick:
      doubleClick_[kLeft] = 1;
      break;
    case MessageKind::RButtonDown:
      Down(kRight);
      break;
    case MessageKind::RButtonUp:
      Up(kRight);
      break;
    case MessageKind::RButtonDoubleClick:
      doubleClick_[kRight] = 1;
      break;
    case MessageKind::MButtonDown:
      Down(kMiddle);
      break;
    case MessageKind::MButtonUp:
      Up(kMiddle);
      break;
    case MessageKind::MouseWheel:
      // The delta is overwritten, not summed: two wheel messages before ClearPressed leave only
      // the last.
      wheelDelta_ = platform::SignedHighWord(wordParam);
      break;
    default:
      break;
  }
}

void CMouseState::ClearPressed() {
  for (int i = 0; i < kButtons; ++i) {
    pressed_[i] = 0;
    doubleClick_[i] = 0;
  }
  wheelDelta_ = 0;
}

void CMouseState::Reset() { *this = CMouseState(); }

void CMouseState::UpdateCursor() {
  int x = 0, y = 0;
  if (platform::GetCursorClientPosition(x, y)) SetCursor(x, y);
}

void CMouseState::ScaleCursor(int screenWidth, int screenHeight, int virtualWidth, int virtualHeight) {
  if (screenWidth <= 0 || screenHeight <= 0) {
    virtualX_ = virtualY_ = 0;
    return;
  }
  // Example: a 2048-pixel-wide client, virtual width 1024 and x 1000 give 1024 / 2048 * 1000 =
  // 500.
  virtualX_ =
      static_cast<int>(static_cast<float>(virtualWidth) / static_cast<float>(screenWidth) * static_cast<float>(x_));
  virtualY_ =
      static_cast<int>(static_cast<float>(virtualHeight) / static_cast<float>(screenHeight) * static_cast<float>(y_));
}
