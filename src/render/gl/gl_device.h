#pragma once
// The OpenGL 3.3 core render device. It draws into a back buffer of its own
// (rows stored from the top, like Direct3D's), which Present copies to the
// window through the gamma ramp and keeps as the front buffer. The caller
// provides a current OpenGL 3.3 core context (the game window, or
// platform::GlContext) and keeps it current while the device lives.

#include <functional>
#include <memory>
#include <string>

#include "render/device.h"

namespace render {

struct GlDeviceOptions {
  std::uint32_t width = 1024, height = 768; // back buffer
  std::uint32_t samples = 0;                // multisampling of the back buffer (0: off)
  // Called by Present after the back buffer was drawn to the window's
  // default framebuffer; empty when there is no window to show (tests and
  // tools), in which case Present only keeps the front buffer.
  std::function<void()> swapBuffers;
  std::uint32_t windowWidth = 0, windowHeight = 0; // 0: the back buffer size
};

// nullptr (with the reason in `error`) when the context lacks what the device
// needs or the back buffer cannot be made.
std::unique_ptr<Device> CreateGlDevice(const GlDeviceOptions& options, std::string* error = nullptr);

} // namespace render
