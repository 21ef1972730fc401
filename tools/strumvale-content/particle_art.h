#pragma once
// The pictures of the particle and glow effects, drawn with Cairo. Every
// picture is light on black: its colour image is what additive blending adds
// to the screen, and its alpha image (the grey coverage) marks it as an
// image with alpha, which puts it in the additive pass. Flip-book pictures
// hold their frames row by row.

#include <cstdint>
#include <vector>

namespace content::particle_art {

struct Rgb {
  double r, g, b;
};

// A picture as two PNG files: colour and alpha (grey).
struct Picture {
  std::vector<std::uint8_t> colour;
  std::vector<std::uint8_t> alpha;
};

// Fire flip-book: 4 x 4 frames of 64 x 64, a flame born low and bright that
// rises, flickers and breaks up. `hot`, `mid`, `cool`: core, body and edge.
Picture Flames(Rgb hot, Rgb mid, Rgb cool, std::uint32_t seed);
// 2 x 2 puffs of smoke, 64 x 64 each.
Picture Smoke(Rgb colour, std::uint32_t seed);
// A four-pointed star with a soft core, 64 x 64.
Picture Star(Rgb colour, double rayLength, double rayWidth);
// A round spark: hot centre and soft halo, 32 x 32.
Picture Spark(Rgb colour);
// A burst of fine spark trails from the centre, 64 x 64.
Picture SparkBurst(Rgb colour, std::uint32_t seed);
// A soft radial glow, 128 x 128.
Picture Glow(Rgb colour, double falloff);
// Lightning flip-book: 4 x 2 frames of 32 x 128, each a different bolt from
// top to bottom.
Picture Lightning(Rgb colour, std::uint32_t seed);
// Hit flash flip-book: 4 x 2 frames of 128 x 128: a white-hot burst that
// opens into a ring and fades.
Picture HitFlash(Rgb hot, Rgb ring);
// An opaque splinter of wood (RGB only, 32 x 16).
std::vector<std::uint8_t> WoodChip(Rgb wood, Rgb grain, std::uint32_t seed);

} // namespace content::particle_art
