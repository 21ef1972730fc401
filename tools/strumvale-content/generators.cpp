#include "generators.h"

#include <array>

namespace content {

std::span<const Generator> AllGenerators() {
  static constexpr std::array kGenerators = {
      Generator{"configuration", WriteConfiguration},
      Generator{"songs", WriteSongs},
      Generator{"music", WriteMusic},
  };
  return kGenerators;
}

} // namespace content
