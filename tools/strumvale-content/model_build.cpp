/*
 * Builds game meshes in code (quads, boxes, lathed solids) and places them, with materials and
 * helper nodes, into an in-memory host scene. The model exporter then turns that scene into .tmd
 * bytes, or into just its texture and material tables. Geometry stays in the game's frame until
 * AddMesh and AddHelper, which swap it into the host's z-up frame; AddMesh also reverses each
 * face's corner order. AddMesh takes the material pointer that AddMaterial returns. Morph
 * animations take a separate path: RigidPieces bakes a vertex copy of every piece for each frame,
 * and WriteMorph quantises those frames into a single-surface .tam whose material tables come from
 * exporting a ModelScene.
 */
#include "model_build.h"

#include "exporters/MDLExporter/export_tmd.h"
#include "formats/asset_codec.h"
#include "formats/tmd.h"
#include "plugins/attributes/kivrel.h"

#include <algorithm>
#include <cmath>

namespace content {
namespace {

using exporters::Matrix3;
using exporters::memory::MemoryObject;

// The host is z-up: game (x, y, z) is host (x, z, y). The swap is its own
// inverse.
Vec3 ToHost(Vec3 p) { return {p.x, p.z, p.y}; }

// Unit normal of triangle a, b, c. It points towards a viewer who sees the corners clockwise,
// which is the Mesh winding rule.
Vec3 FaceNormal(Vec3 a, Vec3 b, Vec3 c) { return exporters::Normalize(exporters::Cross(b - a, c - a)); }

// A host UI that keeps quiet: the generator reports through its output.
class SilentUI final : public exporters::HostUI {
public:
  // Every callback discards its arguments, so the exporter's messages and progress go nowhere and
  // BuildModelFile's bool is its only report.
  void MessageBox(const std::string&, const std::string&) override {}
  void ProgressCreate(const std::string&, const std::string&) override {}
  void ProgressText(const std::string&) override {}
  void ProgressDestroy() override {}
  void DebugPrint(const std::string&) override {}
};

// Fixed-point conversion for .tam coordinates: value times divisor, rounded to nearest, then
// clamped to ±32767 so out-of-range values saturate. With divisor 256, 1.5 becomes 384, while
// 200.0 (51200) clamps to 32767.
std::int16_t Quantise(float value, float divisor) {
  const float scaled = std::round(value * divisor);
  return static_cast<std::int16_t>(std::clamp(scaled, -32767.0f, 32767.0f));
}

} // namespace

void Mesh::Append(const Mesh& other) {
  // The vertex count is taken before the insert, so the appended indices still point at other's
  // vertices. Appending a 4-vertex quad to an 8-vertex mesh turns {0, 3, 2} into {8, 11, 10}.
  const auto base = static_cast<std::uint32_t>(vertices.size());
  vertices.insert(vertices.end(), other.vertices.begin(), other.vertices.end());
  for (const auto& t : other.triangles) triangles.push_back({t[0] + base, t[1] + base, t[2] + base});
}

void Mesh::Transform(const Matrix3& transform) {
  for (Vertex& v : vertices) {
    v.position = transform.PointTransform(v.position);
    // VectorTransform leaves out the translation. The result is renormalised because a scaling
    // matrix changes its length.
    v.normal = exporters::Normalize(transform.VectorTransform(v.normal));
  }
}

void Mesh::MapUv(const std::function<void(float& u, float& v)>& map) {
  for (Vertex& v : vertices) map(v.u, v.v);
}

// Corners are indexed 0 bottom-left, 1 bottom-right, 2 top-right, 3 top-left. The normal comes
// from the clockwise triple 0, 3, 2, so all four corners share one flat normal; a non-planar quad
// takes the normal of its upper-left triangle.
Mesh Quad(Vec3 bottomLeft, Vec3 bottomRight, Vec3 topRight, Vec3 topLeft, UvRect uv) {
  const Vec3 normal = FaceNormal(bottomLeft, topLeft, topRight);
  Mesh mesh;
  // Bottom corners take v1 and top corners take v0, because v is measured from the top of the
  // image.
  mesh.vertices = {{bottomLeft, normal, uv.u0, uv.v1},
                   {bottomRight, normal, uv.u1, uv.v1},
                   {topRight, normal, uv.u1, uv.v0},
                   {topLeft, normal, uv.u0, uv.v0}};
  // Both triangles run clockwise from the front and share the bottom-left to top-right diagonal.
  mesh.triangles = {{0, 3, 2}, {0, 2, 1}};
  return mesh;
}

// The corners lie in the plane z = centre.z and run clockwise seen from -z, so the normal comes
// out as (0, 0, -1). A 2 by 1 quad at the origin spans x -1..1 and y -0.5..0.5.
Mesh FacingQuad(Vec3 centre, float width, float height, UvRect uv) {
  const float w = width / 2, h = height / 2;
  return Quad(centre + Vec3{-w, -h, 0}, centre + Vec3{w, -h, 0}, centre + Vec3{w, h, 0}, centre + Vec3{-w, h, 0}, uv);
}

// With x0 < x1 and z0 < z1 the normal is +y; swapping one pair of bounds turns the quad to face
// down. The z0 edge gets v1.
Mesh FloorQuad(float x0, float x1, float z0, float z1, float y, UvRect uv) {
  // Seen from above with the near edge at the bottom.
  return Quad({x0, y, z0}, {x1, y, z0}, {x1, y, z1}, {x0, y, z1}, uv);
}

// Six separate quads give 24 vertices and 12 triangles. No corner is shared, so each side keeps a
// flat normal. Normals point outward only when lo is below hi on every axis.
Mesh Box(Vec3 lo, Vec3 hi, UvRect uv) {
  Mesh mesh;
  // Each side is seen from outside with its "up" along +y (or +z for the
  // top and bottom).
  mesh.Append(Quad({lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z}, {lo.x, hi.y, lo.z}, uv)); // front
  mesh.Append(Quad({hi.x, lo.y, hi.z}, {lo.x, lo.y, hi.z}, {lo.x, hi.y, hi.z}, {hi.x, hi.y, hi.z}, uv)); // back
  mesh.Append(Quad({lo.x, lo.y, hi.z}, {lo.x, lo.y, lo.z}, {lo.x, hi.y, lo.z}, {lo.x, hi.y, hi.z}, uv)); // left
  mesh.Append(Quad({hi.x, lo.y, lo.z}, {hi.x, lo.y, hi.z}, {hi.x, hi.y, hi.z}, {hi.x, hi.y, lo.z}, uv)); // right
  mesh.Append(Quad({lo.x, hi.y, lo.z}, {hi.x, hi.y, lo.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}, uv)); // top
  mesh.Append(Quad({lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z}, {hi.x, lo.y, lo.z}, {lo.x, lo.y, lo.z}, uv)); // bottom
  return mesh;
}

Mesh Lathe(const std::vector<ProfilePoint>& profile, int segments, float scaleX, float scaleZ, float v0, float v1) {
  Mesh mesh;
  const int rows = static_cast<int>(profile.size());
  // Fewer than two profile points, or fewer than three segments, give an empty mesh.
  if (rows < 2 || segments < 3) return mesh;
  // Profile tangents give the normals: a crease (repeated point) keeps the
  // slopes of its two sides apart.
  auto slope = [&](int from, int to) {
    // Returns the unit (radial, vertical) outward normal of one profile segment. A vertical wall
    // (dr 0, dh 2) gives (1, 0); an inward flat top (dr -1, dh 0) gives (0, 1). A zero-length
    // segment gives (0, 0) and adds nothing.
    const float dr = profile[static_cast<std::size_t>(to)].radius - profile[static_cast<std::size_t>(from)].radius;
    const float dh = profile[static_cast<std::size_t>(to)].height - profile[static_cast<std::size_t>(from)].height;
    // Outward normal of a segment going up the profile: (dh, -dr).
    const float length = std::sqrt(dr * dr + dh * dh);
    return length > 0 ? std::array<float, 2>{dh / length, -dr / length} : std::array<float, 2>{0, 0};
  };
  auto same = [&](int a, int b) {
    const ProfilePoint& p = profile[static_cast<std::size_t>(a)];
    const ProfilePoint& q = profile[static_cast<std::size_t>(b)];
    return p.radius == q.radius && p.height == q.height;
  };
  for (int r = 0; r < rows; ++r) {
    std::array<float, 2> n{0, 0};
    // A row's normal is the sum of the normals of the segments on both sides of it. A side whose
    // neighbour is the same point is skipped, so at a crease the lower copy uses only the slope
    // below it and the upper copy only the slope above it, which gives a hard edge.
    const bool creaseBelow = r > 0 && same(r - 1, r);
    const bool creaseAbove = r + 1 < rows && same(r, r + 1);
    if (r > 0 && !creaseBelow) {
      auto s = slope(r - 1, r);
      n[0] += s[0], n[1] += s[1];
    }
    if (r + 1 < rows && !creaseAbove) {
      auto s = slope(r, r + 1);
      n[0] += s[0], n[1] += s[1];
    }
    const ProfilePoint& p = profile[static_cast<std::size_t>(r)];
    // Each row has segments + 1 vertices. The last one repeats the position at angle 0 but carries
    // v1, so the texture seam gets its own vertices.
    for (int s = 0; s <= segments; ++s) {
      const float t = static_cast<float>(s) / static_cast<float>(segments);
      const float angle = t * 2 * kPi;
      const float c = std::cos(angle), sn = std::sin(angle);
      Vertex v;
      v.position = {p.radius * c * scaleX, p.height, p.radius * sn * scaleZ};
      // The radial part is divided by the scale, floored at 0.001 so a zero scale cannot divide by
      // zero. This applies the inverse scale to the normal: with scaleX 2 its x share halves
      // before normalising.
      v.normal = exporters::Normalize({n[0] * c / std::max(scaleX, 1e-3f), n[1], n[0] * sn / std::max(scaleZ, 1e-3f)});
      // A point on the axis has no radial direction. It points straight up or down by the sign of
      // the vertical sum, and a zero sum gives up.
      if (p.radius == 0) v.normal = {0, n[1] >= 0 ? 1.0f : -1.0f, 0};
      v.u = p.u;
      v.v = v0 + (v1 - v0) * t;
      mesh.vertices.push_back(v);
    }
  }
  // Rows lie stride vertices apart. A pair of rows at a crease is skipped because the strip
  // between equal points has no area.
  const auto stride = static_cast<std::uint32_t>(segments + 1);
  for (int r = 0; r + 1 < rows; ++r) {
    if (same(r, r + 1)) continue;
    for (int s = 0; s < segments; ++s) {
      // a and b are neighbours in row r, and c and d are the same columns in row r + 1. With
      // segments 8 (stride 9), r 1 and s 2 give a 11, b 12, c 20, d 21.
      const std::uint32_t a = static_cast<std::uint32_t>(r) * stride + static_cast<std::uint32_t>(s);
      const std::uint32_t b = a + 1, c = a + stride, d = a + stride + 1;
      // Seen from outside, the angle grows to the right (x towards z).
      mesh.triangles.push_back({a, c, d});
      mesh.triangles.push_back({a, d, b});
    }
  }
  // Drop triangles that collapsed onto the axis.
  std::erase_if(mesh.triangles, [&](const std::array<std::uint32_t, 3>& t) {
    // On a profile end where the radius is 0, the whole row is one point, so one triangle of each
    // quad has zero area. The cross-product length is twice the area, and 1e-6 is the cut-off.
    // Vertices are kept, so the indices stay valid.
    const Vec3 cross = exporters::Cross(mesh.vertices[t[1]].position - mesh.vertices[t[0]].position,
                                        mesh.vertices[t[2]].position - mesh.vertices[t[0]].position);
    return exporters::Length(cross) < 1e-6f;
  });
  return mesh;
}

// Registration happens at construction, so it comes before any AddMaterial attaches a
// MatCustAttrib.
ModelScene::ModelScene() { kivrel::Library().RegisterAll(scene_); }

exporters::Mtl* ModelScene::AddMaterial(const MaterialSpec& spec) {
  exporters::memory::MemoryMaterial& material = scene_.AddMaterial(spec.name);
  material.diffuse = spec.colour;
  material.ambient = spec.ambient;
  material.specular = spec.specular;
  material.selfIllum = spec.selfIllumColour;
  material.shininess = spec.shininess;
  // The spec's specularLevel is stored as the host's shininess strength.
  material.shinStrength = spec.specularLevel;
  material.twoSided = spec.twoSided;
  // Each non-empty image name adds a bitmap to the scene and sets it in that map slot. An empty
  // name leaves the slot unset.
  if (!spec.diffuse.empty()) material.SetMap(exporters::kMapDiffuse, &scene_.AddBitmap(spec.diffuse));
  if (!spec.opacity.empty()) material.SetMap(exporters::kMapOpacity, &scene_.AddBitmap(spec.opacity));
  if (!spec.selfIllum.empty()) material.SetMap(exporters::kMapSelfIllum, &scene_.AddBitmap(spec.selfIllum));
  if (!spec.reflection.empty()) material.SetMap(exporters::kMapReflection, &scene_.AddBitmap(spec.reflection));

  // The engine flags go into parameter block 0 of a custom attribute as 0 or 1 ints. The attribute
  // is moved into the material's container, which then owns it.
  auto attribute = std::make_unique<kivrel::MatCustAttrib>();
  exporters::IParamBlock2& block = *attribute->GetParamBlock(0);
  block.SetValue(kivrel::kCollideable, exporters::ParamValue::Int(spec.collideable ? 1 : 0));
  block.SetValue(kivrel::kRenderLastCheckbox, exporters::ParamValue::Int(spec.renderLast ? 1 : 0));
  material.AllocCustAttribContainer()->AppendCustAttrib(std::move(attribute));
  // Points into scene_ and is meant to be passed to AddMesh on this same scene.
  return &material;
}

void ModelScene::AddMesh(const std::string& name, const Mesh& mesh, exporters::Mtl* material) {
  exporters::TriMesh host;
  // Map channel 1 holds the UVs, one per vertex, so the UV faces below reuse the vertex indices.
  exporters::MapChannel& uvs = host.maps[1];
  uvs.supported = true;
  for (const Vertex& v : mesh.vertices) {
    host.verts.push_back(ToHost(v.position));
    // The normals get the same axis swap as the positions.
    host.specifiedNormals.push_back(ToHost(v.normal));
    // The host's v grows upwards; the game reads it back negated.
    uvs.verts.push_back({v.u, -v.v, 0});
  }
  for (const auto& t : mesh.triangles) {
    // The exporter stores a face's corners reversed, and the game draws
    // them in stored order: the host face lists them backwards.
    exporters::TriFace face;
    // Mesh triangle {0, 3, 2} becomes host face {2, 3, 0}, and the UV face gets the same order.
    face.v = {t[2], t[1], t[0]};
    // All faces share smoothing group 1, and the normals set above carry the shading.
    face.smGroup = 1;
    host.faces.push_back(face);
    uvs.faces.push_back({{t[2], t[1], t[0]}});
  }
  exporters::memory::MemoryNode& node = scene_.AddNode(name);
  node.object = MemoryObject::MakeMesh(std::move(host));
  node.material = material;
}

void ModelScene::AddHelper(const std::string& name, Vec3 position, Vec3 axisX, Vec3 axisY, Vec3 axisZ) {
  // The default axes map to host rows (1,0,0), (0,1,0), (0,0,1), which is the identity.
  exporters::memory::MemoryNode& node = scene_.AddNode(name);
  node.object = MemoryObject::MakeHelper();
  // Host rows: x, then the game's z (the host's y), then the game's y.
  node.localTM = Matrix3(ToHost(axisX), ToHost(axisZ), ToHost(axisY), ToHost(position));
}

// Each call builds a fresh context over the scene's host with default TMD options. Errors and
// progress are gathered locally and then dropped.
bool BuildModelFile(ModelScene& scene, formats::TmdFile& file) {
  SilentUI ui;
  const exporters::ExportOptions options = exporters::ExportOptions::Defaults(exporters::ExporterKind::TMD);
  exporters::ExportContext context;
  context.scene = &scene.Host();
  context.ui = &ui;
  context.options = &options;
  exporters::ErrorReport errors;
  exporters::ExportProgress progress(ui);
  return exporters::BuildTmdFile(context, file, errors, progress);
}

bool ExportModel(ModelScene& scene, Output& out, std::string_view path) {
  formats::TmdFile file;
  if (!BuildModelFile(scene, file)) {
    // Every false result from the exporter is reported as an empty scene, and nothing is written.
    out.Fail(std::string(path) + ": the scene has nothing to export");
    return false;
  }
  return out.Write(path, formats::WriteTmd(file));
}

bool ExportMaterialTables(ModelScene& scene, std::vector<formats::TextureEntry>& textures,
                          std::vector<formats::MaterialRecord>& materials) {
  formats::TmdFile file;
  if (!BuildModelFile(scene, file)) return false;
  // The tables are moved out of a temporary file. On failure both outputs stay untouched.
  textures = std::move(file.textures);
  materials = std::move(file.materials);
  return true;
}

MorphMesh RigidPieces(const std::vector<MorphPiece>& pieces, std::uint32_t frameCount) {
  MorphMesh morph;
  for (const MorphPiece& piece : pieces) {
    // Pieces are joined in order, and each triangle is tagged with its piece's material, so
    // materials stays parallel to rest.triangles.
    morph.rest.Append(piece.mesh);
    morph.materials.insert(morph.materials.end(), piece.mesh.triangles.size(), piece.material);
  }
  // Each frame repeats the rest layout, with the same piece order and vertex count, as WriteMorph
  // requires.
  morph.frames.resize(frameCount);
  for (std::uint32_t f = 0; f < frameCount; ++f) {
    std::vector<Vertex>& frame = morph.frames[f];
    for (const MorphPiece& piece : pieces) {
      const Matrix3 transform =
          piece.frames.empty() ? Matrix3() : piece.frames[std::min<std::size_t>(f, piece.frames.size() - 1)];
      // v is a copy, so the rest mesh is not changed.
      for (Vertex v : piece.mesh.vertices) {
        v.position = transform.PointTransform(v.position);
        v.normal = exporters::Normalize(transform.VectorTransform(v.normal));
        frame.push_back(v);
      }
    }
  }
  return morph;
}

bool WriteMorph(ModelScene& materials, const MorphMesh& morph, std::uint32_t divisor, const std::string& surfaceName,
                Output& out, std::string_view path) {
  formats::TmdFile exported;
  const std::size_t vertexCount = morph.rest.vertices.size();
  const bool framesComplete =
      std::all_of(morph.frames.begin(), morph.frames.end(),
                  [&](const std::vector<Vertex>& frame) { return frame.size() == vertexCount; });
  // Any of these rejects the morph before writing: an exporter failure, no frames, a frame whose
  // size differs from rest, divisor 0 (every coordinate would quantise to 0), more than 65535
  // vertices, or one material per triangle not holding.
  if (!BuildModelFile(materials, exported) || morph.frames.empty() || !framesComplete || divisor == 0 ||
      vertexCount > 0xFFFF || morph.materials.size() != morph.rest.triangles.size()) {
    out.Fail(std::string(path) + ": the morph animation is incomplete");
    return false;
  }
  const auto frameCount = static_cast<std::uint32_t>(morph.frames.size());
  formats::TamFile tam;
  tam.version = 4;
  tam.scale = 1.0f;
  tam.divisor = divisor;
  tam.frameCount = frameCount;
  tam.textures = exported.textures;
  tam.materials = exported.materials;
  formats::TamSurface surface;
  surface.name = surfaceName;
  surface.frameCount = frameCount;
  surface.vertexCount = static_cast<std::uint32_t>(vertexCount);
  // Triangles keep the order and indices of rest, each with its material record index.
  for (std::size_t t = 0; t < morph.rest.triangles.size(); ++t) {
    formats::TamTriangle triangle;
    for (std::size_t k = 0; k < 3; ++k) triangle.vertices[k] = static_cast<std::int32_t>(morph.rest.triangles[t][k]);
    triangle.material = static_cast<std::int32_t>(morph.materials[t]);
    surface.triangles.push_back(triangle);
  }
  // UVs are stored once, from rest, and frames carry only positions and normals. v is written as
  // is, without the negation AddMesh applies.
  for (const Vertex& v : morph.rest.vertices) surface.uvs.push_back({v.u, v.v});
  const float scale = static_cast<float>(divisor);
  // Vertices are written frame-major: all of frame 0, then frame 1, and so on, frameCount times
  // vertexCount in total.
  for (const std::vector<Vertex>& frame : morph.frames) {
    for (const Vertex& v : frame) {
      formats::MorphVertex stored;
      // With divisor 100, x = -2.345 is stored as -234 (or -235, depending on float rounding).
      stored.x = Quantise(v.position.x, scale);
      stored.y = Quantise(v.position.y, scale);
      stored.z = Quantise(v.position.z, scale);
      // The loader swaps the normal's last two components.
      const Vec3 n = exporters::Normalize(v.normal);
      stored.normal = formats::EncodeNormal(n.x, n.z, n.y);
      surface.vertices.push_back(stored);
    }
  }
  tam.vertexTotal = surface.vertexCount;
  tam.frameMap.resize(frameCount);
  // An identity frame map: frame f plays stored frame f.
  for (std::uint32_t f = 0; f < frameCount; ++f) tam.frameMap[f] = f;
  tam.surfaces.push_back(std::move(surface));
  return out.Write(path, formats::WriteTam(tam));
}

} // namespace content
