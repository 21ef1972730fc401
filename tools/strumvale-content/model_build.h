#pragma once
// Building models in code the way an artist's scene reaches the game. Meshes
// are made in the game's frame (x right, y up, z ahead; left-handed), put
// into the in-memory host scene (z up) and written by the model exporter;
// morph animations are rigid pieces moved frame by frame and written with
// the .tam writer, their materials taken from the same exporter.

#include "content_output.h"
#include "exporters/common/host_math.h"
#include "exporters/hosts/memory/memory_scene.h"
#include "formats/tam.h"
#include "formats/tmd.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace content {

// A point or direction in the game's frame.
using Vec3 = exporters::Point3;

inline constexpr float kPi = 3.14159265358979f;

struct Vertex {
  Vec3 position;
  Vec3 normal;
  float u = 0.0f;
  float v = 0.0f; // measured from the top of the image, as the game samples it
};

// Texture coordinates of a quad: u0/v0 at its top-left corner.
struct UvRect {
  float u0 = 0.0f, v0 = 0.0f, u1 = 1.0f, v1 = 1.0f;
};

struct Mesh {
  std::vector<Vertex> vertices;
  // Corners in drawing order: a front face runs clockwise seen from the
  // front, so Cross(b - a, c - a) points towards the viewer.
  std::vector<std::array<std::uint32_t, 3>> triangles;

  void Append(const Mesh& other);
  // Moves every vertex through `transform` (positions) and its rotation part
  // (normals); texture coordinates stay.
  void Transform(const exporters::Matrix3& transform);
  // Changes every texture coordinate.
  void MapUv(const std::function<void(float& u, float& v)>& map);
};

// A flat quad seen from the front with its corners bottom-left,
// bottom-right, top-right, top-left; the image is upright on it.
Mesh Quad(Vec3 bottomLeft, Vec3 bottomRight, Vec3 topRight, Vec3 topLeft, UvRect uv = {});
// An upright quad facing -z (towards a viewer behind the strike line),
// centred on `centre`.
Mesh FacingQuad(Vec3 centre, float width, float height, UvRect uv = {});
// A quad lying flat (facing +y) from x0..x1 and z0..z1; v runs from the far
// edge (v0) to the near edge (v1).
Mesh FloorQuad(float x0, float x1, float z0, float z1, float y, UvRect uv = {});
// An axis-aligned box; every side shows the whole `uv` rectangle.
Mesh Box(Vec3 minimum, Vec3 maximum, UvRect uv = {});
// A solid of revolution about the y axis. `profile` runs from the bottom
// centre to the top centre as (radius, height) pairs; each profile point has
// its own u (the radial texture position), v runs around. Radii are scaled
// by `scaleX` and `scaleZ`. Neighbouring profile points with equal position
// give a crease.
struct ProfilePoint {
  float radius = 0.0f;
  float height = 0.0f;
  float u = 0.0f;
};
Mesh Lathe(const std::vector<ProfilePoint>& profile, int segments, float scaleX, float scaleZ, float v0, float v1);

// A material as an artist sets it up: image file names (without folder; the
// game looks for them next to the model) and the engine's properties.
struct MaterialSpec {
  std::string name;
  std::string diffuse;    // image for the colour
  std::string opacity;    // its alpha image
  std::string selfIllum;  // glow image (drawn additively when there is no diffuse image)
  std::string reflection; // reflection mask: how much of the environment shows (grey)
  exporters::Color colour{1, 1, 1};
  exporters::Color ambient{1, 1, 1};
  exporters::Color specular{1, 1, 1};
  exporters::Color selfIllumColour{0, 0, 0};
  float shininess = 0.25f;
  float specularLevel = 0.0f;
  bool twoSided = false;
  bool renderLast = false; // drawn after the other alpha materials, no depth writes
  bool collideable = false;
};

// One model's scene in the host.
class ModelScene {
public:
  ModelScene();

  exporters::Mtl* AddMaterial(const MaterialSpec& spec);
  // A mesh node with one material.
  void AddMesh(const std::string& name, const Mesh& mesh, exporters::Mtl* material);
  // A helper (dummy) node whose frame has the given axes in the game's frame.
  void AddHelper(const std::string& name, Vec3 position, Vec3 axisX = {1, 0, 0}, Vec3 axisY = {0, 1, 0},
                 Vec3 axisZ = {0, 0, 1});

  exporters::memory::MemoryScene& Host() { return scene_; }

private:
  exporters::memory::MemoryScene scene_;
};

// The model file the model exporter makes of `scene` (default options);
// false when the scene has nothing to export.
bool BuildModelFile(ModelScene& scene, formats::TmdFile& file);

// Exports `scene` with the model exporter's default options and writes the
// .tmd bytes to `path`. Failures are recorded in `out`.
bool ExportModel(ModelScene& scene, Output& out, std::string_view path);

// The texture and material tables the model exporter writes for `scene`
// (whose meshes use every material wanted), for files written by their own
// writers. False when the scene exports nothing.
bool ExportMaterialTables(ModelScene& scene, std::vector<formats::TextureEntry>& textures,
                          std::vector<formats::MaterialRecord>& materials);

// A morph animation's geometry: triangles and texture coordinates of one
// mesh, and its vertices (positions and normals) in every frame.
struct MorphMesh {
  Mesh rest;                               // triangles and texture coordinates
  std::vector<std::uint32_t> materials;    // material record index per triangle
  std::vector<std::vector<Vertex>> frames; // every frame holds rest.vertices.size() vertices
};

// A rigid piece of a morph animation: its mesh at rest, the material record
// index it uses, and its placement in every frame.
struct MorphPiece {
  Mesh mesh;
  std::uint32_t material = 0;
  std::vector<exporters::Matrix3> frames; // one per frame, applied to the rest mesh
};
// The pieces as one morph mesh of `frameCount` frames (a piece with fewer
// placements keeps its last one).
MorphMesh RigidPieces(const std::vector<MorphPiece>& pieces, std::uint32_t frameCount);

// Builds a .tam file (version 4, scale 1) whose materials come from exporting
// `materials` (a scene whose meshes use the materials in record order) and
// whose single surface holds the morph mesh. `divisor` sets the precision:
// coordinates must stay within ±32767 / divisor.
bool WriteMorph(ModelScene& materials, const MorphMesh& morph, std::uint32_t divisor, const std::string& surfaceName,
                Output& out, std::string_view path);

} // namespace content
