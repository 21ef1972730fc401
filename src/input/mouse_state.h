#pragma once
// Mouse state of one screen, fed with the window's mouse messages while the
// screen is active: per button (left, right, middle) a pressed edge, a held
// flag and a double-click flag (left and right only), the last wheel delta,
// and the cursor in client pixels and on the 1024 x 768 virtual screen.

#include "platform/messages.h"

#include <cstdint>

class CMouseState {
public:
  enum Button {
    kLeft = 0,
    kRight = 1,
    kMiddle = 2,
    kButtons = 3
  };

  // A mouse message with its word parameter (the wheel delta is its signed
  // high word). Other messages are ignored.
  void OnMessage(platform::MessageKind message, std::uint32_t wordParam);

  // Clears the pressed edges, the double clicks and the wheel delta.
  void ClearPressed();
  // Clears everything.
  void Reset();

  // Reads the cursor position in client pixels from the window that has the
  // mouse; unchanged when no window has it.
  void UpdateCursor();
  // Sets the cursor position in client pixels directly.
  void SetCursor(int x, int y) {
    x_ = x;
    y_ = y;
  }
  // Scales the client position to a virtual screen of virtualWidth x
  // virtualHeight: virtual x = virtualWidth / screenWidth * x, truncated.
  // A non-positive screen size leaves the virtual position at 0.
  void ScaleCursor(int screenWidth, int screenHeight, int virtualWidth, int virtualHeight);

  bool IsPressed(Button button) const { return pressed_[button] != 0; }
  bool IsHeld(Button button) const { return held_[button] != 0; }
  bool IsDoubleClicked(Button button) const { return doubleClick_[button] != 0; }
  std::int16_t WheelDelta() const { return wheelDelta_; }
  int X() const { return x_; }
  int Y() const { return y_; }
  int VirtualX() const { return virtualX_; }
  int VirtualY() const { return virtualY_; }

private:
  void Down(Button button);
  void Up(Button button);

  std::uint8_t pressed_[kButtons] = {};
  std::uint8_t held_[kButtons] = {};
  std::uint8_t doubleClick_[kButtons] = {};
  std::int16_t wheelDelta_ = 0;
  int x_ = 0;
  int y_ = 0;
  int virtualX_ = 0;
  int virtualY_ = 0;
};
