// A stage loaded from arbitrary bytes as its scene file: the scene reader,
// the geometry and mirror building, the placements the helper nodes ask for
// (files that do not exist are skipped), the camera path, one update and
// one frame of reflections and drawing on the recording device.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "render/null/null_device.h"
#include "render/ref_manager.h"
#include "scene/stage.h"
#include "settings/settings.h"

namespace {

const std::string& Folder() {
  static const std::string folder = [] {
    const std::filesystem::path path = std::filesystem::temp_directory_path() / "strumvale-stage-fuzz";
    std::filesystem::create_directories(path / "STAGE");
    return path.string() + "/";
  }();
  return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static render::NullDevice device;
  const std::string folder = Folder();
  if (std::FILE* file = std::fopen((folder + "STAGE/stage.tsn").c_str(), "wb")) {
    if (size > 0) std::fwrite(data, 1, size, file);
    std::fclose(file);
  }
  {
    CSettings settings(nullptr, folder, folder);
    CRefManager resources(&settings, folder);
    CStage stage(settings, resources);
    stage.Load(device, "STAGE/stage.tsn");
    stage.Update(0.05f);
    stage.PrepareReflections(device);
    stage.Draw(device);
    stage.Unload();
  }
  device.ClearRecords();
  return 0;
}
