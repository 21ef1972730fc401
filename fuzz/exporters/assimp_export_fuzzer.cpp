// Feeds arbitrary bytes through the Assimp host into the model exporter.
// The first byte picks the format the importer is told to expect (the
// formats content authors bring: glTF, OBJ, FBX, 3DS, Collada); the rest is
// the file. Nothing is written to disk. Leaks and slow parses inside the
// system's libassimp are its own (run with -detect_leaks=0), and so are its
// crashes: import_probe.h skips the inputs that crash it.

#include "exporters/MDLExporter/export_tmd.h"
#include "exporters/hosts/assimp/assimp_scene.h"
#include "formats/tmd.h"
#include "import_probe.h"

#include <array>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace exporters;
  static const std::array<const char*, 6> kHints{"gltf", "obj", "fbx", "3ds", "dae", "glb"};
  if (size < 2) return 0;
  const char* hint = kHints[data[0] % kHints.size()];
  const std::span<const std::uint8_t> input(data + 1, size - 1);
  if (!fuzz::ImportSurvives([&] { assimp_host::ProbeImportFromMemory(input, hint, {}); })) return 0;
  assimp_host::LoadResult loaded = assimp_host::LoadSceneFromMemory(input, hint, {});
  if (!loaded.scene) return 0;
  SilentUI ui;
  ExportOptions options = ExportOptions::Defaults(ExporterKind::TMD);
  options.preserveVertexOrder = (data[0] & 0x80) != 0;
  ExportContext context;
  context.scene = loaded.scene.get();
  context.ui = &ui;
  context.options = &options;
  ExportProgress progress(ui);
  ErrorReport errors;
  formats::TmdFile file;
  if (BuildTmdFile(context, file, errors, progress)) {
    std::vector<std::uint8_t> bytes = formats::WriteTmd(file);
    formats::TmdFile back;
    if (!formats::ReadTmd(bytes, back)) __builtin_trap(); // the exporter must write what the reader reads
  }
  return 0;
}
