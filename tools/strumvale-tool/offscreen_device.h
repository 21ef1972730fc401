#pragma once
// The OpenGL device the render-test modes draw with: a hidden context on
// SDL's offscreen driver and a device of the given size on it.

#include "platform/gl_context.h"
#include "render/device.h"

#include <memory>
#include <string>

namespace tool {

// The device and the context it draws on; the device is destroyed first.
struct OffscreenDevice {
  std::unique_ptr<platform::GlContext> context;
  std::unique_ptr<render::Device> device;
};

// An empty device (after printing why, prefixed with `who`) when no context
// or device can be made.
OffscreenDevice CreateOffscreenDevice(unsigned width, unsigned height, const char* who);

// Writes the device's back buffer as an opaque picture (the format follows
// the extension of `path`); false when it cannot be read or written.
bool SaveBackBuffer(render::Device& device, const std::string& path);

} // namespace tool
