/*
 * Drives the keyboard and mouse state trackers with platform messages. Each tracker keeps a
 * "pressed" edge apart from a "held" level. ClearPressed drops the edges, together with the mouse
 * double-clicks and wheel delta, and keeps the held state. ClearAll and Reset drop the held state
 * as well. The mouse also scales the window cursor onto a 1024 x 768 virtual screen.
 */
#include "input/keyboard_state.h"
#include "input/mouse_state.h"

#include <gtest/gtest.h>

namespace {

using platform::MessageKind;

// A KeyDown for a key already held, such as an auto-repeat, raises no new edge. Only a KeyDown
// that follows a KeyUp does.
TEST(KeyboardState, PressedIsAnEdgeAndAutoRepeatDoesNotRaiseIt) {
  CKeyboardState keys;
  keys.OnMessage(MessageKind::KeyDown, 'A');
  EXPECT_TRUE(keys.IsKeyPressed('A'));
  EXPECT_TRUE(keys.IsKeyHeld('A'));
  keys.ClearPressed();
  keys.OnMessage(MessageKind::KeyDown, 'A'); // auto-repeat
  EXPECT_FALSE(keys.IsKeyPressed('A'));
  EXPECT_TRUE(keys.IsKeyHeld('A'));
  keys.OnMessage(MessageKind::KeyUp, 'A');
  EXPECT_FALSE(keys.IsKeyHeld('A'));
  keys.OnMessage(MessageKind::KeyDown, 'A');
  EXPECT_TRUE(keys.IsKeyPressed('A'));
}

// SysKeyDown and SysKeyUp act like KeyDown and KeyUp, and the up message also clears the pressed
// edge without a ClearPressed call. A mouse message that carries a key code leaves the keyboard
// unchanged.
TEST(KeyboardState, SystemKeysCountAndOtherMessagesDoNot) {
  CKeyboardState keys;
  keys.OnMessage(MessageKind::SysKeyDown, platform::vk::kReturn);
  EXPECT_TRUE(keys.IsKeyPressed(platform::vk::kReturn));
  keys.OnMessage(MessageKind::SysKeyUp, platform::vk::kReturn);
  EXPECT_FALSE(keys.IsKeyPressed(platform::vk::kReturn));
  EXPECT_FALSE(keys.IsKeyHeld(platform::vk::kReturn));
  keys.OnMessage(MessageKind::LButtonDown, 'B');
  EXPECT_FALSE(keys.IsKeyHeld('B'));
}

// Codes 0 to 511 are tracked. Writes to 512 or to 0xFFFFFFFF are dropped, and queries out of
// range, including -1, return false.
TEST(KeyboardState, KeysOutOfRangeAreIgnored) {
  CKeyboardState keys;
  keys.OnMessage(MessageKind::KeyDown, 511);
  EXPECT_TRUE(keys.IsKeyHeld(511));
  keys.OnMessage(MessageKind::KeyDown, 512);
  keys.OnMessage(MessageKind::KeyDown, 0xFFFFFFFFu);
  EXPECT_FALSE(keys.IsKeyHeld(512));
  EXPECT_FALSE(keys.IsKeyHeld(-1));
  keys.ClearAll();
  EXPECT_FALSE(keys.IsKeyHeld(511));
}

// The wheel delta travels in the high 16 bits of the message value: MakeLong(0, -240 as uint16)
// reads back as the signed value -240. The button is taken from the message kind, not the value,
// because later LButtonDown and MButtonDown messages pass 0.
TEST(MouseState, ButtonsDoubleClicksAndWheel) {
  CMouseState mouse;
  mouse.OnMessage(MessageKind::LButtonDown, platform::kMouseLeft);
  mouse.OnMessage(MessageKind::RButtonDoubleClick, 0);
  mouse.OnMessage(MessageKind::MouseWheel, platform::MakeLong(0, static_cast<std::uint16_t>(-240)));
  EXPECT_TRUE(mouse.IsPressed(CMouseState::kLeft));
  EXPECT_TRUE(mouse.IsHeld(CMouseState::kLeft));
  EXPECT_TRUE(mouse.IsDoubleClicked(CMouseState::kRight));
  EXPECT_EQ(mouse.WheelDelta(), -240);

  mouse.ClearPressed();
  EXPECT_FALSE(mouse.IsPressed(CMouseState::kLeft));
  EXPECT_TRUE(mouse.IsHeld(CMouseState::kLeft));
  EXPECT_FALSE(mouse.IsDoubleClicked(CMouseState::kRight));
  EXPECT_EQ(mouse.WheelDelta(), 0);

  // The left button is still held from the first press, so this down message raises no edge.
  mouse.OnMessage(MessageKind::LButtonDown, 0); // still held: no new edge
  EXPECT_FALSE(mouse.IsPressed(CMouseState::kLeft));
  mouse.OnMessage(MessageKind::LButtonUp, 0);
  mouse.OnMessage(MessageKind::MButtonDown, 0);
  EXPECT_FALSE(mouse.IsHeld(CMouseState::kLeft));
  EXPECT_TRUE(mouse.IsPressed(CMouseState::kMiddle));
  mouse.Reset();
  EXPECT_FALSE(mouse.IsHeld(CMouseState::kMiddle));
}

// Each axis is scaled as coordinate * virtual size / screen size, with the result truncated. 640 *
// 1024 / 1280 = 512 and 480 * 768 / 960 = 384. 799 * 1024 / 800 = 1022.72 gives 1022, and 599 *
// 768 / 600 = 766.72 gives 766. A zero width gives 0 on both axes, even though the height is 768.
TEST(MouseState, ScaleCursorToTheVirtualScreen) {
  struct Case {
    int x, y, width, height, virtualX, virtualY;
  };
  const Case cases[] = {
      {640, 480, 1280, 960, 512, 384},
      {799, 599, 800, 600, 1022, 766}, // truncated, not rounded
      {100, 100, 1024, 768, 100, 100},
      {100, 100, 0, 768, 0, 0}, // a zero screen size does not divide by zero
  };
  for (const Case& c : cases) {
    CMouseState mouse;
    mouse.SetCursor(c.x, c.y);
    mouse.ScaleCursor(c.width, c.height, 1024, 768);
    EXPECT_EQ(mouse.VirtualX(), c.virtualX) << c.width;
    EXPECT_EQ(mouse.VirtualY(), c.virtualY) << c.width;
  }
}

} // namespace
