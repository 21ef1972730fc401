#include "offscreen_device.h"

#include "platform/gl_context.h"
#include "render/gl/gl_device.h"
#include "render/image.h"
#include "render/image_ops.h"
#include "render/image_write.h"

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

bool SaveBackBuffer(render::Device& device, const std::string& path) {
  render::PixelImage pixels;
  render::Image image;
  if (!device.ReadBackBuffer(pixels) ||
      !render::CreateImage(pixels.width, pixels.height, render::PixelFormat::X8R8G8B8, 1, 1, image))
    return false;
  for (std::size_t i = 0; i < pixels.pixels.size(); ++i)
    render::PackArgb(image.format, pixels.pixels[i] | 0xFF000000u, image.Level(0).data() + i * 4);
  return render::SaveImageFile(path, image);
}

} // namespace tool
