#pragma once
// An OpenGL 3.3 core context in a hidden window, for tests, tools and
// benchmarks that draw without showing anything (with
// SDL_VIDEODRIVER=offscreen it needs no display at all). The context is
// current on the creating thread after Create.

#include <memory>
#include <string>

namespace platform {

class GlContext {
public:
  // nullptr (with a reason in `error`) when no such context can be made.
  static std::unique_ptr<GlContext> Create(int width, int height, std::string* error = nullptr);
  ~GlContext();
  GlContext(const GlContext&) = delete;
  GlContext& operator=(const GlContext&) = delete;

  int Width() const { return width_; }
  int Height() const { return height_; }
  bool MakeCurrent();
  void SwapBuffers();

private:
  GlContext() = default;
  void* window_ = nullptr;  // SDL_Window
  void* context_ = nullptr; // SDL_GLContext
  int width_ = 0, height_ = 0;
};

} // namespace platform
