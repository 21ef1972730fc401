/*
 * Creates a hidden OpenGL context and a device of the requested size on it, and saves a device's
 * back buffer as an opaque image. The context is made first and then the device; if either step
 * fails, the reason is printed and the struct is returned with an empty device.
 */
#include "offscreen_device.h"

#include "render/gl/gl_device.h"
#include "render/image.h"
#include "render/image_ops.h"
#include "render/image_write.h"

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

// Each read pixel has its top byte set, then is packed at 4 bytes per pixel into a one-level
// X8R8G8B8 image.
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
