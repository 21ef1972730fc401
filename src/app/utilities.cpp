#include "app/utilities.h"

#include "platform/file_system.h"

#include <algorithm>
#include <cctype>

namespace app {
namespace {

std::string g_programDirectory;

// A small linear congruential generator with the 15-bit output of the
// classic C library one, kept here so the range is the same on every
// platform and sequences can be replayed from a seed.
std::uint32_t g_randomState = 1;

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

void SeedRandom(std::uint32_t seed) { g_randomState = seed; }

int RandomDraw() {
  g_randomState = g_randomState * 1103515245u + 12345u;
  return static_cast<int>((g_randomState >> 16) & 0x7FFFu);
}

float RandomFloat(float a, float b) {
  if (a == b) return a;
  float t = static_cast<float>(RandomDraw()) / 32767.0f;
  float value = a + t * (b - a);
  // Rounding in a + t * (b - a) can step just past an end of the range.
  return std::clamp(value, std::min(a, b), std::max(a, b));
}

int RandomInt(int a, int b) {
  if (a >= b) return a;
  std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(b) - a) + 1;
  // Two draws give 30 bits, enough for every span an int range can have
  // below 2^30; wider spans take a third draw.
  std::uint64_t draw = (static_cast<std::uint64_t>(RandomDraw()) << 15) | static_cast<std::uint64_t>(RandomDraw());
  if (span > (1u << 30)) draw = (draw << 15) | static_cast<std::uint64_t>(RandomDraw());
  return static_cast<int>(static_cast<std::int64_t>(a) + static_cast<std::int64_t>(draw % span));
}

} // namespace app
