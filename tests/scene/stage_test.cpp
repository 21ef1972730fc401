// The stage on the recording device: placement from helper nodes (nested
// models, cycles, missing files, skinned placements through the factory),
// camera nodes and paths, the frame split of animations, the draw order,
// and the scene's light maps and mirror planes.

#include "scene/stage.h"

#include "formats/tsn.h"
#include "model/model_fixtures.h"
#include "render/cube_texture.h"
#include "render/material.h"
#include "render/video_source.h"
#include "scene/scene_geometry.h"

#include <gtest/gtest.h>

namespace {

using render::Vec3;

formats::HelperRecord Helper(const std::string& name, Vec3 position, const std::string& text = {}) {
  formats::HelperRecord h;
  h.name = name;
  h.position = {position.x, position.y, position.z};
  h.axisX = {1, 0, 0};
  h.axisY = {0, 1, 0};
  h.axisZ = {0, 0, 1};
  if (!text.empty()) h.userText = {1, text};
  return h;
}

formats::SplineRecord Spline(const std::string& name, std::vector<formats::Vec3f> knots) {
  formats::SplineRecord record;
  record.name = name;
  record.splines.push_back({0, std::move(knots)});
  return record;
}

// A skinned object that only counts its updates.
struct CountingSkin final : StageSkinnedObject {
  explicit CountingSkin(std::vector<float>* out) : steps(out) {}
  void Update(float dt) override { steps->push_back(dt); }
  void Draw(render::Device&, const render::Matrix&, CCubeTexture*, Vec3) override {}
  model::BoundingBox Bounds() const override { return {}; }
  std::vector<float>* steps;
};

class StageTest : public ::testing::Test {
protected:
  StageTest() : settings(nullptr, dir.Path(), dir.Path()), resources(&settings, dir.Path()) {}

  formats::TmdFile Model(std::vector<formats::HelperRecord> helpers = {}) {
    formats::TmdFile file;
    file.materials.push_back(test::MaterialWith("plain"));
    file.meshes.push_back(test::TriangleAt(0, 0));
    file.helpers = std::move(helpers);
    return file;
  }
  void WriteModel(const std::string& name, const formats::TmdFile& file) { dir.Write(name, formats::WriteTmd(file)); }
  void WriteStage(formats::TsnFile file) {
    if (file.materials.empty()) file.materials.push_back(test::MaterialWith("floor"));
    if (file.meshes.empty()) file.meshes.push_back(test::TriangleAt(0, 0));
    dir.Write("STAGE/stage.tsn", formats::WriteTsn(file));
  }
  std::unique_ptr<CStage> LoadStage() {
    auto stage = std::make_unique<CStage>(settings, resources);
    stage->SetSkinnedFactory([this](CRefManager&, render::Device&, const std::string&) {
      return std::make_unique<CountingSkin>(&skinSteps);
    });
    stage->Load(device, "STAGE/stage.tsn");
    return stage;
  }

  test::TempDir dir;
  CSettings settings;
  CRefManager resources;
  render::NullDevice device;
  std::vector<float> skinSteps;
};

TEST_F(StageTest, HelpersPlaceModelsNestedAndSkipCycles) {
  // The parent names a child, itself, and a missing file; the child names
  // the parent again (a cycle).
  WriteModel("STAGE/MODELS/PARENT.TMD",
             Model({Helper("Kid", {0, 0, 5}, "models/child.tmd"), Helper("Again", {0, 0, 0}, "MODELS/PARENT.TMD"),
                    Helper("Gone", {0, 0, 0}, "MODELS/NONE.TMD")}));
  WriteModel("STAGE/MODELS/CHILD.TMD", Model({Helper("Back", {1, 0, 0}, "MODELS/PARENT.TMD")}));
  WriteModel("STAGE/MODELS/SKY.TMD", Model());
  dir.Write("STAGE/CHARACTERS/GUY.TSM", std::vector<std::uint8_t>{1, 2, 3});
  formats::TsnFile file;
  formats::HelperRecord parent = Helper("Piece", {10, 0, 0}, "models/parent.tmd");
  parent.axisX = {0, 0, -1}; // turned a quarter about y: its z axis is world x
  parent.axisZ = {1, 0, 0};
  file.helpers = {Helper("Camera", {1, 2, 3}),
                  Helper("CameraTarget", {4, 5, 6}),
                  parent,
                  Helper("SkyBox", {0, 0, 0}, "MODELS/SKY.TMD"),
                  Helper("Guy", {7, 0, 7}, "characters/guy.tsm"),
                  Helper("Nobody", {0, 0, 0}, "characters/nobody.tsm")};
  WriteStage(file);

  auto stage = LoadStage();
  ASSERT_EQ(stage->Models().size(), 2u);
  // Newest first: the child, placed through the parent's orientation.
  const ModelInstance& child = stage->Models()[0];
  EXPECT_NEAR(child.position.x, 15.0f, 1e-5f);
  EXPECT_NEAR(child.position.z, 0.0f, 1e-5f);
  EXPECT_NEAR(stage->Models()[1].position.x, 10.0f, 1e-5f);
  ASSERT_EQ(stage->Animated().size(), 1u);
  EXPECT_EQ(stage->Animated()[0].object->GetKind(), CAnimatedObject::Kind::Skinned);
  EXPECT_NE(stage->Skybox(), nullptr);
  EXPECT_TRUE(stage->HasTarget());
  EXPECT_EQ(stage->Camera().eye, (Vec3{1, 2, 3}));
  EXPECT_EQ(stage->Camera().target, (Vec3{4, 5, 6}));
}

TEST_F(StageTest, MissingSceneKeepsTheDefaultCamera) {
  auto stage = LoadStage();
  EXPECT_FALSE(stage->HasContent());
  EXPECT_EQ(stage->Camera().eye, CStage::kDefaultEye);
  EXPECT_EQ(stage->Camera().target, CStage::kDefaultTarget);
  stage->Update(0.1f);
  render::NullDevice other;
  stage->PrepareReflections(other);
  stage->Draw(other);
  EXPECT_TRUE(other.Draws().empty());
}

TEST_F(StageTest, TheLastQualifyingSplineIsTheCameraPath) {
  formats::TsnFile file;
  file.splines = {Spline("CameraPath01", {{0, 0, 0}, {100, 0, 0}}), Spline("camerapath", {{0, 0, 0}, {0, 0, 100}}),
                  Spline("CameraPat", {{0, 0, 0}, {0, 100, 0}})};
  WriteStage(file);
  auto stage = LoadStage();
  ASSERT_TRUE(stage->Path().has_value());
  EXPECT_EQ(stage->Path()->Points().back(), (Vec3{0, 0, 100}));
  // 0.5 s is clamped to 0.3 s: 0.3 x 30 x 0.25 = 2.25 units along the path;
  // without a target node the camera looks 20 units ahead.
  stage->Update(0.5f);
  EXPECT_FLOAT_EQ(stage->PathParameter(), 2.25f);
  EXPECT_EQ(stage->Camera().eye, stage->Path()->Evaluate(2.25f));
  EXPECT_EQ(stage->Camera().target, stage->Path()->Evaluate(22.25f));
}

TEST_F(StageTest, FramesAreSplitIntoAnimationSteps) {
  dir.Write("STAGE/GUY.TSM", std::vector<std::uint8_t>{1});
  formats::TsnFile file;
  file.helpers = {Helper("Guy", {0, 0, 0}, "GUY.TSM")};
  WriteStage(file);
  auto stage = LoadStage();
  struct Case {
    float dt;
    std::size_t steps;
    float step;
  };
  for (const Case& c : {Case{0.5f, 5, 0.06f}, Case{0.025f, 3, 0.025f / 3}, Case{0.0f, 0, 0}, Case{-1.0f, 0, 0}}) {
    SCOPED_TRACE(c.dt);
    skinSteps.clear();
    stage->Update(c.dt);
    ASSERT_EQ(skinSteps.size(), c.steps);
    for (float step : skinSteps) EXPECT_NEAR(step, c.step, 1e-6f);
  }
}

TEST_F(StageTest, DrawsSkyboxThenSceneThenModels) {
  WriteModel("STAGE/SKY.TMD", Model());
  WriteModel("STAGE/PROP.TMD", Model());
  formats::TsnFile file;
  file.helpers = {Helper("Skybox", {0, 0, 0}, "SKY.TMD"), Helper("Prop", {0, 0, 0}, "PROP.TMD"),
                  Helper("CameraTarget", {0, 0, 0})};
  WriteStage(file);
  auto stage = LoadStage();
  device.ClearRecords();
  stage->Draw(device);
  const std::vector<const render::Record*> draws = device.Draws();
  ASSERT_EQ(draws.size(), 3u);
  const auto lighting = [](const render::Record* r) { return r->state->Get(render::RenderState::Lighting); };
  const auto zwrite = [](const render::Record* r) { return r->state->Get(render::RenderState::ZWriteEnable); };
  // Skybox: unlit, no depth writes; scene: unlit, pre-lit vertex colours;
  // the placed model: lit.
  EXPECT_EQ(lighting(draws[0]), 0u);
  EXPECT_EQ(zwrite(draws[0]), 0u);
  EXPECT_EQ(draws[1]->state->vertexFormat, scene::kSceneFormatNormal);
  EXPECT_EQ(lighting(draws[1]), 0u);
  EXPECT_EQ(zwrite(draws[1]), 1u);
  EXPECT_EQ(lighting(draws[2]), 1u);
  EXPECT_TRUE(draws[2]->state->lightEnabled[0]); // the sun
  EXPECT_EQ(device.State().Get(render::RenderState::Lighting), 0u);
}

TEST_F(StageTest, SkyboxOfNoSizeIsNotDrawn) {
  // A sky whose vertices all lie in one point has bounding radius 0: it
  // cannot be scaled out to the far plane and is left out; a sky of some
  // size is drawn first.
  struct Case {
    const char* name;
    formats::MeshRecord mesh;
    std::size_t draws;
  };
  const formats::MeshRecord point =
      test::MeshBuilder().Vertex(3, 3, 3).Vertex(3, 3, 3).Vertex(3, 3, 3).Face(0, 1, 2, 0).Build();
  for (const Case& c : {Case{"point", point, 1}, Case{"triangle", test::TriangleAt(0, 0), 2}}) {
    SCOPED_TRACE(c.name);
    formats::TmdFile sky = Model();
    sky.meshes = {c.mesh};
    const std::string file = std::string("STAGE/SKY") + c.name + ".TMD";
    WriteModel(file, sky);
    formats::TsnFile stageFile;
    stageFile.helpers = {Helper("Skybox", {0, 0, 0}, file.substr(6)), Helper("CameraTarget", {0, 0, 0})};
    stageFile.materials.push_back(test::MaterialWith("floor"));
    stageFile.meshes.push_back(test::TriangleAt(0, 0));
    // Scenes are cached by name: each case has its own.
    dir.Write(std::string("STAGE/") + c.name + ".tsn", formats::WriteTsn(stageFile));
    CStage stage(settings, resources);
    stage.Load(device, std::string("STAGE/") + c.name + ".tsn");
    ASSERT_NE(stage.Skybox(), nullptr);
    device.ClearRecords();
    stage.Draw(device);
    EXPECT_EQ(device.Draws().size(), c.draws);
    // Depth writes are on again whether or not the sky was drawn.
    EXPECT_EQ(device.State().Get(render::RenderState::ZWriteEnable), 1u);
  }
}

TEST_F(StageTest, LoadingAgainRestartsTheReflectionWalk) {
  // Three placed models with reflective materials get a dynamic cube map
  // each; one is re-rendered per frame, walking down the list.
  settings.SetInt(SettingId::CUBEMAPPING, 1);
  settings.SetInt(SettingId::DYNAMICREFLECTIONS, 1);
  formats::TmdFile shiny = Model();
  shiny.textures = {{"CHROME.PNG", 0}};
  shiny.materials = {test::MaterialWith("chrome", {-1, -1, 0, -1, -1, -1, -1})};
  WriteModel("STAGE/SHINY.TMD", shiny);
  formats::TsnFile file;
  file.helpers = {Helper("A", {0, 0, 0}, "SHINY.TMD"), Helper("B", {5, 0, 0}, "SHINY.TMD"),
                  Helper("C", {-5, 0, 0}, "SHINY.TMD")};
  WriteStage(file);

  auto stage = std::make_unique<CStage>(settings, resources);
  const auto refreshed = [&]() -> int {
    device.ClearRecords();
    stage->PrepareReflections(device);
    for (const render::Record& record : device.Records()) {
      if (record.kind != render::RecordKind::BeginRenderTarget) continue;
      for (std::size_t i = 0; i < stage->Models().size(); ++i)
        if (stage->Models()[i].cube && record.texture == stage->Models()[i].cube->GetTexture()) return int(i);
    }
    return -1;
  };
  stage->Load(device, "STAGE/stage.tsn");
  ASSERT_EQ(stage->Models().size(), 3u);
  for (const ModelInstance& instance : stage->Models()) ASSERT_TRUE(instance.dynamicCube);
  EXPECT_EQ(refreshed(), 0);
  EXPECT_EQ(refreshed(), 1);
  // A new stage starts at the head of its own list, not after the cursor
  // the previous one left.
  stage->Load(device, "STAGE/stage.tsn");
  EXPECT_EQ(refreshed(), 0);
  EXPECT_EQ(refreshed(), 1);
  EXPECT_EQ(refreshed(), 2);
  EXPECT_EQ(refreshed(), 0);
}

TEST_F(StageTest, ReflectionWalkIsBoundedAndWraps) {
  const auto all = [](std::size_t) { return true; };
  const auto none = [](std::size_t) { return false; };
  const auto onlyOne = [](std::size_t i) { return i == 1; };
  EXPECT_EQ(CStage::NextReflectionIndex(-1, 3, all), 0);
  EXPECT_EQ(CStage::NextReflectionIndex(2, 3, all), 0);
  EXPECT_EQ(CStage::NextReflectionIndex(1, 3, onlyOne), 1); // comes round to itself
  EXPECT_EQ(CStage::NextReflectionIndex(7, 3, onlyOne), 1); // a stale cursor starts afresh
  EXPECT_EQ(CStage::NextReflectionIndex(0, 3, none), -1);
  EXPECT_EQ(CStage::NextReflectionIndex(0, 0, all), -1);
}

TEST_F(StageTest, LightMapsAndMirrorPlanes) {
  test::WriteSolidPng(dir, "STAGE/BASE.PNG", 4, 0xFF808080u);
  test::WriteSolidPng(dir, "STAGE/MASK.PNG", 4, 0xFF808080u);
  test::WriteSolidPng(dir, "STAGE/LIGHT.PNG", 4, 0xFFFFFFFFu);
  formats::TsnFile file;
  file.textures = {{"BASE.PNG", 0}, {"MASK.PNG", 1}, {"LIGHT.PNG", 2}};
  file.materials = {test::MaterialWith("base", {0, -1, -1, -1, -1, -1, -1}),
                    test::MaterialWith("mirror", {0, -1, 1, -1, -1, -1, -1}),
                    test::MaterialWith("light", {2, -1, -1, -1, -1, -1, -1})};
  // Three light-mapped meshes: a valid light map, 0xFFFF and an index past
  // the table (neither of the last two is a light map); then a mirror lying
  // in the plane z = 0 and a "mirror" of two opposite faces (no plane).
  for (std::uint16_t lightMap : {std::uint16_t{2}, std::uint16_t{0xFFFF}, std::uint16_t{7}}) {
    formats::MeshRecord mesh = test::TriangleAt(0, 0);
    mesh.hasUV2 = 1;
    mesh.cornerUV2 = mesh.cornerUV;
    mesh.groups[0].lightMapMaterial = lightMap;
    file.meshes.push_back(mesh);
  }
  file.meshes.push_back(test::TriangleAt(0, 1));
  formats::MeshRecord flat =
      test::MeshBuilder().Vertex(0, 0, 0).Vertex(1, 0, 0).Vertex(0, 1, 0).Face(0, 1, 2, 1).Face(0, 2, 1, 1).Build();
  file.meshes.push_back(flat);
  WriteStage(file);
  settings.SetInt(SettingId::SCENEREFLECTION, 1);
  auto stage = LoadStage();
  const scene::CScene& loaded = *stage->Scene();
  ASSERT_EQ(loaded.Subsets().size(), 5u);
  EXPECT_NE(loaded.Subsets()[0].lightMap, nullptr);
  EXPECT_EQ(loaded.Subsets()[1].lightMap, nullptr);
  EXPECT_EQ(loaded.Subsets()[2].lightMap, nullptr);
  EXPECT_EQ(loaded.Meshes()[0].format, scene::kSceneFormatNormalLightMap);
  ASSERT_EQ(loaded.Mirrors().size(), 1u);
  EXPECT_NEAR(std::abs(loaded.Mirrors()[0].plane.z), 1.0f, 1e-5f);
  EXPECT_NEAR(loaded.Mirrors()[0].plane.w, 0.0f, 1e-5f);
  EXPECT_NE(loaded.Mirrors()[0].material->GetRenderTargetTexture(), nullptr);
}

TEST_F(StageTest, NormalMappedMeshesKeepTangentFrames) {
  // A floor quad facing up with u growing along +x and the file's v along
  // +z (so the picture's v grows towards -z): tangent +x, binormal = normal
  // x tangent = -z, normal +y; from the file's normals or, without them,
  // from the faces. A mesh without normal-mapped subsets keeps no frames.
  const formats::PackedNormal up = formats::EncodeNormal(0, 0, 1); // exact: +y once swapped
  auto quad = [&](std::uint16_t material, bool normals) {
    test::MeshBuilder builder;
    builder.Vertex(-1, 0, -1, 0, 0, up)
        .Vertex(1, 0, -1, 1, 0, up)
        .Vertex(1, 0, 1, 1, 1, up)
        .Vertex(-1, 0, 1, 0, 1, up)
        .Face(0, 1, 2, material)
        .Face(0, 2, 3, material);
    if (!normals) builder.NoNormals();
    return builder.Build();
  };
  formats::TsnFile file;
  file.textures = {{"BASE.PNG", 0}, {"BUMP.PNG", 1}};
  file.materials = {test::MaterialWith("bumpy", {0, -1, -1, -1, 1, -1, -1}),
                    test::MaterialWith("plain", {0, -1, -1, -1, -1, -1, -1})};
  file.meshes = {quad(0, true), quad(0, false), quad(1, true)};
  WriteStage(file);
  auto stage = LoadStage();
  const std::vector<scene::SceneMesh>& meshes = stage->Scene()->Meshes();
  ASSERT_EQ(meshes.size(), 3u);
  for (std::size_t m = 0; m < 2; ++m) {
    SCOPED_TRACE(m);
    const scene::SceneMesh& mesh = meshes[m];
    ASSERT_EQ(mesh.tangents.size(), mesh.vertexCount);
    ASSERT_EQ(mesh.binormals.size(), mesh.vertexCount);
    ASSERT_EQ(mesh.normals.size(), mesh.vertexCount);
    for (std::size_t v = 0; v < mesh.vertexCount; ++v) {
      EXPECT_NEAR(render::Length(mesh.tangents[v] - Vec3{1, 0, 0}), 0.0f, 1e-3f) << v;
      EXPECT_NEAR(render::Length(mesh.binormals[v] - Vec3{0, 0, -1}), 0.0f, 1e-3f) << v;
      EXPECT_NEAR(render::Length(mesh.normals[v] - Vec3{0, 1, 0}), 0.0f, 1e-3f) << v;
    }
  }
  EXPECT_TRUE(meshes[2].tangents.empty());
}

// A video that only counts the time it was given.
class FakeVideo final : public render::VideoSource {
public:
  FakeVideo(std::unique_ptr<render::Texture> texture, float* seconds)
      : texture_(std::move(texture)), seconds_(seconds) {}
  bool IsLoaded() const override { return true; }
  std::uint32_t Width() const override { return 16; }
  std::uint32_t Height() const override { return 8; }
  render::Texture* GetTexture() const override { return texture_.get(); }
  void Update(float seconds) override { *seconds_ += seconds; }

private:
  std::unique_ptr<render::Texture> texture_;
  float* seconds_;
};

TEST_F(StageTest, VideoScreenShowsTheClipFromItsSubfolder) {
  // The screen's texture names a clip in a folder beside the scene; the
  // material plays it through the resource manager, which advances it, and
  // the scene draws its current picture.
  std::vector<std::string> opened;
  float played = 0;
  render::Texture* picture = nullptr;
  resources.SetVideoFactory([&](render::Device& d, const std::string& path) {
    opened.push_back(path);
    auto texture = d.CreateTexture(16, 8, 1, render::PixelFormat::A8R8G8B8);
    picture = texture.get();
    return render::MakeResourcePtr<render::VideoSource>(std::make_unique<FakeVideo>(std::move(texture), &played));
  });
  dir.Write("STAGE/VIDEO/clip.avi", std::vector<std::uint8_t>{1});
  formats::TsnFile file;
  file.textures = {{"VIDEO/clip.avi", 0}};
  file.materials = {test::MaterialWith("screen", {0, -1, -1, -1, -1, -1, -1})};
  file.meshes = {test::TriangleAt(0, 0)};
  file.helpers = {Helper("CameraTarget", {0, 0, 0})};
  WriteStage(file);
  auto stage = LoadStage();

  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], resources.NormalizeKey("STAGE/VIDEO/CLIP.AVI"));
  const CMaterial* screen = stage->Scene()->Subsets().at(0).material;
  ASSERT_NE(screen, nullptr);
  EXPECT_NE(screen->GetBaseVideo(), nullptr);
  resources.Update(0.5f);
  EXPECT_FLOAT_EQ(played, 0.5f);
  device.ClearRecords();
  stage->Draw(device);
  const std::vector<const render::Record*> draws = device.Draws();
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0]->state->textures[0], picture);
}

} // namespace
