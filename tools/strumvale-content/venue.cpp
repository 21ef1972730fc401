// The default venue, a small rock club: the stage deck (planks under a baked
// light map) with a mirror-finish panel at its front, the audience floor,
// brick walls, the band's curtain, the drum riser; placed models named by
// helper nodes (truss, speaker stacks that place their own cabinets, drums,
// a chrome mirror ball, the swinging moving heads, the night sky above the
// open roof, the guitarist when the characters exist), the video screen over
// the band showing STAGE/VIDEO/screen.avi, coloured lights and a camera path
// that sweeps in front of the stage.
//
// There is no scene exporter yet: the geometry and materials go through the
// model exporter and are written as a scene with the formats writer, the
// scene-only parts (light-map coordinates and materials, vertex colours,
// colours of the header) added to the records.

#include "venue.h"
#include "generators.h"
#include "model_build.h"
#include "venue_art.h"

#include "formats/tsn.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace content::venue {
namespace {

constexpr float kDeckHalfWidth = 220.0f, kDeckDepth = 220.0f, kFloorY = -40.0f;
// The video screen: its width, lower edge and depth (hanging from the back
// beam of the truss, above the name on the curtain), and the clip it shows
// (STAGE/VIDEO/screen.avi).
constexpr float kScreenWidth = 160.0f, kScreenBottom = 136.0f, kScreenZ = 192.0f;
constexpr const char* kScreenVideo = "screen.avi";

MaterialSpec Textured(const std::string& name, const std::string& image) {
  MaterialSpec spec;
  spec.name = name;
  spec.diffuse = image;
  spec.shininess = 0.1f;
  return spec;
}

formats::Vec3f F(Vec3 v) { return {v.x, v.y, v.z}; }

formats::HelperRecord Helper(const std::string& name, Vec3 position, const std::string& userText = {}) {
  formats::HelperRecord helper;
  helper.name = name;
  helper.position = F(position);
  helper.axisX = {1, 0, 0};
  helper.axisY = {0, 1, 0};
  helper.axisZ = {0, 0, 1};
  if (!userText.empty()) helper.userText = {1, userText};
  return helper;
}

formats::LightRecord Light(const std::string& name, Vec3 position, formats::Color3f colour, float range) {
  formats::LightRecord light;
  light.name = name;
  light.type = formats::kLightOmni;
  light.position = F(position);
  light.direction = {0, -1, 0};
  light.axisX = {1, 0, 0};
  light.axisY = {0, 0, 1};
  light.color = colour;
  light.intensity = 1.0f;
  light.userText = {1, "RANGE=" + std::to_string(static_cast<int>(range))};
  return light;
}

// The name of the material a mesh record's faces use.
std::string MaterialOf(const formats::TsnFile& file, const formats::MeshRecord& mesh) {
  if (mesh.groups.empty() || mesh.groups.front().material >= file.materials.size()) return {};
  return file.materials[mesh.groups.front().material].name;
}

Vec3 CornerPosition(const formats::TsnFile& file, const formats::MeshRecord& mesh, std::size_t corner) {
  const formats::Vec3f& v = mesh.vertices[mesh.cornerVertex[corner]];
  return {v.x * file.scale + mesh.pivot.x * file.scale, v.y * file.scale + mesh.pivot.y * file.scale,
          v.z * file.scale + mesh.pivot.z * file.scale};
}

// Light-map coordinates over the deck (u across, v from the front edge).
void AddDeckLightMap(formats::TsnFile& file, formats::MeshRecord& mesh, std::uint16_t lightMapMaterial) {
  mesh.hasUV2 = 1;
  mesh.cornerUV2.clear();
  for (std::size_t c = 0; c < mesh.CornerCount(); ++c) {
    const Vec3 p = CornerPosition(file, mesh, c);
    const float u = (p.x + kDeckHalfWidth) / (2 * kDeckHalfWidth);
    const float v = p.z / kDeckDepth;
    mesh.cornerUV2.push_back(static_cast<std::uint32_t>(mesh.uvs.size()));
    mesh.uvs.push_back({u, -v}); // the file's v grows upwards
  }
  for (formats::FaceGroup& group : mesh.groups) group.lightMapMaterial = lightMapMaterial;
}

// Pre-lit colours: walls darker towards the floor, the audience floor
// darker away from the stage.
void AddVertexColours(const formats::TsnFile& file, formats::MeshRecord& mesh, bool floor) {
  mesh.colors.clear();
  for (std::size_t c = 0; c < mesh.CornerCount(); ++c) {
    const Vec3 p = CornerPosition(file, mesh, c);
    const float level = floor ? 0.45f + 0.55f * std::clamp((p.z + 420.0f) / 420.0f, 0.0f, 1.0f)
                              : 0.35f + 0.65f * std::clamp((p.y - kFloorY) / 240.0f, 0.0f, 1.0f);
    mesh.colors.push_back(formats::EncodeColor(formats::Color3f{level, level, level * 1.05f}));
  }
}

bool BuildScene(formats::TsnFile& tsn) {
  ModelScene scene;
  MaterialSpec mirror = Textured("Mirror", "mirror.png");
  mirror.reflection = "mirrormask.png";
  scene.AddMesh("Deck", FloorQuad(-kDeckHalfWidth, kDeckHalfWidth, 0, kDeckDepth, 0, {0, 0, 4, 2}),
                scene.AddMaterial(Textured("Deck", "deck.png")));
  scene.AddMesh("Mirror", FloorQuad(-110, 110, 8, 92, 0.3f, {0, 0, 4, 1.5f}), scene.AddMaterial(mirror));
  scene.AddMesh("DeckFront",
                Quad({-kDeckHalfWidth, kFloorY, 0}, {kDeckHalfWidth, kFloorY, 0}, {kDeckHalfWidth, 0, 0},
                     {-kDeckHalfWidth, 0, 0}, {0, 0, 4, 1}),
                scene.AddMaterial(Textured("DeckFront", "deckfront.png")));
  scene.AddMesh("Floor", FloorQuad(-320, 320, -420, 0, kFloorY, {0, 0, 8, 5}),
                scene.AddMaterial(Textured("Floor", "concrete.png")));
  scene.AddMesh("Curtain", Quad({-240, 0, 232}, {240, 0, 232}, {240, 200, 232}, {-240, 200, 232}),
                scene.AddMaterial(Textured("Curtain", "curtain.png")));
  Mesh bricks;
  bricks.Append(Quad({-320, kFloorY, 232}, {-240, kFloorY, 232}, {-240, 200, 232}, {-320, 200, 232}, {0, 0, 1, 3}));
  bricks.Append(Quad({240, kFloorY, 232}, {320, kFloorY, 232}, {320, 200, 232}, {240, 200, 232}, {0, 0, 1, 3}));
  bricks.Append(Quad({-240, kFloorY, 232}, {240, kFloorY, 232}, {240, 0, 232}, {-240, 0, 232}, {0, 0, 6, 0.5f}));
  bricks.Append(Quad({-320, kFloorY, -420}, {-320, kFloorY, 232}, {-320, 200, 232}, {-320, 200, -420}, {0, 0, 8, 3}));
  bricks.Append(Quad({320, kFloorY, 232}, {320, kFloorY, -420}, {320, 200, -420}, {320, 200, 232}, {0, 0, 8, 3}));
  scene.AddMesh("Walls", bricks, scene.AddMaterial(Textured("Bricks", "bricks.png")));
  scene.AddMesh("Riser", Box({-72, 0, 128}, {72, 16, 206}, {0, 0, 2, 1}),
                scene.AddMaterial(Textured("Riser", "carpet.png")));
  // The video screen over the band in a dark frame; 16:9 like the clip.
  const float halfWidth = kScreenWidth / 2, top = kScreenBottom + kScreenWidth * 9 / 16;
  scene.AddMesh(
      "ScreenFrame",
      Box({-halfWidth - 5, kScreenBottom - 5, kScreenZ + 0.5f}, {halfWidth + 5, top + 5, kScreenZ + 5}, {0, 0, 2, 1}),
      scene.AddMaterial(Textured("ScreenFrame", "deckfront.png")));
  scene.AddMesh("Screen",
                Quad({-halfWidth, kScreenBottom, kScreenZ}, {halfWidth, kScreenBottom, kScreenZ},
                     {halfWidth, top, kScreenZ}, {-halfWidth, top, kScreenZ}),
                scene.AddMaterial(Textured("Screen", kScreenVideo)));

  formats::TmdFile exported;
  if (!BuildModelFile(scene, exported)) return false;
  static_cast<formats::ModelContent&>(tsn) = exported;
  // The exporter keeps file names only; the clip lives in its own folder
  // next to the scene.
  for (formats::TextureEntry& texture : tsn.textures)
    if (texture.name == kScreenVideo) texture.name = std::string("VIDEO/") + kScreenVideo;
  tsn.ambient = {0.10f, 0.10f, 0.12f};
  tsn.background = {0.22f, 0.16f, 0.24f};

  // The baked light of the deck: the material a shell material would bake.
  formats::MaterialRecord lightMap;
  for (const formats::MaterialRecord& record : tsn.materials)
    if (record.name == "Deck") lightMap = record;
  lightMap.name = "DeckLight";
  lightMap.index = static_cast<std::uint32_t>(tsn.materials.size());
  lightMap.textureSlots.fill(-1);
  lightMap.textureSlots[formats::kSlotDiffuse] = static_cast<std::int32_t>(tsn.textures.size());
  tsn.textures.push_back({"decklight.png", static_cast<std::uint32_t>(tsn.textures.size())});
  const auto lightMapIndex = static_cast<std::uint16_t>(tsn.materials.size());
  tsn.materials.push_back(lightMap);

  for (formats::MeshRecord& mesh : tsn.meshes) {
    const std::string material = MaterialOf(tsn, mesh);
    if (material == "Deck" || material == "Mirror") AddDeckLightMap(tsn, mesh, lightMapIndex);
    if (material == "Bricks" || material == "Curtain" || material == "DeckFront") AddVertexColours(tsn, mesh, false);
    if (material == "Floor") AddVertexColours(tsn, mesh, true);
  }

  tsn.lights = {Light("RedWash", {-150, 190, 40}, {1.0f, 0.30f, 0.22f}, 430),
                Light("BlueWash", {150, 190, 40}, {0.30f, 0.45f, 1.0f}, 430),
                Light("AmberFront", {0, 140, -90}, {1.0f, 0.78f, 0.50f}, 520),
                Light("MagentaBack", {0, 210, 190}, {0.85f, 0.30f, 0.85f}, 380)};

  tsn.helpers = {
      Helper("Camera", {0, 95, -260}),
      Helper("CameraTarget", {0, 62, 130}),
      Helper("Skybox", {0, 0, 0}, "MODELS/skybox.tmd"),
      Helper("Truss01", {0, 0, 0}, "MODELS/truss.tmd"),
      Helper("StackLeft", {-172, 0, 58}, "MODELS/stack.tmd"),
      Helper("StackRight", {172, 0, 58}, "MODELS/stack.tmd"),
      Helper("Combo01", {-100, 0, 150}, "MODELS/cabinet.tmd"),
      Helper("Drums01", {0, 16, 168}, "MODELS/drums.tmd"),
      Helper("MirrorBall01", {0, 210, 40}, "MODELS/mirrorball.tmd"),
      Helper("LightRig01", {0, 0, 0}, "MODELS/movingheads.tam"),
      Helper("Guitarist", {-105, 0, 80}, "CHARACTERS/guitarist.tsm"),
  };

  formats::SplineRecord path;
  path.name = "CameraPath01";
  path.position = {0, 0, 0};
  formats::Spline spline;
  spline.closed = 1;
  spline.knots = {{-140, 110, -250}, {-40, 88, -290}, {80, 96, -278},
                  {150, 122, -232},  {40, 136, -205}, {-90, 130, -210}};
  path.splines.push_back(spline);
  tsn.splines = {path};
  return true;
}

} // namespace

void WriteVenueScene(Output& out) {
  venue_art::WriteSceneImages(out, "STAGE/");
  venue_art::WriteModelImages(out, "STAGE/MODELS/");
  venue_art::WriteEnvironmentMap(out, "CUBEMAPS/envmap.dds");
  formats::TsnFile tsn;
  if (!BuildScene(tsn)) {
    out.Fail("STAGE/stage.tsn: the venue has nothing to export");
    return;
  }
  out.Write("STAGE/stage.tsn", formats::WriteTsn(tsn));
}

} // namespace content::venue

namespace content {

void WriteVenue(Output& out) {
  venue::WriteVenueScene(out);
  venue::WriteVenueModels(out);
}

} // namespace content
