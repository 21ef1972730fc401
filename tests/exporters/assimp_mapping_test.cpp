// How the Assimp host maps real files: winding of mirrored nodes, helper
// axes of Y-up files, meshless scenes, units, vertex colours, texture
// coordinate sets, glTF materials and lights, refused values and bounded
// imports. The files are small glTF, OBJ and FBX documents written here.

#include "exporters/MDLExporter/export_tmd.h"
#include "exporters/MDLExporter/game_limits.h"
#include "exporters/hosts/assimp/assimp_scene.h"
#include "formats/asset_codec.h"
#include "model_check.h"
#include "real_files.h"
#include "recording_ui.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace exporters;
using namespace exporters::assimp_host;

// Joins the warnings with newlines so a test can search for a phrase and print them all when it
// fails.
std::string AllWarnings(const LoadResult& loaded) {
  std::string text;
  for (const std::string& w : loaded.warnings) text += w + "\n";
  return text;
}

// Loads `input` and exports it with the default model options; the file
// must load in the game's model loader too.
formats::TmdFile Export(const std::string& input, LoadResult* keep = nullptr, LoadOptions options = {}) {
  LoadResult loaded = LoadScene(input, options);
  EXPECT_NE(loaded.scene, nullptr) << loaded.error;
  if (!loaded.scene) return {};
  test::RecordingUI ui;
  ExportOptions exportOptions = ExportOptions::Defaults(ExporterKind::TMD);
  ExportContext context;
  // The model is written beside the input as input plus ".tmd", which the vertex-count test loads
  // again.
  context.fileName = input + ".tmd";
  context.scene = loaded.scene.get();
  context.ui = &ui;
  context.options = &exportOptions;
  EXPECT_EQ(ExportTmdBody(context), kExportSucceeded);
  formats::TmdFile file = test::ReadExportedTmd(context.fileName);
  // The game's model loader must accept every file these tests export.
  test::LoadThroughCModel(context.fileName, file);
  if (keep) *keep = std::move(loaded);
  return file;
}

formats::Vec3f Sub(formats::Vec3f a, formats::Vec3f b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
formats::Vec3f CrossF(formats::Vec3f a, formats::Vec3f b) {
  // Standard cross product; for the face test only its sign against the normal matters.
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float DotF(formats::Vec3f a, formats::Vec3f b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// The sign of each face's winding normal (in the order the game reads the
// corners) against the stored normal of its first corner, in the file's
// frame: +1 when every face agrees, -1 when every face is inside out.
int WindingAgainstNormals(const formats::MeshRecord& mesh) {
  int agree = 0, disagree = 0;
  for (const formats::FaceGroup& group : mesh.groups) {
    for (const auto& face : group.faces) {
      formats::Vec3f p[3];
      // Each corner index goes through cornerVertex to its stored position.
      for (int k = 0; k < 3; ++k) p[k] = mesh.vertices[mesh.cornerVertex[face[static_cast<std::size_t>(k)]]];
      // Decoded normals have Y and Z swapped back so they compare in the same frame as the
      // positions.
      formats::Vec3f normal = formats::SwapYZ(formats::DecodeNormal(mesh.normals[mesh.cornerNormal[face[0]]]));
      // The game's front faces are clockwise in its left-handed (x, up, z)
      // frame: their cross product points out of the front.
      const float side = DotF(CrossF(Sub(p[1], p[0]), Sub(p[2], p[0])), normal);
      (side > 0 ? agree : disagree)++;
    }
  }
  // Zero means the mesh mixes outward and inside-out faces.
  return disagree == 0 ? 1 : agree == 0 ? -1 : 0;
}

TEST(AssimpMapping, MirroredNodesKeepTheirFacesOutwards) {
  struct Case {
    const char* name;
    const char* transform;
  };
  // Every case but plain mirrors the node with an odd number of negative factors: one in x, all
  // three in the uniform -2 scale, and the y column of the matrix.
  const Case cases[] = {
      {"plain", R"("translation": [0, 0, 0])"},
      {"mirrored in x", R"("scale": [-1, 1, 1])"},
      {"negative scale", R"("scale": [-2, -2, -2])"},
      {"mirrored parent", R"("matrix": [1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1])"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    test::GltfBuilder gltf;
    test::GltfQuadMesh quad = test::AddGltfQuad(gltf);
    std::string input = dir.Write("quad.gltf", gltf.Json(R"("scenes": [{"nodes": [0]}],
        "nodes": [{"name": "Quad", "mesh": 0, )" + std::string(c.transform) +
                                                         R"(}],
        "meshes": [{"primitives": [{)" + test::QuadAttributes(quad) +
                                                         "}]}]"));
    formats::TmdFile file = Export(input);
    ASSERT_EQ(file.meshes.size(), 1u);
    // Mirroring reverses winding, and the expected +1 shows every face still agrees with its
    // normal after export.
    EXPECT_EQ(WindingAgainstNormals(file.meshes[0]), 1);
  }
}

TEST(AssimpMapping, HelpersOfYUpFilesKeepTheirUpAxis) {
  test::TempDir dir;
  // An unrotated empty, and one turned a quarter about its up axis (Y).
  const float s = std::sqrt(0.5f);
  std::string input = dir.Write("empties.gltf", R"({"asset": {"version": "2.0"}, "scene": 0,
      "scenes": [{"nodes": [0, 1]}],
      "nodes": [{"name": "Upright", "translation": [1, 2, 3]},
                {"name": "Turned", "rotation": [0, )" +
                                                    std::to_string(s) + ", 0, " + std::to_string(s) + R"(]}]})");
  LoadResult loaded;
  formats::TmdFile file = Export(input, &loaded);
  ASSERT_EQ(file.helpers.size(), 2u) << loaded.error;
  auto near = [](formats::Vec3f a, formats::Vec3f b) {
    return std::abs(a.x - b.x) < 1e-5f && std::abs(a.y - b.y) < 1e-5f && std::abs(a.z - b.z) < 1e-5f;
  };
  // The file stores (x, up, depth): a Y-up file's axes come back as they are.
  const formats::HelperRecord& upright = file.helpers[0];
  EXPECT_TRUE(near(upright.position, {1, 2, -3})); // the file's depth axis points the other way
  EXPECT_TRUE(near(upright.axisY, {0, 1, 0}));
  EXPECT_TRUE(near(upright.axisX, {1, 0, 0}));
  EXPECT_TRUE(near(upright.axisZ, {0, 0, 1}));
  const formats::HelperRecord& turned = file.helpers[1];
  EXPECT_TRUE(near(turned.axisY, {0, 1, 0}));
  // The turn takes glTF's x axis to (0, 0, -1); with depth flipped as for positions, it is stored
  // as (0, 0, 1).
  EXPECT_TRUE(near(turned.axisX, {0, 0, 1}));
}

// A Collada triangle lying flat in the ground plane of its up axis, raised
// 2 units along it.
std::string ColladaGround(const std::string& upAxis) {
  const bool zUp = upAxis == "Z_UP";
  // The Z_UP triangle lies in the XY plane and is lifted along Z, and the Y_UP one lies in the XZ
  // plane and is lifted along Y, so both describe the same plate.
  const std::string positions = zUp ? "0 0 0 1 0 0 0 1 0" : "0 0 0 0 0 1 1 0 0";
  const std::string lift = zUp ? "0 0 2" : "0 2 0";
  return R"(<?xml version="1.0" encoding="utf-8"?>
<COLLADA xmlns="http://www.collada.org/2005/11/COLLADASchema" version="1.4.1">
  <asset><unit name="meter" meter="1"/><up_axis>)" +
         upAxis + R"(</up_axis></asset>
  <library_geometries><geometry id="g" name="g"><mesh>
    <source id="p"><float_array id="pa" count="9">)" +
         positions + R"(</float_array>
      <technique_common><accessor source="#pa" count="3" stride="3">
        <param name="X" type="float"/><param name="Y" type="float"/><param name="Z" type="float"/>
      </accessor></technique_common></source>
    <vertices id="v"><input semantic="POSITION" source="#p"/></vertices>
    <triangles count="1"><input semantic="VERTEX" source="#v" offset="0"/><p>0 1 2</p></triangles>
  </mesh></geometry></library_geometries>
  <library_visual_scenes><visual_scene id="s">
    <node id="Plate" name="Plate"><translate>)" +
         lift + R"(</translate><instance_geometry url="#g"/></node>
  </visual_scene></library_visual_scenes>
  <scene><instance_visual_scene url="#s"/></scene>
</COLLADA>)";
}

TEST(AssimpMapping, ColladaUpAxesBothGiveTheGameUp) {
  for (const std::string axis : {"Y_UP", "Z_UP"}) {
    SCOPED_TRACE(axis);
    test::TempDir dir;
    formats::TmdFile file = Export(dir.Write("plate.dae", ColladaGround(axis)));
    ASSERT_EQ(file.meshes.size(), 1u);
    const formats::MeshRecord& mesh = file.meshes[0];
    // The file's second component is up: the plate lies flat, 2 units up.
    EXPECT_NEAR(mesh.pivot.y, 2.0f, 1e-5f);
    // Every vertex is relative to the pivot, so a flat plate has stored up 0 everywhere.
    for (const formats::Vec3f& v : mesh.vertices) EXPECT_NEAR(v.y, 0.0f, 1e-5f);
  }
}

TEST(AssimpMapping, LightTypesTheGameLacksAreNamed) {
  test::TempDir dir;
  std::string input = dir.Write("ambient.dae", R"(<?xml version="1.0" encoding="utf-8"?>
<COLLADA xmlns="http://www.collada.org/2005/11/COLLADASchema" version="1.4.1">
  <asset><up_axis>Y_UP</up_axis></asset>
  <library_lights><light id="fill" name="Fill"><technique_common>
    <ambient><color>0.2 0.3 0.4</color></ambient></technique_common></light></library_lights>
  <library_visual_scenes><visual_scene id="s">
    <node id="Fill" name="Fill"><instance_light url="#fill"/></node>
  </visual_scene></library_visual_scenes>
  <scene><instance_visual_scene url="#s"/></scene>
</COLLADA>)");
  LoadResult loaded;
  formats::TmdFile file = Export(input, &loaded);
  ASSERT_EQ(file.lights.size(), 1u);
  // An ambient light is exported as an omni light and named in a warning.
  EXPECT_EQ(file.lights[0].type, kOmniLight);
  EXPECT_NE(AllWarnings(loaded).find("\"Fill\" is an ambient light"), std::string::npos) << AllWarnings(loaded);
}

TEST(AssimpMapping, ScenesWithoutMeshesExportTheirLightsHelpersAndSplines) {
  test::TempDir dir;
  std::string input = dir.Write("lamps.gltf", R"({"asset": {"version": "2.0"}, "scene": 0,
      "scenes": [{"nodes": [0, 1]}],
      "nodes": [{"name": "Sun", "extensions": {"KHR_lights_punctual": {"light": 0}}}, {"name": "Spot"}],
      "extensionsUsed": ["KHR_lights_punctual"],
      "extensions": {"KHR_lights_punctual": {"lights": [{"type": "directional", "intensity": 3}]}}})");
  dir.Write("lamps.gltf.strumvale.json",
            R"({"splines": [{"name": "Path", "splines": [{"knots": [[0,0,0],[1,0,0]]}]}]})");
  // With no mesh at all, the export must still succeed and write the other records.
  formats::TmdFile file = Export(input);
  EXPECT_TRUE(file.meshes.empty());
  ASSERT_EQ(file.lights.size(), 1u);
  EXPECT_EQ(file.lights[0].type, kDirectionalLight);
  EXPECT_FLOAT_EQ(file.lights[0].intensity, 3.0f); // lux are the multiplier as they are
  ASSERT_EQ(file.helpers.size(), 1u);
  EXPECT_EQ(file.helpers[0].name, "Spot");
  // The spline comes from the sidecar beside the glTF file.
  ASSERT_EQ(file.splines.size(), 1u);
}

TEST(AssimpMapping, FbxUnitsBecomeMetresUnlessKeptRaw) {
  struct Case {
    const char* unitScale;
    bool toMetres;
    float factor;
  };
  for (const Case& c :
       {Case{"1", true, 0.01f}, Case{"100", true, 1.0f}, Case{"2.54", true, 0.0254f}, Case{"1", false, 1.0f}}) {
    SCOPED_TRACE(std::string(c.unitScale) + (c.toMetres ? " to metres" : " raw"));
    test::TempDir dir;
    std::string input = dir.Write("wedge.fbx", test::FbxTriangle(c.unitScale));
    LoadOptions options;
    options.fbxUnitsToMetres = c.toMetres;
    formats::TmdFile file = Export(input, nullptr, options);
    ASSERT_EQ(file.meshes.size(), 1u);
    // Translation (1, 2, 3) stored (x, z, y); the wedge's far corner is 2 units out.
    EXPECT_NEAR(file.meshes[0].pivot.x, 1 * c.factor, 1e-6f);
    EXPECT_NEAR(file.meshes[0].pivot.y, 3 * c.factor, 1e-6f);
    float extent = 0;
    // The largest stored x is the wedge's far corner.
    for (const formats::Vec3f& v : file.meshes[0].vertices) extent = std::max(extent, v.x);
    EXPECT_NEAR(extent, 2 * c.factor, 1e-6f);
  }
}

TEST(AssimpMapping, VertexColoursAndTheTexturesOwnCoordinateSet) {
  test::TempDir dir;
  test::GltfBuilder gltf;
  test::GltfQuadMesh quad = test::AddGltfQuad(gltf);
  // Four RGBA colours, one per quad corner: red, green, blue and white.
  int colours = gltf.Floats({1, 0, 0, 1, 0, 1, 0, 1, 0, 0, 1, 1, 1, 1, 1, 1}, "VEC4");
  // The second coordinate set stays within 0.5 to 0.75, so its use can be told apart from set 0.
  int second = gltf.Floats({0.5f, 0.5f, 0.75f, 0.5f, 0.75f, 0.75f, 0.5f, 0.75f}, "VEC2");
  std::string extra = R"(, "COLOR_0": )" + std::to_string(colours) + R"(, "TEXCOORD_1": )" + std::to_string(second);
  dir.Write("wood.png", std::string("\x89PNG\r\n\x1a\n", 8));
  std::string input = dir.Write("quad.gltf", gltf.Json(R"("scenes": [{"nodes": [0]}],
      "nodes": [{"name": "Quad", "mesh": 0}],
      "meshes": [{"primitives": [{)" + test::QuadAttributes(quad, extra) +
                                                       R"(, "material": 0}]}],
      "materials": [{"name": "Wood", "pbrMetallicRoughness": {"baseColorTexture": {"index": 0, "texCoord": 1}}}],
      "textures": [{"source": 0}], "images": [{"uri": "wood.png"}])"));
  formats::TmdFile file = Export(input);
  ASSERT_EQ(file.meshes.size(), 1u);
  const formats::MeshRecord& mesh = file.meshes[0];
  // There is one colour per corner, converted from 0 to 1 floats to the 0 to 255 scale.
  ASSERT_EQ(mesh.colors.size(), mesh.CornerCount());
  std::set<std::array<std::uint16_t, 3>> seen;
  for (const formats::Color16& c : mesh.colors) seen.insert({c.r, c.g, c.b});
  EXPECT_EQ(seen, (std::set<std::array<std::uint16_t, 3>>{{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}}));
  // The texture names set 1, so set 1 is the model's coordinates.
  ASSERT_EQ(mesh.hasUV, 1);
  for (const formats::Vec2f& uv : mesh.uvs) {
    // Every u inside 0.5 to 0.75 proves set 1 was used rather than set 0.
    EXPECT_GE(uv.u, 0.5f);
    EXPECT_LE(uv.u, 0.75f);
  }
}

TEST(AssimpMapping, NonFiniteValuesAreRefusedWithTheNodeNamed) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* what;
    int attribute; // 0 position, 1 normal, 2 texture coordinate
    float value;
  };
  for (const Case& c : {Case{"vertex position", 0, nan}, Case{"normal", 1, inf}, Case{"texture coordinate", 2, nan}}) {
    SCOPED_TRACE(c.what);
    test::TempDir dir;
    test::GltfBuilder gltf;
    std::vector<float> positions{0, 0, 0, 1, 0, 0, 1, 1, 0}, normals{0, 0, 1, 0, 0, 1, 0, 0, 1}, uvs{0, 0, 1, 0, 1, 1};
    (c.attribute == 0 ? positions : c.attribute == 1 ? normals : uvs)[1] = c.value;
    int p = gltf.Floats(positions, "VEC3"), n = gltf.Floats(normals, "VEC3"), t = gltf.Floats(uvs, "VEC2");
    int i = gltf.Indices({0, 1, 2});
    std::string input = dir.Write(
        "bad.gltf", gltf.Json(R"("scenes": [{"nodes": [0]}],
        "nodes": [{"name": "Broken Panel", "mesh": 0}],
        "meshes": [{"primitives": [{"attributes": {"POSITION": )" +
                              std::to_string(p) + R"(, "NORMAL": )" + std::to_string(n) + R"(, "TEXCOORD_0": )" +
                              std::to_string(t) + R"(}, "indices": )" + std::to_string(i) + "}]}]"));
    LoadResult loaded = LoadScene(input, {});
    EXPECT_EQ(loaded.scene, nullptr);
    // The load is marked refused, and its error names both the node and the kind of value.
    EXPECT_TRUE(loaded.refused);
    EXPECT_NE(loaded.error.find("Broken Panel"), std::string::npos) << loaded.error;
    EXPECT_NE(loaded.error.find(c.what), std::string::npos) << loaded.error;
  }
}

TEST(AssimpMapping, GltfMaterialsMapMetalRoughnessAlphaAndMaps) {
  test::TempDir dir;
  test::GltfBuilder gltf;
  test::GltfQuadMesh quad = test::AddGltfQuad(gltf);
  dir.Write("n.png", std::string("\x89PNG\r\n\x1a\n", 8));
  std::string primitives;
  // Five primitives on one mesh each use their own material, so all five materials are exported.
  const int count = 5;
  for (int m = 0; m < count; ++m) {
    primitives +=
        std::string(m ? ", " : "") + "{" + test::QuadAttributes(quad) + R"(, "material": )" + std::to_string(m) + "}";
  }
  std::string input = dir.Write("mats.gltf", gltf.Json(R"("scenes": [{"nodes": [0]}],
      "nodes": [{"name": "Quad", "mesh": 0}],
      "meshes": [{"primitives": [)" + primitives + R"(]}],
      "materials": [
        {"name": "Plastic", "pbrMetallicRoughness": {"metallicFactor": 0, "roughnessFactor": 0.5}},
        {"name": "Gold", "pbrMetallicRoughness": {"baseColorFactor": [1, 0.8, 0.2, 1], "metallicFactor": 1, "roughnessFactor": 0}},
        {"name": "Chalk", "pbrMetallicRoughness": {"metallicFactor": 0}},
        {"name": "Glass", "alphaMode": "BLEND", "pbrMetallicRoughness": {"baseColorFactor": [1, 1, 1, 0.3]}},
        {"name": "Bumpy", "normalTexture": {"index": 0}, "alphaMode": "MASK", "alphaCutoff": 0.3,
         "occlusionTexture": {"index": 0}}
      ],
      "textures": [{"source": 0}], "images": [{"uri": "n.png"}])"));
  LoadResult loaded;
  formats::TmdFile file = Export(input, &loaded);
  std::map<std::string, const formats::MaterialRecord*> byName;
  for (const auto& m : file.materials) byName[m.name] = &m;
  ASSERT_EQ(byName.size(), 5u);
  // Roughness 0.5 on plastic: a soft, faint white highlight.
  EXPECT_NEAR(byName["Plastic"]->shininess, 0.25f, 1e-5f);
  EXPECT_NEAR(byName["Plastic"]->shininessStrength, 0.0625f, 1e-5f);
  EXPECT_EQ(byName["Plastic"]->specular, (formats::Color16{255, 255, 255}));
  // Polished gold: a sharp highlight in the metal's colour at full strength.
  EXPECT_NEAR(byName["Gold"]->shininess, 1.0f, 1e-5f);
  EXPECT_NEAR(byName["Gold"]->shininessStrength, 1.0f, 1e-5f);
  // 0.8 × 255 = 204 and 0.2 × 255 = 51: the base colour on the 0 to 255 scale.
  EXPECT_EQ(byName["Gold"]->specular, (formats::Color16{255, 204, 51}));
  // glTF's default roughness 1: no highlight.
  EXPECT_EQ(byName["Chalk"]->shininessStrength, 0.0f);
  // A tangent-space normal map stays out of the model-space bump slot.
  EXPECT_EQ(byName["Bumpy"]->textureSlots[formats::kSlotBump], -1);
  const std::string warnings = AllWarnings(loaded);
  EXPECT_NE(warnings.find("\"Bumpy\": tangent-space normal map dropped"), std::string::npos) << warnings;
  // Alpha modes are carried by textures (material_mapping_test.cpp): the
  // untextured glass gets one for its colour's alpha, the mask keeps
  // everything (alpha 1 is above 0.3) and needs none.
  EXPECT_EQ(warnings.find("alpha"), std::string::npos) << warnings;
  ASSERT_GE(byName["Glass"]->textureSlots[formats::kSlotDiffuse], 0);
  // The name's 77 matches the alpha 0.3 × 255 = 76.5 rounded.
  EXPECT_EQ(file.textures.at(static_cast<std::size_t>(byName["Glass"]->textureSlots[formats::kSlotDiffuse])).name,
            "mats_Glass_alpha77.png");
  // Bumpy has only normal and occlusion maps, and both are dropped, so its diffuse slot stays
  // empty.
  EXPECT_EQ(byName["Bumpy"]->textureSlots[formats::kSlotDiffuse], -1);
  EXPECT_NE(warnings.find("\"Bumpy\": light or occlusion map dropped"), std::string::npos) << warnings;
}

TEST(AssimpMapping, SidecarAttributesOfOtherClassesAreReadByName) {
  test::TempDir dir;
  dir.Write("cube.mtl", test::ObjCubeMtl());
  std::string input = dir.Write("cube.obj", test::ObjCube());
  // The second attribute belongs to another class but shares parameter names with TL Mat; its
  // "Note" matches nothing.
  dir.Write("cube.obj.strumvale.json", R"({"materials": {"Red": {"attributes": [
      {"class": "TL Mat", "parameters": {"Collideable": false, "DataIDSpinner": 12}},
      {"class": "Studio Notes", "parameters": {"Note": "keep", "VSpinner": 0.25, "Visible": true}}]}}})");
  formats::TmdFile file = Export(input);
  const formats::MaterialRecord* red = nullptr;
  for (const auto& m : file.materials) {
    if (m.name == "Red") red = &m;
  }
  ASSERT_NE(red, nullptr);
  EXPECT_EQ(red->properties.collideable, 0u);
  EXPECT_EQ(red->properties.dataId, 12u); // not zeroed by the later attribute
  EXPECT_EQ(red->properties.visible, 1u);
  // The other class's VSpinner is read by its name.
  EXPECT_FLOAT_EQ(red->properties.layers[0].scrollV, 0.25f);
}

TEST(AssimpMapping, PointsAndLinesAreDroppedWithAWarning) {
  test::TempDir dir;
  // The file holds one triangle, one line ("l 1 4") and one point ("p 4").
  std::string input = dir.Write("mixed.obj", "o Mixed\nv 0 0 0\nv 1 0 0\nv 0 1 0\nv 5 5 5\nf 1 2 3\nl 1 4\np 4\n");
  LoadResult loaded;
  formats::TmdFile file = Export(input, &loaded);
  ASSERT_EQ(file.meshes.size(), 1u);
  EXPECT_EQ(file.meshes[0].faceCount, 1u);
  // The line and the point are counted together in one warning.
  EXPECT_NE(AllWarnings(loaded).find("2 points and lines dropped"), std::string::npos) << AllWarnings(loaded);
}

TEST(AssimpMapping, BinaryGltfChunksAreCheckedBeforeImport) {
  // Builds a 20-byte binary glTF header (magic, version 2, declared total length, first chunk
  // length and a chunk type word), then pads with spaces or cuts to the actual size.
  auto glb = [](std::uint32_t declared, std::uint32_t chunk, std::size_t actual) {
    std::vector<std::uint8_t> bytes{'g', 'l', 'T', 'F'};
    test::Append(bytes, std::uint32_t{2});
    test::Append(bytes, declared);
    test::Append(bytes, chunk);
    test::Append(bytes, std::uint32_t{0x4E4F534A});
    bytes.resize(actual, ' ');
    return bytes;
  };
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    const char* reason; // "" when the layout is sound
  };
  const Case cases[] = {
      {"sound", glb(40, 20, 40), ""},
      {"truncated", glb(4000, 20, 40), "truncated"},
      {"chunk past the end", glb(40, 0xFFFFFFF0u, 40), "past the end"},
      {"header only", {'g', 'l', 'T', 'F', 2, 0}, "incomplete"},
      {"not binary glTF", {'{', '}'}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string reason;
    EXPECT_EQ(CheckGlbLayout(c.bytes, reason), std::string(c.reason).empty());
    EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
  }
  test::TempDir dir;
  // LoadScene runs the same layout check before importing.
  LoadResult loaded = LoadScene(dir.Write("big.glb", glb(40, 0xFFFFFFF0u, 40)), {});
  EXPECT_EQ(loaded.scene, nullptr);
  EXPECT_NE(loaded.error.find("past the end"), std::string::npos) << loaded.error;
  loaded = LoadScene(dir.Write("empty.obj", ""), {});
  // An empty file gets its own error message.
  EXPECT_EQ(loaded.error, "the file is empty");
}

TEST(AssimpMapping, ImportsPastTheirDeadlineAreCancelled) {
  test::TempDir dir;
  dir.Write("cube.mtl", test::ObjCubeMtl());
  std::string input = dir.Write("cube.obj", test::ObjCube());
  LoadOptions options;
  // A deadline of zero seconds cancels the import, yet progress is still reported at least once.
  options.deadlineSeconds = 0.0;
  int calls = 0;
  options.progress = [&](float) { ++calls; };
  LoadResult loaded = LoadScene(input, options);
  EXPECT_EQ(loaded.scene, nullptr);
  EXPECT_NE(loaded.error.find("cancelled"), std::string::npos) << loaded.error;
  EXPECT_GT(calls, 0);
}

TEST(AssimpMapping, MissingNormalsAreSmoothedByAngle) {
  // A fold of two faces: 10 degrees apart is one smooth region, 90 degrees
  // two regions with different bits.
  for (float angle : {10.0f, 90.0f}) {
    SCOPED_TRACE(angle);
    const float radians = angle * 3.14159265f / 180.0f;
    TriMesh mesh;
    // The second face shares edge 0-1 along Y, and its third vertex (cos a, 0, sin a) turns its
    // normal by the fold angle against the first face in the z = 0 plane.
    mesh.verts = {{0, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {std::cos(radians), 0, std::sin(radians)}};
    TriFace a, b;
    a.v = {0, 1, 2};
    b.v = {0, 3, 1};
    mesh.faces = {a, b};
    std::vector<std::uint32_t> groups = AngleSmoothingGroups(mesh);
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_NE(groups[0], 0u);
    if (angle < 80.0f) {
      EXPECT_EQ(groups[0], groups[1]);
    } else {
      EXPECT_EQ(groups[0] & groups[1], 0u);
    }
  }
  // A hostile fan of many faces on one position stays linear and flat there.
  TriMesh fan;
  fan.verts.push_back({0, 0, 0});
  // 20000 thin triangles all share vertex 0, the worst case for grouping faces by a shared
  // position.
  for (int i = 0; i < 20000; ++i) {
    const float t = static_cast<float>(i) * 0.001f;
    fan.verts.push_back({std::cos(t), std::sin(t), 0});
    fan.verts.push_back({std::cos(t + 0.0005f), std::sin(t + 0.0005f), 0});
    TriFace f;
    f.v = {0, static_cast<std::uint32_t>(2 * i + 1), static_cast<std::uint32_t>(2 * i + 2)};
    fan.faces.push_back(f);
  }
  // The result still has one entry per face.
  EXPECT_EQ(AngleSmoothingGroups(fan).size(), fan.faces.size());
}

TEST(AssimpMapping, TheGameVertexCountMatchesTheModelLoader) {
  // Two materials and shared positions with different texture coordinates:
  // the count is what CModel builds.
  test::TempDir dir;
  dir.Write("cube.mtl", test::ObjCubeMtl());
  std::string input = dir.Write("cube.obj", test::ObjCube());
  formats::TmdFile file = Export(input);
  render::NullDevice device;
  CModel model(nullptr, nullptr);
  // The exported file is loaded through the game's model class on the null device.
  ASSERT_TRUE(model.Load(device, input + ".tmd", "", false, false));
  EXPECT_EQ(GameVertexCount(file), model.Vertices().size());
  // The game splits shared positions where texture coordinates or materials differ, so it builds
  // more vertices than the file stores.
  EXPECT_GT(GameVertexCount(file), file.meshes[0].vertices.size());
}

} // namespace
