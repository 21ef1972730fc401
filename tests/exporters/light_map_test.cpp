// Light-mapped stages: the light maps a sidecar names for materials, and a
// light-mapped glTF exported by the command line, loaded by the game's
// scene loader and drawn on the OpenGL device.

#include "base/file_io.h"
#include "exporters/SceneExporter/export_tsn.h"
#include "exporters/hosts/assimp/assimp_scene.h"
#include "formats/tsn.h"
#include "model/model_fixtures.h"
#include "real_files.h"
#include "recording_ui.h"
#include "render/gl_test_support.h"
#include "scene/scene_geometry.h"
#include "scene/stage_resources.h"
#include "support/image_fixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

namespace {

using namespace exporters;

// Three quads side by side: "Floor" (material "Stone", one coordinate
// set), "Wall" (material "Brick", coordinates too) and "Bare" (material
// "Plain", no coordinates); "Stone" and "Brick" show "tex.png".
std::string GltfThreeQuads(bool secondSet = false) {
  test::GltfBuilder gltf;
  test::GltfQuadMesh quad = test::AddGltfQuad(gltf);
  const int uv2 = gltf.Floats({0, 0, 1, 0, 1, 1, 0, 1}, "VEC2");
  const std::string extra = secondSet ? R"(, "TEXCOORD_1": )" + std::to_string(uv2) : "";
  const std::string bare = R"({"attributes": {"POSITION": )" + std::to_string(quad.position) + R"(}, "indices": )" +
                           std::to_string(quad.indices) + R"(, "material": 2})";
  return gltf.Json(R"("scenes": [{"nodes": [0, 1, 2]}],
      "nodes": [{"name": "Floor", "mesh": 0}, {"name": "Wall", "mesh": 1, "translation": [2, 0, 0]},
                {"name": "Bare", "mesh": 2, "translation": [4, 0, 0]}],
      "meshes": [{"primitives": [{)" +
                   test::QuadAttributes(quad, extra) + R"(, "material": 0}]},
                 {"primitives": [{)" +
                   test::QuadAttributes(quad, extra) + R"(, "material": 1}]},
                 {"primitives": [)" +
                   bare + R"(]}],
      "materials": [{"name": "Stone", "pbrMetallicRoughness": {"baseColorTexture": {"index": 0}}},
                    {"name": "Brick", "pbrMetallicRoughness": {"baseColorTexture": {"index": 0}}},
                    {"name": "Plain"}],
      "textures": [{"source": 0}], "images": [{"uri": "tex.png"}])");
}

formats::TsnFile ExportStage(const std::string& input, std::string* warnings) {
  assimp_host::LoadOptions options;
  options.lightMapShells = true;
  assimp_host::LoadResult loaded = assimp_host::LoadScene(input, options);
  EXPECT_TRUE(loaded.scene) << loaded.error;
  if (!loaded.scene) return {};
  for (const std::string& w : loaded.warnings) *warnings += w + "\n";
  test::RecordingUI ui;
  ExportOptions exportOptions = ExportOptions::Defaults(ExporterKind::TSN);
  ExportContext context;
  context.fileName = input + ".tsn";
  context.scene = loaded.scene.get();
  context.ui = &ui;
  context.options = &exportOptions;
  EXPECT_EQ(ExportTsnBody(context), kExportSucceeded);
  std::vector<std::uint8_t> bytes;
  formats::TsnFile file;
  std::string error;
  EXPECT_TRUE(base::ReadFileBytes(context.fileName, bytes));
  EXPECT_TRUE(formats::ReadTsn(bytes, file, &error)) << error;
  return file;
}

// Per mesh (in node order) the light-map material's name and its diffuse
// texture ("-" without a light map).
std::vector<std::string> LightMaps(const formats::TsnFile& file) {
  std::vector<std::string> out;
  for (const formats::MeshRecord& mesh : file.meshes) {
    if (!mesh.hasUV2 || mesh.groups.empty() || mesh.groups[0].lightMapMaterial >= file.materials.size()) {
      out.push_back("-");
      continue;
    }
    const formats::MaterialRecord& baked = file.materials[mesh.groups[0].lightMapMaterial];
    const std::int32_t slot = baked.textureSlots[formats::kSlotDiffuse];
    out.push_back(baked.name + ":" + (slot >= 0 ? file.textures.at(std::size_t(slot)).name : std::string("none")));
  }
  return out;
}

TEST(SidecarLightMaps, AMaterialNamesItsLightMapTextureOrMaterial) {
  struct Case {
    const char* name;
    std::string sidecar;
    bool secondSet;
    std::vector<std::string> expected; // Floor, Wall, Bare
    std::string warning;               // "" when none is expected
  };
  const std::vector<Case> cases = {
      // Nothing named and one set: no light maps.
      {"none", "{}", false, {"-", "-", "-"}, ""},
      // A texture: a baked material shows it on the first set's copy.
      {"texture",
       R"({"materials": {"Stone": {"lightMap": "floor_lm.png"}}})",
       false,
       {"Stone (baked):floor_lm.png", "-", "-"},
       ""},
      {"texture_object",
       R"({"materials": {"Brick": {"lightMap": {"texture": "maps/wall_lm.png"}}}})",
       false,
       {"-", "Brick (baked):wall_lm.png", "-"},
       ""},
      // Another material of the scene as the baked material.
      {"material",
       R"({"materials": {"Stone": {"lightMap": {"material": "Brick"}}}})",
       false,
       {"Brick:tex.png", "-", "-"},
       ""},
      // The sidecar replaces the light map the file's second set would give.
      {"replaces",
       R"({"materials": {"Brick": {"lightMap": "wall_lm.png"}}})",
       true,
       {"Stone (baked):tex.png", "Brick (baked):wall_lm.png", "-"},
       ""},
      // Attributes and a light map together.
      {"with_attributes",
       R"({"materials": {"Stone": {"lightMap": "floor_lm.png", "attributes": [{"class": "TL Mat", "parameters": {"DataIDSpinner": 7}}]}}})",
       false,
       {"Stone (baked):floor_lm.png", "-", "-"},
       ""},
      // Mistakes are named and leave the mesh as it was.
      {"no_coordinates",
       R"({"materials": {"Plain": {"lightMap": "bare_lm.png"}}})",
       false,
       {"-", "-", "-"},
       "node \"Bare\" has no texture coordinates to lay its light map on"},
      {"unknown_material",
       R"({"materials": {"Stone": {"lightMap": {"material": "Marble"}}}})",
       false,
       {"-", "-", "-"},
       "light-map material \"Marble\" of node \"Floor\" is not in the scene"},
      {"bad_entry",
       R"({"materials": {"Stone": {"lightMap": 3}}})",
       false,
       {"-", "-", "-"},
       "\"lightMap\" names neither a texture nor a material"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    const std::string input = dir.Write("room.gltf", GltfThreeQuads(c.secondSet));
    dir.Write("room.gltf.strumvale.json", c.sidecar);
    std::string warnings;
    formats::TsnFile file = ExportStage(input, &warnings);
    EXPECT_EQ(LightMaps(file), c.expected);
    if (c.warning.empty()) {
      EXPECT_EQ(warnings.find("sidecar"), std::string::npos) << warnings;
    } else {
      EXPECT_NE(warnings.find(c.warning), std::string::npos) << warnings;
    }
    if (std::string(c.name) == "with_attributes") {
      for (const formats::MaterialRecord& m : file.materials) {
        if (m.name == "Stone") {
          EXPECT_EQ(m.properties.dataId, 7u);
        }
      }
    }
  }
}

TEST(SidecarLightMaps, ModelExportsIgnoreThem) {
  test::TempDir dir;
  const std::string input = dir.Write("room.gltf", GltfThreeQuads());
  dir.Write("room.gltf.strumvale.json", R"({"materials": {"Stone": {"lightMap": "floor_lm.png"}}})");
  assimp_host::LoadResult loaded = assimp_host::LoadScene(input, {});
  ASSERT_TRUE(loaded.scene) << loaded.error;
  for (const auto& material : loaded.scene->Materials())
    EXPECT_EQ(material->GetName().find("baked"), std::string::npos);
}

int RunTool(const std::string& arguments) {
  std::string command = std::string(STRUMVALE_EXPORT_TOOL) + " " + arguments + " 2>/dev/null";
  int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

constexpr std::uint32_t kBase = 0xFFCC6633u;  // (0.8, 0.4, 0.2)
constexpr std::uint32_t kDark = 0xFF404040u;  // 0.251
constexpr std::uint32_t kLight = 0xFF606060u; // 0.376

class LightMappedStageGl : public test::GlResourcesTest {
protected:
  // Draws the stage's first quad over the whole view; pixels at the left
  // and right light-map texel centres.
  std::pair<std::uint32_t, std::uint32_t> DrawHalves(scene::CScene& stage) {
    device->BeginScene();
    device->Clear(render::clear::kTarget | render::clear::kZBuffer, 0xFF000000u, 1.0f, 0);
    device->SetRenderState(render::RenderState::CullMode, render::CullMode::None);
    device->SetRenderState(render::RenderState::Lighting, 0);
    const render::Matrix projection = render::OrthoOffCenterLH(0, 1, 0, 1, -1, 1);
    device->SetTransform(render::TransformType::Projection, projection);
    stage.Draw(*device, render::Matrix::Identity(), projection);
    device->EndScene();
    render::PixelImage image = Read();
    return {image.At(test::kSize / 4, test::kSize / 2), image.At(3 * test::kSize / 4, test::kSize / 2)};
  }
};

// A light-mapped glTF through "strumvale-export tsn", the game's scene
// loader and drawing: the light map modulates the base colour (texel × 2),
// from the file's occlusion texture on the second set or from the
// sidecar's light map on the first.
TEST_F(LightMappedStageGl, TheExportedStageDrawsWithItsLightMap) {
  test::WriteSolidPng(dir, "S/tex.png", 4, kBase);
  test::WritePng(dir, "S/lm.png", 2, 1, false, [](std::uint32_t x, std::uint32_t) { return x == 0 ? kDark : kLight; });
  struct Case {
    const char* name;
    std::string material;
    std::string sidecar;
  };
  const std::vector<Case> cases = {
      {"occlusion",
       R"({"name": "Stone", "pbrMetallicRoughness": {"baseColorTexture": {"index": 0}}, "occlusionTexture": {"index": 1, "texCoord": 1}})",
       "{}"},
      {"sidecar", R"({"name": "Stone", "pbrMetallicRoughness": {"baseColorTexture": {"index": 0}}})",
       R"({"materials": {"Stone": {"lightMap": "lm.png"}}})"},
  };
  const test::Rgba base = test::Unpack(kBase);
  auto lit = [&](std::uint32_t lightMap) {
    const float l = test::Unpack(lightMap).r * 2;
    return test::Rgba{base.r * l, base.g * l, base.b * l};
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::GltfBuilder gltf;
    test::GltfQuadMesh quad = test::AddGltfQuad(gltf);
    const int uv2 = gltf.Floats({0, 0, 1, 0, 1, 1, 0, 1}, "VEC2");
    const std::string input = dir.Write(std::string("S/") + c.name + ".gltf", gltf.Json(R"("scenes": [{"nodes": [0]}],
        "nodes": [{"name": "Floor", "mesh": 0}],
        "meshes": [{"primitives": [{)" + test::QuadAttributes(quad, R"(, "TEXCOORD_1": )" + std::to_string(uv2)) +
                                                                                        R"(, "material": 0}]}],
        "materials": [)" + c.material + R"(],
        "textures": [{"source": 0}, {"source": 1}], "images": [{"uri": "tex.png"}, {"uri": "lm.png"}])"));
    dir.Write(std::string("S/") + c.name + ".gltf.strumvale.json", c.sidecar);
    const std::string output = dir.File(std::string("S/") + c.name + ".tsn");
    ASSERT_EQ(RunTool("tsn '" + input + "' '" + output + "'"), 0);
    scene::CScene* stage = GetScene(*resources, *device, std::string("S/") + c.name + ".tsn", false);
    ASSERT_NE(stage, nullptr);
    auto [left, right] = DrawHalves(*stage);
    EXPECT_TRUE(test::ColourNear(left, lit(kDark), 3));
    EXPECT_TRUE(test::ColourNear(right, lit(kLight), 3));
  }
}

} // namespace
