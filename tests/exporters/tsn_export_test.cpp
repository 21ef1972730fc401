// The scene exporter (the model exporter's scene variant) on in-memory
// scenes and on a light-mapped glTF through the command line.

#include "base/file_io.h"
#include "exporters/SceneExporter/export_tsn.h"
#include "exporters/hosts/memory/memory_scene.h"
#include "formats/tsn.h"
#include "real_files.h"
#include "recording_ui.h"
#include "scene_fixtures.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

using namespace exporters;
using namespace exporters::memory;
using test::RecordingUI;

// A quad of two faces with a first texture-coordinate set (0..1) and a
// light-map set (0..0.5); corner 0 has the same value in both sets.
TriMesh LightMappedQuad(bool firstSet = true) {
  // Corner k of either face uses index k in the geometry and in every map table, so one corner
  // number reads all three.
  TriMesh mesh;
  mesh.verts = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  // Faces (0, 1, 2) and (2, 3, 0) share the diagonal from corner 0 to corner 2. Each corner triple
  // goes to the face list of every set present, so each map has as many faces as the geometry.
  for (std::array<std::uint32_t, 3> corners : {std::array<std::uint32_t, 3>{0, 1, 2}, {2, 3, 0}}) {
    TriFace face;
    face.v = corners;
    face.smGroup = 1;
    mesh.faces.push_back(face);
    // Without the first set, map 1 keeps no faces and stays unsupported. The second test feeds in
    // this case.
    if (firstSet) mesh.maps[1].faces.push_back({corners});
    mesh.maps[2].faces.push_back({corners});
  }
  if (firstSet) {
    mesh.maps[1].supported = true;
    mesh.maps[1].verts = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  }
  mesh.maps[2].supported = true;
  // Half the first set's range, so only corner 0 at (0, 0) has the same value in both sets.
  mesh.maps[2].verts = {{0, 0, 0}, {0.5f, 0, 0}, {0.5f, 0.5f, 0}, {0, 0.5f, 0}};
  return mesh;
}

// Writes the scene to a fresh temporary stage.tsn through ExportTsnBody and parses it back with
// ReadTsn. The bytes are read before dir goes out of scope at return. When ui is null, a local
// recorder takes the messages. Failures are recorded with EXPECT, so the caller still gets
// whatever ReadTsn filled in.
formats::TsnFile Export(MemoryScene& scene, const ExportOptions& options, RecordingUI* ui = nullptr) {
  test::TempDir dir;
  RecordingUI own;
  ExportContext context;
  context.fileName = dir.File("stage.tsn");
  context.scene = &scene;
  context.ui = ui ? ui : &own;
  context.options = &options;
  EXPECT_EQ(ExportTsnBody(context), kExportSucceeded);
  std::vector<std::uint8_t> bytes;
  formats::TsnFile file;
  std::string error;
  EXPECT_TRUE(base::ReadFileBytes(context.fileName, bytes));
  EXPECT_TRUE(formats::ReadTsn(bytes, file, &error)) << error;
  return file;
}

// The defaults for the scene exporter kind. The vertex colour test relies on them exporting
// colours.
ExportOptions SceneOptions() { return ExportOptions::Defaults(ExporterKind::TSN); }

TEST(TsnExport, ShellMaterialGivesTheLightMapSetAndMaterial) {
  MemoryScene scene;
  scene.ambient = {0.1f, 0.2f, 0.3f};
  scene.background = {0.5f, 0.25f, 0};
  MemoryMaterial& wall = scene.AddMaterial("Wall");
  wall.SetMap(kMapDiffuse, &scene.AddBitmap("maps/wall.png"));
  MemoryMaterial& baked = scene.AddMaterial("Wall Baked");
  baked.SetMap(kMapDiffuse, &scene.AddBitmap("wall_lm.png"));
  MemoryNode& node = scene.AddNode("Wall");
  node.object = MemoryObject::MakeMesh(LightMappedQuad());
  // The shell holds the plain material and the baked one. Only those two become records, so index
  // 0 is Wall and index 1 is Wall Baked.
  node.material = &scene.AddShellMaterial("Wall Shell", &wall, &baked);

  formats::TsnFile file = Export(scene, SceneOptions());
  EXPECT_EQ(file.ambient, (formats::Color3f{0.1f, 0.2f, 0.3f}));
  EXPECT_EQ(file.background, (formats::Color3f{0.5f, 0.25f, 0}));
  ASSERT_EQ(file.materials.size(), 2u);
  EXPECT_EQ(file.materials[0].name, "Wall");
  EXPECT_EQ(file.materials[1].name, "Wall Baked");
  ASSERT_EQ(file.meshes.size(), 1u);
  const formats::MeshRecord& mesh = file.meshes[0];
  EXPECT_EQ(mesh.hasUV2, 1);
  ASSERT_EQ(mesh.groups.size(), 1u);
  // Both faces land in one group: the plain material serves the first set and the baked material
  // the light map.
  EXPECT_EQ(mesh.groups[0].material, 0);
  EXPECT_EQ(mesh.groups[0].lightMapMaterial, 1);
  // Both sets in one table; equal values share an entry (corner 0: (0, 0)).
  EXPECT_EQ(mesh.uvs.size(), 7u);
  // Seven entries: four first-set values plus four light-map values, less the (0, 0) they share.
  const TriMesh& source = node.object->mesh();
  // Each of the six corners is checked through its index table. corner / 3 is the face and corner
  // % 3 the slot, so corner 4 is slot 1 of face (2, 3, 0), vertex 3, and expects (0, 1) in the
  // first set and (0, 0.5) in the light map.
  for (std::size_t corner = 0; corner < mesh.CornerCount(); ++corner) {
    Point3 first = source.MapVertex(1, corner / 3, static_cast<int>(corner % 3));
    Point3 second = source.MapVertex(2, corner / 3, static_cast<int>(corner % 3));
    EXPECT_EQ(mesh.uvs[mesh.cornerUV[corner]], (formats::Vec2f{first.x, first.y}));
    EXPECT_EQ(mesh.uvs[mesh.cornerUV2[corner]], (formats::Vec2f{second.x, second.y}));
  }
  // Corner 0 is vertex 0 in both sets, value (0, 0), so both tables point at the one shared entry.
  EXPECT_EQ(mesh.cornerUV[0], mesh.cornerUV2[0]);
}

TEST(TsnExport, FaultsOfTheOriginalAreMended) {
  // A light-map set without a first set is kept: it serves as both.
  {
    MemoryScene scene;
    MemoryMaterial& a = scene.AddMaterial("A");
    MemoryMaterial& b = scene.AddMaterial("B");
    MemoryNode& node = scene.AddNode("Floor");
    node.object = MemoryObject::MakeMesh(LightMappedQuad(false));
    node.material = &scene.AddShellMaterial("Shell", &a, &b);
    // at(0) throws instead of reading an empty mesh list.
    const formats::MeshRecord mesh = Export(scene, SceneOptions()).meshes.at(0);
    EXPECT_EQ(mesh.hasUV, 1);
    EXPECT_EQ(mesh.hasUV2, 1);
    // The first set reuses the light-map indices. The table holds only the four light-map values,
    // since there are no first-set values to add.
    EXPECT_EQ(mesh.cornerUV, mesh.cornerUV2);
    EXPECT_EQ(mesh.uvs.size(), 4u);
  }
  // Empty shell slots are no material, never dereferenced; a multi-material
  // without sub-materials is one slot.
  {
    MemoryScene scene;
    MemoryNode& shelled = scene.AddNode("Shelled");
    shelled.object = MemoryObject::MakeMesh(LightMappedQuad());
    // Both shell slots are null.
    shelled.material = &scene.AddShellMaterial("Empty Shell", nullptr, nullptr);
    MemoryNode& multi = test::AddBoxNode(scene, "Multi");
    multi.material = &scene.AddMultiMaterial("No Slots", {});
    formats::TsnFile file = Export(scene, SceneOptions());
    ASSERT_EQ(file.meshes.size(), 2u);
    ASSERT_EQ(file.meshes[0].groups.size(), 1u);
    // 0xFFFF in both fields is the no-material value. The format fixtures use the same value for
    // groups without a light map.
    EXPECT_EQ(file.meshes[0].groups[0].material, 0xFFFF);
    EXPECT_EQ(file.meshes[0].groups[0].lightMapMaterial, 0xFFFF);
    ASSERT_EQ(file.meshes[1].groups.size(), 1u);
    // All 12 box faces stay in one group even though source face 11 carries material id 5, because
    // a multi-material with no sub-materials offers one slot.
    EXPECT_EQ(file.meshes[1].groups[0].faces.size(), 12u);
    // The artist's mesh keeps its material ids.
    EXPECT_EQ(multi.object->mesh().faces[11].getMatID(), 5);
  }
}

TEST(TsnExport, VertexColoursFollowTheOption) {
  MemoryScene scene;
  MemoryNode& node = test::AddBoxNode(scene, "Box");
  // A reference, so the colour map below is added to the box the helper built.
  TriMesh& mesh = node.object->mesh();
  // One colour vertex shared by every corner: the model layout would drop
  // it, the scene layout keeps a colour per corner.
  mesh.maps[0].supported = true;
  // Map 0 is the colour set here: one vertex (1, 0.5, 0), with every face pointing all three
  // corners at it.
  mesh.maps[0].verts = {{1, 0.5f, 0}};
  mesh.maps[0].faces.assign(mesh.faces.size(), MapFace{{0, 0, 0}});
  ExportOptions on = SceneOptions();
  formats::TsnFile with = Export(scene, on);
  // 36 = 12 faces × 3 corners. Corner 5 shows the shared value scaled by 255 and rounded as
  // EncodeColor does: 0.5 → 127.5 → 128.
  ASSERT_EQ(with.meshes[0].colors.size(), 36u);
  EXPECT_EQ(with.meshes[0].colors[5], (formats::Color16{255, 128, 0}));
  ExportOptions off = SceneOptions();
  off.exportVertexColors = false;
  // With the option off, no colour table is written at all, even though the source map is
  // supported.
  EXPECT_TRUE(Export(scene, off).meshes[0].colors.empty());
}

// Runs the tool named by the STRUMVALE_EXPORT_TOOL macro through the shell, with stderr discarded.
// Returns the exit code, or -1 when the process did not exit normally, for example when killed by
// a signal.
int RunTool(const std::string& arguments) {
  std::string command = std::string(STRUMVALE_EXPORT_TOOL) + " " + arguments + " 2>/dev/null";
  int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A glTF quad with a second texture-coordinate set and an occlusion
// (light-map) texture on it, and a camera; the sidecar gives the colours.
std::string GltfLightMappedRoom() {
  // Buffer layout: 4 positions × 12 bytes = 48 bytes at offset 0, two coordinate sets of 4 × 8 =
  // 32 bytes at offsets 48 and 80, then 6 uint16 indices = 12 bytes at 112, 124 bytes in all. The
  // bufferViews below must keep these offsets.
  std::vector<std::uint8_t> buffer;
  // A Y-up floor: y is 0 and the quad runs toward −z, matching the accessor min [0, 0, −1] and max
  // [1, 0, 0].
  for (float f : {0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 1.f, 0.f, -1.f, 0.f, 0.f, -1.f}) test::Append(buffer, f);
  for (float f : {0.f, 0.f, 1.f, 0.f, 1.f, 1.f, 0.f, 1.f}) test::Append(buffer, f);
  // TEXCOORD_1 covers half the range of TEXCOORD_0. The occlusion texture reads this set through
  // texCoord 1.
  for (float f : {0.f, 0.f, .5f, 0.f, .5f, .5f, 0.f, .5f}) test::Append(buffer, f);
  // Two triangles, (0, 1, 2) and (2, 3, 0).
  for (std::uint16_t i : {0, 1, 2, 2, 3, 0}) test::Append(buffer, i);
  // The buffer is embedded as a base64 data URI, and byteLength comes from its real size. Under
  // glTF, componentType 5126 is float and 5123 is unsigned short.
  return R"({
  "asset": {"version": "2.0"},
  "scene": 0,
  "scenes": [{"nodes": [0, 1]}],
  "nodes": [
    {"name": "Floor", "mesh": 0},
    {"name": "Camera", "camera": 0, "translation": [0, 2, 5]}
  ],
  "cameras": [{"type": "perspective", "perspective": {"yfov": 1.0, "znear": 0.1, "zfar": 100}}],
  "meshes": [{"primitives": [{"attributes": {"POSITION": 0, "TEXCOORD_0": 1, "TEXCOORD_1": 2}, "indices": 3,
                              "material": 0}]}],
  "materials": [{"name": "Stone", "pbrMetallicRoughness": {"baseColorTexture": {"index": 0}},
                 "occlusionTexture": {"index": 1, "texCoord": 1}}],
  "textures": [{"source": 0}, {"source": 1}],
  "images": [{"uri": "stone.png"}, {"uri": "stone_lightmap.png"}],
  "buffers": [{"byteLength": )" +
         std::to_string(buffer.size()) + R"(, "uri": "data:application/octet-stream;base64,)" + test::Base64(buffer) +
         R"("}],
  "bufferViews": [
    {"buffer": 0, "byteOffset": 0, "byteLength": 48},
    {"buffer": 0, "byteOffset": 48, "byteLength": 32},
    {"buffer": 0, "byteOffset": 80, "byteLength": 32},
    {"buffer": 0, "byteOffset": 112, "byteLength": 12}
  ],
  "accessors": [
    {"bufferView": 0, "componentType": 5126, "count": 4, "type": "VEC3", "min": [0, 0, -1], "max": [1, 0, 0]},
    {"bufferView": 1, "componentType": 5126, "count": 4, "type": "VEC2"},
    {"bufferView": 2, "componentType": 5126, "count": 4, "type": "VEC2"},
    {"bufferView": 3, "componentType": 5123, "count": 6, "type": "SCALAR"}
  ]
})";
}

TEST(TsnExport, LightMappedGltfThroughTheCommandLine) {
  test::TempDir dir;
  const std::string input = dir.Write("room.gltf", GltfLightMappedRoom());
  // The sidecar sits next to the input with the suffix .strumvale.json and carries the ambient and
  // background colours checked below.
  dir.Write("room.gltf.strumvale.json", R"({"ambient": [0.2, 0.2, 0.25], "background": [0, 0, 0.1]})");
  const std::string output = dir.File("stage.tsn");
  // The paths are single-quoted for the shell. Exit code 0 is success.
  ASSERT_EQ(RunTool("tsn '" + input + "' '" + output + "'"), 0);
  std::vector<std::uint8_t> bytes;
  formats::TsnFile file;
  std::string error;
  ASSERT_TRUE(base::ReadFileBytes(output, bytes));
  ASSERT_TRUE(formats::ReadTsn(bytes, file, &error)) << error;
  EXPECT_EQ(file.ambient, (formats::Color3f{0.2f, 0.2f, 0.25f}));
  EXPECT_EQ(file.background, (formats::Color3f{0, 0, 0.1f}));
  ASSERT_EQ(file.meshes.size(), 1u);
  EXPECT_EQ(file.meshes[0].hasUV2, 1);
  const formats::FaceGroup& group = file.meshes[0].groups.at(0);
  // The light-map material index is bounds-checked before it indexes materials.
  ASSERT_LT(group.lightMapMaterial, file.materials.size());
  // Slot 0 holds a texture index that is negative when empty (the fixtures use -1), so it is
  // checked before the cast to size_t.
  const std::int32_t lightMapTexture = file.materials[group.lightMapMaterial].textureSlots[0];
  ASSERT_GE(lightMapTexture, 0);
  EXPECT_EQ(file.textures[static_cast<std::size_t>(lightMapTexture)].name, "stone_lightmap.png");
  EXPECT_EQ(file.materials[group.material].name, "Stone");
  // The camera and its target, as the stage looks for them.
  std::vector<std::string> helpers;
  // Only the names, in file order: the camera first, then a target helper added for it.
  for (const formats::HelperRecord& helper : file.helpers) helpers.push_back(helper.name);
  EXPECT_EQ(helpers, (std::vector<std::string>{"Camera", "CameraTarget"}));
  // The eye at (0, 2, 5) of the Y-up file is (0, -5, 2) Z up, stored (x, z, y).
  EXPECT_EQ(file.helpers[0].position, (formats::Vec3f{0, 2, -5}));
}

} // namespace
