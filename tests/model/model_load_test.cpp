// CModel loading: render modes and the order of their rules, images per
// slot, material indices, two-sided doubling, vertex building, pivots,
// limits, collision mesh, helpers, lights and splines.

#include <gtest/gtest.h>

#include <cmath>

#include "model/model_materials.h"
#include "model_fixtures.h"
#include "render/cube_texture.h"
#include "render/material.h"

namespace {

using model::RenderMode;
using test::MaterialWith;
using test::MeshBuilder;
using test::TriangleAt;

// What one slot of a row receives: nothing, an opaque PNG, a PNG with alpha, a table entry whose
// file is never written, a cube DDS, or index 99, past the 48-entry table this test builds.
enum SlotFile {
  kNone,
  kRgb,
  kRgba,
  kMissing,
  kCubeDds,
  kOutOfRange
};

// `expected` is the render mode; `blend` and `writesDepth` are the flags the row's CMaterial must
// report.
struct ModeRow {
  const char* label;
  // diffuse, opacity, reflection, self-illumination, bump, refraction, filter
  std::array<SlotFile, 7> slots;
  bool renderFirst = false;
  bool renderLast = false;
  bool colourKey = false;
  RenderMode expected = RenderMode::Opaque;
  enum Blend {
    kUnblended,
    kAlphaBlend,
    kAdditive
  } blend = kUnblended;
  bool writesDepth = true;
};

class ModelLoadTest : public test::ModelFixture {};

TEST_F(ModelLoadTest, RenderModesFollowTheirRulesInOrder) {
  // The rows fix the rules and their precedence. Render-last wins over render-first. A colour key
  // alone gives Alpha. Filter is ignored beside self-illumination. A reflection mask whose diffuse
  // file is missing blends additively. An out-of-range index counts as no image.
  const std::vector<ModeRow> rows = {
      {"diffuse", {kRgb, kNone, kNone, kNone, kNone, kNone, kNone}, false, false, false, RenderMode::Opaque},
      {"diffuse with its own alpha",
       {kRgba, kNone, kNone, kNone, kNone, kNone, kNone},
       false,
       false,
       false,
       RenderMode::Alpha},
      {"opacity", {kRgb, kRgb, kNone, kNone, kNone, kNone, kNone}, false, false, false, RenderMode::Alpha},
      {"opacity first", {kRgb, kRgb, kNone, kNone, kNone, kNone, kNone}, true, false, false, RenderMode::AlphaFirst},
      {"opacity last", {kRgb, kRgb, kNone, kNone, kNone, kNone, kNone}, false, true, false, RenderMode::AlphaLast},
      {"opacity first and last",
       {kRgb, kRgb, kNone, kNone, kNone, kNone, kNone},
       true,
       true,
       false,
       RenderMode::AlphaLast},
      {"colour key", {kRgb, kNone, kNone, kNone, kNone, kNone, kNone}, false, false, true, RenderMode::Alpha},
      {"self-illumination only",
       {kNone, kNone, kNone, kRgb, kNone, kNone, kNone},
       false,
       false,
       false,
       RenderMode::SelfIllumOnly},
      {"diffuse and self-illumination",
       {kRgb, kNone, kNone, kRgb, kNone, kNone, kNone},
       false,
       false,
       false,
       RenderMode::Opaque},
      // Self-illumination sets Opaque, but the opacity image merged into the
      // base gives it alpha again.
      {"opacity with self-illumination",
       {kRgb, kRgb, kNone, kRgb, kNone, kNone, kNone},
       false,
       false,
       false,
       RenderMode::Alpha},
      {"filter only", {kNone, kNone, kNone, kNone, kNone, kNone, kRgb}, false, false, false, RenderMode::FilterOnly},
      {"filter ignored beside self-illumination",
       {kNone, kNone, kNone, kRgb, kNone, kNone, kRgb},
       false,
       false,
       false,
       RenderMode::SelfIllumOnly},
      {"reflection", {kRgb, kNone, kRgb, kNone, kNone, kNone, kNone}, false, false, false, RenderMode::Reflective},
      {"reflection and refraction",
       {kRgb, kNone, kRgb, kNone, kNone, kRgb, kNone},
       false,
       false,
       false,
       RenderMode::ReflectiveImage},
      {"reflection with own cube",
       {kRgb, kNone, kRgb, kNone, kNone, kCubeDds, kNone},
       false,
       false,
       false,
       RenderMode::ReflectiveOwnCube},
      {"bump", {kRgb, kNone, kNone, kNone, kRgb, kNone, kNone}, false, false, false, RenderMode::NormalMapped},
      {"reflection with opacity",
       {kRgb, kRgb, kRgb, kNone, kNone, kNone, kNone},
       false,
       false,
       false,
       RenderMode::Reflective,
       ModeRow::kAlphaBlend},
      {"reflection with opacity, last",
       {kRgb, kRgb, kRgb, kNone, kNone, kNone, kNone},
       false,
       true,
       false,
       RenderMode::ReflectiveLast,
       ModeRow::kAlphaBlend,
       false},
      {"refraction with opacity, last",
       {kRgb, kRgb, kRgb, kNone, kNone, kRgb, kNone},
       false,
       true,
       false,
       RenderMode::ReflectiveImageLast,
       ModeRow::kAlphaBlend,
       false},
      {"own cube with opacity, last",
       {kRgb, kRgb, kRgb, kNone, kNone, kCubeDds, kNone},
       false,
       true,
       false,
       RenderMode::ReflectiveOwnCubeLast,
       ModeRow::kAlphaBlend,
       false},
      {"reflection mask without its picture",
       {kMissing, kRgb, kRgb, kNone, kNone, kNone, kNone},
       false,
       false,
       false,
       RenderMode::Reflective,
       ModeRow::kAdditive},
      {"texture index outside the table",
       {kOutOfRange, kNone, kNone, kNone, kNone, kNone, kNone},
       false,
       false,
       false,
       RenderMode::Opaque},
  };
  // All rows go into one file, so every rule is checked against a single load.
  formats::TmdFile file;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const ModeRow& row = rows[r];
    std::array<std::int32_t, 7> slots{-1, -1, -1, -1, -1, -1, -1};
    for (std::size_t s = 0; s < 7; ++s) {
      if (row.slots[s] == kNone) continue;
      // 99 is past the end of the table, which holds 48 entries here.
      if (row.slots[s] == kOutOfRange) {
        slots[s] = 99;
        continue;
      }
      // For example, row 16, slot 2 gives "m16s2.png", which the model later reports as
      // "M16S2.PNG".
      const std::string name =
          "m" + std::to_string(r) + "s" + std::to_string(s) + (row.slots[s] == kCubeDds ? ".dds" : ".png");
      if (row.slots[s] == kRgb) Image(name, 0xFF808080u);
      // kMissing writes no file, but its table entry is still pushed, so the model names an image
      // that cannot be read.
      if (row.slots[s] == kRgba) Image(name, 0x80FF0000u, true);
      if (row.slots[s] == kCubeDds) test::WriteCubeDds(dir, "MODELS/" + name, 4);
      slots[s] = static_cast<std::int32_t>(file.textures.size());
      file.textures.push_back({name, static_cast<std::uint32_t>(file.textures.size())});
    }
    formats::MaterialRecord material = MaterialWith(row.label, slots);
    // Row r's material gets index r and row r's triangle uses material r, so each row becomes its
    // own subset and subset r matches row r.
    material.index = static_cast<std::uint32_t>(r);
    material.properties.renderFirst = row.renderFirst;
    material.properties.renderLast = row.renderLast;
    if (row.colourKey) {
      material.properties.hasColorKey = 1;
      // The key is set only when the row asks for colour keying; only row 6 does.
      material.properties.colorKey = {255, 0, 300}; // a component past 255 stays in its byte
    }
    file.materials.push_back(material);
    // Each triangle sits at x = r, so triangles do not overlap and no vertices are shared between
    // rows.
    file.meshes.push_back(TriangleAt(static_cast<float>(r), static_cast<std::uint16_t>(r)));
  }
  CModel* model = Load(file);
  ASSERT_TRUE(model->IsLoaded());
  ASSERT_EQ(model->Subsets().size(), rows.size());
  for (std::size_t r = 0; r < rows.size(); ++r) {
    SCOPED_TRACE(rows[r].label);
    const model::ModelSubset& subset = model->Subsets()[r];
    EXPECT_EQ(subset.mode, rows[r].expected) << model::RenderModeName(subset.mode);
    // The mode is recorded on both the subset and the material record, and the two must agree.
    EXPECT_EQ(model->Materials()[r].mode, rows[r].expected);
    ASSERT_NE(subset.material, nullptr);
    const MaterialFlags& flags = subset.material->Flags();
    EXPECT_EQ(flags.blendAlpha, rows[r].blend == ModeRow::kAlphaBlend);
    EXPECT_EQ(flags.blendAdditive, rows[r].blend == ModeRow::kAdditive);
    EXPECT_EQ(flags.writesDepth, rows[r].writesDepth);
    // Only plain Reflective and ReflectiveLast set the reflective flag; the image and own-cube
    // variants do not.
    const bool isReflective =
        rows[r].expected == RenderMode::Reflective || rows[r].expected == RenderMode::ReflectiveLast;
    EXPECT_EQ(flags.reflective, isReflective);
  }
  // The reflection image is the alpha source; the opacity image is not used.
  const std::size_t withOpacity = 16;
  // Row 16: image 1 of the material is the reflection image (slot 2, "S2"), not the opacity image
  // (slot 1).
  EXPECT_NE(model->Materials()[withOpacity].images[1].find("S2.PNG"), std::string::npos)
      << model->Materials()[withOpacity].images[1];
  EXPECT_TRUE(model->Subsets()[withOpacity].material->Flags().hasAlphaImage);
  // Colour key: a simple material of image 0 with the packed key.
  const CMaterial* keyed = model->Subsets()[6].material;
  EXPECT_TRUE(keyed->Flags().colourKeyed);
  EXPECT_TRUE(keyed->ImageName(1).empty());
  // A filter image makes the overlay multiplicative, anything else additive.
  EXPECT_EQ(model->Subsets()[10].material->OverlayKind(), CMaterial::kOverlayMultiplicative);
  // Row 11 also has a filter image, but beside self-illumination the filter is ignored, so its
  // overlay is additive.
  EXPECT_EQ(model->Subsets()[11].material->OverlayKind(), CMaterial::kOverlayAdditive);
  // Row 21's index 99 leaves the diffuse image name empty rather than failing the load.
  EXPECT_TRUE(model->Materials()[21].images[0].empty());
  EXPECT_TRUE(model->HasReflectiveSubsets());
}

TEST_F(ModelLoadTest, MaterialRecordsGiveLightingAndTextureAnimation) {
  formats::TmdFile file;
  file.textures = {{"skin.png", 0}};
  Image("skin.png");
  formats::MaterialRecord m = MaterialWith("Skin", {0, -1, -1, -1, -1, -1, -1});
  // The diffuse green of 51 gives 51 / 255 = 0.2.
  m.diffuse = {255, 51, 0};
  m.ambient = {0, 255, 0};
  m.specular = {255, 255, 255};
  m.selfIllumColor = {0, 0, 255};
  m.shininess = 0.25f;
  // With these values the expected specular red is 255 × strength 0.5 → 0.5, and shininess 0.25
  // gives power 25.
  m.shininessStrength = 0.5f;
  m.properties.dataId = 42;
  // Layer 0 is expected to give a scrolling flip book of 4 columns by 2 rows with vertical speed
  // -0.25; layer 1 scrolls without a flip book.
  m.properties.layers[0] = {1, 0.5f, -0.25f, 1, 4, 2, 0.1f};
  m.properties.layers[1] = {1, 0.0f, 1.5f, 0, 1, 1, 0.0f};
  file.materials = {m};
  file.meshes = {TriangleAt(0, 0)};
  CModel* model = Load(file);
  const CMaterial* material = model->Subsets().at(0).material;
  ASSERT_NE(material, nullptr);
  const render::Material& lighting = material->Lighting();
  EXPECT_FLOAT_EQ(lighting.diffuse.g, 0.2f);
  EXPECT_FLOAT_EQ(lighting.diffuse.a, 1.0f);
  EXPECT_FLOAT_EQ(lighting.ambient.g, 1.0f);
  EXPECT_FLOAT_EQ(lighting.specular.r, 0.5f);
  EXPECT_FLOAT_EQ(lighting.emissive.b, 1.0f);
  EXPECT_FLOAT_EQ(lighting.power, 25.0f);
  EXPECT_EQ(material->DataId(), 42u);
  EXPECT_TRUE(material->Animation(0).flipBook);
  EXPECT_EQ(material->Animation(0).columns, 4);
  EXPECT_EQ(material->Animation(0).rows, 2);
  EXPECT_TRUE(material->Animation(0).scroll);
  EXPECT_FLOAT_EQ(material->Animation(0).speedV, -0.25f);
  EXPECT_TRUE(material->Animation(1).scroll);
  EXPECT_FALSE(material->Animation(1).flipBook);
}

TEST_F(ModelLoadTest, FaceGroupMaterialsAreClampedToTheLastMaterial) {
  formats::TmdFile file;
  file.materials = {MaterialWith("A"), MaterialWith("B"), MaterialWith("C")};
  file.materials[2].twoSided = 1;
  // 0xFFFF (no material) and 7 (past the end) both mean the last material.
  file.meshes = {MeshBuilder()
                     .Vertex(0, 0, 0)
                     .Vertex(1, 0, 0)
                     .Vertex(0, 1, 0)
                     .Vertex(1, 1, 0)
                     .Face(0, 1, 2, 0xFFFF)
                     .Face(1, 3, 2, 7)
                     .Face(0, 2, 3, 1)
                     .Build()};
  // Loads geometry only, so the test checks index clamping without creating any CMaterial.
  CModel* model = Load(file, false);
  ASSERT_EQ(model->Subsets().size(), 2u);
  // Subsets follow material order, not face order: material 1 comes first even though its face is
  // last.
  EXPECT_EQ(model->Subsets()[0].materialIndex, 1u);
  EXPECT_EQ(model->Subsets()[1].materialIndex, 2u);
  EXPECT_EQ(model->Subsets()[1].triangleCount, 4u); // two-sided doubles both
  // The builder opens a new group whenever the material changes, so 0xFFFF, 7 and 1 make three
  // groups. TriangleCount counts source faces without the two-sided copies.
  EXPECT_EQ(model->FaceGroupCount(), 3u);
  EXPECT_EQ(model->TriangleCount(), 3u);

  formats::TmdFile none; // no materials at all: one plain material
  none.meshes = {TriangleAt(0, 0xFFFF)};
  CModel* bare = Load(none, true, false, "MODELS/bare.tmd");
  EXPECT_EQ(bare->MaterialCount(), 1u);
  ASSERT_EQ(bare->Subsets().size(), 1u);
  EXPECT_EQ(bare->Subsets()[0].mode, RenderMode::Opaque);
  // The plain material made for a file without materials has no CMaterial.
  EXPECT_EQ(bare->Subsets()[0].material, nullptr);
}

TEST_F(ModelLoadTest, TwoSidedSubsetsRepeatEveryTriangleReversed) {
  formats::TmdFile file;
  file.materials = {MaterialWith("Front"), MaterialWith("Both")};
  file.materials[1].twoSided = 1;
  file.meshes = {MeshBuilder()
                     .Vertex(0, 0, 0)
                     .Vertex(1, 0, 0)
                     .Vertex(0, 1, 0)
                     .Vertex(1, 1, 0)
                     .Face(0, 1, 2, 0)
                     .Face(0, 1, 2, 1)
                     .Face(1, 3, 2, 1)
                     .Build()};
  CModel* model = Load(file, false);
  ASSERT_EQ(model->Subsets().size(), 2u);
  const model::ModelSubset& both = model->Subsets()[1];
  ASSERT_EQ(both.triangleCount, 4u);
  EXPECT_TRUE(both.twoSided);
  const auto& idx = model->Indices();
  for (std::uint32_t t = 0; t < 2; ++t) {
    // All reversed copies follow all front triangles. For t = 0 the front triangle is at
    // firstIndex..+2 and its copy at firstIndex+6..+8.
    const std::size_t front = both.firstIndex + t * 3, back = both.firstIndex + (t + 2) * 3;
    // The copy lists the same vertices from the other end, which flips the winding.
    EXPECT_EQ(idx[front], idx[back + 2]);
    EXPECT_EQ(idx[front + 1], idx[back + 1]);
    EXPECT_EQ(idx[front + 2], idx[back]);
  }
  EXPECT_EQ(model->Subsets()[0].triangleCount, 1u);
}

TEST_F(ModelLoadTest, VerticesAreSharedOnlyWhenNormalAndCoordinateMatch) {
  formats::TmdFile file;
  file.materials = {MaterialWith("M")};
  // A quad: two faces share two vertices. The second mesh has a seam at one
  // shared corner and the third has neither coordinates nor normals.
  auto quad = [](MeshBuilder builder) {
    return builder.Vertex(0, 0, 0, 0, 0)
        .Vertex(1, 0, 0, 1, 0)
        .Vertex(0, 1, 0, 0, 1)
        .Vertex(1, 1, 0, 1, 1)
        .Face(0, 1, 2, 0)
        .Face(1, 3, 2, 0);
  };
  // The second mesh's corner 3 is the first corner of face 1, which is vertex 1. That vertex
  // already has coordinate (1, 0) at corner 1, so the seam splits it into two and the mesh gives 5
  // vertices. The third mesh has pivot x = 10, so its vertices are the ones at x ≥ 9.5.
  file.meshes = {quad(MeshBuilder()).Build(), quad(MeshBuilder({5, 0, 0})).CornerUV(3, 0.5f, 0.5f).Build(),
                 quad(MeshBuilder({10, 0, 0})).NoUVs().NoNormals().Build()};
  CModel* model = Load(file, false);
  ASSERT_TRUE(model->IsLoaded());
  EXPECT_EQ(model->Vertices().size(), 4u + 5u + 4u);
  int plain = 0;
  for (const model::ModelVertex& v : model->Vertices()) {
    // Only the third mesh's vertices are checked here.
    if (v.x < 9.5f) continue;
    ++plain;
    EXPECT_EQ(v.u, 0.0f);
    EXPECT_EQ(v.v, 0.0f);
    // A mesh without coordinates or normals gets coordinate (0, 0) and the up normal (0, 1, 0).
    EXPECT_EQ(v.nx, 0.0f);
    EXPECT_EQ(v.ny, 1.0f);
    EXPECT_EQ(v.nz, 0.0f);
  }
  EXPECT_EQ(plain, 4);
  // Coordinates are (u, -v); the normal straight up in the source frame is
  // the file's y axis.
  for (const model::ModelVertex& v : model->Vertices()) {
    if (v.x != 0.0f || v.y != 1.0f) continue;
    EXPECT_EQ(v.v, -1.0f);
    EXPECT_NEAR(v.ny, 1.0f, 1e-5f);
  }
  // Each subset's range covers its vertices.
  for (const model::ModelSubset& subset : model->Subsets()) {
    for (std::uint32_t i = 0; i < subset.triangleCount * 3; ++i) {
      const std::uint32_t index = model->Indices()[subset.firstIndex + i];
      // Each subset's minVertex and maxVertex must bound every index it draws.
      EXPECT_GE(index, subset.minVertex);
      EXPECT_LE(index, subset.maxVertex);
    }
  }
}

TEST_F(ModelLoadTest, PivotsAndScalePlaceMeshesUnlessPivotsAreIgnored) {
  formats::TmdFile file;
  file.scale = 2.0f;
  file.materials = {MaterialWith("M")};
  // Source x 1 to 2 plus pivot 10 gives 11 to 12, and × scale 2 gives 22 to 24. Without the pivot
  // it is 2 to 4, and y 3 × 2 gives 6 in both cases.
  file.meshes = {MeshBuilder({10, 0, 0}).Vertex(1, 0, 0).Vertex(2, 0, 0).Vertex(1, 3, 0).Face(0, 1, 2, 0).Build()};
  struct Case {
    bool ignorePivots;
    float minX, maxX;
  };
  for (const Case& c : {Case{false, 22, 24}, Case{true, 2, 4}}) {
    // Each case loads its own file name.
    CModel* model = Load(file, false, c.ignorePivots, c.ignorePivots ? "MODELS/a.tmd" : "MODELS/b.tmd");
    ASSERT_TRUE(model->IsLoaded());
    EXPECT_FLOAT_EQ(model->Bounds().min.x, c.minX);
    EXPECT_FLOAT_EQ(model->Bounds().max.x, c.maxX);
    EXPECT_FLOAT_EQ(model->Bounds().max.y, 6.0f);
    EXPECT_FLOAT_EQ(model->Positions().front().x >= c.minX ? 1.0f : 0.0f, 1.0f);
  }
}

TEST_F(ModelLoadTest, ModelsNeedingMoreThan65536VerticesAreRefused) {
  struct Case {
    std::uint32_t triangles;
    bool loads;
  };
  // Every triangle has three vertices of its own, so nothing welds. 21845 × 3 = 65535 vertices
  // loads; 21846 × 3 = 65538 is refused.
  for (const Case& c : {Case{21845, true}, Case{21846, false}}) {
    formats::TmdFile file;
    file.materials = {MaterialWith("M")};
    MeshBuilder builder;
    for (std::uint32_t t = 0; t < c.triangles; ++t) {
      const float x = static_cast<float>(t);
      builder.Vertex(x, 0, 0).Vertex(x, 1, 0).Vertex(x, 0, 1).Face(t * 3, t * 3 + 1, t * 3 + 2, 0);
    }
    file.meshes = {builder.Build()};
    // Each count uses its own file.
    CModel* model = Load(file, false, false, "MODELS/big" + std::to_string(c.triangles) + ".tmd");
    EXPECT_EQ(model->IsLoaded(), c.loads) << c.triangles;
    EXPECT_EQ(model->Subsets().empty(), !c.loads);
    // A refused model keeps no drawable geometry.
    EXPECT_EQ(model->Geometry().Drawable(), c.loads);
  }
}

TEST_F(ModelLoadTest, GeometryOnlyLoadsRequestNoMaterials) {
  formats::TmdFile file;
  file.textures = {{"skin.png", 0}, {"mask.png", 1}};
  Image("skin.png");
  Image("mask.png");
  file.materials = {MaterialWith("M", {0, 1, -1, -1, -1, -1, -1})};
  file.meshes = {TriangleAt(0, 0)};
  // Without materials no CMaterial is made, yet the mode is still taken from the record: Alpha
  // here, from the opacity slot.
  CModel* model = Load(file, false);
  ASSERT_EQ(model->Subsets().size(), 1u);
  EXPECT_EQ(model->Subsets()[0].material, nullptr);
  EXPECT_EQ(model->Subsets()[0].mode, RenderMode::Alpha);
  EXPECT_EQ(resources.Cache<CMaterial>().Size(), 0u);
}

TEST_F(ModelLoadTest, InvisibleMaterialsHideSubsetsAndOnlyCollideableOnesCollide) {
  formats::TmdFile file;
  file.materials = {MaterialWith("Wall"), MaterialWith("Ghost")};
  // Ghost is both invisible and not collideable, and it covers the third face.
  file.materials[1].properties.visible = 0;
  file.materials[1].properties.collideable = 0;
  file.meshes = {MeshBuilder()
                     .Vertex(0, 0, 0)
                     .Vertex(1, 0, 0)
                     .Vertex(0, 1, 0)
                     .Vertex(1, 1, 0)
                     .Face(0, 1, 2, 0)
                     .Face(1, 3, 2, 0)
                     .Face(0, 1, 3, 1)
                     .Build()};
  CModel* model = Load(file, false);
  ASSERT_EQ(model->Subsets().size(), 2u);
  EXPECT_TRUE(model->Subsets()[0].visible);
  EXPECT_FALSE(model->Subsets()[1].visible);
  const model::CollisionMesh& collision = model->Collision();
  // Only Wall's two faces collide. Their six corners weld into four points, because the two faces
  // share two corners.
  EXPECT_EQ(collision.Triangles().size(), 2u);
  EXPECT_EQ(collision.Points().size(), 4u); // the shared corners are welded
  for (const render::Vec3& n : collision.Normals()) EXPECT_NEAR(render::Length(n), 1.0f, 1e-5f);
  EXPECT_FLOAT_EQ(collision.Bounds().max.x, 1.0f);
  // The first box bounds the collision triangles, which reach y = 1.
  EXPECT_FLOAT_EQ(collision.Boxes()[0].max.y, 1.0f);
}

TEST_F(ModelLoadTest, LightsHelpersAndSplinesAreScaledAndKeptInOrder) {
  formats::TmdFile file;
  file.scale = 2.0f;
  formats::LightRecord light;
  light.name = "Key";
  light.type = formats::kLightDirectional;
  light.position = {1, 2, 3};
  light.direction = {0, -1, 0};
  light.color = {1, 0.5f, 0};
  light.intensity = 3;
  light.userText = {1, "range=5"};
  formats::HelperRecord helper;
  helper.name = "CAMERA";
  helper.position = {0, 1, 0};
  helper.axisX = {1, 0, 0};
  helper.axisY = {0, 1, 0};
  helper.axisZ = {0, 0, 1};
  formats::SplineRecord spline;
  spline.name = "CAMERAPATH";
  spline.position = {1, 0, 0};
  spline.splines = {{1, {{0, 0, 0}, {1, 0, 0}}}, {0, {{5, 5, 5}}}};
  file.lights = {light};
  file.helpers = {helper, helper};
  file.helpers[1].name = "SKYBOX";
  file.splines = {spline};
  CModel* model = Load(file, false);
  ASSERT_TRUE(model->IsLoaded());
  ASSERT_EQ(model->Lights().size(), 1u);
  // Positions are scaled: z 3 × 2 = 6. The direction is not scaled.
  EXPECT_FLOAT_EQ(model->Lights()[0].position.z, 6.0f);
  EXPECT_FLOAT_EQ(model->Lights()[0].direction.y, -1.0f);
  EXPECT_EQ(model->Lights()[0].userText, "range=5");
  ASSERT_EQ(model->Helpers().size(), 2u);
  EXPECT_EQ(model->Helpers()[1].name, "SKYBOX");
  // Helper positions are scaled too: y 1 × 2 = 2.
  EXPECT_FLOAT_EQ(model->Helpers()[0].position.y, 2.0f);
  EXPECT_FLOAT_EQ(model->Helpers()[0].orientation.m[2][2], 1.0f);
  ASSERT_EQ(model->Splines().size(), 1u);
  const model::ModelSpline& path = model->Splines()[0];
  // The first spline's flag of 1 makes the path closed. Its points and origin are scaled: x 1 × 2
  // = 2.
  EXPECT_TRUE(path.closed);
  ASSERT_EQ(path.points.size(), 2u); // only the first spline of the shape
  EXPECT_FLOAT_EQ(path.points[1].x, 2.0f);
  EXPECT_FLOAT_EQ(path.origin.x, 2.0f);
}

TEST_F(ModelLoadTest, UnreadableFilesGiveCachedEmptyModels) {
  formats::TmdFile file;
  file.materials = {MaterialWith("M")};
  file.meshes = {TriangleAt(0, 0)};
  std::vector<std::uint8_t> bytes = formats::WriteTmd(file);
  // Cutting 7 bytes from the end leaves a file that cannot be read in full.
  bytes.resize(bytes.size() - 7);
  dir.Write("MODELS/cut.tmd", bytes);
  for (const char* name : {"MODELS/missing.tmd", "MODELS/cut.tmd"}) {
    // Both a missing file and a cut file give a non-null model that holds nothing.
    CModel* model = GetModel(resources, device, name);
    ASSERT_NE(model, nullptr);
    EXPECT_FALSE(model->IsLoaded());
    EXPECT_TRUE(model->Subsets().empty());
    // Recorded calls are cleared first, so any draw recorded next must come from this model.
    device.ClearRecords();
    model->Draw(device, render::Matrix::Identity(), {0, 0, 1});
    EXPECT_TRUE(device.Draws().empty());
    // The failed load stays cached, so a second request returns the same empty model instead of
    // reading the file again.
    EXPECT_EQ(GetModel(resources, device, name), model); // not retried
  }
}

TEST_F(ModelLoadTest, ModelsAreSharedByKeyAndReleaseTheirMaterials) {
  formats::TmdFile file;
  file.textures = {{"skin.png", 0}};
  Image("skin.png");
  file.materials = {MaterialWith("M", {0, -1, -1, -1, -1, -1, -1})};
  file.meshes = {TriangleAt(0, 0)};
  WriteModel("MODELS/box.tmd", file);
  // The key ignores letter case, backslash versus slash and doubled slashes, so both spellings
  // reach the same model.
  CModel* first = GetModel(resources, device, "models\\BOX.tmd");
  EXPECT_EQ(GetModel(resources, device, "MODELS//box.TMD"), first);
  // Passing these load arguments explicitly yields a different model object from the same file.
  CModel* separate = GetModel(resources, device, "MODELS/box.tmd", {}, false, true, true);
  EXPECT_NE(separate, first);
  const CMaterial* material = first->Subsets().at(0).material;
  EXPECT_EQ(separate->Subsets().at(0).material, material);        // materials are shared
  EXPECT_EQ(resources.Cache<CMaterial>().RefCount(material), 2u); // one per subset
  for (int i = 0; i < 2; ++i) resources.Release(first);
  resources.Release(separate);
  EXPECT_EQ(resources.PurgeUnused(), 3u); // both models, then the material they held
  EXPECT_EQ(resources.Cache<CMaterial>().Size(), 0u);
}

} // namespace

namespace {

// Names are upper-cased. Everything up to the last backslash is dropped. Forward-slash folders
// stay only when the path is relative and has no "..", "." or empty part; otherwise only the file
// name is kept. "video/" has no file name and gives an empty string.
TEST(ModelTextureNamesTest, SubfoldersStayOnlyWhenTheyCannotLeaveTheFolder) {
  struct Case {
    const char* stored;
    const char* used;
  };
  const Case cases[] = {
      {"deck.png", "DECK.PNG"},
      {"VIDEO/screen.avi", "VIDEO/SCREEN.AVI"},
      {"a/b/c.png", "A/B/C.PNG"},
      {"C:\\maps\\wood.png", "WOOD.PNG"},
      {"maps\\video/screen.avi", "VIDEO/SCREEN.AVI"},
      {"../secret.png", "SECRET.PNG"},
      {"video/../../x.png", "X.PNG"},
      {"./x.png", "X.PNG"},
      {"/etc/x.png", "X.PNG"},
      {"c:/maps/x.png", "X.PNG"},
      {"video//x.png", "X.PNG"},
      {"video/", ""},
  };
  std::vector<formats::TextureEntry> entries;
  // Each entry's index is its position, so names[i] must belong to cases[i].
  for (const Case& c : cases) entries.push_back({c.stored, static_cast<std::uint32_t>(entries.size())});
  const std::vector<std::string> names = model::ModelTextureNames(entries);
  // There is one name per entry, in table order, including the entry that comes out empty.
  ASSERT_EQ(names.size(), entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) EXPECT_EQ(names[i], cases[i].used) << cases[i].stored;
}

} // namespace
