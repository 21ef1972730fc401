// Loads arbitrary bytes as a configuration file, saves it and loads the saved
// file again: loading must not crash and the saved text must read back the same.

#include "fuzz_file.h"

#include "settings/settings.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string path = fuzz::WriteScratch("input.dat", data, size);
  CSettings settings(nullptr, fuzz::ScratchDirectory(), fuzz::ScratchDirectory());
  settings.LoadConfig(path);
  for (int slot = -1; slot <= CSettings::kMapSlots; ++slot) {
    settings.GetJoyButton(slot);
    settings.GetJoyAxisDir(slot);
  }
  if (!settings.SaveConfig()) std::abort();
  CSettings again(nullptr, fuzz::ScratchDirectory(), fuzz::ScratchDirectory());
  if (!again.LoadConfig(fuzz::ScratchDirectory() + "config.dat")) std::abort();
  if (again.ConfigText() != settings.ConfigText()) std::abort();
  return 0;
}
