#include "generators.h"

#include <array>

namespace content {

std::span<const Generator> AllGenerators() {
  static constexpr std::array kGenerators = {
      Generator{"configuration", WriteConfiguration},
      Generator{"models-highway", WriteHighwayModels},
      Generator{"models-hud", WriteHudModels},
      Generator{"models-menus", WriteMenuModels},
  };
  return kGenerators;
}

} // namespace content
