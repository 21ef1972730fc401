// The exporter's sidecar and Assimp's loading from a file path. The first
// byte picks the 3D file (an OBJ cube or a glTF quad, written by the tests'
// own writers); the rest, up to the first zero byte, is the sidecar JSON
// beside it, and what follows the zero byte is the OBJ's material library.
// The sidecar is parsed on its own too. Leaks and slow parses inside the
// system's libassimp are its own (run with -detect_leaks=0), and so are its
// crashes (a material library with a map ahead of its first material):
// import_probe.h skips the inputs that crash it.

#include "exporters/hosts/assimp/assimp_scene.h"
#include "exporters/hosts/assimp/sidecar.h"
#include "exporters/real_files.h"
#include "fuzz_file.h"
#include "import_probe.h"

#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace exporters::assimp_host;
  if (size < 1) return 0;
  const bool obj = (data[0] & 1) == 0;
  ++data;
  --size;
  const auto* split = static_cast<const std::uint8_t*>(std::memchr(data, 0, size));
  const std::size_t sidecarSize = split ? std::size_t(split - data) : size;
  const std::string sidecarText(reinterpret_cast<const char*>(data), sidecarSize);

  Sidecar sidecar;
  std::string error;
  if (!ParseSidecar(sidecarText, sidecar, error) && error.empty()) std::abort();

  const std::string model = obj ? test::ObjCube() : test::GltfQuad();
  const std::string path = fuzz::WriteScratch(obj ? "model.obj" : "model.gltf",
                                              reinterpret_cast<const std::uint8_t*>(model.data()), model.size());
  fuzz::WriteScratch(obj ? "model.obj.strumvale.json" : "model.gltf.strumvale.json", data, sidecarSize);
  if (SidecarPath(path) != path + ".strumvale.json") std::abort();
  if (split)
    fuzz::WriteScratch("cube.mtl", split + 1, size - sidecarSize - 1);
  else
    fuzz::WriteScratch("cube.mtl", nullptr, 0);

  LoadOptions options;
  if (!fuzz::ImportSurvives([&] { ProbeImport(path, options); })) return 0;
  LoadResult loaded = LoadScene(path, options);
  if (!loaded.scene && loaded.error.empty()) std::abort();
  return 0;
}
