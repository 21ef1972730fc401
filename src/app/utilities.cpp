#include "app/utilities.h"

#include "platform/file_system.h"

#include <algorithm>
#include <cctype>

namespace app {
namespace {

std::string g_programDirectory;

} // namespace

std::string ProgramDirectory() {
  if (g_programDirectory.empty()) return platform::ExecutableDirectory();
  return g_programDirectory;
}

void SetProgramDirectory(std::string directory) {
  if (!directory.empty() && directory.back() != '/' && directory.back() != '\\') directory += '/';
  g_programDirectory = std::move(directory);
}

std::string MakeAbsolute(std::string_view name, std::string_view base) {
  if (name.empty() || name.find(':', 1) != std::string_view::npos || name.front() == '/' || FileExists(name)) {
    return std::string(name);
  }
  return std::string(base) + std::string(name);
}

std::string DirectoryPart(std::string_view path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) slash = path.rfind('\\');
  return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash + 1));
}

std::string FileNamePart(std::string_view path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) slash = path.rfind('\\');
  return slash == std::string_view::npos ? std::string(path) : std::string(path.substr(slash + 1));
}

std::string NormalizePath(std::string_view path) { return platform::NormalizeSeparators(path); }

bool CreateDirectories(std::string_view path) { return platform::CreateDirectories(path); }

bool FileExists(std::string_view path) { return platform::FileExists(path); }

std::string ToUpper(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); });
  return out;
}

} // namespace app
