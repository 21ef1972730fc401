#pragma once
// Signals of command-line programs. SDL turns SIGINT and SIGTERM into quit
// events, which only a window's event loop reads: a tool that runs SDL for
// its joystick or renderer would then ignore Ctrl+C and `timeout`.

namespace platform {

// Keeps the default actions of SIGINT and SIGTERM (the process ends) for
// every later start of SDL. Call at the top of a command-line program's main.
void KeepDefaultSignalActions();

} // namespace platform
