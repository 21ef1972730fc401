// An animation list from arbitrary bytes: written as "animation.dat" beside
// a small character and its animations, read by a skinned object made
// through the resource manager, then played, updated, drawn and purged.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include "formats/tsa.h"
#include "formats/tsm.h"
#include "render/null/null_device.h"
#include "render/ref_manager.h"
#include "settings/settings.h"
#include "skin/skin_resources.h"
#include "skin/skinned_object.h"

namespace {

void WriteBytes(const std::string& path, const std::uint8_t* data, std::size_t size) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) std::abort();
  if (size && std::fwrite(data, 1, size, file) != size) std::abort();
  std::fclose(file);
}

// A transform moved x along the first axis and 1 along the second, with identity rotation rows.
formats::TransformRecord Moved(float x) {
  formats::TransformRecord record;
  record.translation = {x, 1, 0};
  formats::EncodeRotationRows({formats::Vec3f{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, record);
  return record;
}

// A folder with body.tsm, walk.tsa (3 frames), still.tsa (1 frame) and
// empty.tsa (no frames).
const std::string& Folder() {
  // Built once per process, so the folder and its mesh and animation files persist across inputs;
  // only animation.dat is rewritten for each input.
  static const std::string folder = [] {
    std::string pattern = "/tmp/strumvale-fuzz-XXXXXX";
    if (!::mkdtemp(pattern.data())) std::abort();
    const std::string path = pattern + "/";
    formats::TsmFile mesh;
    // Two bones: "hip" as the root (parent -1) and "arm" with parent index 0.
    mesh.bones = {{"hip", -1, Moved(0)}, {"arm", 0, Moved(1)}};
    formats::TsmMesh block;
    block.texCoords = {{0, 0}, {1, 0}, {0, 1}};
    block.influenceCounts = {1, 1, 1};
    // Three vertices with one influence each (influenceCounts all 1), bound to hip, arm and arm in
    // that order.
    block.influences = {{0, {1, 0, 0}, {}, 1}, {1, {0, 1, 0}, {}, 1}, {1, {0, 0, 1}, {}, 1}};
    block.triangles = {{{0, 1, 2}, -1}};
    mesh.meshes = {block};
    const std::vector<std::uint8_t> meshBytes = formats::WriteTsm(mesh);
    WriteBytes(path + "body.tsm", meshBytes.data(), meshBytes.size());
    for (const auto& [name, frames] :
         {std::pair<const char*, int>{"walk.tsa", 3}, {"still.tsa", 1}, {"empty.tsa", 0}}) {
      formats::TsaFile tsa;
      tsa.compression = 40;
      // The names are listed in the opposite order to the mesh's bones. Each frame pushes two
      // samples, one per name, so walk.tsa holds 6 samples and empty.tsa none.
      tsa.boneNames = {"arm", "hip"};
      for (int f = 0; f < frames; ++f) {
        tsa.sampleFrames.push_back(static_cast<std::uint32_t>(f));
        tsa.boneSamples.push_back(Moved(static_cast<float>(f)));
        tsa.boneSamples.push_back(Moved(0));
      }
      const std::vector<std::uint8_t> bytes = formats::WriteTsa(tsa);
      WriteBytes(path + name, bytes.data(), bytes.size());
    }
    return path;
  }();
  return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static render::NullDevice device;
  const std::string& folder = Folder();
  // Written before the settings and resource manager are built, so the object created below reads
  // this input's list.
  WriteBytes(folder + "animation.dat", data, size);
  CSettings settings(nullptr, folder, folder);
  CRefManager resources(&settings, folder);
  CSkinnedObject* object = CreateSkinnedObject(resources, device, folder + "body.tsm");
  const int count = static_cast<int>(object->AnimationCount());
  // Indices run from -1 through count, capped below 8, so indices both before the first and past
  // the last animation are played. With count 3, for example, the indices are -1, 0, 1, 2 and 3.
  for (int index = -1; index <= count && index < 8; ++index) {
    // Odd indices set the boolean argument, and index 2 passes 0.0 instead of 1.5 as the last
    // argument.
    object->Play(index, (index & 1) != 0, index == 2 ? 0.0f : 1.5f);
    for (float step : {0.016f, 0.5f, 3.0f}) object->Update(step);
    object->Draw(device, render::Matrix::Identity(), nullptr, {0, 0, 1});
  }
  // The object is released, unused resources purged and the device records cleared, so only the
  // static device and folder outlive this input.
  resources.Release(object);
  resources.PurgeUnused();
  device.ClearRecords();
  return 0;
}
