#pragma once
// Start-up checks of the display and the gamma ramp.

#include "platform/window.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace app {

constexpr const char* kColorDepthMessage =
    "This game must be run in 16- or 32-bit color mode. Please change your desktop color depth and try again.";

// The desktop must have more than 15 bits per pixel and not 24. An unknown
// depth (0) passes.
bool DesktopDepthSupported(int bitsPerPixel);

// False for adapters on which the game never starts in full screen (their
// upper-cased name contains one of a few known troublesome models).
bool AdapterAllowsFullScreen(const std::string& adapterName);

// The full-screen modes start-up keeps: at least 320 x 240, each size once,
// in the order given.
std::vector<platform::DisplaySize> UsableModes(const std::vector<platform::DisplaySize>& modes);

// Whether the game starts in full screen: only when it is wished
// (FULLSCREEN = 1), allowed by the adapter checks and a full-screen mode
// exists.
bool StartFullScreen(bool wished, bool allowed, const std::vector<platform::DisplaySize>& modes);

// The display gamma ramp for the GAMMARAMP setting: entry i is
// 65535 * (i / 255) ^ ((331 - setting) / 255), limited to 0..65535.
std::array<std::uint16_t, 256> GammaRamp(int setting);

} // namespace app
