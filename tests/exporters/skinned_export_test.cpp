// The skinned mesh and skinned animation exporters' bodies on in-memory
// rigs: every file is read back through the format readers and posed by a
// small skinning of its own (skinning_check.h).

#include "base/file_io.h"
#include "exporters/SMAExporter/export_tsa.h"
#include "exporters/SMSExporter/export_tsm.h"
#include "recording_ui.h"
#include "scene_fixtures.h"
#include "skinning_check.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <numbers>

namespace {

using namespace exporters;
using namespace exporters::memory;
using test::RecordingUI;

constexpr float kHalfPi = std::numbers::pi_v<float> / 2.0f;

// A leg: joint "Hip" at z = 1 (under an optional parent), joint "Knee" 2
// above it, and the mesh "m_leg", a 1 × 1 × 4 box standing on z = 0 whose
// lower vertices follow the hip and upper ones knee 0.6 / hip 0.4. The knee
// bends 90 degrees about X from tick 0 to tick 1600.
struct LegRig {
  MemoryScene scene;
  MemoryNode* top = nullptr;
  MemoryNode* hip = nullptr;
  MemoryNode* knee = nullptr;
  MemoryNode* mesh = nullptr;
};

std::unique_ptr<LegRig> MakeLeg(const Matrix3& parentTM = Matrix3(), bool animated = true) {
  auto rig = std::make_unique<LegRig>();
  MemoryNode* parent = nullptr;
  if (!(parentTM == Matrix3())) {
    rig->top = &rig->scene.AddNode("Armature");
    rig->top->object = MemoryObject::MakeJoint();
    rig->top->localTM = parentTM;
    parent = rig->top;
  }
  rig->hip = &rig->scene.AddNode("Hip", parent);
  rig->hip->object = MemoryObject::MakeJoint();
  rig->hip->localTM = Matrix3::Translation({0, 0, 1});
  rig->knee = &rig->scene.AddNode("Knee", rig->hip);
  rig->knee->object = MemoryObject::MakeJoint();
  rig->knee->localTM = Matrix3::Translation({0, 0, 2});
  if (animated) {
    auto animation = std::make_shared<NodeAnimation>();
    animation->restPosition = {0, 0, 2};
    animation->rotation.keys = {{0, Quat{}}, {1600, Quat{std::sin(kHalfPi / 2), 0, 0, std::cos(kHalfPi / 2)}}};
    rig->knee->animation = animation;
  }
  rig->mesh = &rig->scene.AddNode("m_leg", parent);
  rig->mesh->object = MemoryObject::MakeMesh(MakeBox(1, 1, 4));
  rig->mesh->localTM = Matrix3::Translation({0, 0, 2});
  auto skin = std::make_shared<MemorySkin>();
  for (const Point3& v : rig->mesh->object->mesh().verts) {
    if (v.z < 0) {
      skin->influences.push_back({{rig->hip, 1.0f}});
    } else {
      skin->influences.push_back({{rig->knee, 0.6f}, {rig->hip, 0.4f}});
    }
  }
  rig->mesh->skin = skin;
  return rig;
}

ExportOptions CharacterOptions(ExporterKind kind) {
  ExportOptions options = ExportOptions::Defaults(kind);
  options.compression = 0;
  return options;
}

struct Run {
  RecordingUI ui;
  test::TempDir dir;
  std::string path;
  int result = -1;
  bool written = false;
};

std::unique_ptr<Run> RunBody(Interface& scene, const ExportOptions& options, ExporterKind kind,
                             int ticksPerFrame = 160) {
  auto run = std::make_unique<Run>();
  run->path = run->dir.File(kind == ExporterKind::TSM ? "char.tsm" : "char.tsa");
  ExportContext context;
  context.fileName = run->path;
  context.scene = &scene;
  context.ui = &run->ui;
  context.options = &options;
  context.ticksPerFrame = ticksPerFrame;
  run->result = kind == ExporterKind::TSM ? ExportTsmBody(context) : ExportTsaBody(context);
  run->written = std::filesystem::exists(run->path);
  return run;
}

formats::TsmFile ReadTsmFile(const std::string& path) {
  std::vector<std::uint8_t> bytes;
  EXPECT_TRUE(base::ReadFileBytes(path, bytes));
  formats::TsmFile file;
  std::string error;
  EXPECT_TRUE(formats::ReadTsm(bytes, file, &error)) << error;
  return file;
}

formats::TsaFile ReadTsaFile(const std::string& path) {
  std::vector<std::uint8_t> bytes;
  EXPECT_TRUE(base::ReadFileBytes(path, bytes));
  formats::TsaFile file;
  std::string error;
  EXPECT_TRUE(formats::ReadTsa(bytes, file, &error)) << error;
  return file;
}

// The mesh's world positions in the stored frame, one per mesh vertex.
std::vector<Point3> MeshWorld(const MemoryNode& node) {
  std::vector<Point3> out;
  for (const Point3& v : node.object->mesh().verts) {
    out.push_back(test::StoredPoint(node.GetObjTMAfterWSM(0).PointTransform(v)));
  }
  return out;
}

TEST(TsmExport, LegReadsBackWithItsHierarchyWeightsAndRestPose) {
  auto rig = MakeLeg();
  auto run = RunBody(rig->scene, CharacterOptions(ExporterKind::TSM), ExporterKind::TSM);
  ASSERT_EQ(run->result, kExportSucceeded);
  formats::TsmFile file = ReadTsmFile(run->path);

  ASSERT_EQ(file.meshes.size(), 1u);
  const formats::TsmMesh& mesh = file.meshes[0];
  EXPECT_EQ(mesh.name, "m_leg");
  // Eight corners of the box, split per side (one smoothing group and its
  // own texture coordinates per side): 24 vertices, 12 triangles.
  EXPECT_EQ(mesh.VertexCount(), 24u);
  EXPECT_EQ(mesh.triangles.size(), 12u);
  // Bones in discovery order: the first face's corners meet the hip first.
  ASSERT_EQ(file.bones.size(), 2u);
  EXPECT_EQ(file.bones[0].name, "Hip");
  EXPECT_EQ(file.bones[0].parent, -1);
  EXPECT_EQ(file.bones[1].name, "Knee");
  EXPECT_EQ(file.bones[1].parent, 0);
  EXPECT_NEAR(file.bones[1].bind.translation.y, 2.0f, 1e-6f); // relative to the hip, stored (x, z, y)

  // Weights as the skin gives them, per vertex in discovery order.
  std::size_t next = 0;
  for (std::uint32_t count : mesh.influenceCounts) {
    ASSERT_TRUE(count == 1 || count == 2);
    float sum = 0;
    for (std::uint32_t i = 0; i < count; ++i) sum += mesh.influences[next + i].weight;
    EXPECT_FLOAT_EQ(sum, 1.0f);
    if (count == 2) {
      EXPECT_EQ(mesh.influences[next].bone, 1u);
      EXPECT_FLOAT_EQ(mesh.influences[next].weight, 0.6f);
    }
    next += count;
  }
  // Posed by the bind records, the vertices are where the mesh is.
  EXPECT_LT(test::Hausdorff(test::SkinnedVertices(file, nullptr, 0), MeshWorld(*rig->mesh)), 1e-3f);
}

TEST(TsaExport, SampledPosesMatchTheRigAtEveryFrame) {
  auto rig = MakeLeg();
  ExportOptions tsmOptions = CharacterOptions(ExporterKind::TSM);
  auto mesh = RunBody(rig->scene, tsmOptions, ExporterKind::TSM);
  ExportOptions options = CharacterOptions(ExporterKind::TSA);
  ParseFrameList("0-10", options.frameRanges, options.frameTotal);
  auto run = RunBody(rig->scene, options, ExporterKind::TSA);
  ASSERT_EQ(run->result, kExportSucceeded);
  formats::TsmFile tsm = ReadTsmFile(mesh->path);
  formats::TsaFile tsa = ReadTsaFile(run->path);

  EXPECT_EQ(tsa.frameTotal, 11);
  ASSERT_EQ(tsa.SampleCount(), 11u);
  EXPECT_EQ(tsa.sampleFrames.back(), 10u);
  // Bones sorted by name.
  EXPECT_EQ(tsa.boneNames, (std::vector<std::string>{"Hip", "Knee"}));
  // At frame 10 the knee (at z = 3) is bent by 90 degrees about X: a top
  // corner (x, y, 4) goes to 0.6 (x, -1, y + 3) + 0.4 (x, y, 4).
  std::vector<Point3> expected;
  for (const Point3& v : rig->mesh->object->mesh().verts) {
    Point3 world = rig->mesh->GetObjTMAfterWSM(0).PointTransform(v);
    if (v.z > 0) world = Point3{world.x, -1.0f, world.y + 3.0f} * 0.6f + world * 0.4f;
    expected.push_back(test::StoredPoint(world));
  }
  EXPECT_LT(test::Hausdorff(test::SkinnedVertices(tsm, &tsa, 10), expected), 2e-3f);
  // Frame 0 is the rest pose; every frame in between is the rig's own pose.
  EXPECT_LT(test::Hausdorff(test::SkinnedVertices(tsm, &tsa, 0), MeshWorld(*rig->mesh)), 1e-3f);
  for (std::size_t sample : {3u, 7u}) {
    std::vector<Point3> posed;
    const TimeValue t = static_cast<TimeValue>(sample * 160);
    for (std::size_t v = 0; v < rig->mesh->object->mesh().verts.size(); ++v) {
      Point3 world = rig->mesh->GetObjTMAfterWSM(0).PointTransform(rig->mesh->object->mesh().verts[v]);
      Point3 sum;
      for (const SkinInfluence& influence : rig->mesh->skin->influences[v]) {
        Matrix3 toBone = Inverse(influence.bone->GetNodeTM(0));
        sum = sum + influence.bone->GetNodeTM(t).PointTransform(toBone.PointTransform(world)) * influence.weight;
      }
      posed.push_back(test::StoredPoint(sum));
    }
    EXPECT_LT(test::Hausdorff(test::SkinnedVertices(tsm, &tsa, sample), posed), 2e-3f) << "sample " << sample;
  }
}

TEST(TsaExport, SampleTimesFollowTheCompression) {
  struct Case {
    const char* frames;
    int compression;
    std::vector<std::int64_t> ticks;
  };
  const Case cases[] = {
      {"0-10", 50, {0, 320, 640, 960, 1280, 1600}},
      {"0-2", 0, {0, 160, 320}},
      {"0-20", 90, {0, 1600, 3200}},
      {"5,7-8", 0, {800, 1120, 1280}},
  };
  for (const Case& c : cases) {
    std::vector<FrameRange> ranges;
    int total = 0;
    ParseFrameList(c.frames, ranges, total);
    std::vector<std::int64_t> ticks;
    for (const AnimationSample& sample : SampleTimes(ranges, 160, c.compression)) {
      ticks.push_back(sample.tick);
      EXPECT_EQ(sample.frame, static_cast<std::uint32_t>(sample.tick / 160));
    }
    EXPECT_EQ(ticks, c.ticks) << c.frames << " at " << c.compression;
  }
  // The scene's range when no frames are given: 0 … 100 gives 101 samples.
  auto rig = MakeLeg();
  auto run = RunBody(rig->scene, CharacterOptions(ExporterKind::TSA), ExporterKind::TSA);
  formats::TsaFile tsa = ReadTsaFile(run->path);
  EXPECT_EQ(tsa.SampleCount(), 101u);
  EXPECT_EQ(tsa.frameTotal, 101);
}

// A rig under a scaled parent keeps its shape at rest: bind records and
// animation samples both drop the scale from the world transforms.
TEST(TsaExport, RigUnderAScaledParentDoesNotDistortAtRest) {
  auto rig = MakeLeg(Matrix3::Scale({2, 2, 2}) * Matrix3::Translation({1, 0, 0}), false);
  auto mesh = RunBody(rig->scene, CharacterOptions(ExporterKind::TSM), ExporterKind::TSM);
  ExportOptions options = CharacterOptions(ExporterKind::TSA);
  ParseFrameList("0", options.frameRanges, options.frameTotal);
  auto run = RunBody(rig->scene, options, ExporterKind::TSA);
  formats::TsmFile tsm = ReadTsmFile(mesh->path);
  formats::TsaFile tsa = ReadTsaFile(run->path);
  const std::vector<Point3> rest = MeshWorld(*rig->mesh);
  EXPECT_LT(test::Hausdorff(test::SkinnedVertices(tsm, nullptr, 0), rest), 1e-3f);
  EXPECT_LT(test::Hausdorff(test::SkinnedVertices(tsm, &tsa, 0), rest), 1e-3f);
  // The same bone transform in both files.
  for (std::size_t b = 0; b < tsa.boneNames.size(); ++b) {
    auto it = std::find_if(tsm.bones.begin(), tsm.bones.end(),
                           [&](const formats::TsmBone& bone) { return bone.name == tsa.boneNames[b]; });
    ASSERT_NE(it, tsm.bones.end());
    EXPECT_EQ(it->bind.axisX, tsa.BoneSample(0, b).axisX) << it->name;
    EXPECT_NEAR(it->bind.translation.x, tsa.BoneSample(0, b).translation.x, 1e-5f) << it->name;
  }
}

// The bind pose the host reports wins over the pose at time 0.
TEST(TsmExport, BindPoseQueryIsUsedInsteadOfTimeZero) {
  auto rig = MakeLeg();
  // At time 0 the knee is bent; the skin was bound with it straight.
  auto bent = std::make_shared<NodeAnimation>(*rig->knee->animation);
  bent->rotation.keys = {{0, Quat{std::sin(kHalfPi / 2), 0, 0, std::cos(kHalfPi / 2)}}};
  rig->knee->bindPose = rig->knee->GetNodeTM(0);
  rig->knee->animation = bent;
  auto run = RunBody(rig->scene, CharacterOptions(ExporterKind::TSM), ExporterKind::TSM);
  formats::TsmFile file = ReadTsmFile(run->path);
  EXPECT_LT(test::Hausdorff(test::SkinnedVertices(file, nullptr, 0), MeshWorld(*rig->mesh)), 1e-3f);
  EXPECT_EQ(file.bones[1].bind.axisY, (std::array<std::int16_t, 3>{0, 32767, 0})); // straight: up stays up
}

TEST(SkinnedExport, FaultsOfTheOriginalAreMended) {
  // No skin anywhere: boneCount 0 in both files, nothing read from an
  // empty table.
  {
    MemoryScene scene;
    test::AddBoxNode(scene, "m_box");
    auto tsm = RunBody(scene, CharacterOptions(ExporterKind::TSM), ExporterKind::TSM);
    auto tsa = RunBody(scene, CharacterOptions(ExporterKind::TSA), ExporterKind::TSA);
    EXPECT_TRUE(ReadTsmFile(tsm->path).bones.empty());
    formats::TsaFile anim = ReadTsaFile(tsa->path);
    EXPECT_TRUE(anim.boneNames.empty());
    EXPECT_TRUE(anim.boneSamples.empty());
  }
  // A backward range and a zero tick step are refused with a message and
  // no file.
  {
    auto rig = MakeLeg();
    ExportOptions options = CharacterOptions(ExporterKind::TSA);
    ParseFrameList("30-25", options.frameRanges, options.frameTotal);
    auto run = RunBody(rig->scene, options, ExporterKind::TSA);
    EXPECT_EQ(run->result, kExportFailed);
    EXPECT_FALSE(run->written);
    ASSERT_EQ(run->ui.boxes.size(), 1u);
    EXPECT_NE(run->ui.boxes[0].text.find("30-25 runs backwards"), std::string::npos);
    auto zero = RunBody(rig->scene, CharacterOptions(ExporterKind::TSA), ExporterKind::TSA, 0);
    EXPECT_EQ(zero->result, kExportFailed);
    EXPECT_FALSE(zero->written);
  }
  // Duplicate bone names name the bones, in both exporters.
  {
    auto rig = MakeLeg();
    rig->knee->SetName("Hip");
    for (ExporterKind kind : {ExporterKind::TSM, ExporterKind::TSA}) {
      auto run = RunBody(rig->scene, CharacterOptions(kind), kind);
      EXPECT_FALSE(run->written);
      ASSERT_FALSE(run->ui.boxes.empty());
      EXPECT_NE(run->ui.boxes.back().text.find("\"Hip\""), std::string::npos);
    }
  }
  // A mesh over the game's vertex limit is not written; the error says so.
  {
    MemoryScene scene;
    MemoryNode& big = scene.AddNode("m_big");
    big.object = MemoryObject::MakeMesh(MakeGrid(300, 220, 0.1f)); // 301 × 221 vertices
    test::AddBoxNode(scene, "m_small");
    auto run = RunBody(scene, CharacterOptions(ExporterKind::TSM), ExporterKind::TSM);
    formats::TsmFile file = ReadTsmFile(run->path);
    ASSERT_EQ(file.meshes.size(), 1u);
    EXPECT_EQ(file.meshes[0].name, "m_small");
    ASSERT_FALSE(run->ui.boxes.empty());
    EXPECT_NE(run->ui.boxes.back().text.find("m_big: 66521 vertices"), std::string::npos);
  }
}

TEST(SkinnedExport, MirroredBonesAreReportedOncePerBoneWhereWarningsAreOn) {
  for (bool warnings : {true, false}) {
    for (ExporterKind kind : {ExporterKind::TSM, ExporterKind::TSA}) {
      auto rig = MakeLeg(Matrix3(), false);
      rig->knee->localTM = Matrix3::Scale({-1, 1, 1}) * Matrix3::Translation({0, 0, 2});
      ExportOptions options = CharacterOptions(kind);
      options.showWarnings = warnings;
      auto run = RunBody(rig->scene, options, kind);
      int mirrored = 0;
      for (const auto& box : run->ui.boxes) {
        if (box.caption == kMirroredBoneCaption) {
          ++mirrored;
          EXPECT_EQ(box.text, "Knee");
        }
      }
      EXPECT_EQ(mirrored, warnings ? 1 : 0) << (kind == ExporterKind::TSM ? "tsm" : "tsa");
    }
  }
}

TEST(SkinnedExport, NameRulesPickMeshesAndTags) {
  MemoryScene scene;
  test::AddBoxNode(scene, "m_body");
  test::AddBoxNode(scene, "Bip01 Spine");
  test::AddBoxNode(scene, "prop");
  test::AddBoxNode(scene, "tag_hand").userProps = "slot = 1";
  scene.AddNode("t_weapon").object = MemoryObject::MakeHelper(kPointHelperClassId);
  scene.AddNode("Hips").object = MemoryObject::MakeJoint(); // joints are never tags
  MemoryNode& empty = scene.AddNode("m_empty");
  empty.object = MemoryObject::MakeMesh(TriMesh{});

  auto run = RunBody(scene, CharacterOptions(ExporterKind::TSM), ExporterKind::TSM);
  formats::TsmFile file = ReadTsmFile(run->path);
  ASSERT_EQ(file.meshes.size(), 1u);
  EXPECT_EQ(file.meshes[0].name, "m_body");
  ASSERT_EQ(file.tags.size(), 2u);
  EXPECT_EQ(file.tags[0].name, "tag_hand");
  EXPECT_EQ(file.tags[0].userText.text, "slot = 1");
  EXPECT_EQ(file.tags[1].name, "t_weapon");
  bool emptyBox = false;
  for (const auto& box : run->ui.boxes) emptyBox |= box.caption == kEmptyMeshCaption && box.text == "m_empty";
  EXPECT_TRUE(emptyBox);

  ExportOptions all = CharacterOptions(ExporterKind::TSM);
  all.onlyPrefixes = false;
  all.ignoreBip = false;
  all.helpersAsTags = false;
  formats::TsmFile every = ReadTsmFile(RunBody(scene, all, ExporterKind::TSM)->path);
  EXPECT_EQ(every.meshes.size(), 3u); // m_body, Bip01 Spine, prop
  ASSERT_EQ(every.tags.size(), 1u);   // only the "tag_" mesh
}

TEST(SkinnedExport, TagsAreSampledFromTheirObjectTransform) {
  auto rig = MakeLeg();
  MemoryNode& tag = rig->scene.AddNode("t_foot", rig->knee);
  tag.object = MemoryObject::MakeHelper();
  tag.localTM = Matrix3::Translation({0, 0, 2});
  ExportOptions options = CharacterOptions(ExporterKind::TSA);
  ParseFrameList("10", options.frameRanges, options.frameTotal);
  formats::TsaFile tsa = ReadTsaFile(RunBody(rig->scene, options, ExporterKind::TSA)->path);
  ASSERT_EQ(tsa.tagNames, (std::vector<std::string>{"t_foot"}));
  // The knee (at z = 3) bends 90 degrees: the tag 2 above it swings to y = -2.
  const formats::TransformRecord& record = tsa.TagSample(0, 0);
  EXPECT_NEAR(record.translation.x, 0.0f, 1e-5f);
  EXPECT_NEAR(record.translation.y, 3.0f, 1e-5f);  // z up
  EXPECT_NEAR(record.translation.z, -2.0f, 1e-5f); // y
}

TEST(TsmExport, TrianglesTakeTheirSlotsMaterial) {
  MemoryScene scene;
  MemoryNode& node = test::AddBoxNode(scene, "m_box");
  std::vector<Mtl*> subs{&scene.AddMaterial("A"), &scene.AddMaterial("B"), &scene.AddMaterial("C")};
  node.material = &scene.AddMultiMaterial("Multi", subs);
  auto run = RunBody(scene, CharacterOptions(ExporterKind::TSM), ExporterKind::TSM);
  formats::TsmFile file = ReadTsmFile(run->path);
  ASSERT_EQ(file.materials.size(), 3u);
  const formats::TsmMesh& mesh = file.meshes.at(0);
  EXPECT_EQ(mesh.materialSlots, 3u);
  // Side s (faces 2s, 2s + 1) has material id s, reduced modulo 3.
  for (std::size_t f = 0; f < mesh.triangles.size(); ++f) {
    EXPECT_EQ(mesh.triangles[f].material, static_cast<std::int32_t>((f / 2) % 3)) << f;
  }
  // Without a skin the vertices carry no influences.
  EXPECT_TRUE(mesh.influences.empty());
  EXPECT_EQ(node.object->mesh().faces[11].getMatID(), 5); // the scene's mesh is untouched
}

TEST(SkinnedExport, SphericalMappingNeverDividesByZero) {
  for (Point3 p : {Point3{0, 0, 0}, Point3{0, 0, 1}, Point3{0, 1, 0}, Point3{1, 0, 0}, Point3{0, -2, 0}}) {
    formats::Vec2f st = SphericalTexCoord(p);
    EXPECT_TRUE(std::isfinite(st.u) && std::isfinite(st.v)) << p.x << " " << p.y << " " << p.z;
  }
  formats::Vec2f side = SphericalTexCoord({1, 0, 0});
  EXPECT_FLOAT_EQ(side.v, 0.5f); // acos(0) / π
  EXPECT_FLOAT_EQ(side.u, 0.0f);
}

} // namespace
