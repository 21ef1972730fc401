/*
 * Checks how SDL input becomes platform messages: key names to SDL keycodes to virtual key
 * numbers, and SDL events to Message kinds with coordinates, flags and sizes packed into wParam
 * and lParam. The helpers KeyEvent, ButtonEvent and WindowEvent build minimal SDL_Event values.
 * Translate runs TranslateEvent into a fresh vector, so its size is exactly the number of messages
 * one event yields. A last test checks that MessageQueue hands out posted messages in order.
 */
#include "platform/event_translation.h"
#include "platform/message_queue.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

namespace {

using platform::Message;
using platform::MessageKind;

// Letters and digits map to their character codes, left and right Shift, Ctrl and Alt each
// collapse onto one code, and Return and Keypad Enter share 13.
TEST(VirtualKeys, TranslationTable) {
  const std::pair<const char*, int> cases[] = {
      {"A", 'A'},          {"Z", 'Z'},        {"0", '0'},         {"9", '9'},          {"Left", 37},
      {"Up", 38},          {"Right", 39},     {"Down", 40},       {"Return", 13},      {"Keypad Enter", 13},
      {"Escape", 27},      {"Space", 32},     {"Tab", 9},         {"Backspace", 8},    {"Left Shift", 16},
      {"Right Shift", 16}, {"Left Ctrl", 17}, {"Right Ctrl", 17}, {"Left Alt", 18},    {"Right Alt", 18},
      {"F1", 112},         {"F10", 121},      {"F12", 123},       {"PrintScreen", 44}, {"Delete", 46},
      {"Home", 36},        {"PageDown", 34},  {"CapsLock", 20},   {"Keypad 0", 0x60},  {"Keypad 7", 0x67},
      {"-", 0xBD},         {"/", 0xBF},
  };
  for (auto [name, virtualKey] : cases) {
    std::int32_t sdlKey = platform::SdlKeyFromName(name);
    // Stops on a name SDL does not know, rather than translating key 0.
    ASSERT_NE(sdlKey, 0) << name;
    EXPECT_EQ(platform::VirtualKeyFromSdlKey(sdlKey), virtualKey) << name;
  }
  EXPECT_EQ(platform::VirtualKeyFromSdlKey(0), 0);
  // Key 0 and a key without a table entry both translate to 0.
  EXPECT_EQ(platform::VirtualKeyFromSdlKey(SDLK_AUDIOPLAY), 0);
}

// The scancode is derived from the keycode so the event carries both fields the way SDL fills
// them.
SDL_Event KeyEvent(SDL_Keycode key, bool down, Uint16 mod = KMOD_NONE, bool repeat = false) {
  SDL_Event event{};
  event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  event.key.repeat = repeat ? 1 : 0;
  event.key.keysym.sym = key;
  event.key.keysym.scancode = SDL_GetScancodeFromKey(key);
  event.key.keysym.mod = mod;
  return event;
}

std::vector<Message> Translate(const SDL_Event& event, std::uint32_t windowId = 0) {
  std::vector<Message> out;
  platform::TranslateEvent(event, windowId, out);
  return out;
}

TEST(EventTranslation, KeysAndSystemKeys) {
  struct Case {
    SDL_Event event;
    MessageKind kind;
    std::uint32_t key;
  };
  // Alt held without Ctrl turns keys into Sys kinds, and so does releasing Alt itself. F10 is a
  // system key even without Alt.
  const Case cases[] = {
      {KeyEvent(SDLK_a, true), MessageKind::KeyDown, 'A'},
      {KeyEvent(SDLK_a, false), MessageKind::KeyUp, 'A'},
      {KeyEvent(SDLK_LALT, true, KMOD_LALT), MessageKind::SysKeyDown, 18},
      {KeyEvent(SDLK_LALT, false), MessageKind::SysKeyUp, 18},
      {KeyEvent(SDLK_RETURN, true, KMOD_RALT), MessageKind::SysKeyDown, 13},
      {KeyEvent(SDLK_F4, false, KMOD_LALT), MessageKind::SysKeyUp, 115},
      {KeyEvent(SDLK_F10, true), MessageKind::SysKeyDown, 121},
      // With Ctrl held too, Alt combinations are ordinary keys.
      {KeyEvent(SDLK_DELETE, true, KMOD_LALT | KMOD_LCTRL), MessageKind::KeyDown, 46},
      {KeyEvent(SDLK_PRINTSCREEN, true), MessageKind::KeyDown, 44},
  };
  for (const Case& c : cases) {
    std::vector<Message> out = Translate(c.event);
    // Exactly one message per event, which also makes out[0] valid.
    ASSERT_EQ(out.size(), 1u) << c.key;
    EXPECT_EQ(out[0].kind, c.kind) << c.key;
    EXPECT_EQ(out[0].wParam, c.key);
  }
  // A key with no virtual key produces no message at all.
  EXPECT_TRUE(Translate(KeyEvent(SDLK_AUDIOPLAY, true)).empty());
}

TEST(EventTranslation, KeyRepeatSetsThePreviousStateBit) {
  Message first = Translate(KeyEvent(SDLK_UP, true))[0];
  Message repeat = Translate(KeyEvent(SDLK_UP, true, KMOD_NONE, true))[0];
  Message released = Translate(KeyEvent(SDLK_UP, false))[0];
  // The previous-state bit is clear on a first press and set on a repeat and on a release. The low
  // 16 bits hold a repeat count of 1.
  EXPECT_EQ(first.lParam & platform::kKeyPreviouslyDown, 0u);
  EXPECT_NE(repeat.lParam & platform::kKeyPreviouslyDown, 0u);
  EXPECT_NE(released.lParam & platform::kKeyPreviouslyDown, 0u);
  EXPECT_EQ(first.lParam & 0xFFFFu, 1u); // repeat count
}

SDL_Event ButtonEvent(Uint8 button, bool down, Uint8 clicks, int x, int y) {
  SDL_Event event{};
  event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  event.button.button = button;
  event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  event.button.clicks = clicks;
  event.button.x = x;
  event.button.y = y;
  return event;
}

TEST(EventTranslation, MouseButtonsDoubleClicksMoveAndWheel) {
  struct Case {
    SDL_Event event;
    MessageKind kind;
  };
  // Two clicks make a double click for the left and right buttons only. Three clicks fall back to
  // a plain press, and releases are always Up.
  const Case cases[] = {
      {ButtonEvent(SDL_BUTTON_LEFT, true, 1, 5, 6), MessageKind::LButtonDown},
      {ButtonEvent(SDL_BUTTON_LEFT, true, 2, 5, 6), MessageKind::LButtonDoubleClick},
      {ButtonEvent(SDL_BUTTON_LEFT, true, 3, 5, 6), MessageKind::LButtonDown},
      {ButtonEvent(SDL_BUTTON_LEFT, false, 2, 5, 6), MessageKind::LButtonUp},
      {ButtonEvent(SDL_BUTTON_RIGHT, true, 2, 5, 6), MessageKind::RButtonDoubleClick},
      {ButtonEvent(SDL_BUTTON_RIGHT, false, 1, 5, 6), MessageKind::RButtonUp},
      // The middle button never double-clicks.
      {ButtonEvent(SDL_BUTTON_MIDDLE, true, 2, 5, 6), MessageKind::MButtonDown},
      {ButtonEvent(SDL_BUTTON_MIDDLE, false, 1, 5, 6), MessageKind::MButtonUp},
  };
  for (const Case& c : cases) {
    std::vector<Message> out = Translate(c.event);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].kind, c.kind);
    // lParam carries x in its low word and y in its high word, both read back as signed.
    EXPECT_EQ(platform::SignedLowWord(out[0].lParam), 5);
    EXPECT_EQ(platform::SignedHighWord(out[0].lParam), 6);
  }
  // The X1 button has no message kind, so nothing is produced.
  EXPECT_TRUE(Translate(ButtonEvent(SDL_BUTTON_X1, true, 1, 0, 0)).empty());

  SDL_Event move{};
  move.type = SDL_MOUSEMOTION;
  // A negative x checks that the low word is decoded with its sign: -3, not 65533.
  move.motion.x = -3;
  move.motion.y = 700;
  move.motion.state = SDL_BUTTON_LMASK;
  Message moved = Translate(move).at(0);
  EXPECT_EQ(moved.kind, MessageKind::MouseMove);
  EXPECT_EQ(platform::SignedLowWord(moved.lParam), -3);
  EXPECT_EQ(platform::SignedHighWord(moved.lParam), 700);
  // Buttons held during motion are reported as flags in wParam.
  EXPECT_NE(moved.wParam & platform::kMouseLeft, 0u);

  SDL_Event wheel{};
  wheel.type = SDL_MOUSEWHEEL;
  wheel.wheel.y = -2;
  Message wheeled = Translate(wheel).at(0);
  EXPECT_EQ(wheeled.kind, MessageKind::MouseWheel);
  // A y of -2 becomes -240 in the high word of wParam, 120 per step. The flipped direction negates
  // it to 240.
  EXPECT_EQ(platform::SignedHighWord(wheeled.wParam), -240);
  wheel.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
  EXPECT_EQ(platform::SignedHighWord(Translate(wheel).at(0).wParam), 240);
  wheel.wheel.y = 0; // a purely horizontal scroll
  // Only vertical scrolling is translated.
  EXPECT_TRUE(Translate(wheel).empty());
}

// Defaults to window 1, the id the test passes to Translate as its own.
SDL_Event WindowEvent(Uint8 kind, int data1 = 0, int data2 = 0, Uint32 windowId = 1) {
  SDL_Event event{};
  event.type = SDL_WINDOWEVENT;
  event.window.event = kind;
  event.window.data1 = data1;
  event.window.data2 = data2;
  event.window.windowID = windowId;
  return event;
}

TEST(EventTranslation, WindowEventsAndQuit) {
  struct Case {
    SDL_Event event;
    MessageKind kind;
    std::uint32_t wParam;
    std::uint32_t lParam;
  };
  // A size change packs width 800 and height 600 with MakeLong and reports the restored state. The
  // other state changes carry no size.
  const Case cases[] = {
      {WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED), MessageKind::SetFocus, 0, 0},
      {WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST), MessageKind::KillFocus, 0, 0},
      {WindowEvent(SDL_WINDOWEVENT_MINIMIZED), MessageKind::Size, platform::kSizeMinimized, 0},
      {WindowEvent(SDL_WINDOWEVENT_MAXIMIZED), MessageKind::Size, platform::kSizeMaximized, 0},
      {WindowEvent(SDL_WINDOWEVENT_RESTORED), MessageKind::Size, platform::kSizeRestored, 0},
      {WindowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 800, 600), MessageKind::Size, platform::kSizeRestored,
       platform::MakeLong(800, 600)},
      {WindowEvent(SDL_WINDOWEVENT_EXPOSED), MessageKind::Paint, 0, 0},
      {WindowEvent(SDL_WINDOWEVENT_CLOSE), MessageKind::Close, 0, 0},
  };
  for (const Case& c : cases) {
    std::vector<Message> out = Translate(c.event, 1);
    // Prints the SDL window event kind as a number when the count is wrong.
    ASSERT_EQ(out.size(), 1u) << static_cast<int>(c.event.window.event);
    EXPECT_EQ(out[0].kind, c.kind);
    EXPECT_EQ(out[0].wParam, c.wParam);
    EXPECT_EQ(out[0].lParam, c.lParam);
  }
  // Events of another window are not ours.
  EXPECT_TRUE(Translate(WindowEvent(SDL_WINDOWEVENT_CLOSE, 0, 0, 2), 1).empty());
  // SDL_QUIT carries no window and still becomes Close.
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  EXPECT_EQ(Translate(quit).at(0).kind, MessageKind::Close);
}

TEST(MessageQueue, PeeksInOrderWithoutWaiting) {
  platform::MessageQueue queue;
  Message message;
  // Peek returns false at once on an empty queue instead of waiting.
  EXPECT_FALSE(queue.Peek(message));
  queue.Post(MessageKind::KeyDown, 'A');
  queue.PostQuit(3);
  // Each Peek removes the front message: KeyDown first, then Quit with its code 3 in wParam, then
  // nothing.
  ASSERT_TRUE(queue.Peek(message));
  EXPECT_EQ(message.kind, MessageKind::KeyDown);
  ASSERT_TRUE(queue.Peek(message));
  EXPECT_EQ(message.kind, MessageKind::Quit);
  EXPECT_EQ(message.wParam, 3u);
  EXPECT_FALSE(queue.Peek(message));
}

} // namespace
