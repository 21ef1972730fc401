// Rigged files exported by the command line as .tsm and .tsa, loaded by the
// game's skinning code (CSkinnedMesh, CSkeletalAnimation, CSkinnedObject),
// played to three times and skinned: the vertices must be where Assimp's own
// evaluation of the same animation puts them.

#include "base/file_io.h"
#include "render/null/null_device.h"
#include "rig_files.h"
#include "skin/skeletal_animation.h"
#include "skin/skinned_mesh.h"
#include "skin/skinned_object.h"
#include "skinning_check.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

int RunTool(const std::string& arguments) {
  std::string command = std::string(STRUMVALE_EXPORT_TOOL) + " " + arguments + " 2>/dev/null";
  int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The deepest parent chain of the mesh's bones (a root alone is 1).
std::size_t SkeletonDepth(const formats::TsmFile& file) {
  std::size_t deepest = 0;
  for (std::size_t i = 0; i < file.bones.size(); ++i) {
    std::size_t depth = 1;
    for (std::int32_t p = file.bones[i].parent; p >= 0 && depth <= file.bones.size();
         p = file.bones[std::size_t(p)].parent) {
      ++depth;
    }
    deepest = std::max(deepest, depth);
  }
  return deepest;
}

// Exports `input` (every mesh, every frame at 30 per second), plays the pair
// in the game at the first, a middle and the last frame and compares the
// skinned vertices with Assimp's pose. Returns the largest distance.
//
// Tolerance: the files store each bone's rotation rows as 16-bit values of
// c × 32767 truncated, an error below 1/32767 (3.1e-5) per component, so
// below 5.3e-5 of a row's length; a vertex carried down a chain of d bones
// collects at most d such errors, each scaled by a distance no larger than
// the model's extent E. The bound d × 5.3e-5 × E (doubled for the bind pose,
// whose rows are stored the same way) plus 1e-3 for single-precision
// arithmetic on both sides covers it.
float PlayAndCompare(const std::string& input, const test::TempDir& dir) {
  const std::string tsmPath = dir.File("character.tsm");
  const std::string tsaPath = dir.File("character.tsa");
  EXPECT_EQ(RunTool("tsm '" + input + "' '" + tsmPath + "' --all-objects --keep-bip --fbx-raw-units --no-warnings"), 0);
  EXPECT_EQ(RunTool("tsa '" + input + "' '" + tsaPath +
                    "' --all-objects --keep-bip --compression 0 --fbx-raw-units --no-warnings"),
            0);
  std::vector<std::uint8_t> tsmBytes, tsaBytes;
  EXPECT_TRUE(base::ReadFileBytes(tsmPath, tsmBytes));
  EXPECT_TRUE(base::ReadFileBytes(tsaPath, tsaBytes));
  formats::TsmFile tsm;
  std::string error;
  EXPECT_TRUE(formats::ReadTsm(tsmBytes, tsm, &error)) << error;

  render::NullDevice device;
  CSkinnedMesh mesh(nullptr, nullptr);
  EXPECT_TRUE(mesh.LoadFromBytes(device, tsmBytes, dir.Path(), &error)) << error;
  CSkeletalAnimation clip;
  EXPECT_TRUE(clip.LoadFromBytes(tsaBytes, "clip", 30.0f, mesh.Scale(), mesh.Tags(), &error)) << error;
  if (!mesh.IsLoaded() || !clip.IsPlayable()) return 1e9f;
  CSkinnedObject object(nullptr, nullptr);
  object.Attach(&mesh, {skin::ObjectAnimation{&clip, {}, {}}});

  test::AssimpPose reference(input);
  EXPECT_TRUE(reference.Ok());
  if (!reference.Ok()) return 1e9f;
  float extent = 0.0f;
  for (const exporters::Point3& p : reference.Posed(0.0)) {
    extent = std::max({extent, std::abs(p.x), std::abs(p.y), std::abs(p.z)});
  }
  const float tolerance = 1e-3f + 2.0f * static_cast<float>(SkeletonDepth(tsm)) * 5.3e-5f * extent;

  float worst = 0.0f;
  const std::uint32_t last = clip.FrameCount() - 1;
  for (std::uint32_t frame : {0u, last / 2, last}) {
    // Each time from the start of a fresh track, as the game plays it.
    object.Play(0, false, 1.0f);
    const float seconds = static_cast<float>(clip.SampleFrames().at(frame)) / 30.0f;
    object.Update(seconds);
    EXPECT_TRUE(mesh.Skin(object.Palette()));
    std::vector<exporters::Point3> game;
    for (const model::ModelVertex& v : mesh.Vertices()) game.push_back({v.x, v.y, v.z});
    const float distance = test::Hausdorff(game, reference.Posed(seconds));
    EXPECT_LT(distance, tolerance) << input << " at " << seconds << " s";
    worst = std::max(worst, distance);
  }
  std::printf("%s: largest distance %g (tolerance %g, extent %g, depth %zu)\n", input.c_str(),
              static_cast<double>(worst), static_cast<double>(tolerance), static_cast<double>(extent),
              SkeletonDepth(tsm));
  return worst;
}

TEST(SkinRuntime, ExportedStripPlaysLikeAssimp) {
  test::TempDir dir;
  PlayAndCompare(dir.Write("strip.gltf", test::GltfRiggedStrip()), dir);
}

// The sample files of Debian's assimp-testmodels, when installed.
TEST(SkinRuntime, SampleFilesPlayLikeAssimp) {
  const std::vector<std::string> files{"/usr/share/assimp/models/glTF2/simple_skin/simple_skin.gltf",
                                       "/usr/share/assimp/models/FBX/animation_with_skeleton.fbx"};
  bool any = false;
  for (const std::string& file : files) {
    if (!std::filesystem::exists(file)) continue;
    any = true;
    test::TempDir dir;
    PlayAndCompare(file, dir);
  }
  if (!any) GTEST_SKIP() << "assimp-testmodels is not installed";
}

} // namespace
