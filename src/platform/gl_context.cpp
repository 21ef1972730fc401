/*
 * Creates a hidden SDL window carrying a double-buffered OpenGL 3.3 core context with 24-bit depth
 * and 8-bit stencil, and owns both. The destructor deletes the context, then destroys the window
 * and releases the video subsystem it started.
 */
#include "platform/gl_context.h"

#include <SDL.h>

namespace platform {

std::unique_ptr<GlContext> GlContext::Create(int width, int height, std::string* error) {
  // Formats the failure as "<what>: <SDL error>" when the caller asked for a reason.
  auto fail = [error](const char* what) -> std::unique_ptr<GlContext> {
    if (error) *error = std::string(what) + ": " + SDL_GetError();
    return nullptr;
  };
  // Checked before SDL is started, so nothing needs undoing.
  if (width <= 0 || height <= 0) {
    if (error) *error = "invalid context size";
    return nullptr;
  }
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return fail("cannot start SDL video");
  std::unique_ptr<GlContext> result(new GlContext());
  // These attributes must be set before the window and context are created, or they have no
  // effect.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
  SDL_Window* window = SDL_CreateWindow("Strumvale", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height,
                                        SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  if (!window) {
    // result has no window yet, so its destructor would not quit the subsystem; this balances the
    // init by hand.
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return fail("cannot create window");
  }
  result->window_ = window;
  SDL_GLContext context = SDL_GL_CreateContext(window);
  // window_ is already set, so destroying result here releases the window and the subsystem.
  if (!context) return fail("cannot create OpenGL 3.3 core context");
  result->context_ = context;
  result->width_ = width;
  result->height_ = height;
  return result;
}

GlContext::~GlContext() {
  if (context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
  if (window_) {
    SDL_DestroyWindow(static_cast<SDL_Window*>(window_));
    // Quitting is tied to window_ because every object holding a window passed a successful
    // SDL_InitSubSystem.
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
}

bool GlContext::MakeCurrent() {
  return SDL_GL_MakeCurrent(static_cast<SDL_Window*>(window_), static_cast<SDL_GLContext>(context_)) == 0;
}

void GlContext::SwapBuffers() { SDL_GL_SwapWindow(static_cast<SDL_Window*>(window_)); }

} // namespace platform
