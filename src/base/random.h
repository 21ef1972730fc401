#pragma once
// The game's own random generator: reproducible (the same seed gives the same
// sequence on every platform) with the 15-bit draws of the classic C library
// generator.

#include <cstdint>

namespace base {

void SeedRandom(std::uint32_t seed);
// A draw 0..32767.
int RandomDraw();
// a + draw / 32767 * (b - a): always within [a, b]; exactly a when a == b.
float RandomFloat(float a, float b);
// Uniform in [a, b] inclusive; a when a >= b.
int RandomInt(int a, int b);

} // namespace base
