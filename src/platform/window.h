#pragma once
// The game window: an SDL2 window with an OpenGL 3.3 core context, its event
// pump producing window messages, and the display facts start-up needs.
// Headless runs use SDL's offscreen video driver and the same code paths.

#include "platform/message_queue.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct SDL_Window;

namespace platform {

// True when an X11 or Wayland display is named in the environment.
bool DisplayAvailable();

// Starts SDL video and events. Uses the offscreen driver when `headless` is
// set or no display exists, and falls back to it when the desktop driver
// cannot start. False (with a reason) when no driver starts.
bool InitVideo(bool headless, std::string* error = nullptr);
void ShutdownVideo();
bool VideoRunning();
// True when video runs on the offscreen driver.
bool VideoHeadless();

// Bits per pixel of the desktop display mode, counting padding bytes (an
// X8R8G8B8 desktop is 32); 0 when unknown.
int DesktopBitsPerPixel();

struct DisplaySize {
  int width = 0;
  int height = 0;
};
// The full-screen display modes of the first display (duplicates removed).
std::vector<DisplaySize> FullScreenModes();

struct WindowDesc {
  std::string title;
  int clientWidth = 640;
  int clientHeight = 480;
  bool resizable = false;
  bool wantMultisample = false;
};

class Window {
public:
  // Needs InitVideo. With a display, a window whose OpenGL context cannot be
  // created is a failure; offscreen, the window runs without one.
  static std::unique_ptr<Window> Create(const WindowDesc& desc, std::string* error = nullptr);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  bool HasGLContext() const { return context_ != nullptr; }
  // The GL_RENDERER string ("" without a context).
  std::string RendererName() const;
  std::uint32_t Id() const { return id_; }

  void SetTitle(const std::string& title);
  // Clears the back buffer to opaque black.
  void ClearToBlack();
  void Present();

  bool SetFullScreen(bool fullScreen, int width, int height);
  bool IsFullScreen() const;
  bool IsMinimized() const;
  void SetClientSize(int width, int height);
  // The client size where mouse positions are given. Follows the real size
  // of the GL surface where SDL's own idea of it is out of date.
  void GetClientSize(int& width, int& height) const;
  // The size of the default framebuffer in pixels, as the window system has
  // it (the client size scaled on high-density displays); the client size
  // without a context. SDL's size can be wrong: without a window manager a
  // full-screen X11 window keeps its size while SDL reports the desktop's.
  void GetDrawableSize(int& width, int& height) const;
  void Restore();
  void Raise();
  void ShowCursor(bool show);
  // 1 waits for the vertical retrace, 0 presents at once.
  bool SetSwapInterval(int interval);
  // One ramp for red, green and blue.
  bool SetGammaRamp(const std::array<std::uint16_t, 256>& ramp);

  // Moves every waiting SDL event for this window into the queue as messages.
  void PumpMessages(MessageQueue& queue);

private:
  Window() = default;
  // The GL surface's size from the window system (kept for a while), or
  // SDL's drawable size when the window system cannot tell (false).
  bool SurfaceSize(int& width, int& height) const;

  static constexpr std::uint64_t kSurfaceRecheckMilliseconds = 100;
  struct SurfaceCache {
    bool valid = false; // read since the last change
    bool known = false; // the window system answered
    int width = 0, height = 0;
    int believedWidth = 0, believedHeight = 0; // SDL's drawable size then
    std::uint64_t readAt = 0;
  };

  SDL_Window* window_ = nullptr;
  void* context_ = nullptr;
  std::uint32_t id_ = 0;
  mutable SurfaceCache surface_;
};

// The system keyboard state as 256 bytes by virtual-key code: 0x80 for keys
// that are down, bit 0 set for Caps Lock, Num Lock and Scroll Lock when on.
void GetKeyboardState(std::array<std::uint8_t, 256>& state);

// The cursor position in client pixels of the window that has the mouse
// focus; false when there is none.
bool GetCursorClientPosition(int& x, int& y);

} // namespace platform
