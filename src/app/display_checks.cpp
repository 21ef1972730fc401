/*
 * Pure decisions about the display: which desktop depths are accepted, adapters refused for full
 * screen, filtering of mode lists, whether to start in full screen, and a 256-entry gamma ramp
 * from a setting.
 */
#include "app/display_checks.h"

#include "base/text.h"

#include <cmath>

namespace app {

bool DesktopDepthSupported(int bitsPerPixel) {
  // Zero is accepted. Otherwise depths of 16 and above pass except 24, so 8 and 15 fail and 32
  // passes.
  if (bitsPerPixel == 0) return true;
  return bitsPerPixel > 15 && bitsPerPixel != 24;
}

bool AdapterAllowsFullScreen(const std::string& adapterName) {
  // Matching is a substring test on the upper-cased adapter name, so case and surrounding text do
  // not matter.
  static const char* const kRefused[] = {"MATROX MILLENNIUM G400", "DIAMOND VIPER II Z200", "3DFX VOODOO", "VOODOO3"};
  std::string upper = base::ToUpper(adapterName);
  for (const char* name : kRefused) {
    if (upper.find(name) != std::string::npos) return false;
  }
  return true;
}

// Drops modes smaller than 320×240 and keeps only the first of each repeated size, preserving the
// input order.
std::vector<platform::DisplaySize> UsableModes(const std::vector<platform::DisplaySize>& modes) {
  std::vector<platform::DisplaySize> usable;
  for (const platform::DisplaySize& mode : modes) {
    if (mode.width < 320 || mode.height < 240) continue;
    bool known = false;
    for (const platform::DisplaySize& kept : usable)
      known = known || (kept.width == mode.width && kept.height == mode.height);
    if (!known) usable.push_back(mode);
  }
  return usable;
}

bool StartFullScreen(bool wished, bool allowed, const std::vector<platform::DisplaySize>& modes) {
  return wished && allowed && !modes.empty();
}

std::array<std::uint16_t, 256> GammaRamp(int setting) {
  std::array<std::uint16_t, 256> ramp{};
  // Setting 76 gives exponent (331 - 76) / 255 = 1, a linear ramp. Lower settings give exponents
  // above 1, which darken the middle levels.
  double exponent = (331.0 - static_cast<double>(setting)) / 255.0;
  for (int i = 0; i < 256; ++i) {
    double value = 65535.0 * std::pow(static_cast<double>(i) / 255.0, exponent);
    // A setting of 331 or more makes the exponent zero or negative; the
    // value at 0 is then 1 or infinite. Keep every entry a valid level.
    if (!(value >= 0.0)) value = 0.0;
    if (value > 65535.0) value = 65535.0;
    ramp[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>(value);
  }
  return ramp;
}

} // namespace app
