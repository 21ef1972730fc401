#pragma once
// The OpenGL device the render-test modes draw with: a hidden context on
// SDL's offscreen driver and a device of the given size on it.

#include "render/device.h"

#include <memory>
#include <string>

namespace tool {

// Returns null after printing why (prefixed with `who`) when no context or
// device can be made. The context lives until the process ends: tearing
// Mesa down before exit upsets the leak checker of sanitised builds.
std::unique_ptr<render::Device> CreateOffscreenDevice(unsigned width, unsigned height, const char* who);

// Writes the device's back buffer as an opaque picture (the format follows
// the extension of `path`); false when it cannot be read or written.
bool SaveBackBuffer(render::Device& device, const std::string& path);

} // namespace tool
