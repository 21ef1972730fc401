// Real files through the Assimp host into the model exporter, the sidecar,
// and the command-line exporter.

#include "exporters/MDLExporter/export_tmd.h"
#include "exporters/hosts/assimp/assimp_scene.h"
#include "formats/asset_codec.h"
#include "model_check.h"
#include "real_files.h"
#include "recording_ui.h"
#include "support/temp_dir.h"

#include <assimp/mesh.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>

namespace {

using namespace exporters;
using namespace exporters::assimp_host;

// Loads `input` and exports it with the default model options.
formats::TmdFile LoadAndExport(const std::string& input, const std::string& textureDir, LoadResult* keep = nullptr) {
  LoadOptions options;
  options.textureDirectory = textureDir;
  // LoadScene also reads the sidecar named after the input and collects warnings; callers can
  // inspect both through keep.
  LoadResult loaded = LoadScene(input, options);
  EXPECT_NE(loaded.scene, nullptr) << loaded.error;
  // On a failed load an empty TmdFile comes back once the non-fatal EXPECT has recorded the error,
  // so callers then fail on their own size checks.
  if (!loaded.scene) return {};
  test::RecordingUI ui;
  ExportOptions exportOptions = ExportOptions::Defaults(ExporterKind::TMD);
  ExportContext context;
  // The model is written into the texture directory, which is also where exported texture files
  // land, as the glTF test checks.
  context.fileName = textureDir + "/out.tmd";
  context.scene = loaded.scene.get();
  context.ui = &ui;
  context.options = &exportOptions;
  EXPECT_EQ(ExportTmdBody(context), kExportSucceeded);
  formats::TmdFile file = test::ReadExportedTmd(context.fileName);
  // Reading the file back through the game's model loader shows that the export also loads in the
  // game, not only that it parses.
  test::LoadThroughCModel(context.fileName, file);
  // Moving the result out keeps the scene alive for callers that query its nodes and warnings
  // after the export.
  if (keep) *keep = std::move(loaded);
  return file;
}

TEST(AssimpHost, GltfMeshLightHelperAndEmbeddedTexture) {
  test::TempDir dir;
  std::string input = dir.Write("floor.gltf", test::GltfQuad());
  formats::TmdFile file = LoadAndExport(input, dir.Path());

  ASSERT_EQ(file.meshes.size(), 1u);
  const formats::MeshRecord& mesh = file.meshes[0];
  // Y up (0, 0, 5) is Z up (0, −5, 0), stored (x, z, y).
  EXPECT_EQ(mesh.pivot, (formats::Vec3f{0, 0, -5}));
  // Six corners are the quad's two triangles, which share four vertices.
  EXPECT_EQ(mesh.CornerCount(), 6u);
  EXPECT_EQ(mesh.vertices.size(), 4u);
  for (const formats::Vec3f& v : mesh.vertices) EXPECT_FLOAT_EQ(v.y, 1.0f); // the file's up stays up
  // Every corner faces the same way, so one encoded normal serves the whole quad.
  ASSERT_EQ(mesh.normals.size(), 1u);
  EXPECT_EQ(mesh.normals[0], formats::EncodeNormal(0, 0, 1));
  EXPECT_EQ(mesh.uvs.size(), 4u);
  // Winding: the quad faces up; the stored corner order (2, 1, 0) of the
  // mirrored file frame keeps it front-facing for the game.
  ASSERT_EQ(mesh.groups.size(), 1u);

  ASSERT_EQ(file.materials.size(), 1u);
  EXPECT_EQ(file.materials[0].name, "Stone");
  ASSERT_EQ(file.textures.size(), 1u);
  EXPECT_EQ(file.materials[0].textureSlots[formats::kSlotDiffuse], 0);
  EXPECT_TRUE(std::filesystem::exists(dir.File(file.textures[0].name))) << file.textures[0].name;
  // Bytes 1 to 3 of a PNG signature are the letters PNG, so this shows the embedded image was
  // written out as PNG data.
  EXPECT_EQ(dir.Read(file.textures[0].name).substr(1, 3), "PNG");

  ASSERT_EQ(file.lights.size(), 1u);
  EXPECT_EQ(file.lights[0].name, "Lamp");
  EXPECT_EQ(file.lights[0].position, (formats::Vec3f{0, 3, 0}));
  EXPECT_FLOAT_EQ(file.lights[0].intensity, 2.0f / 54.35f); // candela: 54.35 cd is the game's 1
  EXPECT_EQ(file.lights[0].color, (formats::Color3f{1, 0.5f, 0.25f}));
  ASSERT_EQ(file.helpers.size(), 1u);
  EXPECT_EQ(file.helpers[0].name, "Marker");
  EXPECT_EQ(file.helpers[0].position, (formats::Vec3f{2, 0, 0}));
}

TEST(AssimpHost, ObjMaterialsBecomeSlotsOfOneMesh) {
  test::TempDir dir;
  dir.Write("cube.mtl", test::ObjCubeMtl());
  std::string input = dir.Write("cube.obj", test::ObjCube());
  formats::TmdFile file = LoadAndExport(input, dir.Path());
  ASSERT_EQ(file.meshes.size(), 1u);
  const formats::MeshRecord& mesh = file.meshes[0];
  // Twelve faces are the cube's six sides split into two triangles each, over its eight corner
  // positions.
  EXPECT_EQ(mesh.faceCount, 12u);
  EXPECT_EQ(mesh.vertices.size(), 8u);
  EXPECT_EQ(mesh.normals.size(), 6u); // hard edges: one normal per side
  // There is one face group per material: OBJ materials become slots of the single mesh, not
  // separate meshes.
  ASSERT_EQ(mesh.groups.size(), 2u);
  std::set<std::string> names;
  for (const auto& m : file.materials) names.insert(m.name);
  EXPECT_TRUE(names.count("Red") && names.count("Blue"));
  EXPECT_NE(mesh.groups[0].material, mesh.groups[1].material);
  EXPECT_EQ(mesh.groups[0].faces.size() + mesh.groups[1].faces.size(), 12u);
  ASSERT_EQ(file.textures.size(), 1u);
  // Only one of the two materials carries a texture map, so exactly one texture record is
  // exported.
  EXPECT_EQ(file.textures[0].name, "red.png");
}

TEST(AssimpHost, ThreeDsAndFbxKeepTheirZUpFrame) {
  test::TempDir dir;
  {
    std::string input = dir.Write("tri.3ds", test::ThreeDsTriangle());
    formats::TmdFile file = LoadAndExport(input, dir.Path());
    ASSERT_EQ(file.meshes.size(), 1u);
    EXPECT_EQ(file.meshes[0].faceCount, 1u);
    ASSERT_EQ(file.materials.size(), 1u);
    EXPECT_EQ(file.materials[0].name, "Green");
    // The 3DS material colour comes through on the 0 to 255 scale.
    EXPECT_EQ(file.materials[0].diffuse, (formats::Color16{0, 255, 0}));
    // The triangle lies in the 3DS ground plane: the file's up is 0.
    for (const formats::Vec3f& v : file.meshes[0].vertices) EXPECT_NEAR(v.y, 0.0f, 1e-5f);
  }
  {
    std::string input = dir.Write("wedge.fbx", test::FbxTriangle());
    LoadResult loaded;
    formats::TmdFile file = LoadAndExport(input, dir.Path(), &loaded);
    ASSERT_EQ(file.meshes.size(), 1u);
    // The node's translation (1, 2, 3) is stored (x, z, y) as (1, 3, 2).
    EXPECT_EQ(file.meshes[0].pivot, (formats::Vec3f{1, 3, 2}));
    for (const formats::Vec3f& v : file.meshes[0].vertices) EXPECT_NEAR(v.y, 0.0f, 1e-5f);
    ASSERT_EQ(file.materials.size(), 1u);
    EXPECT_EQ(file.materials[0].name, "Steel");
    ASSERT_NE(loaded.scene, nullptr);
    memory::MemoryNode* wedge = loaded.scene->FindNode("Wedge");
    ASSERT_NE(wedge, nullptr);
    // The FBX user-defined properties reach the node's user property buffer.
    EXPECT_EQ(wedge->GetUserPropBuffer(), "spin = 2");
  }
}

TEST(AssimpHost, SidecarAddsAttributesFlagsAndSplines) {
  test::TempDir dir;
  dir.Write("cube.mtl", test::ObjCubeMtl());
  std::string input = dir.Write("cube.obj", test::ObjCube());
  // Alongside valid entries, the sidecar holds three that should each give a warning without
  // failing the load: an unknown parameter (Bogus), a material the scene lacks (Missing) and a
  // knot that is not a point ("bad").
  dir.Write("cube.obj.strumvale.json", R"({
    "materials": {
      "Red": {"attributes": [{"class": "TL Mat", "parameters": {
        "Collideable": false, "DataIDSpinner": 40000, "VSpinner": 0.5, "HFSpinner": 4, "Bogus": 1}}]},
      "Missing": {"attributes": []}
    },
    "nodes": {"Cube": {"userText": "door = 1"}},
    "splines": [{"name": "Path", "position": [1, 2, 3], "userText": "loop",
                 "splines": [{"closed": true, "knots": [[0, 0, 0], [1, 0, 0], "bad"]}]}]
  })");
  LoadResult loaded;
  formats::TmdFile file = LoadAndExport(input, dir.Path(), &loaded);
  const formats::MaterialRecord* red = nullptr;
  for (const auto& m : file.materials) {
    if (m.name == "Red") red = &m;
  }
  ASSERT_NE(red, nullptr);
  EXPECT_EQ(red->properties.collideable, 0u);
  EXPECT_EQ(red->properties.dataId, 32767u); // held to the attribute's range
  // Setting VSpinner alone switches scrolling on for layer 0.
  EXPECT_EQ(red->properties.layers[0].hasScroll, 1u);
  EXPECT_FLOAT_EQ(red->properties.layers[0].scrollV, 0.5f);
  EXPECT_EQ(red->properties.layers[0].framesH, 4);
  // HFSpinner 4 sets four horizontal frames, while the frame time stays at 0.1 s.
  EXPECT_FLOAT_EQ(red->properties.layers[0].frameTime, 0.1f);
  ASSERT_EQ(file.splines.size(), 1u);
  // The sidecar position [1, 2, 3] is stored (x, z, y) like node translations.
  EXPECT_EQ(file.splines[0].position, (formats::Vec3f{1, 3, 2}));
  EXPECT_EQ(file.splines[0].userText.text, "loop");
  ASSERT_EQ(file.splines[0].splines.size(), 1u);
  // The "bad" knot is skipped, which leaves the two valid points of the closed spline.
  EXPECT_EQ(file.splines[0].splines[0].knots.size(), 2u);
  EXPECT_EQ(loaded.scene->FindNode("Cube")->GetUserPropBuffer(), "door = 1");
  std::string warnings;
  for (const auto& w : loaded.warnings) warnings += w + "\n";
  EXPECT_NE(warnings.find("Bogus"), std::string::npos) << warnings;
  EXPECT_NE(warnings.find("Missing"), std::string::npos) << warnings;
  // Each skipped entry is named in the warnings.
  EXPECT_NE(warnings.find("knot"), std::string::npos) << warnings;
}

TEST(AssimpHost, HiddenAndSelectedFromTheSidecar) {
  test::TempDir dir;
  dir.Write("cube.mtl", test::ObjCubeMtl());
  std::string input = dir.Write("cube.obj", test::ObjCube());
  dir.Write("cube.obj.strumvale.json", R"({"nodes": {"Cube": {"hidden": true}}})");
  LoadResult loaded = LoadScene(input, {});
  ASSERT_NE(loaded.scene, nullptr);
  // The sidecar's hidden flag sets the node's hidden state.
  EXPECT_TRUE(loaded.scene->FindNode("Cube")->IsNodeHidden());
  dir.Write("cube.obj.strumvale.json", "[1, 2");
  // A sidecar that is not a JSON object fails the whole load; it is not ignored.
  LoadResult broken = LoadScene(input, {});
  EXPECT_EQ(broken.scene, nullptr);
  EXPECT_NE(broken.error.find("not a JSON object"), std::string::npos);
}

TEST(AssimpHost, UnreadableInputsGiveAnError) {
  test::TempDir dir;
  for (const char* name : {"missing.obj", "garbage.gltf", "empty.fbx"}) {
    // missing.obj is never written, garbage.gltf gets text that is not JSON, and empty.fbx gets no
    // bytes at all.
    if (std::string(name) != "missing.obj") dir.Write(name, std::string(name) == "empty.fbx" ? "" : "{ not json");
    LoadResult loaded = LoadScene(dir.File(name), {});
    EXPECT_EQ(loaded.scene, nullptr) << name;
    EXPECT_FALSE(loaded.error.empty()) << name;
  }
  // An empty buffer with a format hint also gives no scene.
  EXPECT_EQ(LoadSceneFromMemory({}, "obj", {}).scene, nullptr);
}

TEST(AssimpHost, SmoothingGroupsFromNormals) {
  // Two triangles sharing an edge: equal normals on the edge make one
  // region; different normals two regions with different bits.
  TriMesh mesh;
  // Vertices 3 and 4 repeat the positions of 1 and 2, so the two triangles share that edge by
  // position only, not by index.
  mesh.verts = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 1}};
  TriFace a, b;
  a.v = {0, 1, 2};
  b.v = {3, 5, 4};
  mesh.faces = {a, b};
  // Normals are given per vertex; with all six along +Z the shared edge is smooth.
  std::vector<Point3> smooth(6, Point3{0, 0, 1});
  auto same = DeriveSmoothingGroups(mesh, smooth);
  EXPECT_EQ(same[0], same[1]);
  std::vector<Point3> hard = smooth;
  // Turning the second face's normals 45° away makes the shared edge hard.
  hard[3] = hard[4] = hard[5] = {0.7f, 0, 0.7f};
  auto split = DeriveSmoothingGroups(mesh, hard);
  EXPECT_NE(split[0], 0u);
  EXPECT_NE(split[1], 0u);
  // Disjoint bits mean the two faces share no smoothing group.
  EXPECT_EQ(split[0] & split[1], 0u);
}

// A triangle mesh, indexed as given, with normals and one
// texture-coordinate set.
struct TestMesh {
  std::vector<aiVector3D> positions, normals, uvs;
  std::vector<std::array<unsigned, 3>> faces;
};

// Builds an Assimp triangle mesh with one face per index triple; normals and texture coordinates
// must be as long as positions, because mNumVertices covers all three arrays, and every array is
// allocated with new[] for the aiMesh destructor to release.
std::unique_ptr<aiMesh> MakeAiMesh(const TestMesh& t) {
  auto mesh = std::make_unique<aiMesh>();
  mesh->mPrimitiveTypes = aiPrimitiveType_TRIANGLE;
  mesh->mNumVertices = static_cast<unsigned>(t.positions.size());
  mesh->mVertices = new aiVector3D[t.positions.size()];
  std::copy(t.positions.begin(), t.positions.end(), mesh->mVertices);
  mesh->mNormals = new aiVector3D[t.normals.size()];
  std::copy(t.normals.begin(), t.normals.end(), mesh->mNormals);
  mesh->mTextureCoords[0] = new aiVector3D[t.uvs.size()];
  std::copy(t.uvs.begin(), t.uvs.end(), mesh->mTextureCoords[0]);
  mesh->mNumFaces = static_cast<unsigned>(t.faces.size());
  mesh->mFaces = new aiFace[t.faces.size()];
  for (std::size_t f = 0; f < t.faces.size(); ++f) {
    mesh->mFaces[f].mNumIndices = 3;
    mesh->mFaces[f].mIndices = new unsigned[3]{t.faces[f][0], t.faces[f][1], t.faces[f][2]};
  }
  return mesh;
}

TEST(AssimpHost, VertexJoiningOnlyWhereItCouldChangeTheMesh) {
  // A quad of two triangles sharing the edge 1-2, indexed.
  const TestMesh quad{{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}},
                      std::vector<aiVector3D>(4, aiVector3D(0, 0, 1)),
                      {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}},
                      {{0, 1, 2}, {2, 1, 3}}};
  // The same quad with the shared edge's vertices given twice: vertex 4
  // equals vertex 1; vertex 5 differs from vertex 2 in its texture
  // coordinate (a seam), so vertex 4 alone decides.
  TestMesh split = quad;
  split.positions.insert(split.positions.end(), {{1, 0, 0}, {0, 1, 0}});
  split.normals.insert(split.normals.end(), 2, aiVector3D(0, 0, 1));
  split.uvs.insert(split.uvs.end(), {{1, 0, 0}, {0.5f, 0.5f, 0}});
  split.faces[1] = {5, 4, 3};
  split.faces.push_back({0, 3, 2}); // still indexed: vertices used twice
  auto with = [&](auto change) {
    TestMesh t = split;
    change(t);
    return t;
  };
  const struct {
    const char* name;
    TestMesh mesh;
    bool needed;
  } cases[] = {
      {"indexed, no vertex twice", quad, false},
      {"an equal vertex given twice", split, true},
      {"-0 equals +0", with([](TestMesh& t) {
         // Negative zero still matches vertex 1, since -0.0f == 0.0f.
         t.positions[4] = {1, -0.0f, -0.0f};
       }),
       true},
      {"normals within joining distance", with([](TestMesh& t) {
         // A normal off by 1e-6 in one component still counts as equal.
         t.normals[4] = {1e-6f, 0, 1};
       }),
       true},
      {"texture seam", with([](TestMesh& t) {
         // With vertex 4's texture coordinate moved away from vertex 1's, neither duplicate
         // matches any other vertex, so joining could not change the mesh.
         t.uvs[4] = {0.5f, 0, 0};
       }),
       false},
      {"hard edge", with([](TestMesh& t) {
         // A normal at right angles to vertex 1's makes vertex 4 a distinct corner on a hard edge.
         t.normals[4] = {0, 1, 0};
       }),
       false},
      {"another position", with([](TestMesh& t) { t.positions[4].x = 1.0000001f; }), false},
      {"an unused vertex", with([](TestMesh& t) {
         // Pointing the second face back at vertices 1 and 2 leaves vertices 4 and 5 used by no
         // face; the test expects joining to be needed then.
         t.faces[1] = {2, 1, 3};
       }),
       true},
      {"one vertex per corner",
       {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {5, 0, 0}, {6, 0, 0}, {5, 1, 0}},
        std::vector<aiVector3D>(6, aiVector3D(0, 0, 1)),
        std::vector<aiVector3D>(6),
        {{0, 1, 2}, {3, 4, 5}}},
       true},
  };
  // Each case builds a fresh aiMesh, which is freed at the end of its expression.
  for (const auto& c : cases) EXPECT_EQ(NeedsJoining(*MakeAiMesh(c.mesh)), c.needed) << c.name;
}

// The command-line tool, as a user runs it.
int RunTool(const std::string& arguments) {
  // Both output streams are discarded, so only the exit status is checked.
  std::string command = std::string(STRUMVALE_EXPORT_TOOL) + " " + arguments + " 2>/dev/null >/dev/null";
  int status = std::system(command.c_str());
  // A tool ended by a signal reports -1, which matches no expected status.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(ExportTool, ExitCodesAndOptions) {
  test::TempDir dir;
  dir.Write("cube.mtl", test::ObjCubeMtl());
  std::string input = dir.Write("cube.obj", test::ObjCube());
  EXPECT_EQ(RunTool("tmd " + input + " " + dir.File("cube.tmd") + " --scale 0.5 --preserve-order --no-merge"), 0);
  formats::TmdFile file = test::ReadExportedTmd(dir.File("cube.tmd"));
  EXPECT_FLOAT_EQ(file.scale, 0.5f);
  ASSERT_EQ(file.meshes.size(), 1u);
  // 36 vertices are 12 triangles × 3 corners, written unmerged and in corner order, as the flags
  // ask.
  EXPECT_EQ(file.meshes[0].vertices.size(), 36u); // unmerged, in corner order
  EXPECT_EQ(RunTool("tmd " + input + " " + dir.File("flat.tmd") + " --no-normals"), 0);
  // --no-normals clears the mesh's normal flag.
  EXPECT_EQ(test::ReadExportedTmd(dir.File("flat.tmd")).meshes[0].hasNormals, 0);

  // A missing input, an option value that cannot be parsed and a missing output argument all give
  // status 2; an output path inside a directory that does not exist gives 1.
  EXPECT_EQ(RunTool("tmd " + dir.File("nothing.obj") + " " + dir.File("x.tmd")), 2);
  EXPECT_EQ(RunTool("tmd " + input + " " + dir.File("no/such/dir/x.tmd")), 1);
  EXPECT_EQ(RunTool("tmd " + input + " " + dir.File("x.tmd") + " --scale abc"), 2);
  EXPECT_EQ(RunTool("tmd " + input), 2);
  // Nothing selected: an error without a file.
  EXPECT_EQ(RunTool("tmd " + input + " " + dir.File("sel.tmd") + " --selected"), 3);
  EXPECT_FALSE(std::filesystem::exists(dir.File("sel.tmd")));
}

TEST(ExportTool, MatPropsEditsTheSidecarLikeTheButtons) {
  test::TempDir dir;
  dir.Write("cube.mtl", test::ObjCubeMtl());
  std::string input = dir.Write("cube.obj", test::ObjCube());
  dir.Write("cube.obj.strumvale.json", R"({"nodes": {"Cube": {"userText": "keep me"}}})");
  // Before any attributes exist, show and remove both fail with status 1.
  EXPECT_EQ(RunTool("matprops show " + input + " Red"), 1);
  EXPECT_EQ(RunTool("matprops remove " + input + " Red"), 1);
  EXPECT_EQ(RunTool("matprops add " + input + " Red"), 0);
  EXPECT_EQ(RunTool("matprops add " + input + " Red"), 1); // already present
  EXPECT_EQ(RunTool("matprops show " + input + " Red"), 0);
  Sidecar sidecar;
  std::string error;
  // Parsing the rewritten sidecar shows one attribute on Red, with the node's user text kept from
  // before.
  ASSERT_TRUE(ParseSidecar(dir.Read("cube.obj.strumvale.json"), sidecar, error)) << error;
  ASSERT_EQ(sidecar.materials.count("Red"), 1u);
  EXPECT_EQ(sidecar.materials["Red"].attributes.GetNumCustAttribs(), 1);
  EXPECT_EQ(sidecar.nodes["Cube"].userText, "keep me");
  EXPECT_TRUE(sidecar.warnings.empty());
  // The defaults it wrote export as the default properties.
  formats::TmdFile file = LoadAndExport(input, dir.Path());
  // Every material, Red included, exports with default properties, so the written defaults change
  // nothing.
  for (const auto& m : file.materials) EXPECT_EQ(m.properties, formats::MaterialProperties{}) << m.name;
  EXPECT_EQ(RunTool("matprops remove " + input + " Red"), 0);
  ASSERT_TRUE(ParseSidecar(dir.Read("cube.obj.strumvale.json"), sidecar, error));
  // Removing takes Red back to zero attributes.
  EXPECT_EQ(sidecar.materials["Red"].attributes.GetNumCustAttribs(), 0);
  dir.Write("cube.obj.strumvale.json", "not json");
  EXPECT_EQ(RunTool("matprops add " + input + " Red"), 2);
  // A failed edit of a sidecar that is not JSON leaves the file byte for byte as it was.
  EXPECT_EQ(dir.Read("cube.obj.strumvale.json"), "not json");
}

} // namespace
