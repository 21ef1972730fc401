#pragma once
// Window messages as the game's application framework routes them. The
// message numbers, key codes and parameter packing follow the Win32
// conventions the game code was written against (virtual-key codes in the
// word parameter, x and y packed in the long parameter, the wheel delta in
// the high word of the word parameter), so routing code reads the same on
// every platform. The SDL event pump (window.h) produces them.

#include <cstdint>

namespace platform {

enum class MessageKind : std::uint32_t {
  None = 0,
  Size = 0x0005, // wParam: SizeKind; lParam: width | height << 16
  SetFocus = 0x0007,
  KillFocus = 0x0008,
  Paint = 0x000F,
  Close = 0x0010,
  Quit = 0x0012,    // wParam: exit code
  KeyDown = 0x0100, // wParam: virtual key; lParam: repeat count, scan code, previous state
  KeyUp = 0x0101,
  SysKeyDown = 0x0104, // keys pressed while Alt is held (and F10)
  SysKeyUp = 0x0105,
  MouseMove = 0x0200, // wParam: MouseKeyFlags; lParam: x | y << 16 (client pixels)
  LButtonDown = 0x0201,
  LButtonUp = 0x0202,
  LButtonDoubleClick = 0x0203,
  RButtonDown = 0x0204,
  RButtonUp = 0x0205,
  RButtonDoubleClick = 0x0206,
  MButtonDown = 0x0207,
  MButtonUp = 0x0208,
  MouseWheel = 0x020A, // wParam: flags | signed delta << 16 (120 per notch)
};

enum SizeKind : std::uint32_t {
  kSizeRestored = 0,
  kSizeMinimized = 1,
  kSizeMaximized = 2,
};

// Mouse key flags carried in the word parameter of mouse messages.
enum MouseKeyFlags : std::uint32_t {
  kMouseLeft = 0x0001,
  kMouseRight = 0x0002,
  kMouseShift = 0x0004,
  kMouseControl = 0x0008,
  kMouseMiddle = 0x0010,
};

constexpr int kWheelDelta = 120;

// Bit 30 of a key message's long parameter: the key was already down
// (auto-repeat).
constexpr std::uint32_t kKeyPreviouslyDown = 1u << 30;
// Bit 29: Alt was held.
constexpr std::uint32_t kKeyAltContext = 1u << 29;

struct Message {
  MessageKind kind = MessageKind::None;
  std::uint32_t wParam = 0;
  std::uint32_t lParam = 0;
};

constexpr std::uint32_t MakeLong(std::uint32_t low, std::uint32_t high) {
  return (low & 0xFFFFu) | ((high & 0xFFFFu) << 16);
}
constexpr std::uint16_t LowWord(std::uint32_t value) { return static_cast<std::uint16_t>(value & 0xFFFFu); }
constexpr std::uint16_t HighWord(std::uint32_t value) { return static_cast<std::uint16_t>(value >> 16); }
// Signed coordinates and wheel deltas are packed as 16-bit two's complement.
constexpr std::int16_t SignedLowWord(std::uint32_t value) { return static_cast<std::int16_t>(LowWord(value)); }
constexpr std::int16_t SignedHighWord(std::uint32_t value) { return static_cast<std::int16_t>(HighWord(value)); }

constexpr bool IsKeyMessage(MessageKind kind) {
  return kind == MessageKind::KeyDown || kind == MessageKind::KeyUp || kind == MessageKind::SysKeyDown ||
         kind == MessageKind::SysKeyUp;
}
constexpr bool IsSystemKeyMessage(MessageKind kind) {
  return kind == MessageKind::SysKeyDown || kind == MessageKind::SysKeyUp;
}
constexpr bool IsMouseMessage(MessageKind kind) {
  return kind >= MessageKind::MouseMove && kind <= MessageKind::MouseWheel;
}

// Virtual-key codes (the Win32 values; letters and digits are their ASCII
// upper-case characters).
namespace vk {
constexpr int kBack = 0x08;
constexpr int kTab = 0x09;
constexpr int kClear = 0x0C;
constexpr int kReturn = 0x0D;
constexpr int kShift = 0x10;
constexpr int kControl = 0x11;
constexpr int kMenu = 0x12; // Alt
constexpr int kPause = 0x13;
constexpr int kCapital = 0x14; // Caps Lock
constexpr int kEscape = 0x1B;
constexpr int kSpace = 0x20;
constexpr int kPrior = 0x21; // Page Up
constexpr int kNext = 0x22;  // Page Down
constexpr int kEnd = 0x23;
constexpr int kHome = 0x24;
constexpr int kLeft = 0x25;
constexpr int kUp = 0x26;
constexpr int kRight = 0x27;
constexpr int kDown = 0x28;
constexpr int kSnapshot = 0x2C; // Print Screen
constexpr int kInsert = 0x2D;
constexpr int kDelete = 0x2E;
constexpr int k0 = 0x30;
constexpr int kA = 0x41;
constexpr int kLeftWindows = 0x5B;
constexpr int kRightWindows = 0x5C;
constexpr int kApps = 0x5D;
constexpr int kNumpad0 = 0x60;
constexpr int kMultiply = 0x6A;
constexpr int kAdd = 0x6B;
constexpr int kSubtract = 0x6D;
constexpr int kDecimal = 0x6E;
constexpr int kDivide = 0x6F;
constexpr int kF1 = 0x70;
constexpr int kF10 = 0x79;
constexpr int kF12 = 0x7B;
constexpr int kNumLock = 0x90;
constexpr int kScroll = 0x91;
constexpr int kLeftShift = 0xA0;
constexpr int kRightShift = 0xA1;
constexpr int kLeftControl = 0xA2;
constexpr int kRightControl = 0xA3;
constexpr int kLeftMenu = 0xA4;
constexpr int kRightMenu = 0xA5;
constexpr int kOem1 = 0xBA;    // ;:
constexpr int kOemPlus = 0xBB; // =+
constexpr int kOemComma = 0xBC;
constexpr int kOemMinus = 0xBD;
constexpr int kOemPeriod = 0xBE;
constexpr int kOem2 = 0xBF; // /?
constexpr int kOem3 = 0xC0; // `~
constexpr int kOem4 = 0xDB; // [{
constexpr int kOem5 = 0xDC; // \|
constexpr int kOem6 = 0xDD; // ]}
constexpr int kOem7 = 0xDE; // '"
} // namespace vk

} // namespace platform
