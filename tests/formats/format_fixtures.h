/*
 * Builds in-memory asset files for the format tests, one builder per format. The builders share
 * the texture list, the two materials and the light, helper and spline nodes, so the same values
 * appear in every format. Flags or a version number select each variant a reader must handle. Find
 * and PatchU32 let the corruption tests damage written bytes at a known place.
 */
#pragma once
// Small asset files made in code for the format tests. Each fixture uses
// every optional block its format has, so a writer → reader → writer round
// trip covers all of them.

#include "formats/tam.h"
#include "formats/tmd.h"
#include "formats/tsa.h"
#include "formats/tsm.h"
#include "formats/tsn.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

namespace test {

// Axes X and Y are s along their own axis, and axis Z is −s along z. With s at 32767, the value
// EncodeRotation gives 1.0, each axis has unit length.
inline formats::TransformRecord Transform(float tx, float ty, float tz, std::int16_t s) {
  formats::TransformRecord r;
  r.translation = {tx, ty, tz};
  r.axisX = {s, 0, 0};
  r.axisY = {0, s, 0};
  r.axisZ = {0, 0, static_cast<std::int16_t>(-s)};
  return r;
}

// Entry 2 repeats entry 0's name under its own index, and the Body material's slot 6 refers to it.
inline std::vector<formats::TextureEntry> FixtureTextures() {
  // A duplicated name, as the exporters write for two materials sharing it.
  return {{"skin.png", 0}, {"glow.tga", 1}, {"skin.png", 2}};
}

inline std::vector<formats::MaterialRecord> FixtureMaterials() {
  formats::MaterialRecord body;
  body.name = "Body";
  body.index = 0;
  body.twoSided = 1;
  body.properties.collideable = 0;
  body.properties.dataId = 7;
  body.properties.hasColorKey = 1;
  body.properties.colorKey = {255, 0, 255};
  body.properties.layers[0] = {1, 0.5f, -0.25f, 1, 4, 2, 0.1f};
  body.properties.layers[1] = {1, 0.0f, 1.5f, 1, 8, 1, 0.05f};
  body.properties.renderLast = 1;
  body.properties.renderFirst = 1;
  body.diffuse = {255, 128, 0};
  body.ambient = {10, 20, 30};
  body.specular = {300, 255, 255}; // above 1.0 survives in 16 bits
  body.selfIllumColor = {1, 2, 3};
  body.shininess = 0.25f;
  body.shininessStrength = 1.5f;
  // Seven slots: 0 and 1 point at skin.png and glow.tga, −1 marks an empty slot, and slot 6 uses
  // the duplicate entry 2.
  body.textureSlots = {0, 1, -1, -1, -1, -1, 2};

  formats::MaterialRecord ghost; // invisible, no engine attribute
  ghost.name = "Ghost";
  ghost.index = 1;
  ghost.properties.visible = 0;
  ghost.properties.layers[1] = {1, 0.75f, 0.0f, 0, 1, 1, 0.0f}; // scroll without frames
  ghost.shininess = 1.0f;
  return {body, ghost};
}

// A quad of two faces with every per-corner table.
inline formats::MeshRecord FixtureFullMesh() {
  formats::MeshRecord mesh;
  mesh.pivot = {1.0f, 2.0f, 3.0f};
  // Six corners for two faces over four vertices. Corners 1 and 4 share vertex 1, and corners 2
  // and 3 share vertex 2.
  mesh.cornerVertex = {0, 1, 2, 2, 1, 3};
  mesh.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {1, 0, 1}};
  mesh.hasUV = 1;
  mesh.cornerUV = {0, 1, 2, 2, 1, 3};
  mesh.uvs = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
  mesh.hasNormals = 1;
  // Packed normals as the codec tests encode them: (0, 0) is straight up and (128, 0) straight
  // down. The first face uses the first, the second face the other.
  mesh.cornerNormal = {0, 0, 0, 1, 1, 1};
  mesh.normals = {{0, 0}, {128, 0}};
  // One colour per corner. 300 sits above the 255 that 1.0 encodes to.
  mesh.colors = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {1, 1, 1}, {2, 2, 2}, {300, 3, 3}};
  mesh.faceCount = 2;
  // The first group draws face (2, 1, 0) with material 0, and the second draws (5, 4, 3) with
  // material 1. Each lists its corners in reverse order, and 0xFFFF marks no light-map material.
  mesh.groups = {formats::FaceGroup{0, 0xFFFF, {{2, 1, 0}}}, formats::FaceGroup{1, 0xFFFF, {{5, 4, 3}}}};
  return mesh;
}

// One face without texture coordinates, normals or colours.
inline formats::MeshRecord FixtureBareMesh() {
  formats::MeshRecord mesh;
  mesh.pivot = {-1.0f, 0.0f, 0.5f};
  mesh.cornerVertex = {0, 1, 2};
  mesh.vertices = {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}};
  mesh.faceCount = 1;
  // 0xFFFF in both fields: no material and no light map.
  mesh.groups = {formats::FaceGroup{0xFFFF, 0xFFFF, {{2, 1, 0}}}};
  return mesh;
}

inline void AddFixtureNodes(formats::ModelContent& content) {
  formats::LightRecord sun;
  sun.name = "Sun";
  sun.type = formats::kLightDirectional;
  sun.position = {0, 100, 0};
  sun.axisX = {1, 0, 0};
  sun.axisY = {0, 0, 1};
  sun.direction = {0, -1, 0};
  sun.color = {1.0f, 0.9f, 0.8f};
  sun.intensity = 1.25f;
  sun.userText = {1, "range=200"};
  // Fill copies Sun and changes only its name, type and user text.
  formats::LightRecord fill = sun;
  fill.name = "Fill";
  fill.type = formats::kLightOmni;
  fill.userText = {};
  content.lights = {sun, fill};

  formats::HelperRecord camera;
  camera.name = "CAMERA";
  camera.position = {0, 20, -200};
  camera.axisX = {1, 0, 0};
  camera.axisY = {0, 1, 0};
  camera.axisZ = {0, 0, 1};
  // Amp copies the camera and adds user text holding a model path.
  formats::HelperRecord prop = camera;
  prop.name = "Amp";
  prop.userText = {1, "MODELS/amp.tmd"};
  content.helpers = {camera, prop};

  formats::SplineRecord path;
  path.name = "CAMERAPATH01";
  path.position = {5, 6, 7};
  // The first spline has three points and the second a single point. Empty has no splines at all.
  path.splines = {formats::Spline{1, {{0, 0, 0}, {10, 0, 0}, {10, 0, 10}}}, formats::Spline{0, {{1, 2, 3}}}};
  path.userText = {1, "speed=0.5"};
  formats::SplineRecord empty;
  empty.name = "Empty";
  content.splines = {path, empty};
}

inline formats::TmdFile FixtureTmd() {
  formats::TmdFile file;
  file.scale = 2.5f;
  file.textures = FixtureTextures();
  file.materials = FixtureMaterials();
  file.meshes = {FixtureFullMesh(), FixtureBareMesh()};
  // TmdFile and TsnFile both pass as ModelContent, so they share the same node lists.
  AddFixtureNodes(file);
  return file;
}

inline formats::TsnFile FixtureTsn() {
  formats::TsnFile file;
  file.ambient = {0.1f, 0.2f, 0.3f};
  file.background = {0.0f, 0.0f, 0.5f};
  file.scale = 1.0f;
  file.textures = FixtureTextures();
  file.materials = FixtureMaterials();

  formats::MeshRecord lightMapped = FixtureFullMesh();
  lightMapped.hasUV2 = 1;
  // Indices into the same four-entry uvs table as the first set, in a different order.
  lightMapped.cornerUV2 = {3, 3, 2, 1, 0, 0};
  for (auto& group : lightMapped.groups) group.lightMapMaterial = 1;
  // A light-mapped mesh without first-set coordinates: no index table, but
  // its groups still carry the light-map material.
  formats::MeshRecord noFirstSet = FixtureBareMesh();
  noFirstSet.hasUV2 = 1;
  noFirstSet.groups[0].lightMapMaterial = 0;
  // The third mesh is the full mesh without a light map, so one file mixes all three kinds.
  file.meshes = {lightMapped, noFirstSet, FixtureFullMesh()};
  AddFixtureNodes(file);
  return file;
}

inline formats::TsmInfluence Influence(std::uint32_t bone, float x, float weight) {
  // The bone index, a vector built from x, a fixed packed normal and the weight.
  return {bone, {x, 1.0f, -x}, {64, 32}, weight};
}

inline formats::TsmFile FixtureTsm(bool version2 = true) {
  formats::TsmFile file;
  file.version = version2 ? "V2.0" : "V1.0";
  file.scale = 0.5f;
  file.textures = FixtureTextures();
  file.materials = FixtureMaterials();
  // Tag user text appears only in the V2.0 variant.
  file.tags = {{"tag_hand", version2 ? formats::UserText{1, "grip"} : formats::UserText{}}, {"tag_head", {}}};

  formats::TsmMesh body;
  body.name = "m_body";
  body.materialSlots = 2;
  // The second triangle's material is −1.
  body.triangles = {{{0, 2, 1}, 0}, {{1, 2, 3}, -1}};
  body.texCoords = {{0, 1}, {1, 1}, {0, 0}, {1, 0}};
  // Vertex 0 has no influences, vertex 1 one, vertices 2 and 3 two each.
  body.influenceCounts = {0, 1, 2, 2};
  // Five influences in vertex order, matching the sum of influenceCounts. Vertex 2's weights 0.25
  // and 0.75 add to 1, as do vertex 3's 0.5 and 0.5.
  body.influences = {Influence(0, 1, 1.0f), Influence(0, 2, 0.25f), Influence(1, 2, 0.75f), Influence(2, 3, 0.5f),
                     Influence(1, 3, 0.5f)};
  formats::TsmMesh hat;
  hat.name = std::string(70, 'h').substr(0, 63); // the longest name that is kept
  hat.triangles = {{{0, 1, 2}, 1}};
  hat.texCoords = {{0.5f, 0.5f}, {0.25f, 0.0f}, {1.0f, 0.75f}};
  hat.influenceCounts = {1, 1, 1};
  // Each of the hat's three vertices is bound entirely to bone 2.
  hat.influences = {Influence(2, 0, 1.0f), Influence(2, 1, 1.0f), Influence(2, 2, 1.0f)};
  file.meshes = {body, hat};

  // Bone 1's parent was appended after it, so its index is larger.
  file.bones = {{"Root", -1, Transform(0, 1, 0, 32767)},
                {"Spine", 2, Transform(0, 2, 0, 32767)},
                {"Pelvis", 0, Transform(0, 0.5f, 0, -32767)}};
  return file;
}

inline formats::TsaFile FixtureTsa(bool withTags = true) {
  formats::TsaFile file;
  file.scale = 0.5f;
  file.frameTotal = -3; // a backwards range makes the total negative
  file.compression = 50;
  if (withTags) file.tagNames = {"tag_hand", "tag_head"};
  file.sampleFrames = {0, 2, 4};
  // Tag samples go sample by sample, each holding every tag in order: 3 × 2 = 6 records, or none
  // without tags.
  for (std::uint32_t s = 0; s < 3; ++s) {
    for (std::size_t t = 0; t < file.tagNames.size(); ++t) {
      file.tagSamples.push_back(Transform(float(s), float(t), 1.0f, static_cast<std::int16_t>(1000 * (t + 1))));
    }
  }
  file.boneNames = {"Pelvis", "Root"};
  // Bone samples use the same order: 6 records with scales −2000 and −4000, inside int16.
  for (std::uint32_t s = 0; s < 3; ++s) {
    for (std::size_t b = 0; b < 2; ++b) {
      file.boneSamples.push_back(Transform(1.0f, float(s), float(b), static_cast<std::int16_t>(-2000 * (b + 1))));
    }
  }
  return file;
}

inline formats::TamFile FixtureTam(int version) {
  formats::TamFile file;
  file.version = version;
  // Version 1 gets scale 1 and divisor 64, later versions 2 and 32.
  file.scale = version == 1 ? 1.0f : 2.0f;
  file.divisor = version == 1 ? 64 : 32;
  file.frameCount = 2;
  file.reduction = 50;
  // 5 = board's 3 vertices plus shard's 2.
  file.vertexTotal = 5;
  file.textures = FixtureTextures();
  file.materials = FixtureMaterials();
  // Tag user text is present only from version 4.
  file.tags = {{"tag_top", version >= 4 ? formats::UserText{1, "light"} : formats::UserText{}}, {"tag_bottom", {}}};
  // Tag frames go frame by frame, each holding both tags: 4 entries.
  for (std::uint32_t f = 0; f < 2; ++f) {
    for (int t = 0; t < 2; ++t) {
      formats::TamTagFrame frame;
      frame.origin = {float(f), float(t), 0.5f};
      frame.axes = {formats::Vec3f{1, 0, 0}, formats::Vec3f{0, 1, 0}, formats::Vec3f{0, 0, 1}};
      file.tagFrames.push_back(frame);
    }
  }
  // The frame map is present only from version 3.
  if (version >= 3) file.frameMap = {0, 2};

  formats::TamSurface board;
  board.name = "board";
  board.frameCount = 2;
  board.vertexCount = 3;
  board.triangles = {{{0, 1, 2}, 0}, {{2, 1, 0}, 5}}; // 5 is clamped later, not here
  board.uvs = {{0, 0}, {1, 0}, {0, 1}};
  // Six vertices, 2 frames × 3, each with three integer coordinates and a packed normal.
  board.vertices = {{64, 0, 0, {0, 0}},  {0, 64, 0, {63, 0}},   {0, 0, 64, {128, 0}},
                    {128, 0, 0, {0, 0}}, {0, 128, 0, {63, 63}}, {0, 0, -64, {128, 0}}};
  formats::TamSurface shard; // fewer frames than the file, no triangles
  shard.name = "shard";
  shard.flags = 3;
  shard.frameCount = 1;
  shard.vertexCount = 2;
  shard.uvs = {{0.5f, 0.5f}, {0.25f, 0.75f}};
  // One frame of two vertices.
  shard.vertices = {{-1, -2, -3, {10, 20}}, {4, 5, 6, {30, 40}}};
  file.surfaces = {board, shard};
  return file;
}

// Position of the first occurrence of `text` in `bytes`, or bytes.size().
inline std::size_t Find(const std::vector<std::uint8_t>& bytes, std::string_view text) {
  auto it = std::search(bytes.begin(), bytes.end(), text.begin(), text.end());
  // On a miss this is bytes.size(), and adding an offset to it makes PatchU32's at() throw.
  return static_cast<std::size_t>(it - bytes.begin());
}

inline void PatchU32(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint32_t value) {
  // Little-endian, lowest byte first. at() throws std::out_of_range instead of writing past the
  // end.
  for (int i = 0; i < 4; ++i) bytes.at(offset + i) = static_cast<std::uint8_t>(value >> (8 * i));
}

} // namespace test
