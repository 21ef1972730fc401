#include "generators.h"

#include <array>

namespace content {

std::span<const Generator> AllGenerators() {
  static constexpr std::array kGenerators = {
      Generator{"configuration", WriteConfiguration},
      Generator{"fonts", WriteFonts},
      Generator{"menu-art", WriteMenuArt},
      Generator{"paper-art", WritePaperArt},
      Generator{"hud-art", WriteHudArt},
      Generator{"sounds", WriteSounds},
      Generator{"songs", WriteSongs},
      Generator{"music", WriteMusic},
  };
  return kGenerators;
}

} // namespace content
