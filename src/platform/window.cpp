/*
 * Runs the SDL video subsystem and a window with an OpenGL 3.3 core context. InitVideo starts SDL
 * once and falls back to the offscreen driver when asked to, when no display is set, or when the
 * real driver fails. Two module flags record whether video runs and whether it is offscreen;
 * Window::Create and the display queries refuse or return empty until it runs. Each Window caches
 * its surface size: SurfaceSize refreshes it from the window system and PumpMessages marks it
 * stale on window events, so drawable and client sizes follow the real surface even when SDL's
 * size is wrong. Keyboard and cursor queries read SDL's global state.
 */
#include "platform/window.h"

#include "platform/event_translation.h"
#include "platform/surface_size.h"
#include "platform/trace.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace platform {
namespace {

// Set only by InitVideo and cleared by ShutdownVideo; g_videoHeadless tells whether the offscreen
// driver is the one running.
bool g_videoRunning = false;
bool g_videoHeadless = false;

bool StartSdl() { return SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER) == 0; }

// These attributes apply to windows and contexts created after them, so each pass of
// Window::Create sets them first; with multisample false, both multisample settings are 0.
void RequestGLContext(bool multisample) {
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, multisample ? 1 : 0);
  SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, multisample ? 4 : 0);
}

} // namespace

// True when an X11 or Wayland display name is set and not empty.
bool DisplayAvailable() {
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x11 && *x11) || (wayland && *wayland);
}

bool InitVideo(bool headless, std::string* error) {
  if (g_videoRunning) return true;
  const char* requested = std::getenv("SDL_VIDEODRIVER");
  // Offscreen is chosen up front for headless runs, for sessions without a display, and when it
  // was already requested; setenv with overwrite makes SDL start that driver.
  bool offscreen = headless || !DisplayAvailable() || (requested && std::strcmp(requested, "offscreen") == 0);
  if (offscreen) ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
  bool started = StartSdl();
  // A failed real driver is shut down and SDL is started once more offscreen; a failure offscreen
  // is final.
  if (!started && !offscreen) {
    Trace("Video driver failed (%s); running offscreen\n", SDL_GetError());
    SDL_Quit();
    ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
    offscreen = true;
    started = StartSdl();
  }
  if (!started) {
    if (error) *error = SDL_GetError();
    SDL_Quit();
    return false;
  }
  g_videoRunning = true;
  g_videoHeadless = offscreen;
  return true;
}

void ShutdownVideo() {
  if (!g_videoRunning) return;
  SDL_Quit();
  g_videoRunning = false;
  g_videoHeadless = false;
}

bool VideoRunning() { return g_videoRunning; }
bool VideoHeadless() { return g_videoHeadless; }

int DesktopBitsPerPixel() {
  if (!g_videoRunning) return 0;
  SDL_DisplayMode mode{};
  // Desktop mode of display 0: a format of 4 bytes per pixel gives 32. The result is 0 when video
  // is off or the mode is unknown.
  if (SDL_GetDesktopDisplayMode(0, &mode) != 0 || mode.format == SDL_PIXELFORMAT_UNKNOWN) return 0;
  return SDL_BYTESPERPIXEL(mode.format) * 8;
}

std::vector<DisplaySize> FullScreenModes() {
  std::vector<DisplaySize> sizes;
  if (!g_videoRunning) return sizes;
  // Modes of display 0 can differ only in refresh rate or pixel format, so just distinct
  // width-height pairs are kept, in SDL's order. A negative count gives an empty list.
  int count = SDL_GetNumDisplayModes(0);
  for (int i = 0; i < count; ++i) {
    SDL_DisplayMode mode{};
    if (SDL_GetDisplayMode(0, i, &mode) != 0) continue;
    bool known = false;
    for (const DisplaySize& size : sizes) known = known || (size.width == mode.w && size.height == mode.h);
    if (!known) sizes.push_back({mode.w, mode.h});
  }
  return sizes;
}

std::unique_ptr<Window> Window::Create(const WindowDesc& desc, std::string* error) {
  if (!g_videoRunning) {
    if (error) *error = "video is not running";
    return nullptr;
  }
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN | SDL_WINDOW_ALLOW_HIGHDPI;
  if (desc.resizable) flags |= SDL_WINDOW_RESIZABLE;
  // Sizes of 0 or less fall back to 640x480.
  int width = desc.clientWidth > 0 ? desc.clientWidth : 640;
  int height = desc.clientHeight > 0 ? desc.clientHeight : 480;

  // Multisampling is a wish: when no window or context offers it, the
  // window is made without.
  std::string reason;
  // The wished multisampling is tried first and then none. When multisampling is not wished, the
  // first pass already returns or breaks.
  for (bool multisample : {desc.wantMultisample, false}) {
    RequestGLContext(multisample);
    // A failed pass drops its window, whose destructor destroys the SDL window before the next
    // try.
    std::unique_ptr<Window> window(new Window());
    window->window_ =
        SDL_CreateWindow(desc.title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height, flags);
    if (!window->window_) {
      reason = SDL_GetError();
      if (!multisample) break;
      continue;
    }
    window->id_ = SDL_GetWindowID(window->window_);
    window->context_ = SDL_GL_CreateContext(window->window_);
    if (window->context_) return window;
    reason = SDL_GetError();
    if (multisample) continue;
    // Offscreen, a window without a context is still returned; context_ stays null, and drawing
    // and presenting do nothing.
    if (g_videoHeadless) {
      Trace("No OpenGL context offscreen (%s); frames are not drawn\n", reason.c_str());
      return window;
    }
    reason = "OpenGL 3.3 core context: " + reason;
    break;
  }
  if (error) *error = reason;
  return nullptr;
}

Window::~Window() {
  if (context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
  if (window_) SDL_DestroyWindow(window_);
}

std::string Window::RendererName() const {
  if (!context_) return {};
  const GLubyte* name = glGetString(GL_RENDERER);
  return name ? reinterpret_cast<const char*>(name) : "";
}

void Window::SetTitle(const std::string& title) { SDL_SetWindowTitle(window_, title.c_str()); }

void Window::ClearToBlack() {
  if (!context_) return;
  int width = 0, height = 0;
  // The viewport covers the whole real surface, not SDL's idea of it.
  GetDrawableSize(width, height);
  glViewport(0, 0, width, height);
  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  glClearDepth(1.0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

void Window::Present() {
  if (context_) SDL_GL_SwapWindow(window_);
}

bool Window::SetFullScreen(bool fullScreen, int width, int height) {
  if (!fullScreen) return SDL_SetWindowFullscreen(window_, 0) == 0;
  // The window covers the desktop without switching the display mode: the
  // back buffer keeps the chosen resolution and is shown scaled to fit.
  // Switching modes is refused or emulated by many X11 set-ups and by
  // Wayland, and leaves the desktop in the wrong mode when the game dies.
  (void)width;
  (void)height;
  return SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP) == 0;
}

bool Window::IsFullScreen() const { return (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0; }

bool Window::IsMinimized() const { return (SDL_GetWindowFlags(window_) & SDL_WINDOW_MINIMIZED) != 0; }

void Window::SetClientSize(int width, int height) {
  // Sizes of 0 or less are ignored.
  if (width > 0 && height > 0) SDL_SetWindowSize(window_, width, height);
}

// Gives true and the window system's size when it is known, else false and SDL's drawable size.
// The cache is refreshed when it is invalid, when SDL's size has changed since the last read, or
// after kSurfaceRecheckMilliseconds.
bool Window::SurfaceSize(int& width, int& height) const {
  int believedWidth = 0, believedHeight = 0;
  SDL_GL_GetDrawableSize(window_, &believedWidth, &believedHeight);
  // Asking the window system costs a round trip to the server, and mouse
  // messages ask too: the answer is kept until SDL's size or the window
  // changes, and read again a few times a second for changes SDL does not
  // pass on (a window manager carrying out a request late).
  const std::uint64_t now = SDL_GetTicks64();
  if (!surface_.valid || believedWidth != surface_.believedWidth || believedHeight != surface_.believedHeight ||
      now - surface_.readAt >= kSurfaceRecheckMilliseconds) {
    surface_.valid = true;
    surface_.readAt = now;
    surface_.believedWidth = believedWidth;
    surface_.believedHeight = believedHeight;
    // The other cache fields are set first, so a failed query also holds back the next one until
    // SDL's size changes, the cache is invalidated or the recheck time passes.
    surface_.known = QuerySurfaceSize(window_, surface_.width, surface_.height);
  }
  if (!surface_.known) {
    width = believedWidth;
    height = believedHeight;
    return false;
  }
  width = surface_.width;
  height = surface_.height;
  return true;
}

// Client size in SDL's window units, scaled by the ratio of real to believed surface size.
// Example: SDL reports 1920x1080 for both window and drawable, but the surface is 640x480, so the
// result is 640x480. Without a context, or when the sizes agree, SDL's size is kept.
void Window::GetClientSize(int& width, int& height) const {
  SDL_GetWindowSize(window_, &width, &height);
  if (!context_) return;
  int real = 0, realHeight = 0;
  if (!SurfaceSize(real, realHeight)) return;
  // The believed size was stored by the SurfaceSize call just made.
  const int believed = surface_.believedWidth, believedHeight = surface_.believedHeight;
  if (believed <= 0 || believedHeight <= 0 || (real == believed && realHeight == believedHeight)) return;
  // SDL's size is out of date: scale the real surface back to client units
  // (the same on displays without pixel scaling).
  width = static_cast<int>(static_cast<long long>(real) * width / believed);
  height = static_cast<int>(static_cast<long long>(realHeight) * height / believedHeight);
}

// Without a context there is no surface to ask, so SDL's window size stands in.
void Window::GetDrawableSize(int& width, int& height) const {
  if (!context_) {
    SDL_GetWindowSize(window_, &width, &height);
    return;
  }
  SurfaceSize(width, height);
}

void Window::Restore() { SDL_RestoreWindow(window_); }

void Window::Raise() { SDL_RaiseWindow(window_); }

void Window::ShowCursor(bool show) { SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE); }

// Applies to the current context; false without a context or when the driver refuses the interval.
bool Window::SetSwapInterval(int interval) { return context_ && SDL_GL_SetSwapInterval(interval) == 0; }

bool Window::SetGammaRamp(const std::array<std::uint16_t, 256>& ramp) {
  // The same ramp is used for red, green and blue.
  return SDL_SetWindowGammaRamp(window_, ramp.data(), ramp.data(), ramp.data()) == 0;
}

// Events are translated first and posted together once polling ends.
void Window::PumpMessages(MessageQueue& queue) {
  std::vector<Message> messages;
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    // Any change of the window may have changed its surface.
    if (event.type == SDL_WINDOWEVENT && event.window.windowID == id_) surface_.valid = false;
    TranslateEvent(event, id_, messages);
  }
  for (const Message& message : messages) queue.Post(message);
}

// Fills a 256-entry virtual-key table: 0x80 marks a key held down, and 0x01 marks Caps, Num or
// Scroll Lock on. Keys that map to no virtual key in 1..255 set nothing, while the left and right
// Shift, Ctrl and Alt keys also set their sided entries.
void GetKeyboardState(std::array<std::uint8_t, 256>& state) {
  state.fill(0);
  int count = 0;
  const Uint8* keys = SDL_GetKeyboardState(&count);
  for (int scancode = 0; keys && scancode < count; ++scancode) {
    if (!keys[scancode]) continue;
    SDL_Keycode key = SDL_GetKeyFromScancode(static_cast<SDL_Scancode>(scancode));
    int virtualKey = VirtualKeyFromSdlKey(key);
    if (virtualKey > 0 && virtualKey < 256) state[static_cast<std::size_t>(virtualKey)] |= 0x80;
    switch (scancode) {
      case SDL_SCANCODE_LSHIFT:
        state[vk::kLeftShift] |= 0x80;
        break;
      case SDL_SCANCODE_RSHIFT:
        state[vk::kRightShift] |= 0x80;
        break;
      case SDL_SCANCODE_LCTRL:
        state[vk::kLeftControl] |= 0x80;
        break;
      case SDL_SCANCODE_RCTRL:
        state[vk::kRightControl] |= 0x80;
        break;
      case SDL_SCANCODE_LALT:
        state[vk::kLeftMenu] |= 0x80;
        break;
      case SDL_SCANCODE_RALT:
        state[vk::kRightMenu] |= 0x80;
        break;
      default:
        break;
    }
  }
  SDL_Keymod mod = SDL_GetModState();
  if (mod & KMOD_CAPS) state[vk::kCapital] |= 0x01;
  if (mod & KMOD_NUM) state[vk::kNumLock] |= 0x01;
#if SDL_VERSION_ATLEAST(2, 0, 18)
  // KMOD_SCROLL exists only from SDL 2.0.18, so older builds never report Scroll Lock.
  if (mod & KMOD_SCROLL) state[vk::kScroll] |= 0x01;
#endif
}

bool GetCursorClientPosition(int& x, int& y) {
  x = y = 0;
  // A position is given only while a window has mouse focus, and it is relative to that window.
  if (!g_videoRunning || !SDL_GetMouseFocus()) return false;
  SDL_GetMouseState(&x, &y);
  return true;
}

} // namespace platform
