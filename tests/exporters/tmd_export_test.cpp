// The model exporter's body on in-memory scenes.

#include "exporters/MDLExporter/export_tmd.h"
#include "formats/asset_codec.h"
#include "model_check.h"
#include "plugins/attributes/kivrel.h"
#include "recording_ui.h"
#include "scene_fixtures.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <set>

namespace {

using namespace exporters;
using namespace exporters::memory;
using test::AddBoxNode;
using test::RecordingUI;

// Everything one export run leaves behind: the recorded UI, the temporary directory and target
// path, the body's return code and the file read back. The return code is -1 until RunExport
// stores it, and the file stays default-constructed when nothing was read.
struct Export {
  RecordingUI ui;
  test::TempDir dir;
  std::string path;
  int result = -1;
  formats::TmdFile file;
};

// Runs the whole body into a temporary file and reads the file back.
std::unique_ptr<Export> RunExport(MemoryScene& scene, const ExportOptions& options, bool selectedOnly = false) {
  // Held on the heap and returned by pointer, so the ui whose address goes into the context and
  // the directory holding the file stay in one place for the whole test.
  auto run = std::make_unique<Export>();
  run->path = run->dir.File("model.tmd");
  ExportContext context;
  context.fileName = run->path;
  context.scene = &scene;
  context.ui = &run->ui;
  context.selectedOnly = selectedOnly;
  context.options = &options;
  run->result = ExportTmdBody(context);
  // The file is read back only after success and only when it exists. An export with nothing to
  // write also returns kExportSucceeded but creates no file, which leaves run->file empty.
  if (run->result == kExportSucceeded && std::filesystem::exists(run->path)) {
    run->file = test::ReadExportedTmd(run->path);
  }
  return run;
}

// One box translated by (10, 20, 30), so the node position becomes the mesh pivot with y and z
// swapped. Its 12 triangles give 36 corners, and consolidation shares them among 8 positions, 6
// normals (one per side) and 4 texture coordinates.
TEST(TmdExport, BoxConsolidatesToEightVerticesAndSixNormals) {
  MemoryScene scene;
  MemoryNode& node = AddBoxNode(scene, "Box");
  node.localTM = Matrix3::Translation({10, 20, 30});
  auto run = RunExport(scene, test::TmdOptions());
  ASSERT_EQ(run->result, kExportSucceeded);
  ASSERT_EQ(run->file.meshes.size(), 1u);
  const formats::MeshRecord& mesh = run->file.meshes[0];
  EXPECT_EQ(mesh.pivot, (formats::Vec3f{10, 30, 20})); // stored (x, z, y)
  EXPECT_EQ(mesh.CornerCount(), 36u);
  EXPECT_EQ(mesh.vertices.size(), 8u);
  EXPECT_EQ(mesh.normals.size(), 6u);
  EXPECT_EQ(mesh.uvs.size(), 4u);
  EXPECT_EQ(mesh.faceCount, 12u);
  ASSERT_EQ(mesh.groups.size(), 1u);
  EXPECT_EQ(mesh.groups[0].material, 0xFFFF); // no material
  // Group faces list corner indices in reverse order within each triangle, so the first face's
  // corners 0, 1, 2 appear as 2, 1, 0.
  EXPECT_EQ(mesh.groups[0].faces[0], (std::array<std::uint32_t, 3>{2, 1, 0}));
  // Sorted consolidation: the vertex table runs from the greatest value down.
  EXPECT_EQ(mesh.vertices.front(), (formats::Vec3f{1, 1, 1}));
  EXPECT_EQ(mesh.vertices.back(), (formats::Vec3f{-1, -1, -1}));
  // Every corner keeps its own position relative to the pivot.
  const TriMesh box = MakeBox(2, 2, 2);
  // Corner c belongs to face c / 3 at position c % 3, so corner 7 is face 2's second corner. Its
  // source vertex, swapped to (x, z, y), must equal the vertex its cornerVertex entry points to.
  // With the pivot at the node position, the box stays centred on zero.
  for (std::size_t corner = 0; corner < 36; ++corner) {
    Point3 p = box.verts[box.faces[corner / 3].v[corner % 3]];
    EXPECT_EQ(mesh.vertices[mesh.cornerVertex[corner]], (formats::Vec3f{p.x, p.z, p.y})) << corner;
  }
  // The box's bottom faces point down: latitude 128 in the unswapped frame.
  EXPECT_EQ(mesh.normals[mesh.cornerNormal[0]], (formats::PackedNormal{128, 0}));
  // The written file is also passed through test::LoadThroughCModel together with the records read
  // back.
  test::LoadThroughCModel(run->path, run->file);
}

// Two triangles over four positions, with corners 0 1 2 and 2 1 3, are exported three ways.
// Sorted: scene (1, 1, 0) stores as (1, 0, 1), the greatest value, so it takes index 0, and the
// origin takes index 3, giving corners 3 1 2 2 1 0. In order and merged: indices follow first use.
// Unmerged: each of the six corners gets its own entry, repeats included.
TEST(TmdExport, VertexOrderOptions) {
  // Two triangles sharing an edge, with a repeated position.
  TriMesh mesh;
  mesh.verts = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
  TriFace a, b;
  a.v = {0, 1, 2};
  b.v = {2, 1, 3};
  mesh.faces = {a, b};
  struct Case {
    const char* name;
    bool preserve;
    bool merge;
    std::vector<formats::Vec3f> vertices;
    std::vector<std::uint32_t> corners;
  };
  const std::vector<Case> cases{
      {"sorted", false, true, {{1, 0, 1}, {1, 0, 0}, {0, 0, 1}, {0, 0, 0}}, {3, 1, 2, 2, 1, 0}},
      {"in order, merged", true, true, {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {1, 0, 1}}, {0, 1, 2, 2, 1, 3}},
      {"in order, unmerged",
       true,
       false,
       {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {0, 0, 1}, {1, 0, 0}, {1, 0, 1}},
       {0, 1, 2, 3, 4, 5}},
  };
  for (const Case& c : cases) {
    MemoryScene scene;
    scene.AddNode("Quad").object = MemoryObject::MakeMesh(mesh);
    ExportOptions options = test::TmdOptions();
    options.preserveVertexOrder = c.preserve;
    options.mergeVertices = c.merge;
    // With normals switched off, and no map channels on the mesh, both hasNormals and hasUV are
    // expected to be 0.
    options.exportNormals = false;
    auto run = RunExport(scene, options);
    ASSERT_EQ(run->file.meshes.size(), 1u) << c.name;
    const formats::MeshRecord& out = run->file.meshes[0];
    EXPECT_EQ(out.vertices, c.vertices) << c.name;
    EXPECT_EQ(out.cornerVertex, c.corners) << c.name;
    EXPECT_EQ(out.hasNormals, 0) << c.name;
    EXPECT_EQ(out.hasUV, 0) << c.name;
  }
}

// A three-slot multi-material: face 0's id 5 gives slot 5 mod 3 = 2 (Blue), and face 1's id 0
// gives slot 0 (Red). All three sub-materials are listed, Green included though unused. Groups
// come in material order, so face 1 forms the first group. The closing check shows the reduction
// happened on a copy, since the scene mesh still holds 5.
TEST(TmdExport, MaterialIdsReduceOnACopyAndPickTheirSlot) {
  MemoryScene scene;
  MemoryMaterial& red = scene.AddMaterial("Red");
  MemoryMaterial& green = scene.AddMaterial("Green");
  MemoryMaterial& blue = scene.AddMaterial("Blue");
  MemoryMaterial& multi = scene.AddMultiMaterial("Multi", {&red, &green, &blue});
  TriMesh mesh = test::Triangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
  mesh.faces.push_back(mesh.faces[0]);
  mesh.faces[0].setMatID(5); // 5 mod 3 = slot 2
  mesh.faces[1].setMatID(0);
  MemoryNode& node = scene.AddNode("Tri");
  node.object = MemoryObject::MakeMesh(mesh);
  node.material = &multi;

  auto run = RunExport(scene, test::TmdOptions());
  ASSERT_EQ(run->file.materials.size(), 3u);
  const formats::MeshRecord& out = run->file.meshes[0];
  ASSERT_EQ(out.groups.size(), 2u);
  EXPECT_EQ(out.groups[0].material, 0); // Red, slot 0: face 1
  EXPECT_EQ(out.groups[0].faces, (std::vector<std::array<std::uint32_t, 3>>{{5, 4, 3}}));
  EXPECT_EQ(out.groups[1].material, 2); // Blue, slot 2: face 0
  EXPECT_EQ(out.groups[1].faces, (std::vector<std::array<std::uint32_t, 3>>{{2, 1, 0}}));
  // The scene keeps its ids.
  EXPECT_EQ(static_cast<MemoryObject&>(*node.object).mesh().faces[0].getMatID(), 5);
  test::LoadThroughCModel(run->path, run->file);
}

// The face id is 7 in every case. No material gives 0xFFFF, and a standard material gives 0. A
// one-slot multi gives 7 mod 1 = 0, and a multi with no slots gives 0xFFFF, just as with no
// material.
TEST(TmdExport, GroupMaterialForEveryKindOfNodeMaterial) {
  struct Case {
    const char* name;
    int subCount; // -1: a standard material, -2: none
    std::uint16_t expected;
  };
  const std::vector<Case> cases{
      {"no material", -2, 0xFFFF},
      {"standard material", -1, 0},
      {"multi with one slot maps to that slot", 1, 0},
      {"multi with no slots counts as one", 0, 0xFFFF},
  };
  for (const Case& c : cases) {
    MemoryScene scene;
    MemoryMaterial& plain = scene.AddMaterial("Plain");
    TriMesh mesh = test::Triangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    mesh.faces[0].setMatID(7);
    MemoryNode& node = scene.AddNode("Tri");
    node.object = MemoryObject::MakeMesh(mesh);
    if (c.subCount == -1) node.material = &plain;
    if (c.subCount >= 0) {
      // subCount copies of the same plain material fill the multi's slots; zero makes an empty
      // multi.
      std::vector<Mtl*> subs(static_cast<std::size_t>(c.subCount), &plain);
      node.material = &scene.AddMultiMaterial("Multi", subs);
    }
    auto run = RunExport(scene, test::TmdOptions());
    ASSERT_EQ(run->result, kExportSucceeded) << c.name;
    ASSERT_EQ(run->file.meshes[0].groups.size(), 1u) << c.name;
    EXPECT_EQ(run->file.meshes[0].groups[0].material, c.expected) << c.name;
  }
}

// Textures are listed per material in slot order, not in SetMap order, and by file name only,
// whether the path uses / or \. First adds wood.png (diffuse) and alpha.tga (opacity); the noise
// map is not a bitmap and adds nothing. Second adds wood.png for diffuse and then for reflection,
// yet both of its slots point back to texture 0.
TEST(TmdExport, TexturesAndMaterialRecords) {
  MemoryScene scene;
  MemoryTexmap& wood = scene.AddBitmap("C:\\maps\\textures/wood.png");
  MemoryTexmap& woodAgain = scene.AddBitmap("/other/dir/wood.png");
  MemoryTexmap& alpha = scene.AddBitmap("maps\\alpha.tga");
  MemoryTexmap& noise = scene.AddTexmap({0x1234, 0}); // not a bitmap
  MemoryMaterial& first = scene.AddMaterial("First");
  first.SetMap(kMapDiffuse, &wood);
  first.SetMap(kMapOpacity, &alpha, false); // listed, but switched off in the record
  first.SetMap(kMapBump, &noise);
  first.diffuse = {1.0f, 0.5f, 0.0f};
  first.specular = {1.2f, 0, 0};
  first.twoSided = true;
  first.shininess = 0.25f;
  first.shinStrength = 1.5f;
  MemoryMaterial& second = scene.AddMaterial("Second");
  second.SetMap(kMapReflection, &woodAgain);
  second.SetMap(kMapDiffuse, &woodAgain);
  AddBoxNode(scene, "A").material = &first;
  AddBoxNode(scene, "B").material = &second;
  AddBoxNode(scene, "C").material = &first; // already listed

  auto run = RunExport(scene, test::TmdOptions());
  const formats::TmdFile& file = run->file;
  ASSERT_EQ(file.textures.size(), 4u);
  EXPECT_EQ(file.textures[0].name, "wood.png");
  EXPECT_EQ(file.textures[1].name, "alpha.tga");
  EXPECT_EQ(file.textures[2].name, "wood.png"); // second material, diffuse
  EXPECT_EQ(file.textures[3].name, "wood.png"); // second material, reflection
  EXPECT_EQ(file.textures[3].index, 3u);
  ASSERT_EQ(file.materials.size(), 2u);
  const formats::MaterialRecord& a = file.materials[0];
  EXPECT_EQ(a.name, "First");
  EXPECT_EQ(a.twoSided, 1u);
  // Colour channels are scaled by 255: 0.5 gives 128, and a specular of 1.2 gives 306, written
  // without clamping to 255.
  EXPECT_EQ(a.diffuse, (formats::Color16{255, 128, 0}));
  EXPECT_EQ(a.specular, (formats::Color16{306, 0, 0}));
  EXPECT_FLOAT_EQ(a.shininess, 0.25f);
  EXPECT_FLOAT_EQ(a.shininessStrength, 1.5f);
  // Only the diffuse slot points at a texture. The opacity map is switched off and the bump map is
  // not a bitmap, so both stay -1.
  EXPECT_EQ(a.textureSlots, (std::array<std::int32_t, 7>{0, -1, -1, -1, -1, -1, -1}));
  EXPECT_EQ(a.properties, formats::MaterialProperties{});
  // Both slots of the second material refer to the first "wood.png".
  EXPECT_EQ(file.materials[1].textureSlots, (std::array<std::int32_t, 7>{0, -1, 0, -1, -1, -1, -1}));
  // Node C reuses First, which is listed once, so its group refers to material 0 and the material
  // count stays 2.
  EXPECT_EQ(file.meshes[2].groups[0].material, 0);
  test::LoadThroughCModel(run->path, run->file);
}

// A shell material contributes no record of its own: its unbaked material and the baked multi's
// sub-materials are listed, in that order.
TEST(TmdExport, ShellMaterialsCollectTheirSubMaterials) {
  MemoryScene scene;
  MemoryMaterial& unbaked = scene.AddMaterial("Unbaked");
  MemoryMaterial& bakedA = scene.AddMaterial("BakedA");
  MemoryMaterial& bakedB = scene.AddMaterial("BakedB");
  MemoryMaterial& bakedMulti = scene.AddMultiMaterial("BakedMulti", {&bakedA, &bakedB});
  MemoryMaterial& shell = scene.AddShellMaterial("Shell", &unbaked, &bakedMulti);
  AddBoxNode(scene, "Box").material = &shell;
  auto run = RunExport(scene, test::TmdOptions());
  std::vector<std::string> names;
  for (const auto& m : run->file.materials) names.push_back(m.name);
  EXPECT_EQ(names, (std::vector<std::string>{"Unbaked", "BakedA", "BakedB"}));
}

// A custom attribute with any owner class name and some parameters.
class TestAttrib : public CustAttrib {
public:
  // The block's description carries the owner class name the exporter looks at. Passing withBlock
  // false leaves no block, so NumParamBlocks reports 0 and GetParamBlock returns null.
  TestAttrib(const std::string& owner, std::vector<ParamDef> params, bool withBlock = true) {
    auto desc = std::make_shared<ParamBlockDesc>();
    desc->ownerClassName = owner;
    desc->params = std::move(params);
    if (withBlock) block_ = std::make_unique<ParamBlock2>(desc);
  }
  // Every TestAttrib reports the same class id, so the cases below differ only in owner class
  // name, parameters and whether a block exists.
  Class_ID ClassID() const override { return {1, 2}; }
  std::string GetName() const override { return "test"; }
  int NumParamBlocks() const override { return block_ ? 1 : 0; }
  IParamBlock2* GetParamBlock(int i) override { return i == 0 ? block_.get() : nullptr; }
  std::unique_ptr<CustAttrib> Clone() const override { return nullptr; }

private:
  std::unique_ptr<ParamBlock2> block_;
};

// Only the default value is set, and the TestAttrib cases never call SetValue, so each case gives
// its value here as the default.
ParamDef Param(int id, const char* name, ParamType type, ParamValue value) {
  ParamDef def;
  def.id = id;
  def.internalName = name;
  def.type = type;
  def.defaultValue = std::move(value);
  return def;
}

// The plug-in attribute's block is filled through SetValue and cloned into the material in the
// second case. Its expectation traces each value: colour key (1, 0, 1) becomes 255, 0, 255, the U
// spinner sets layer 0's scroll, and the second frame and time spinners set layer 1's frames.
TEST(TmdExport, EnginePropertiesFromAttributes) {
  kivrel::MatCustAttrib plugin; // what the attribute plug-in creates ("TL Mat")
  ParamBlock2& block = static_cast<ParamBlock2&>(*plugin.GetParamBlock(0));
  block.SetValue(kivrel::kColorKeyCheckbox, ParamValue::Int(1));
  block.SetValue(kivrel::kColorKey, ParamValue::Rgb({1, 0, 1}));
  block.SetValue(kivrel::kCollideable, ParamValue::Int(0));
  block.SetValue(kivrel::kDataIDSpinner, ParamValue::Int(42));
  block.SetValue(kivrel::kUSpinner, ParamValue::Float(0.5f));
  block.SetValue(kivrel::kHFSpinner2, ParamValue::Int(4));
  block.SetValue(kivrel::kTimeSpinner2, ParamValue::Float(0.25f));
  block.SetValue(kivrel::kRenderLastCheckbox, ParamValue::Int(1));

  struct Case {
    const char* name;
    std::function<void(CustAttribContainer&)> fill;
    std::function<void(formats::MaterialProperties&)> expect;
  };
  const std::vector<Case> cases{
      {"no attribute", [](CustAttribContainer&) {}, [](formats::MaterialProperties&) {}},
      {"the plug-in's TL Mat attribute", [&](CustAttribContainer& c) { c.AppendCustAttrib(plugin.Clone()); },
       [](formats::MaterialProperties& p) {
         p.collideable = 0;
         p.dataId = 42;
         p.hasColorKey = 1;
         p.colorKey = {255, 0, 255};
         p.layers[0].hasScroll = 1;
         p.layers[0].scrollU = 0.5f;
         p.layers[1].hasFrames = 1;
         p.layers[1].framesH = 4;
         p.layers[1].frameTime = 0.25f;
         p.renderLast = 1;
       }},
      {"QH Mat, names matched without case, read by the fixed id",
       [](CustAttribContainer& c) {
         // The two parameters differ only in the case of their name. The expected visible is 0,
         // the value under id 11, not 5 under id 9.
         c.AppendCustAttrib(std::make_unique<TestAttrib>(
             "QH Mat", std::vector<ParamDef>{Param(9, "visible", ParamType::Int, ParamValue::Int(5)),
                                             Param(11, "VISIBLE", ParamType::Int, ParamValue::Int(0))}));
       },
       [](formats::MaterialProperties& p) { p.visible = 0; }},
      {"a later attribute overrides and a blockless one is skipped",
       [](CustAttribContainer& c) {
         // The "QH Mat" value 3 is replaced by the later "Other" value 9, while the blockless
         // attribute between them changes nothing. Compare the next case, where the same "Other"
         // attribute on its own leaves every default.
         c.AppendCustAttrib(std::make_unique<TestAttrib>(
             "QH Mat", std::vector<ParamDef>{Param(10, "DataIDSpinner", ParamType::Int, ParamValue::Int(3))}));
         c.AppendCustAttrib(std::make_unique<TestAttrib>("Other", std::vector<ParamDef>{}, false));
         c.AppendCustAttrib(std::make_unique<TestAttrib>(
             "Other", std::vector<ParamDef>{Param(10, "DataIDSpinner", ParamType::Int, ParamValue::Int(9))}));
       },
       [](formats::MaterialProperties& p) { p.dataId = 9; }},
      {"an unknown class only: defaults",
       [](CustAttribContainer& c) {
         c.AppendCustAttrib(std::make_unique<TestAttrib>(
             "Other", std::vector<ParamDef>{Param(10, "DataIDSpinner", ParamType::Int, ParamValue::Int(9))}));
       },
       [](formats::MaterialProperties&) {}},
      {"a negative colour-key flag still writes its colour",
       [](CustAttribContainer& c) {
         // A colour-key flag of -1 is written as its 32-bit pattern 0xFFFFFFFF, and the colour (0,
         // 1, 0) is still written, as 0, 255, 0.
         c.AppendCustAttrib(std::make_unique<TestAttrib>(
             "QH Mat", std::vector<ParamDef>{Param(1, "ColorKeyCheckbox", ParamType::Int, ParamValue::Int(-1)),
                                             Param(0, "ColorKey", ParamType::Color, ParamValue::Rgb({0, 1, 0}))}));
       },
       [](formats::MaterialProperties& p) {
         p.hasColorKey = 0xFFFFFFFFu;
         p.colorKey = {0, 255, 0};
       }},
  };
  // Expected starts from default MaterialProperties, and each case's lambda sets only the fields
  // it changes.
  for (const Case& c : cases) {
    MemoryScene scene;
    MemoryMaterial& material = scene.AddMaterial("M");
    // Every case allocates a container, even the one that adds nothing, so an empty container is
    // exercised as well.
    c.fill(*static_cast<CustAttribContainer*>(material.AllocCustAttribContainer()));
    AddBoxNode(scene, "Box").material = &material;
    formats::MaterialProperties expected;
    c.expect(expected);
    auto run = RunExport(scene, test::TmdOptions());
    ASSERT_EQ(run->file.materials.size(), 1u) << c.name;
    EXPECT_EQ(run->file.materials[0].properties, expected) << c.name;
  }
}

// No container is allocated here. After the export the material must still have none, so reading
// attributes may not create one.
TEST(TmdExport, MaterialWithoutContainerGetsNoneMadeByTheExport) {
  MemoryScene scene;
  MemoryMaterial& material = scene.AddMaterial("M");
  AddBoxNode(scene, "Box").material = &material;
  RunExport(scene, test::TmdOptions());
  EXPECT_EQ(material.GetCustAttribContainer(), nullptr);
}

// The faces meet along the edge from vertex 0 to vertex 1. Groups that share no bit keep two face
// normals. A shared bit (1 with 1, or 3 with 2 through bit 2) averages the two fold vertices into
// one extra normal, 3 in all. Group 0 never smooths.
TEST(TmdExport, NormalsFollowSmoothingGroupsAndFallBackToTheFaceNormal) {
  // Two faces folded along the x axis: one in the XY plane (+Z normal), one
  // in the XZ plane (-Y normal).
  TriMesh mesh;
  mesh.verts = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  TriFace flat, wall;
  flat.v = {0, 1, 2};
  wall.v = {0, 3, 1};
  struct Case {
    const char* name;
    std::uint32_t flatGroup;
    std::uint32_t wallGroup;
    std::size_t normals;
  };
  const std::vector<Case> cases{
      {"separate groups keep face normals", 1, 2, 2},
      {"a shared group averages along the fold", 1, 1, 3}, // averaged on the fold, face normals elsewhere
      {"no smoothing: face normals", 0, 0, 2},
      {"groups sharing a bit merge", 3, 2, 3},
  };
  for (const Case& c : cases) {
    // flat and wall are reused across cases; their groups are overwritten before each copy into
    // the mesh.
    TriMesh m = mesh;
    flat.smGroup = c.flatGroup;
    wall.smGroup = c.wallGroup;
    m.faces = {flat, wall};
    MemoryScene scene;
    scene.AddNode("Fold").object = MemoryObject::MakeMesh(m);
    auto run = RunExport(scene, test::TmdOptions());
    const formats::MeshRecord& out = run->file.meshes[0];
    EXPECT_EQ(out.normals.size(), c.normals) << c.name;
    // Corner 2 of the flat face (vertex 2) is touched by the flat face only.
    EXPECT_EQ(out.normals[out.cornerNormal[2]], formats::EncodeNormal(0, 0, 1)) << c.name;
  }
}

// Two zero-area faces yield a single normal, the zero vector. The second mesh's specified +X
// normals are turned by the node's quarter turn about Z to +Y. Normals keep the scene's axes
// rather than (x, z, y), so +Y shows in n.y, and 0.03 allows for the packed encoding.
TEST(TmdExport, SpecifiedNormalsAreRotatedAndDegenerateFacesStayFinite) {
  TriMesh mesh = test::Triangle({0, 0, 0}, {0, 0, 0}, {0, 0, 0}); // zero area
  mesh.faces.push_back(mesh.faces[0]);
  MemoryScene scene;
  MemoryNode& node = scene.AddNode("Degenerate");
  node.object = MemoryObject::MakeMesh(mesh);
  auto run = RunExport(scene, test::TmdOptions());
  ASSERT_EQ(run->result, kExportSucceeded);
  EXPECT_EQ(run->file.meshes[0].normals.size(), 1u); // the zero vector, encoded without NaN

  TriMesh specified = test::Triangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
  specified.specifiedNormals = {{1, 0, 0}, {1, 0, 0}, {1, 0, 0}};
  MemoryScene rotated;
  MemoryNode& turned = rotated.AddNode("Turned");
  turned.object = MemoryObject::MakeMesh(specified);
  // The rotation acts first and the translation (5, 0, 0) is left unrotated; stored with y and z
  // swapped, it is still (5, 0, 0).
  turned.localTM = Matrix3::RotateZ(std::numbers::pi_v<float> / 2) * Matrix3::Translation({5, 0, 0});
  auto out = RunExport(rotated, test::TmdOptions());
  const formats::MeshRecord& m = out->file.meshes[0];
  ASSERT_EQ(m.normals.size(), 1u);
  formats::Vec3f n = formats::DecodeNormal(m.normals[0]);
  EXPECT_NEAR(n.x, 0.0f, 0.03f); // +X turned a quarter about Z is +Y
  EXPECT_NEAR(n.y, 1.0f, 0.03f);
  EXPECT_EQ(m.pivot, (formats::Vec3f{5, 0, 0}));
}

// Channel 0 gets two colour vertices, then three, each (1, 0.5, 0). With two, the face names
// indices 0, 1, 1 and no colours are written. With three, each corner gets 255, 128, 0.
TEST(TmdExport, VertexColoursOnlyWhenEveryCornerHasOne) {
  for (std::size_t colourVerts : {std::size_t{2}, std::size_t{3}}) {
    TriMesh mesh = test::Triangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    mesh.maps[0].supported = true;
    mesh.maps[0].verts.assign(colourVerts, Point3{1, 0.5f, 0});
    mesh.maps[0].faces = {{{0, 1, static_cast<std::uint32_t>(colourVerts - 1)}}};
    MemoryScene scene;
    scene.AddNode("Tri").object = MemoryObject::MakeMesh(mesh);
    auto run = RunExport(scene, test::TmdOptions());
    const auto& colors = run->file.meshes[0].colors;
    if (colourVerts < 3) {
      EXPECT_TRUE(colors.empty());
    } else {
      EXPECT_EQ(colors, std::vector<formats::Color16>(3, formats::Color16{255, 128, 0}));
    }
  }
}

// The spot at (1, 2, 3) stores as (1, 3, 2). With an identity rotation, the Y row (0, 1, 0) swaps
// to axisY (0, 0, 1), and the negated Z row (0, 0, -1) swaps to direction (0, -1, 0). Light type 9
// falls back to omni, and empty user properties give hasUserText 0.
TEST(TmdExport, LightsHelpersAndSplines) {
  MemoryScene scene;
  MemoryNode& light = scene.AddNode("Spot");
  light.object = MemoryObject::MakeLight(kFreeSpotLight, {1, 0.5f, 0.25f}, 2.0f);
  light.localTM = Matrix3::Translation({1, 2, 3});
  light.userProps = "flicker = 1";
  MemoryNode& odd = scene.AddNode("Odd");
  odd.object = MemoryObject::MakeLight(9, {1, 1, 1}, 1.0f);
  MemoryNode& dummy = scene.AddNode("Dummy");
  dummy.object = MemoryObject::MakeHelper(kDummyClassId);
  // Scale 2 is applied, then the translation: the position (4, 5, 6) stores as (4, 6, 5), and the
  // scaled rows are normalised. For helpers, axisY is the swapped Z row and axisZ the swapped Y
  // row.
  dummy.localTM = Matrix3::Scale({2, 2, 2}) * Matrix3::Translation({4, 5, 6});
  scene.AddNode("Point").object = MemoryObject::MakeHelper(kPointHelperClassId);
  scene.AddNode("Grid").object = MemoryObject::MakeHelper({0x99, 0});          // other helpers are dropped
  scene.AddNode("Camera").object = MemoryObject::MakeOther(0x20, {0x1001, 0}); // not exportable
  MemoryNode& path = scene.AddNode("Path");
  SplineShape shape;
  shape.splines.push_back({true, {{1, 0, 0}, {0, 1, 0}}});
  shape.splines.push_back({false, {{0, 0, 1}}});
  path.object = MemoryObject::MakeSpline(shape);
  // Knots are scaled by 2 and swapped but not translated: (1, 0, 0) → (2, 0, 0), (0, 1, 0) → (0,
  // 0, 2), (0, 0, 1) → (0, 2, 0). The translation (7, 8, 9) appears only as the position (7, 9,
  // 8).
  path.localTM = Matrix3::Scale({2, 2, 2}) * Matrix3::Translation({7, 8, 9});

  auto run = RunExport(scene, test::TmdOptions());
  ASSERT_EQ(run->result, kExportSucceeded);
  const formats::TmdFile& file = run->file;
  // No node here is a mesh, so there are no mesh records. Only the two lights, the dummy and point
  // helpers, and the spline are written.
  EXPECT_TRUE(file.meshes.empty());
  ASSERT_EQ(file.lights.size(), 2u);
  const formats::LightRecord& spot = file.lights[0];
  EXPECT_EQ(spot.name, "Spot");
  EXPECT_EQ(spot.type, formats::kLightFreeSpot);
  EXPECT_EQ(spot.position, (formats::Vec3f{1, 3, 2}));
  EXPECT_EQ(spot.axisX, (formats::Vec3f{1, 0, 0}));
  EXPECT_EQ(spot.axisY, (formats::Vec3f{0, 0, 1}));
  EXPECT_EQ(spot.direction, (formats::Vec3f{0, -1, 0})); // down the negated Z row
  EXPECT_EQ(spot.color, (formats::Color3f{1, 0.5f, 0.25f}));
  EXPECT_FLOAT_EQ(spot.intensity, 2.0f);
  EXPECT_EQ(spot.userText, (formats::UserText{1, "flicker = 1"}));
  EXPECT_EQ(file.lights[1].type, formats::kLightOmni); // unknown type
  EXPECT_EQ(file.lights[1].userText.hasUserText, 0);

  ASSERT_EQ(file.helpers.size(), 2u);
  EXPECT_EQ(file.helpers[0].name, "Dummy");
  EXPECT_EQ(file.helpers[0].position, (formats::Vec3f{4, 6, 5}));
  EXPECT_EQ(file.helpers[0].axisX, (formats::Vec3f{1, 0, 0})); // normalised
  EXPECT_EQ(file.helpers[0].axisY, (formats::Vec3f{0, 1, 0})); // the Z row is the file's Y
  EXPECT_EQ(file.helpers[0].axisZ, (formats::Vec3f{0, 0, 1}));
  EXPECT_EQ(file.helpers[1].name, "Point");

  ASSERT_EQ(file.splines.size(), 1u);
  const formats::SplineRecord& spline = file.splines[0];
  EXPECT_EQ(spline.position, (formats::Vec3f{7, 9, 8}));
  ASSERT_EQ(spline.splines.size(), 2u);
  EXPECT_EQ(spline.splines[0].closed, 1);
  // Knots take the rotation and scale but not the translation.
  EXPECT_EQ(spline.splines[0].knots, (std::vector<formats::Vec3f>{{2, 0, 0}, {0, 0, 2}}));
  EXPECT_EQ(spline.splines[1].knots, (std::vector<formats::Vec3f>{{0, 2, 0}}));
  test::LoadThroughCModel(run->path, run->file);
}

// A full export takes Shown, its child Nested, Unselected and Child, skipping the hidden box, the
// faceless mesh and the object-less group. Selected-only keeps just Shown and Child: Nested is not
// selected, and its parent's selection does not carry over.
TEST(TmdExport, HiddenUnselectedAndEmptyNodes) {
  MemoryScene scene;
  AddBoxNode(scene, "Shown").selected = true;
  AddBoxNode(scene, "Hidden").hidden = true;
  AddBoxNode(scene, "Unselected");
  scene.AddNode("Empty").object = MemoryObject::MakeMesh(TriMesh{}); // no faces
  scene.AddNode("Group");                                            // no object
  MemoryNode* parent = scene.FindNode("Shown");
  AddBoxNode(scene, "Child").selected = true;
  parent->AddChild("Nested").object = MemoryObject::MakeMesh(MakeBox(1, 1, 1));

  auto all = RunExport(scene, test::TmdOptions());
  EXPECT_EQ(all->file.meshes.size(), 4u); // Shown, Nested, Unselected, Child
  auto selected = RunExport(scene, test::TmdOptions(), true);
  EXPECT_EQ(selected->file.meshes.size(), 2u);
}

// The only node is hidden. The body still returns success, shows one message box, opens no
// progress and creates no file.
TEST(TmdExport, NothingToExportShowsAMessageAndWritesNothing) {
  MemoryScene scene;
  AddBoxNode(scene, "Hidden").hidden = true;
  auto run = RunExport(scene, test::TmdOptions());
  EXPECT_EQ(run->result, kExportSucceeded);
  ASSERT_EQ(run->ui.boxes.size(), 1u);
  EXPECT_EQ(run->ui.boxes[0].text, "No Data to Export.");
  EXPECT_EQ(run->ui.boxes[0].caption, "No Data");
  EXPECT_FALSE(std::filesystem::exists(run->path));
  EXPECT_TRUE(run->ui.progress.empty());
}

// The target's directory does not exist. The body returns kExportFailed without a message box and
// leaves no progress window open.
TEST(TmdExport, UnwritableTargetFailsSilently) {
  MemoryScene scene;
  AddBoxNode(scene, "Box");
  test::TempDir dir;
  RecordingUI ui;
  ExportOptions options = test::TmdOptions();
  ExportContext context;
  context.fileName = dir.File("missing/dir/model.tmd");
  context.scene = &scene;
  context.ui = &ui;
  context.options = &options;
  EXPECT_EQ(ExportTmdBody(context), kExportFailed);
  EXPECT_TRUE(ui.boxes.empty());
  EXPECT_FALSE(ui.progressOpen);
}

// The scale option goes into the file's scale field. The listed messages name each stage for the
// node, then lights, helpers and splines. Each is only searched for, so their order and any other
// messages are not checked.
TEST(TmdExport, ProgressMessagesAndScale) {
  MemoryScene scene;
  AddBoxNode(scene, "Crate");
  ExportOptions options = test::TmdOptions();
  options.scale = 2.5f;
  auto run = RunExport(scene, options);
  EXPECT_FLOAT_EQ(run->file.scale, 2.5f);
  test::LoadThroughCModel(run->path, run->file);
  const auto& p = run->ui.progress;
  EXPECT_EQ(run->ui.progressCaption, "Exporting...");
  EXPECT_EQ(p.front(), "Starting Export");
  for (const char* expected :
       {"Exporting Crate\n", "Exporting Crate - Consolidating...\n", "Exporting Crate - Gathering 0%\n",
        "Exporting Crate - Gathering 91%\n", "Crate - Consolidating Normals 97%\n",
        "Crate - Consolidating Vertices 0%\n", "Crate - Consolidating UVs 50%\n", "Exporting Crate - Faces...\n",
        "Exporting Lights\n", "Exporting Helpers\n", "Exporting Splines\n"}) {
    EXPECT_NE(std::find(p.begin(), p.end(), expected), p.end()) << expected;
  }
  EXPECT_FALSE(run->ui.progressOpen);
  EXPECT_TRUE(run->ui.boxes.empty());
}

// A 2000-character name survives whole as the material name, as the texture name once the
// directory is stripped, and inside the progress text.
TEST(TmdExport, LongNamesAreNeverCut) {
  std::string longName(2000, 'n');
  MemoryScene scene;
  MemoryMaterial& material = scene.AddMaterial(longName);
  material.SetMap(kMapDiffuse, &scene.AddBitmap("dir/" + longName + ".png"));
  AddBoxNode(scene, longName).material = &material;
  auto run = RunExport(scene, test::TmdOptions());
  EXPECT_EQ(run->file.materials[0].name, longName);
  EXPECT_EQ(run->file.textures[0].name, longName + ".png");
  const auto& p = run->ui.progress;
  EXPECT_NE(std::find(p.begin(), p.end(), "Exporting " + longName + " - Faces...\n"), p.end());
}

} // namespace
