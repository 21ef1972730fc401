/*
 * Shows a message as an SDL box, or as a stderr line "[icon] caption: text" when headless mode is
 * set, when neither DISPLAY nor WAYLAND_DISPLAY is non-empty, or when SDL cannot show the box.
 */
#include "platform/message_box.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>

namespace platform {
namespace {

// A process-wide flag with no synchronisation.
bool g_headless = false;

bool HasDisplay() {
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x11 && *x11) || (wayland && *wayland);
}

const char* IconName(MessageBoxIcon icon) {
  switch (icon) {
    case MessageBoxIcon::Error:
      return "error";
    case MessageBoxIcon::Warning:
      return "warning";
    case MessageBoxIcon::Information:
      return "information";
  }
  // Reached only for a value outside the three enumerators.
  return "message";
}

} // namespace

void SetMessageBoxesHeadless(bool headless) { g_headless = headless; }
bool MessageBoxesHeadless() { return g_headless; }

void ShowMessageBox(const std::string& caption, const std::string& text, MessageBoxIcon icon) {
  if (!g_headless && HasDisplay()) {
    Uint32 flags = icon == MessageBoxIcon::Error     ? SDL_MESSAGEBOX_ERROR
                   : icon == MessageBoxIcon::Warning ? SDL_MESSAGEBOX_WARNING
                                                     : SDL_MESSAGEBOX_INFORMATION;
    // With no parent window the box is not tied to any window; if SDL fails, the text goes to
    // stderr below.
    if (SDL_ShowSimpleMessageBox(flags, caption.c_str(), text.c_str(), nullptr) == 0) return;
  }
  std::fprintf(stderr, "[%s] %s: %s\n", IconName(icon), caption.c_str(), text.c_str());
}

} // namespace platform
