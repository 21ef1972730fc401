#include "platform/surface_size.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <epoxy/egl.h>
#include <epoxy/glx.h>

namespace platform {
namespace {

bool EglSurfaceSize(int& width, int& height) {
  if (!epoxy_has_egl()) return false;
  EGLContext context = eglGetCurrentContext();
  if (context == EGL_NO_CONTEXT) return false;
  EGLDisplay display = eglGetCurrentDisplay();
  EGLSurface surface = eglGetCurrentSurface(EGL_DRAW);
  if (display == EGL_NO_DISPLAY || surface == EGL_NO_SURFACE) return false;
  EGLint w = 0, h = 0;
  if (!eglQuerySurface(display, surface, EGL_WIDTH, &w) || !eglQuerySurface(display, surface, EGL_HEIGHT, &h))
    return false;
  if (w <= 0 || h <= 0) return false;
  width = w;
  height = h;
  return true;
}

// epoxy_has_glx loads libGL only when it is there, instead of ending the
// process as a plain GLX call would. It asks the server, so the answer is
// kept for the display.
bool GlxAvailable(Display* display) {
  static Display* asked = nullptr;
  static bool available = false;
  if (display != asked) {
    available = epoxy_has_glx(display);
    asked = display;
  }
  return available;
}

bool GlxWindowSize(Display* display, ::Window drawable, int& width, int& height) {
  if (!display || !drawable || !GlxAvailable(display) || !glXGetCurrentContext()) return false;
  // A plain X window is a GLX drawable too: the server answers with the
  // window's current size.
  unsigned int w = 0, h = 0;
  glXQueryDrawable(display, drawable, GLX_WIDTH, &w);
  glXQueryDrawable(display, drawable, GLX_HEIGHT, &h);
  if (w == 0 || h == 0 || w > 65535 || h > 65535) return false;
  width = static_cast<int>(w);
  height = static_cast<int>(h);
  return true;
}

} // namespace

bool QuerySurfaceSize(SDL_Window* window, int& width, int& height) {
  if (!window || SDL_GL_GetCurrentWindow() != window) return false;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11) {
    // SDL draws through GLX on X11 unless it was told to use EGL.
    if (GlxWindowSize(info.info.x11.display, info.info.x11.window, width, height)) return true;
  }
  return EglSurfaceSize(width, height);
}

} // namespace platform
