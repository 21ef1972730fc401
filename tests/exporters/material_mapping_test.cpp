// glTF materials that the model format cannot state directly: alpha modes
// (carried by the texture the material names) and texture transforms
// (applied to the texture coordinates). Each case is a small glTF written
// here, exported, read back and drawn by the game's model code on the
// OpenGL device.

#include "base/file_io.h"
#include "exporters/MDLExporter/export_tmd.h"
#include "exporters/hosts/assimp/assimp_scene.h"
#include "formats/tmd.h"
#include "model/model_fixtures.h"
#include "model/model_resources.h"
#include "real_files.h"
#include "recording_ui.h"
#include "render/gl_test_support.h"
#include "render/image.h"
#include "render/image_ops.h"
#include "support/image_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace {

using namespace exporters;

// Left texel (0.8, 0.4, 0.2) at alpha 77/255 (0.302), right texel the same
// colour at alpha 179/255 (0.702).
constexpr std::uint32_t kLeftTexel = 0x4DCC6633u;
constexpr std::uint32_t kRightTexel = 0xB3CC6633u;
constexpr std::uint32_t kBackground = 0xFF406080u;

struct Exported {
  formats::TmdFile file;
  std::string path;
  std::string diffuse; // the texture name of the diffuse slot ("" for none)
  std::string warnings;
};

// Writes `name`.gltf (one quad over x, y in 0..1 with the material JSON
// given) into `folder` of `dir`, beside the 2 x 1 RGBA "tex.png" and the
// opaque "rgb.png", and exports it there as a model.
Exported ExportQuad(const test::TempDir& dir, const std::string& name, const std::string& material) {
  test::WritePng(dir, "M/tex.png", 2, 1, true,
                 [](std::uint32_t x, std::uint32_t) { return x == 0 ? kLeftTexel : kRightTexel; });
  test::WritePng(dir, "M/rgb.png", 2, 1, false, [](std::uint32_t, std::uint32_t) { return 0xFFCC6633u; });
  test::GltfBuilder gltf;
  test::GltfQuadMesh quad = test::AddGltfQuad(gltf);
  const std::string input = dir.Write("M/" + name + ".gltf", gltf.Json(R"("scenes": [{"nodes": [0]}],
      "nodes": [{"name": "Quad", "mesh": 0}],
      "meshes": [{"primitives": [{)" + test::QuadAttributes(quad) + R"(, "material": 0}]}],
      "materials": [)" + material + R"(],
      "textures": [{"source": 0}, {"source": 1}],
      "images": [{"uri": "tex.png"}, {"uri": "rgb.png"}],
      "extensionsUsed": ["KHR_texture_transform"])"));
  assimp_host::LoadOptions options;
  options.textureDirectory = dir.File("M");
  assimp_host::LoadResult loaded = assimp_host::LoadScene(input, options);
  Exported out;
  EXPECT_TRUE(loaded.scene) << loaded.error;
  if (!loaded.scene) return out;
  for (const std::string& w : loaded.warnings) out.warnings += w + "\n";
  test::RecordingUI ui;
  ExportOptions exportOptions = ExportOptions::Defaults(ExporterKind::TMD);
  ExportContext context;
  out.path = dir.File("M/" + name + ".tmd");
  context.fileName = out.path;
  context.scene = loaded.scene.get();
  context.ui = &ui;
  context.options = &exportOptions;
  EXPECT_EQ(ExportTmdBody(context), kExportSucceeded);
  std::vector<std::uint8_t> bytes;
  EXPECT_TRUE(base::ReadFileBytes(out.path, bytes));
  std::string error;
  EXPECT_TRUE(formats::ReadTmd(bytes, out.file, &error)) << error;
  if (!out.file.materials.empty()) {
    const std::int32_t slot = out.file.materials[0].textureSlots[formats::kSlotDiffuse];
    if (slot >= 0) out.diffuse = out.file.textures.at(static_cast<std::size_t>(slot)).name;
  }
  return out;
}

// Texel alphas of a written image; `hasAlpha` tells whether its format
// keeps an alpha channel (what the game blends by).
std::vector<std::uint32_t> Texels(const std::string& path, bool& hasAlpha) {
  render::Image image;
  std::string error;
  EXPECT_TRUE(render::LoadImageFile(path, image, &error)) << path << ": " << error;
  std::vector<std::uint32_t> out;
  if (image.Empty()) return out;
  hasAlpha = render::HasAlphaChannel(image.format);
  const std::size_t bpp = render::BytesPerPixel(image.format);
  for (std::size_t i = 0; i < std::size_t(image.width) * image.height; ++i)
    out.push_back(render::UnpackArgb(image.format, image.Level(0).data() + i * bpp));
  return out;
}

struct AlphaCase {
  const char* name;
  std::string material;
  std::string texture;             // the diffuse texture the model names
  bool hasAlpha = false;           // the texture keeps an alpha channel
  std::vector<std::uint8_t> alpha; // its texel alphas, left to right
  model::RenderMode mode;          // what the game makes of it
};

std::vector<AlphaCase> AlphaCases() {
  const std::string textured = R"("pbrMetallicRoughness": {"baseColorTexture": {"index": 0}})";
  return {
      // The texture's alpha is ignored: written again without it.
      {"opaque",
       R"({"name": "O", "alphaMode": "OPAQUE", )" + textured + "}",
       "tex_opaque.png",
       false,
       {255, 255},
       model::RenderMode::Opaque},
      // An opaque texture needs nothing.
      {"opaque_rgb",
       R"({"name": "R", "pbrMetallicRoughness": {"baseColorTexture": {"index": 1}}})",
       "rgb.png",
       false,
       {255, 255},
       model::RenderMode::Opaque},
      // Cut at the file's reference: 0.302 is below 0.5, 0.702 above.
      {"mask50",
       R"({"name": "K", "alphaMode": "MASK", "alphaCutoff": 0.5, )" + textured + "}",
       "tex_mask128.png",
       true,
       {0, 255},
       model::RenderMode::Alpha},
      // Both above 0.25: nothing is cut, so nothing is blended either.
      {"mask25",
       R"({"name": "L", "alphaMode": "MASK", "alphaCutoff": 0.25, )" + textured + "}",
       "tex_opaque.png",
       false,
       {255, 255},
       model::RenderMode::Opaque},
      // glTF's default cut-off 0.5 with the colour's alpha 0.5 folded in:
      // 0.151 and 0.351 are both cut.
      {"mask_factor",
       R"({"name": "F", "alphaMode": "MASK", "pbrMetallicRoughness": {"baseColorTexture": {"index": 0}, "baseColorFactor": [1, 1, 1, 0.5]}})",
       "tex_mask128_alpha128.png",
       true,
       {0, 0},
       model::RenderMode::Alpha},
      // Blended by the texture as it is.
      {"blend",
       R"({"name": "B", "alphaMode": "BLEND", )" + textured + "}",
       "tex.png",
       true,
       {77, 179},
       model::RenderMode::Alpha},
      // The colour's alpha multiplies the texture's.
      {"blend_half",
       R"({"name": "H", "alphaMode": "BLEND", "pbrMetallicRoughness": {"baseColorTexture": {"index": 0}, "baseColorFactor": [1, 1, 1, 0.5]}})",
       "tex_alpha128.png",
       true,
       {39, 90},
       model::RenderMode::Alpha},
      // No texture: a white texel carries the colour's alpha.
      {"blend_colour",
       R"({"name": "Glass", "alphaMode": "BLEND", "pbrMetallicRoughness": {"baseColorFactor": [1, 1, 1, 0.6]}})",
       "blend_colour_Glass_alpha153.png",
       true,
       {153},
       model::RenderMode::Alpha},
  };
}

TEST(GltfAlphaModes, TheModelNamesATextureThatCarriesTheMode) {
  test::TempDir dir;
  for (const AlphaCase& c : AlphaCases()) {
    SCOPED_TRACE(c.name);
    Exported exported = ExportQuad(dir, c.name, c.material);
    EXPECT_EQ(exported.diffuse, c.texture);
    EXPECT_EQ(exported.warnings.find("alpha"), std::string::npos) << exported.warnings;
    bool hasAlpha = false;
    std::vector<std::uint32_t> texels = Texels(dir.File("M/" + c.texture), hasAlpha);
    EXPECT_EQ(hasAlpha, c.hasAlpha);
    std::vector<std::uint8_t> alpha;
    for (std::uint32_t t : texels) alpha.push_back(static_cast<std::uint8_t>(t >> 24));
    EXPECT_EQ(alpha, c.alpha);
    for (std::uint32_t t : texels) {
      if (c.texture.starts_with("tex") || c.texture.starts_with("rgb")) {
        EXPECT_EQ(t & 0xFFFFFFu, 0xCC6633u);
      }
    }
  }
}

TEST(GltfAlphaModes, AnUnreadableTextureKeepsItsNameAndIsNamed) {
  test::TempDir dir;
  dir.Write("M/tex.png", "not an image");
  test::GltfBuilder gltf;
  test::GltfQuadMesh quad = test::AddGltfQuad(gltf);
  const std::string input = dir.Write("M/bad.gltf", gltf.Json(R"("scenes": [{"nodes": [0]}],
      "nodes": [{"name": "Quad", "mesh": 0}],
      "meshes": [{"primitives": [{)" + test::QuadAttributes(quad) +
                                                              R"(, "material": 0}]}],
      "materials": [{"name": "Leaf", "alphaMode": "MASK", "pbrMetallicRoughness": {"baseColorTexture": {"index": 0}}}],
      "textures": [{"source": 0}], "images": [{"uri": "tex.png"}])"));
  assimp_host::LoadResult loaded = assimp_host::LoadScene(input, {});
  ASSERT_TRUE(loaded.scene) << loaded.error;
  std::string warnings;
  for (const std::string& w : loaded.warnings) warnings += w + "\n";
  EXPECT_NE(warnings.find("\"Leaf\": its texture cannot be read, so its alpha mode MASK is not applied"),
            std::string::npos)
      << warnings;
  EXPECT_TRUE(loaded.embeddedTextures.empty());
}

class GltfAlphaModesGl : public test::GlResourcesTest {
protected:
  // Draws the model over the whole view (x, y in 0..1) and reads a pixel in
  // the left half (u = 0.25, the left texel's centre) and one in the right.
  std::pair<std::uint32_t, std::uint32_t> DrawHalves(CModel& model) {
    device->BeginScene();
    device->Clear(render::clear::kTarget | render::clear::kZBuffer, kBackground, 1.0f, 0);
    device->SetRenderState(render::RenderState::Lighting, 0);
    device->SetRenderState(render::RenderState::CullMode, render::CullMode::None);
    device->SetTransform(render::TransformType::Projection, render::OrthoOffCenterLH(0, 1, 0, 1, -1, 1));
    test::SetStage(*device, 0, render::TextureOp::Modulate, render::texarg::kTexture, render::texarg::kDiffuse,
                   render::TextureOp::SelectArg1, render::texarg::kDiffuse, render::texarg::kCurrent);
    model.Draw(*device, render::Matrix::Identity(), nullptr, {0, 0, 1});
    device->EndScene();
    render::PixelImage image = Read();
    return {image.At(test::kSize / 4, test::kSize / 2), image.At(3 * test::kSize / 4, test::kSize / 2)};
  }
};

test::Rgba Mix(test::Rgba a, test::Rgba b, float t) {
  return {a.r * t + b.r * (1 - t), a.g * t + b.g * (1 - t), a.b * t + b.b * (1 - t)};
}

// Opaque draws the colour unblended whatever the texture's alpha; a mask
// keeps or drops each texel at the file's cut-off (not at the game's own
// alpha-test reference of 50/255, which both texels pass); blending takes
// the colour's alpha into account.
TEST_F(GltfAlphaModesGl, TheGameDrawsEachModeAsTheFileAsks) {
  const test::Rgba colour = test::Unpack(0xFFCC6633u), bg = test::Unpack(kBackground), white{1, 1, 1};
  struct Expected {
    test::Rgba left, right;
  };
  const std::map<std::string, Expected> expected = {
      {"opaque", {colour, colour}},
      {"opaque_rgb", {colour, colour}},
      {"mask50", {bg, colour}},
      {"mask25", {colour, colour}},
      {"mask_factor", {bg, bg}},
      // The left texel's 0.302 passes the game's test, the right one blends.
      {"blend", {Mix(colour, bg, 77 / 255.0f), Mix(colour, bg, 179 / 255.0f)}},
      {"blend_half", {bg, Mix(colour, bg, 90 / 255.0f)}}, // 39/255 fails the game's test
      {"blend_colour", {Mix(white, bg, 0.6f), Mix(white, bg, 0.6f)}},
  };
  for (const AlphaCase& c : AlphaCases()) {
    SCOPED_TRACE(c.name);
    Exported exported = ExportQuad(dir, c.name, c.material);
    CModel* model = GetModel(*resources, *device, exported.path);
    ASSERT_TRUE(model && model->IsLoaded());
    ASSERT_EQ(model->Subsets().size(), 1u);
    EXPECT_EQ(model->Subsets()[0].mode, c.mode);
    auto [left, right] = DrawHalves(*model);
    EXPECT_TRUE(test::ColourNear(left, expected.at(c.name).left, 3));
    EXPECT_TRUE(test::ColourNear(right, expected.at(c.name).right, 3));
  }
}

} // namespace

namespace {

// KHR_texture_transform on the base colour texture: the exported
// coordinates are the file's coordinates moved by the transform, uv' =
// offset + R(rotation) × (scale × uv) with R = [cos, sin; -sin, cos], stored
// with v flipped (1 − v) as every coordinate of a glTF is.
TEST(GltfTextureTransforms, AreAppliedToTheDiffuseCoordinates) {
  struct Case {
    float offset[2], scale[2], rotation;
  };
  const Case cases[] = {{{0.25f, 0.5f}, {1, 1}, 0}, {{0, 0}, {2, 3}, 0}, {{0.25f, -0.5f}, {2, 0.5f}, 0.3f}};
  test::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rotation);
    const std::string material = R"({"name": "T", "pbrMetallicRoughness": {"baseColorTexture": {"index": 1,
        "extensions": {"KHR_texture_transform": {"offset": [)" +
                                 std::to_string(c.offset[0]) + ", " + std::to_string(c.offset[1]) + R"(], "scale": [)" +
                                 std::to_string(c.scale[0]) + ", " + std::to_string(c.scale[1]) + R"(], "rotation": )" +
                                 std::to_string(c.rotation) + "}}}}}";
    Exported exported = ExportQuad(dir, "transformed", material);
    EXPECT_EQ(exported.warnings.find("transform"), std::string::npos) << exported.warnings;
    ASSERT_EQ(exported.file.meshes.size(), 1u);
    const formats::MeshRecord& mesh = exported.file.meshes[0];
    ASSERT_TRUE(mesh.hasUV);
    for (std::size_t corner = 0; corner < mesh.cornerVertex.size(); ++corner) {
      // The quad's file coordinates equal its x and y.
      const formats::Vec3f p = mesh.vertices.at(mesh.cornerVertex[corner]);
      const float u = p.x + mesh.pivot.x, v = p.y + mesh.pivot.y;
      const float su = c.scale[0] * u, sv = c.scale[1] * v;
      const float cs = std::cos(c.rotation), sn = std::sin(c.rotation);
      const float eu = c.offset[0] + cs * su + sn * sv;
      const float ev = c.offset[1] - sn * su + cs * sv;
      const formats::Vec2f stored = mesh.uvs.at(mesh.cornerUV.at(corner));
      EXPECT_NEAR(stored.u, eu, 1e-5f) << "corner " << corner;
      EXPECT_NEAR(stored.v, 1.0f - ev, 1e-5f) << "corner " << corner;
    }
  }
}

} // namespace
