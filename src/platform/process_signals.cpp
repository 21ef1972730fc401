/*
 * Stops SDL from installing signal handlers and restores the default SIGINT and SIGTERM actions.
 */
#include "platform/process_signals.h"

#include <SDL.h>

#include <csignal>

namespace platform {

void KeepDefaultSignalActions() {
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  std::signal(SIGINT, SIG_DFL);
  std::signal(SIGTERM, SIG_DFL);
}

} // namespace platform
