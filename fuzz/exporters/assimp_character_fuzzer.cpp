// Feeds arbitrary bytes through the Assimp host (joints, skins, clips,
// light-map shells, cameras) into the skinned mesh, skinned animation and
// scene exporters. The first byte picks the format the importer is told to
// expect; the rest is the file. Every file built must read back through its
// reader. Nothing is written to disk. Inputs that crash the system's
// libassimp are skipped (import_probe.h).

#include "exporters/SMAExporter/export_tsa.h"
#include "exporters/SMSExporter/export_tsm.h"
#include "exporters/SceneExporter/export_tsn.h"
#include "exporters/hosts/assimp/assimp_scene.h"
#include "import_probe.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace {

using namespace exporters;

ExportContext Context(Interface& scene, HostUI& ui, const ExportOptions& options) {
  ExportContext context;
  context.scene = &scene;
  context.ui = &ui;
  context.options = &options;
  context.ticksPerFrame = scene.GetTicksPerFrame();
  return context;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::array<const char*, 6> kHints{"gltf", "obj", "fbx", "3ds", "dae", "glb"};
  if (size < 2) return 0;
  const char* hint = kHints[data[0] % kHints.size()];
  assimp_host::LoadOptions options;
  options.lightMapShells = true; // the scene exporter's reading
  const std::span<const std::uint8_t> bytes(data + 1, size - 1);
  if (!fuzz::ImportSurvives([&] { assimp_host::ProbeImportFromMemory(bytes, hint, options); })) return 0;
  assimp_host::LoadResult loaded = assimp_host::LoadSceneFromMemory(bytes, hint, options);
  if (!loaded.scene) return 0;
  SilentUI ui;

  ExportOptions tsmOptions = ExportOptions::Defaults(ExporterKind::TSM);
  tsmOptions.onlyPrefixes = (data[0] & 0x40) != 0;
  tsmOptions.ignoreBip = false;
  {
    ExportProgress progress(ui);
    ErrorReport errors;
    formats::TsmFile file;
    if (BuildTsmFile(Context(*loaded.scene, ui, tsmOptions), file, errors, progress) == BuildResult::Built) {
      formats::TsmFile back;
      if (!formats::ReadTsm(formats::WriteTsm(file), back)) __builtin_trap();
    }
  }

  // A short range keeps each run small; the file's own range is taken
  // when the high bit is set.
  ExportOptions tsaOptions = tsmOptions;
  tsaOptions.compression = 50;
  if ((data[0] & 0x80) == 0) ParseFrameList("0-8", tsaOptions.frameRanges, tsaOptions.frameTotal);
  {
    ExportProgress progress(ui);
    ErrorReport errors;
    formats::TsaFile file;
    if (BuildTsaFile(Context(*loaded.scene, ui, tsaOptions), file, errors, progress) == BuildResult::Built) {
      formats::TsaFile back;
      if (!formats::ReadTsa(formats::WriteTsa(file), back)) __builtin_trap();
    }
  }

  ExportOptions tsnOptions = ExportOptions::Defaults(ExporterKind::TSN);
  {
    ExportProgress progress(ui);
    ErrorReport errors;
    formats::TsnFile file;
    if (BuildTsnFile(Context(*loaded.scene, ui, tsnOptions), file, errors, progress)) {
      formats::TsnFile back;
      if (!formats::ReadTsn(formats::WriteTsn(file), back)) __builtin_trap();
    }
  }
  return 0;
}
