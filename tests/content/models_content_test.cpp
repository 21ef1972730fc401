// The generated highway, HUD and menu models load the way the game loads
// them, with every image they name, and the generator is deterministic.

#include "generators.h"
#include "model/model.h"
#include "model/model_resources.h"
#include "model/morph_model.h"
#include "model/morph_object.h"
#include "render/material.h"
#include "render/null/null_device.h"
#include "render/ref_manager.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr const char* kModelParts[] = {"models-highway", "models-hud", "models-menus"};

void RunModelParts(const std::string& root) {
  content::Output out(root);
  for (const content::Generator& generator : content::AllGenerators()) {
    for (const char* part : kModelParts)
      if (std::strcmp(generator.name, part) == 0) generator.run(out);
  }
  for (const std::string& error : out.Errors()) ADD_FAILURE() << error;
}

// Generated once for the whole suite: it takes a moment.
class GeneratedModels : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    dir_ = new test::TempDir;
    RunModelParts(dir_->Path());
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  static std::string Root() { return dir_->Path(); }

  static test::TempDir* dir_;
};
test::TempDir* GeneratedModels::dir_ = nullptr;

std::vector<std::string> ExpectedModels() {
  std::vector<std::string> files = {"MODELS/fretboard.tmd",
                                    "MODELS/fretboardframe.tmd",
                                    "MODELS/scenebackground.tmd",
                                    "MODELS/sideglow.tmd",
                                    "MODELS/scoredigits.tmd",
                                    "MODELS/multiplierdigits.tmd",
                                    "MODELS/starbar.tmd",
                                    "MODELS/needle.tmd",
                                    "MODELS/rocktext.tmd",
                                    "MODELS/rocktextglow.tmd",
                                    "MODELS/majorbar.tmd",
                                    "MODELS/minorbar.tmd",
                                    "MODELS/minorminorbar.tmd",
                                    "MODELS/tab.tmd",
                                    "MODELS/tablit.tmd",
                                    "MODELS/starpowernote.tmd",
                                    "MODELS/starpowerstar.tmd",
                                    "MODELS/starpowernotehopo.tmd",
                                    "MODELS/starpowerstarhopo.tmd",
                                    "MENUS/SCREENTRANSITION/plane.tmd",
                                    "MENUS/SCREENTRANSITION/backgroundplane.tmd"};
  auto numbered = [&](const std::string& stem, int count) {
    for (int n = 1; n <= count; ++n) files.push_back("MODELS/" + stem + std::to_string(n) + ".tmd");
  };
  numbered("sdigit", 6);
  numbered("multidigit", 2);
  numbered("rockglow", 3);
  numbered("streaknode", 10);
  numbered("lightning", 5);
  numbered("note", 5);
  numbered("starnote", 5);
  numbered("notehopo", 5);
  numbered("starnotehopo", 5);
  return files;
}

// Every model loads through CModel with its materials; each subset's
// material found the images it names (an opacity image merged as alpha).
TEST_F(GeneratedModels, EveryModelLoadsWithItsImages) {
  render::NullDevice device;
  CRefManager resources(nullptr, Root());
  for (const std::string& name : ExpectedModels()) {
    SCOPED_TRACE(name);
    const std::string file = Root() + name;
    ASSERT_TRUE(std::filesystem::exists(file));
    CModel* model = GetModel(resources, device, file);
    ASSERT_TRUE(model->IsLoaded());
    EXPECT_GT(model->TriangleCount(), 0u);
    EXPECT_FALSE(model->Subsets().empty());
    for (const model::ModelSubset& subset : model->Subsets()) {
      ASSERT_NE(subset.material, nullptr);
      const MaterialFlags& flags = subset.material->Flags();
      SCOPED_TRACE(subset.material->ImageName(0) + " " + subset.material->ImageName(2));
      EXPECT_EQ(flags.baseLoaded, !subset.material->ImageName(0).empty());
      EXPECT_EQ(flags.hasAlphaImage && flags.hasAlpha, !subset.material->ImageName(1).empty());
      EXPECT_EQ(flags.image2Loaded, !subset.material->ImageName(2).empty());
    }
  }
}

// The HUD backplate names the rock needle's pivot and the Star Power glow
// frame; the glow strip runs along the bar (its frame's z axis is +x).
TEST_F(GeneratedModels, BackgroundCarriesNeedleAndGlowBarHelpers) {
  render::NullDevice device;
  CModel model(nullptr, nullptr);
  ASSERT_TRUE(model.Load(device, Root() + "MODELS/scenebackground.tmd", "", false, false));
  std::map<std::string, model::ModelHelper> helpers;
  for (const model::ModelHelper& helper : model.Helpers()) {
    std::string upper = helper.name;
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
    helpers[upper] = helper;
  }
  ASSERT_EQ(helpers.count("NEEDLE"), 1u);
  ASSERT_EQ(helpers.count("GLOWBAR"), 1u);
  const model::ModelHelper& needle = helpers["NEEDLE"];
  const model::ModelHelper& bar = helpers["GLOWBAR"];
  // Beside the board on the right, above its surface, near the strike line.
  EXPECT_GT(needle.position.x, 27.0f);
  EXPECT_GT(needle.position.y, 0.0f);
  EXPECT_LT(std::abs(needle.position.z), 5.0f);
  EXPECT_GT(bar.position.x, 27.0f);
  const render::Matrix& m = bar.orientation;
  EXPECT_NEAR(m.m[2][0], 1.0f, 1e-3f);  // z axis along +x
  EXPECT_NEAR(m.m[1][2], -1.0f, 1e-3f); // facing the player
}

// The board explosion and the page transition load as morph objects with
// their animation lists; the transition's last "in" frame is the flat page
// covering the plane.
TEST_F(GeneratedModels, MorphAnimationsLoadWithTheirLists) {
  render::NullDevice device;
  CRefManager resources(nullptr, Root());
  struct Case {
    const char* file;
    std::vector<std::string> animations;
  };
  const Case cases[] = {{"MODELS/BOARDEXPLODE/boardexplode.tam", {"explode"}},
                        {"MENUS/SCREENTRANSITION/screentransition.tam", {"in", "out"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // Named as the game names them, relative to its data folder.
    CMorphObject* object = CreateMorphObject(resources, device, c.file);
    ASSERT_TRUE(object->Morph()->IsLoaded());
    EXPECT_GT(object->Morph()->FrameCount(), 1u);
    EXPECT_FALSE(object->Morph()->Subsets().empty());
    ASSERT_EQ(object->Animations().size(), c.animations.size());
    for (std::size_t i = 0; i < c.animations.size(); ++i) EXPECT_EQ(object->Animations()[i].name, c.animations[i]);
  }
}

// The texture coordinates the game's offsets rely on: every vertex of a
// model samples the atlas cell (or the mapping) that the offsets start from.
TEST_F(GeneratedModels, TextureCoordinatesMatchTheOffsetsAppliedInGame) {
  render::NullDevice device;
  struct Case {
    const char* file;
    const char* what;
    bool (*fits)(const model::ModelVertex& v);
  };
  const Case cases[] = {
      // One repeat per board length, v falling away from the player so that
      // a v offset of -now / 2 brings the frets towards the strike line.
      {"MODELS/fretboard.tmd", "v = 1 - z / 300",
       [](const model::ModelVertex& v) { return std::abs(v.v - (1.0f - v.z / 300.0f)) < 1e-3f; }},
      {"MODELS/sdigit3.tmd", "digit cell 0: u in 0..48/1024",
       [](const model::ModelVertex& v) { return v.u >= 0 && v.u <= 48.0f / 1024 && v.v >= 0 && v.v <= 1; }},
      {"MODELS/multidigit2.tmd", "digit cell 0",
       [](const model::ModelVertex& v) { return v.u >= 0 && v.u <= 48.0f / 1024; }},
      {"MODELS/multiplierdigits.tmd", "badge cell 0: v in 0..109/1024",
       [](const model::ModelVertex& v) { return v.v >= 0 && v.v <= 109.0f / 1024; }},
      {"MODELS/streaknode7.tmd", "unlit row: v in 0..32/256",
       [](const model::ModelVertex& v) { return v.v >= 0 && v.v <= 32.0f / 256; }},
      {"MODELS/rocktext.tmd", "row 0: v in 0..80/512",
       [](const model::ModelVertex& v) { return v.v >= 0 && v.v <= 80.0f / 512; }},
      {"MODELS/rocktextglow.tmd", "row 0: v in 0..128/512",
       [](const model::ModelVertex& v) { return v.v >= 0 && v.v <= 128.0f / 512; }},
      {"MODELS/starbar.tmd", "the empty half: u in 0.5..1",
       [](const model::ModelVertex& v) { return v.u >= 0.5f && v.u <= 1.0f; }},
      {"MODELS/tablit.tmd", "the green column: u in 0..0.125",
       [](const model::ModelVertex& v) { return v.u >= 0 && v.u <= 0.125f; }},
      // The captured 1024 x 768 page fills the top of the square target.
      {"MENUS/SCREENTRANSITION/plane.tmd", "u = (x + 1) / 2, v = (1 - y) / 2 x 0.75",
       [](const model::ModelVertex& v) {
         return std::abs(v.u - (v.x + 1) / 2) < 1e-4f && std::abs(v.v - (1 - v.y) / 2 * 0.75f) < 1e-4f;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + ": " + c.what);
    CModel model(nullptr, nullptr);
    ASSERT_TRUE(model.Load(device, Root() + c.file, "", false, false));
    ASSERT_FALSE(model.Vertices().empty());
    for (const model::ModelVertex& v : model.Vertices()) EXPECT_TRUE(c.fits(v)) << v.x << "," << v.y << "," << v.z;
  }
}

std::map<std::string, std::vector<char>> ReadTree(const std::string& root) {
  std::map<std::string, std::vector<char>> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    files[std::filesystem::relative(entry.path(), root).string()] =
        std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return files;
}

TEST_F(GeneratedModels, TwoRunsAreByteIdentical) {
  test::TempDir second;
  RunModelParts(second.Path());
  const auto first = ReadTree(Root());
  const auto again = ReadTree(second.Path());
  ASSERT_FALSE(first.empty());
  ASSERT_EQ(first.size(), again.size());
  for (const auto& [name, bytes] : first) {
    auto match = again.find(name);
    ASSERT_NE(match, again.end()) << name;
    EXPECT_TRUE(match->second == bytes) << name;
  }
}

} // namespace
