/*
 * Holds the fixed table of content parts, pairing each name that --only matches with the function
 * that writes that part, in the order the workers take them.
 */
#include "generators.h"

#include <array>

namespace content {

std::span<const Generator> AllGenerators() {
  // Static storage keeps the array alive after return, so the returned span stays valid for the
  // whole run.
  static constexpr std::array kGenerators = {
      Generator{"songs", WriteSongs},
      Generator{"music", WriteMusic},
      Generator{"sounds", WriteSounds},
      Generator{"paper-art", WritePaperArt},
      Generator{"configuration", WriteConfiguration},
      Generator{"fonts", WriteFonts},
      Generator{"menu-art", WriteMenuArt},
      Generator{"hud-art", WriteHudArt},
      Generator{"particles", WriteParticles},
      Generator{"models-highway", WriteHighwayModels},
      Generator{"models-hud", WriteHudModels},
      Generator{"models-menus", WriteMenuModels},
      Generator{"venue", WriteVenue},
      Generator{"stage-video", WriteStageVideo},
      Generator{"character", WriteCharacter},
  };
  return kGenerators;
}

} // namespace content
