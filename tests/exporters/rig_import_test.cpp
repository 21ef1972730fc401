// Rigged files through the Assimp host and the command-line exporter:
// joints, skins, bind poses and clips from the file, and the exported
// .tsm/.tsa pair posed at several times against Assimp's own reading of
// the same animation.

#include "base/file_io.h"
#include "exporters/hosts/assimp/assimp_scene.h"
#include "formats/tsa.h"
#include "formats/tsm.h"
#include "rig_files.h"
#include "skinning_check.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

using namespace exporters;
using exporters::memory::MemoryNode;
using exporters::memory::MemoryObject;

int RunTool(const std::string& arguments) {
  std::string command = std::string(STRUMVALE_EXPORT_TOOL) + " " + arguments + " 2>/dev/null";
  int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

template <class File, class Reader>
File ReadBack(const std::string& path, Reader read) {
  std::vector<std::uint8_t> bytes;
  EXPECT_TRUE(base::ReadFileBytes(path, bytes)) << path;
  File file;
  std::string error;
  EXPECT_TRUE(read(bytes, file, &error)) << error;
  return file;
}

// Exports INPUT as .tsm and .tsa (every mesh, every frame) and compares the
// skinned vertices at the first, a middle and the last sample with
// Assimp's pose at the same time. The files store rotation rows in 16 bits
// (about 3e-5 of error per component), so the tolerance grows with the
// model's size. FBX units are kept as the file has them, as Assimp's own
// reading does. Returns the largest distance found.
float ExportAndCompare(const std::string& input, const test::TempDir& dir) {
  const std::string tsmPath = dir.File("character.tsm");
  const std::string tsaPath = dir.File("character.tsa");
  EXPECT_EQ(RunTool("tsm '" + input + "' '" + tsmPath + "' --all-objects --keep-bip --fbx-raw-units --no-warnings"), 0);
  EXPECT_EQ(RunTool("tsa '" + input + "' '" + tsaPath +
                    "' --all-objects --keep-bip --compression 0 --fbx-raw-units --no-warnings"),
            0);
  auto tsm = ReadBack<formats::TsmFile>(tsmPath, [](auto b, auto& f, auto* e) { return formats::ReadTsm(b, f, e); });
  auto tsa = ReadBack<formats::TsaFile>(tsaPath, [](auto b, auto& f, auto* e) { return formats::ReadTsa(b, f, e); });
  test::AssimpPose reference(input);
  EXPECT_TRUE(reference.Ok());
  EXPECT_FALSE(tsm.bones.empty());
  if (!reference.Ok() || tsa.SampleCount() == 0) return 1e9f;
  float extent = 0.0f;
  for (const Point3& p : reference.Posed(0.0)) extent = std::max({extent, std::abs(p.x), std::abs(p.y), std::abs(p.z)});
  const float tolerance = 1e-3f + 1e-4f * extent;
  float worst = 0.0f;
  for (std::size_t sample : {std::size_t{0}, tsa.SampleCount() / 2, tsa.SampleCount() - 1}) {
    const double seconds = tsa.sampleFrames[sample] / 30.0;
    float distance = test::Hausdorff(test::SkinnedVertices(tsm, &tsa, sample, true), reference.Posed(seconds));
    EXPECT_LT(distance, tolerance) << input << " at frame " << tsa.sampleFrames[sample];
    worst = std::max(worst, distance);
  }
  return worst;
}

TEST(AssimpRig, JointsSkinsBindPosesAndTheClipComeFromTheFile) {
  test::TempDir dir;
  const std::string path = dir.Write("strip.gltf", test::GltfRiggedStrip());
  assimp_host::LoadResult loaded = assimp_host::LoadScene(path, {});
  ASSERT_TRUE(loaded.scene) << loaded.error;
  memory::MemoryScene& scene = *loaded.scene;
  for (const char* joint : {"Root", "Mid", "Tip"}) {
    MemoryNode* node = scene.FindNode(joint);
    ASSERT_NE(node, nullptr) << joint;
    EXPECT_EQ(node->object->kind(), MemoryObject::Kind::Joint) << joint;
    EXPECT_TRUE(node->bindPose.has_value()) << joint;
  }
  MemoryNode* strip = scene.FindNode("Strip");
  ASSERT_TRUE(strip && strip->skin);
  ASSERT_EQ(strip->skin->influences.size(), strip->object->mesh().verts.size());
  std::size_t influences = 0;
  for (const auto& list : strip->skin->influences) influences += list.size();
  EXPECT_EQ(influences, 12u); // 1 + 2 + 2 + 1 per level, two vertices each
  // Two seconds at 30 frames per second and 160 ticks per frame.
  EXPECT_EQ(scene.GetTicksPerFrame(), 160);
  EXPECT_EQ(scene.GetAnimRangeEnd(), 60 * 160);
  // The bind pose (straight, from the offsets) is not the rest pose (Mid
  // turned by 30 degrees) but matches the clip's first key.
  MemoryNode* mid = scene.FindNode("Mid");
  EXPECT_NEAR(mid->bindPose->GetRow(0).x, 1.0f, 1e-5f);
  EXPECT_NEAR(mid->GetNodeTM(0).GetRow(0).x, 1.0f, 1e-5f);
  EXPECT_LT(mid->localTM.GetRow(0).x, 0.9f);

  assimp_host::LoadOptions missing;
  missing.animation = "Wave";
  assimp_host::LoadResult refused = assimp_host::LoadScene(path, missing);
  EXPECT_FALSE(refused.scene);
  EXPECT_NE(refused.error.find("Bend"), std::string::npos) << refused.error;
}

TEST(AssimpRig, ExportedStripPosesLikeAssimp) {
  test::TempDir dir;
  const std::string path = dir.Write("strip.gltf", test::GltfRiggedStrip());
  ExportAndCompare(path, dir);
}

// The sample files of Debian's assimp-testmodels, when installed.
TEST(AssimpRig, SampleFilesPoseLikeAssimp) {
  const std::vector<std::string> files{"/usr/share/assimp/models/glTF2/simple_skin/simple_skin.gltf",
                                       "/usr/share/assimp/models/FBX/animation_with_skeleton.fbx"};
  bool any = false;
  for (const std::string& file : files) {
    if (!std::filesystem::exists(file)) continue;
    any = true;
    test::TempDir dir;
    float worst = ExportAndCompare(file, dir);
    std::printf("%s: largest distance %g\n", file.c_str(), static_cast<double>(worst));
    EXPECT_LT(worst, 1.0f);
  }
  if (!any) GTEST_SKIP() << "assimp-testmodels is not installed";
}

TEST(AssimpRig, CommandLineRefusesBadFrameOptions) {
  test::TempDir dir;
  const std::string path = dir.Write("strip.gltf", test::GltfRiggedStrip());
  const std::string out = dir.File("out.tsa");
  EXPECT_EQ(RunTool("tsa '" + path + "' '" + out + "' --frames 30-25"), 2);
  EXPECT_EQ(RunTool("tsa '" + path + "' '" + out + "' --compression 95"), 2);
  EXPECT_EQ(RunTool("tsa '" + path + "' '" + out + "' --animation Wave"), 2);
  EXPECT_FALSE(std::filesystem::exists(out));
  EXPECT_EQ(RunTool("tsa '" + path + "' '" + out + "' --animation Bend --all-objects --frames 0-10,20"), 0);
  auto tsa = ReadBack<formats::TsaFile>(out, [](auto b, auto& f, auto* e) { return formats::ReadTsa(b, f, e); });
  EXPECT_EQ(tsa.frameTotal, 12);
  EXPECT_EQ(tsa.boneNames, (std::vector<std::string>{"Mid", "Root", "Tip"}));
}

} // namespace
