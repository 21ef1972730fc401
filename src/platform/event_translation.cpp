/*
 * Maps SDL events onto Message values packed like Windows window messages. TranslateEvent drops
 * events belonging to other windows, then hands each event type to a helper that builds wParam and
 * lParam: key data bits, button and modifier flags, 16-bit packed coordinates, and the wheel
 * delta. Key codes go through VirtualKeyFromSdlKey, which handles contiguous ranges by arithmetic
 * and the remaining keys through a table. Button and wheel flags come from SDL's mouse and
 * modifier state at the moment of translation. Each event appends at most one message.
 */
#include "platform/event_translation.h"

#include <SDL.h>

#include <algorithm>

namespace platform {
namespace {

// An entry of kNamedKeys, which is scanned linearly for the first match. Several SDL keys share
// one virtual key: left and right Shift, Ctrl and Alt, and the three Return keys.
struct KeyPair {
  SDL_Keycode sdl;
  int virtualKey;
};

// Keys whose SDL code is not a letter, digit, F-key or keypad digit.
constexpr KeyPair kNamedKeys[] = {
    {SDLK_BACKSPACE, vk::kBack},
    {SDLK_TAB, vk::kTab},
    {SDLK_CLEAR, vk::kClear},
    {SDLK_RETURN, vk::kReturn},
    {SDLK_KP_ENTER, vk::kReturn},
    {SDLK_RETURN2, vk::kReturn},
    {SDLK_ESCAPE, vk::kEscape},
    {SDLK_SPACE, vk::kSpace},
    {SDLK_PAGEUP, vk::kPrior},
    {SDLK_PAGEDOWN, vk::kNext},
    {SDLK_END, vk::kEnd},
    {SDLK_HOME, vk::kHome},
    {SDLK_LEFT, vk::kLeft},
    {SDLK_UP, vk::kUp},
    {SDLK_RIGHT, vk::kRight},
    {SDLK_DOWN, vk::kDown},
    {SDLK_PRINTSCREEN, vk::kSnapshot},
    {SDLK_INSERT, vk::kInsert},
    {SDLK_DELETE, vk::kDelete},
    {SDLK_PAUSE, vk::kPause},
    {SDLK_CAPSLOCK, vk::kCapital},
    {SDLK_NUMLOCKCLEAR, vk::kNumLock},
    {SDLK_SCROLLLOCK, vk::kScroll},
    {SDLK_LSHIFT, vk::kShift},
    {SDLK_RSHIFT, vk::kShift},
    {SDLK_LCTRL, vk::kControl},
    {SDLK_RCTRL, vk::kControl},
    {SDLK_LALT, vk::kMenu},
    {SDLK_RALT, vk::kMenu},
    {SDLK_LGUI, vk::kLeftWindows},
    {SDLK_RGUI, vk::kRightWindows},
    {SDLK_APPLICATION, vk::kApps},
    {SDLK_KP_0, vk::kNumpad0},
    {SDLK_KP_MULTIPLY, vk::kMultiply},
    {SDLK_KP_PLUS, vk::kAdd},
    {SDLK_KP_MINUS, vk::kSubtract},
    {SDLK_KP_PERIOD, vk::kDecimal},
    {SDLK_KP_DIVIDE, vk::kDivide},
    {SDLK_SEMICOLON, vk::kOem1},
    {SDLK_EQUALS, vk::kOemPlus},
    {SDLK_COMMA, vk::kOemComma},
    {SDLK_MINUS, vk::kOemMinus},
    {SDLK_PERIOD, vk::kOemPeriod},
    {SDLK_SLASH, vk::kOem2},
    {SDLK_BACKQUOTE, vk::kOem3},
    {SDLK_LEFTBRACKET, vk::kOem4},
    {SDLK_BACKSLASH, vk::kOem5},
    {SDLK_RIGHTBRACKET, vk::kOem6},
    {SDLK_QUOTE, vk::kOem7},
};

// Each coordinate is clamped to the int16 range and kept as its two's-complement bits, so -1
// becomes 0xFFFF and 70000 becomes 32767. The pair is packed with MakeLong, x first.
std::uint32_t PackPoint(int x, int y) {
  return MakeLong(static_cast<std::uint16_t>(static_cast<std::int16_t>(std::clamp(x, -32768, 32767))),
                  static_cast<std::uint16_t>(static_cast<std::int16_t>(std::clamp(y, -32768, 32767))));
}

// Reads SDL's global modifier state; either Shift or either Ctrl key sets its flag.
std::uint32_t ModifierFlags() {
  SDL_Keymod mod = SDL_GetModState();
  std::uint32_t flags = 0;
  if (mod & KMOD_SHIFT) flags |= kMouseShift;
  if (mod & KMOD_CTRL) flags |= kMouseControl;
  return flags;
}

std::uint32_t ButtonMaskFlags(std::uint32_t sdlMask) {
  std::uint32_t flags = 0;
  if (sdlMask & SDL_BUTTON_LMASK) flags |= kMouseLeft;
  if (sdlMask & SDL_BUTTON_RMASK) flags |= kMouseRight;
  if (sdlMask & SDL_BUTTON_MMASK) flags |= kMouseMiddle;
  return flags;
}

// Keys with no virtual-key equivalent produce no message. Alt is counted as held when the key
// itself is Alt.
void TranslateKey(const SDL_KeyboardEvent& key, std::vector<Message>& out) {
  int virtualKey = VirtualKeyFromSdlKey(key.keysym.sym);
  if (virtualKey == 0) return;
  bool down = key.type == SDL_KEYDOWN;
  bool alt = (key.keysym.mod & KMOD_ALT) != 0 || virtualKey == vk::kMenu;
  bool ctrl = (key.keysym.mod & KMOD_CTRL) != 0;
  // As on Windows: keys typed while Alt (without Ctrl) is held, and F10, are
  // system keys.
  bool system = (alt && !ctrl) || virtualKey == vk::kF10;

  // Bit 0 holds a repeat count of 1, and the scancode's low byte goes in bits 16 to 23, so
  // scancode 4 gives 0x00040001.
  std::uint32_t lParam = 1u | ((static_cast<std::uint32_t>(key.keysym.scancode) & 0xFFu) << 16);
  if (alt) lParam |= kKeyAltContext;
  // The previous-state bit is set on auto-repeats and on every release; bit 31 marks a release.
  if (!down || key.repeat) lParam |= kKeyPreviouslyDown;
  if (!down) lParam |= 1u << 31;

  MessageKind kind = down ? (system ? MessageKind::SysKeyDown : MessageKind::KeyDown)
                          : (system ? MessageKind::SysKeyUp : MessageKind::KeyUp);
  out.push_back({kind, static_cast<std::uint32_t>(virtualKey), lParam});
}

void TranslateButton(const SDL_MouseButtonEvent& button, std::vector<Message>& out) {
  bool down = button.type == SDL_MOUSEBUTTONDOWN;
  // Every second click in quick succession is a double click, for the left
  // and right buttons only.
  bool doubleClick = down && button.clicks >= 2 && button.clicks % 2 == 0;
  MessageKind kind;
  std::uint32_t flag;
  switch (button.button) {
    case SDL_BUTTON_LEFT:
      kind = !down ? MessageKind::LButtonUp : doubleClick ? MessageKind::LButtonDoubleClick : MessageKind::LButtonDown;
      flag = kMouseLeft;
      break;
    case SDL_BUTTON_RIGHT:
      kind = !down ? MessageKind::RButtonUp : doubleClick ? MessageKind::RButtonDoubleClick : MessageKind::RButtonDown;
      flag = kMouseRight;
      break;
    case SDL_BUTTON_MIDDLE:
      kind = down ? MessageKind::MButtonDown : MessageKind::MButtonUp;
      flag = kMouseMiddle;
      break;
    default:
      return;
  }
  // The queried state may not match the event yet, so the event's own button flag is forced on or
  // off. For example, releasing left while right is held gives only kMouseRight.
  std::uint32_t flags = ButtonMaskFlags(SDL_GetMouseState(nullptr, nullptr)) | ModifierFlags();
  flags = down ? (flags | flag) : (flags & ~flag);
  out.push_back({kind, flags, PackPoint(button.x, button.y)});
}

void TranslateWheel(const SDL_MouseWheelEvent& wheel, std::vector<Message>& out) {
  // Only vertical scrolling is used; a flipped direction is turned back into the usual sign, and a
  // zero step sends nothing.
  int steps = wheel.y;
  if (wheel.direction == SDL_MOUSEWHEEL_FLIPPED) steps = -steps;
  if (steps == 0) return;
  // steps times kWheelDelta, clamped to 16 bits and packed beside the button and modifier flags
  // with MakeLong.
  int delta = std::clamp(steps * kWheelDelta, -32768, 32767);
  std::uint32_t flags = ButtonMaskFlags(SDL_GetMouseState(nullptr, nullptr)) | ModifierFlags();
  std::uint32_t wParam = MakeLong(flags, static_cast<std::uint16_t>(static_cast<std::int16_t>(delta)));
#if SDL_VERSION_ATLEAST(2, 26, 0)
  // Wheel events on older SDL carry no mouse position, so lParam stays 0 there.
  std::uint32_t lParam = PackPoint(wheel.mouseX, wheel.mouseY);
#else
  std::uint32_t lParam = 0;
#endif
  out.push_back({MessageKind::MouseWheel, wParam, lParam});
}

// Only SIZE_CHANGED carries a size, as width and height clamped to 0..65535; minimize, maximize
// and restore send 0.
void TranslateWindowEvent(const SDL_WindowEvent& window, std::vector<Message>& out) {
  switch (window.event) {
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      out.push_back({MessageKind::SetFocus, 0, 0});
      break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
      out.push_back({MessageKind::KillFocus, 0, 0});
      break;
    case SDL_WINDOWEVENT_MINIMIZED:
      out.push_back({MessageKind::Size, kSizeMinimized, 0});
      break;
    case SDL_WINDOWEVENT_MAXIMIZED:
      out.push_back({MessageKind::Size, kSizeMaximized, 0});
      break;
    case SDL_WINDOWEVENT_RESTORED:
      out.push_back({MessageKind::Size, kSizeRestored, 0});
      break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
      out.push_back({MessageKind::Size, kSizeRestored,
                     MakeLong(static_cast<std::uint32_t>(std::clamp(window.data1, 0, 65535)),
                              static_cast<std::uint32_t>(std::clamp(window.data2, 0, 65535)))});
      break;
    case SDL_WINDOWEVENT_EXPOSED:
      out.push_back({MessageKind::Paint, 0, 0});
      break;
    case SDL_WINDOWEVENT_CLOSE:
      out.push_back({MessageKind::Close, 0, 0});
      break;
    default:
      break;
  }
}

// A zero on either side disables the filter: windowId 0 accepts every window, and events tied to
// no window (windowID 0) always pass.
bool ForOtherWindow(std::uint32_t eventWindow, std::uint32_t windowId) {
  return windowId != 0 && eventWindow != 0 && eventWindow != windowId;
}

} // namespace

// Ranges map by offset, so SDLK_c gives kA + 2. F13 to F24 continue right after kF12, and keypad 1
// to 9 right after kNumpad0. Keypad 0 and every other key are looked up in kNamedKeys.
int VirtualKeyFromSdlKey(std::int32_t sdlKey) {
  if (sdlKey >= SDLK_a && sdlKey <= SDLK_z) return vk::kA + (sdlKey - SDLK_a);
  if (sdlKey >= SDLK_0 && sdlKey <= SDLK_9) return vk::k0 + (sdlKey - SDLK_0);
  if (sdlKey >= SDLK_F1 && sdlKey <= SDLK_F12) return vk::kF1 + (sdlKey - SDLK_F1);
  if (sdlKey >= SDLK_F13 && sdlKey <= SDLK_F24) return vk::kF12 + 1 + (sdlKey - SDLK_F13);
  if (sdlKey >= SDLK_KP_1 && sdlKey <= SDLK_KP_9) return vk::kNumpad0 + 1 + (sdlKey - SDLK_KP_1);
  for (const KeyPair& pair : kNamedKeys) {
    if (pair.sdl == sdlKey) return pair.virtualKey;
  }
  return 0;
}

// SDLK_UNKNOWN is reported as 0.
std::int32_t SdlKeyFromName(const char* name) {
  SDL_Keycode key = SDL_GetKeyFromName(name);
  return key == SDLK_UNKNOWN ? 0 : key;
}

void TranslateEvent(const SDL_Event& event, std::uint32_t windowId, std::vector<Message>& out) {
  switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      if (!ForOtherWindow(event.key.windowID, windowId)) TranslateKey(event.key, out);
      break;
    case SDL_MOUSEMOTION:
      // Motion synthesised from touch is skipped. Unlike button events, motion takes its button
      // flags from the event's own state.
      if (!ForOtherWindow(event.motion.windowID, windowId) && event.motion.which != SDL_TOUCH_MOUSEID) {
        out.push_back({MessageKind::MouseMove, ButtonMaskFlags(event.motion.state) | ModifierFlags(),
                       PackPoint(event.motion.x, event.motion.y)});
      }
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      if (!ForOtherWindow(event.button.windowID, windowId)) TranslateButton(event.button, out);
      break;
    case SDL_MOUSEWHEEL:
      if (!ForOtherWindow(event.wheel.windowID, windowId)) TranslateWheel(event.wheel, out);
      break;
    case SDL_WINDOWEVENT:
      if (!ForOtherWindow(event.window.windowID, windowId)) TranslateWindowEvent(event.window, out);
      break;
    // A quit event is not tied to a window and always becomes Close.
    case SDL_QUIT:
      out.push_back({MessageKind::Close, 0, 0});
      break;
    default:
      break;
  }
}

} // namespace platform
