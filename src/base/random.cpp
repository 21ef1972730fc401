#include "base/random.h"

#include <algorithm>

namespace base {
namespace {

// A linear congruential generator with the 15-bit output of the classic C
// library one.
std::uint32_t g_randomState = 1;

} // namespace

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

} // namespace base
