#include "generators.h"

#include <array>

namespace content {

std::span<const Generator> AllGenerators() {
  static constexpr std::array kGenerators = {
      Generator{"configuration", WriteConfiguration},
  };
  return kGenerators;
}

} // namespace content
