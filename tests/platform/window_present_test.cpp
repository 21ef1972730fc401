// A frame shown through the GL device fills the window's real surface, also
// when SDL's idea of the window's size is wrong. SDL's offscreen driver has
// the same fault as X11 without a window manager: full screen and resizes
// are not carried out (its surface keeps its size) while SDL reports the new
// size.

#include "platform/window.h"
#include "render/device.h"
#include "render/gl/gl_device.h"

#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace {

constexpr int kWidth = 320, kHeight = 240;
constexpr std::uint32_t kTopLeft = 0xFFFF0000u, kTopRight = 0xFF00FF00u, kBottomLeft = 0xFF0000FFu,
                        kBottomRight = 0xFFFFFF00u;

// The default framebuffer's pixel at x, y (rows from the top) as 0xAARRGGBB.
std::uint32_t SurfacePixel(int x, int y) {
  std::uint8_t rgba[4] = {};
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  glReadPixels(x, kHeight - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  return 0xFF000000u | (std::uint32_t(rgba[0]) << 16) | (std::uint32_t(rgba[1]) << 8) | rgba[2];
}

void FillQuadrants(render::Device& device) {
  const std::uint32_t w = device.BackBufferWidth() / 2, h = device.BackBufferHeight() / 2;
  const struct {
    std::uint32_t x, y, argb;
  } quadrants[] = {{0, 0, kTopLeft}, {w, 0, kTopRight}, {0, h, kBottomLeft}, {w, h, kBottomRight}};
  for (const auto& q : quadrants) {
    device.SetViewport({q.x, q.y, w, h, 0.0f, 1.0f});
    device.Clear(render::clear::kTarget, q.argb, 1.0f, 0);
  }
}

TEST(WindowPresent, FrameFillsTheRealSurfaceWhateverSdlReports) {
  ASSERT_TRUE(platform::InitVideo(true));
  {
    std::string error;
    auto window = platform::Window::Create({"Strumvale", kWidth, kHeight}, &error);
    ASSERT_NE(window, nullptr) << error;
    if (!window->HasGLContext()) {
      window.reset();
      platform::ShutdownVideo();
      GTEST_SKIP() << "no OpenGL context offscreen";
    }
    struct Step {
      const char* what;
      std::function<void(platform::Window&)> apply;
    };
    const Step steps[] = {
        {"as created", [](platform::Window&) {}},
        {"full screen", [](platform::Window& w) { w.SetFullScreen(true, kWidth, kHeight); }},
        {"windowed again", [](platform::Window& w) { w.SetFullScreen(false, kWidth, kHeight); }},
        {"resized", [](platform::Window& w) { w.SetClientSize(400, 300); }},
    };
    for (const Step& step : steps) {
      SCOPED_TRACE(step.what);
      step.apply(*window);
      int width = 0, height = 0;
      window->GetDrawableSize(width, height);
      EXPECT_EQ(width, kWidth);
      EXPECT_EQ(height, kHeight);
      int clientWidth = 0, clientHeight = 0;
      window->GetClientSize(clientWidth, clientHeight);
      EXPECT_EQ(clientWidth, kWidth);
      EXPECT_EQ(clientHeight, kHeight);

      // A back buffer of the same shape, half the size, shown over what the
      // window reports: each quadrant lands in its corner of the surface.
      render::GlDeviceOptions options;
      options.width = kWidth / 2;
      options.height = kHeight / 2;
      options.windowWidth = std::uint32_t(width);
      options.windowHeight = std::uint32_t(height);
      options.swapBuffers = [] {}; // keep the shown frame readable
      auto device = render::CreateGlDevice(options, &error);
      ASSERT_NE(device, nullptr) << error;
      FillQuadrants(*device);
      ASSERT_TRUE(device->Present());
      EXPECT_EQ(SurfacePixel(4, 4), kTopLeft);
      EXPECT_EQ(SurfacePixel(kWidth - 5, 4), kTopRight);
      EXPECT_EQ(SurfacePixel(4, kHeight - 5), kBottomLeft);
      EXPECT_EQ(SurfacePixel(kWidth - 5, kHeight - 5), kBottomRight);
    }
  }
  platform::ShutdownVideo();
}

} // namespace
