/*
 * Holds the program directory chosen at start-up, falling back to the executable's directory while
 * none is set.
 */
#include "app/utilities.h"

#include "platform/file_system.h"

namespace app {
namespace {

std::string g_programDirectory;

} // namespace

std::string ProgramDirectory() {
  if (g_programDirectory.empty()) return platform::ExecutableDirectory();
  return g_programDirectory;
}

void SetProgramDirectory(std::string directory) {
  // Adds a '/' unless the path already ends in a separator; an empty string stays empty and brings
  // back the fallback.
  if (!directory.empty() && directory.back() != '/' && directory.back() != '\\') directory += '/';
  g_programDirectory = std::move(directory);
}

} // namespace app
