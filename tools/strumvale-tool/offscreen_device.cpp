#include "offscreen_device.h"

#include "platform/gl_context.h"
#include "render/gl/gl_device.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace tool {
namespace {

// Keeps every context made reachable (see the header); volatile keeps the
// stores from being optimised away.
platform::GlContext* volatile keptContexts[4] = {};
unsigned keptContextCount = 0;

} // namespace

std::unique_ptr<render::Device> CreateOffscreenDevice(unsigned width, unsigned height, const char* who) {
  if (keptContextCount >= std::size(keptContexts)) {
    std::fprintf(stderr, "%s: too many OpenGL contexts\n", who);
    return nullptr;
  }
  std::string error;
  ::setenv("SDL_VIDEODRIVER", "offscreen", 0);
  std::unique_ptr<platform::GlContext> context = platform::GlContext::Create(int(width), int(height), &error);
  if (!context) {
    std::fprintf(stderr, "%s: no OpenGL context: %s\n", who, error.c_str());
    return nullptr;
  }
  keptContexts[keptContextCount++] = context.release();
  render::GlDeviceOptions options;
  options.width = width;
  options.height = height;
  std::unique_ptr<render::Device> device = render::CreateGlDevice(options, &error);
  if (!device) std::fprintf(stderr, "%s: no device: %s\n", who, error.c_str());
  return device;
}

} // namespace tool
