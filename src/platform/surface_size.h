#pragma once
// The size of the surface a window's OpenGL context really draws to, as the
// window system has it.
//
// SDL keeps its own idea of a window's size, and that idea can be wrong: on
// X11 without a window manager a full-screen request is ignored by the
// server, yet SDL reports the desktop's size from then on. Drawing to that
// size shows a picture scaled up and cut off. The window system knows the
// real size of the drawable (GLX or EGL is asked).

struct SDL_Window;

namespace platform {

// The size in pixels of `window`'s GL surface when the window system can
// tell it; false otherwise (then SDL's drawable size is the best guess).
// The window's context must be current.
bool QuerySurfaceSize(SDL_Window* window, int& width, int& height);

} // namespace platform
