// The shipped configuration defaults: "default_config.dat", read on the
// first run when no config.dat exists yet. It holds the settings store's
// built-in values and key and joystick maps in the store's own file layout,
// so the first run (which also lets the hardware pass pick a resolution and
// quality) starts from exactly what the game would assume.

#include "generators.h"

#include "settings/settings.h"

namespace content {

void WriteConfiguration(Output& out) {
  const CSettings defaults(nullptr, "", "");
  out.WriteText("default_config.dat", defaults.ConfigText());
}

} // namespace content
