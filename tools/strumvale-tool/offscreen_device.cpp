#include "offscreen_device.h"

#include "render/gl/gl_device.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace tool {

OffscreenDevice CreateOffscreenDevice(unsigned width, unsigned height, const char* who) {
  OffscreenDevice result;
  std::string error;
  ::setenv("SDL_VIDEODRIVER", "offscreen", 0);
  result.context = platform::GlContext::Create(int(width), int(height), &error);
  if (!result.context) {
    std::fprintf(stderr, "%s: no OpenGL context: %s\n", who, error.c_str());
    return result;
  }
  render::GlDeviceOptions options;
  options.width = width;
  options.height = height;
  result.device = render::CreateGlDevice(options, &error);
  if (!result.device) std::fprintf(stderr, "%s: no device: %s\n", who, error.c_str());
  return result;
}

} // namespace tool
