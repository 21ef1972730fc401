#include "generators.h"

#include <array>

namespace content {

std::span<const Generator> AllGenerators() {
  static constexpr std::array kGenerators = {
      Generator{"configuration", WriteConfiguration},
      Generator{"particles", WriteParticles},
  };
  return kGenerators;
}

} // namespace content
