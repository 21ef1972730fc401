// The guitarist's mesh: body parts built around the bind-pose joints, each
// vertex bound to up to four bones (smooth blends across the joints), one
// painted image for skin, face, clothes and guitar, written as a .tsm file
// with the materials the model exporter makes for the two materials.

#include "character.h"
#include "generators.h"
#include "model_build.h"
#include "model_textures.h"

#include "formats/asset_codec.h"
#include "formats/tsm.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace content::character {

// Built once on first call and returned by reference afterwards. Each entry is name, parent index
// (-1 for the root, Hips) and joint position in model space with y up. Every parent appears
// earlier in the table than its children, so walking the array in order visits parents first, as
// WriteCharacterMesh relies on when it makes bind translations relative to the parent joint.
const std::array<BoneSpec, kBoneCount>& Bones() {
  static const std::array<BoneSpec, kBoneCount> bones = {{
      {"Hips", -1, {0, 96, 0}},
      {"Spine", kHips, {0, 108, 0.5f}},
      {"Chest", kSpine, {0, 124, 1}},
      {"Neck", kChest, {0, 147, 0.5f}},
      {"Head", kNeck, {0, 154, 0}},
      {"ShoulderL", kChest, {6, 142, 1}},
      {"UpperArmL", kShoulderL, {18, 142, 1.5f}},
      {"ForearmL", kUpperArmL, {28, 119, 2}},
      {"HandL", kForearmL, {35, 118, -14}},
      {"ShoulderR", kChest, {-6, 142, 1}},
      {"UpperArmR", kShoulderR, {-18, 142, 1.5f}},
      {"ForearmR", kUpperArmR, {-25, 118, -1}},
      {"HandR", kForearmR, {-11, 107, -17}},
      {"ThighL", kHips, {9, 94, 0}},
      {"ShinL", kThighL, {13, 52, -1}},
      {"FootL", kShinL, {16, 9, 1}},
      {"ThighR", kHips, {-9, 94, 0}},
      {"ShinR", kThighR, {-13, 52, -1}},
      {"FootR", kShinR, {-16, 9, 1}},
      {"Guitar", kChest, {-1, 103, -13}},
  }};
  return bones;
}

GuitarFrame Guitar() {
  // The neck direction: mostly along +x, tilted up by 0.42 and slightly towards -z, then made unit
  // length.
  const Vec3 x = exporters::Normalize({1.0f, 0.42f, -0.06f});
  // Crossing the neck direction with world up gives a unit axis perpendicular to both; this
  // becomes the slab thickness axis that Slab's z0 and z1 run along.
  const Vec3 z = exporters::Normalize(exporters::Cross(x, {0, 1, 0})); // towards the body (+z)
  // z and x are unit and perpendicular, so their cross product is already unit length and
  // completes a right-handed orthonormal frame without another Normalize.
  const Vec3 y = exporters::Cross(z, x);
  return {Bones()[kGuitar].joint, x, y, z};
}

namespace {

using namespace model_art;

// The painted image is square: rows 0..127 hold the unwrapped head and rows 128..255 hold the
// solid swatch grid.
constexpr int kImageSize = 256;
constexpr const char* kImage = "guitarist.png";

// Solid colour swatches in the lower half of the image: 8 x 4 cells of 32
// texels.
enum Swatch {
  kSkin,
  kSkinShade,
  kShirt,
  kShirtDark,
  kJeans,
  kShoe,
  kSole,
  kHair,
  kGuitarRed,
  kPickguard,
  kMaple,
  kRosewood,
  kChrome,
  kPickup,
  kString,
  kBelt,
  kSwatchCount
};

// Linear RGB in 0..1 for each swatch; any value outside the listed cases, such as kSwatchCount,
// falls to the default magenta.
Rgb SwatchColour(Swatch swatch) {
  switch (swatch) {
    case kSkin:
      return {0.93, 0.71, 0.56};
    case kSkinShade:
      return {0.80, 0.56, 0.43};
    case kShirt:
      return {0.12, 0.46, 0.86};
    case kShirtDark:
      return {0.07, 0.24, 0.52};
    case kJeans:
      return {0.13, 0.15, 0.26};
    case kShoe:
      return {0.10, 0.10, 0.11};
    case kSole:
      return {0.93, 0.93, 0.90};
    case kHair:
      return {0.16, 0.10, 0.07};
    case kGuitarRed:
      return {0.86, 0.08, 0.07};
    case kPickguard:
      return {0.96, 0.95, 0.90};
    case kMaple:
      return {0.93, 0.78, 0.48};
    case kRosewood:
      return {0.24, 0.13, 0.08};
    case kChrome:
      return {0.82, 0.84, 0.88};
    case kPickup:
      return {0.06, 0.06, 0.07};
    case kString:
      return {0.90, 0.90, 0.86};
    case kBelt:
      return {0.30, 0.18, 0.10};
    default:
      return {1, 0, 1};
  }
}

// Gives the centre of the swatch's 32-texel cell, so sampling never bleeds into a neighbour.
// Example: kGuitarRed is 8, so column 0 and row 1, giving u = 16/256 = 0.0625 and v = (128 + 32 +
// 16)/256 = 0.6875. This layout must match the rectangles PaintImage fills.
void SwatchUv(Swatch swatch, float& u, float& v) {
  const int column = swatch % 8, row = swatch / 8;
  u = (static_cast<float>(column) * 32 + 16) / kImageSize;
  v = (128 + static_cast<float>(row) * 32 + 16) / kImageSize;
}

// The upper half: the head seen around from behind (u 0 and 1) through the
// face (u 0.5), top (v 0) to chin (v 0.5 of the image).
void PaintHead(cairo_t* cr) {
  // The head area starts as plain skin; hair, glasses, nose, mouth and stubble are drawn over it
  // in order, so later shapes cover earlier ones.
  const Rgb skin = SwatchColour(kSkin), hair = SwatchColour(kHair);
  SetColour(cr, skin);
  cairo_rectangle(cr, 0, 0, kImageSize, 128);
  cairo_fill(cr);
  // Hair: the whole back and the crown, a fringe swept over the forehead.
  SetColour(cr, hair);
  cairo_rectangle(cr, 0, 0, kImageSize, 34);
  cairo_fill(cr);
  // The two side blocks are the back of the head, which wraps around to u 0 and u 1 where the
  // ellipsoid's seam sits.
  cairo_rectangle(cr, 0, 0, 78, 100);
  cairo_rectangle(cr, 178, 0, 78, 100);
  cairo_fill(cr);
  cairo_move_to(cr, 78, 30);
  cairo_curve_to(cr, 100, 52, 120, 44, 140, 38);
  cairo_curve_to(cr, 160, 46, 170, 50, 178, 40);
  cairo_line_to(cr, 178, 20);
  cairo_line_to(cr, 78, 20);
  cairo_close_path(cr);
  cairo_fill(cr);
  // Sideburns.
  cairo_rectangle(cr, 78, 30, 8, 40);
  cairo_rectangle(cr, 170, 30, 8, 40);
  cairo_fill(cr);
  // Sunglasses: two dark lenses with a bridge and a glint.
  SetColour(cr, {0.05, 0.05, 0.08});
  RoundedRectangle(cr, 96, 56, 28, 15, 6);
  RoundedRectangle(cr, 132, 56, 28, 15, 6);
  cairo_fill(cr);
  cairo_set_line_width(cr, 3);
  cairo_move_to(cr, 122, 60);
  cairo_line_to(cr, 134, 60);
  cairo_move_to(cr, 96, 60);
  cairo_line_to(cr, 86, 58);
  cairo_move_to(cr, 160, 60);
  cairo_line_to(cr, 170, 58);
  cairo_stroke(cr);
  SetColour(cr, {0.55, 0.75, 1.0}, 0.8);
  cairo_set_line_width(cr, 2);
  cairo_move_to(cr, 101, 60);
  cairo_line_to(cr, 108, 58);
  cairo_move_to(cr, 137, 60);
  cairo_line_to(cr, 144, 58);
  cairo_stroke(cr);
  // Nose shade and a grin.
  SetColour(cr, SwatchColour(kSkinShade));
  cairo_move_to(cr, 128, 70);
  cairo_line_to(cr, 124, 82);
  cairo_line_to(cr, 131, 82);
  cairo_close_path(cr);
  cairo_fill(cr);
  SetColour(cr, {0.45, 0.12, 0.10});
  cairo_move_to(cr, 114, 90);
  cairo_curve_to(cr, 120, 98, 136, 98, 142, 90);
  cairo_curve_to(cr, 134, 94, 122, 94, 114, 90);
  cairo_fill(cr);
  // Stubble on the chin.
  SetColour(cr, hair, 0.18);
  cairo_arc(cr, 128, 104, 16, 0, 2 * kPi);
  cairo_fill(cr);
}

// The head goes into the upper half, then each swatch fills its 32x32 cell at the same column and
// row arithmetic SwatchUv uses; 16 swatches fill two rows of eight.
void PaintImage(Output& out) {
  Canvas canvas(kImageSize, kImageSize);
  cairo_t* cr = canvas.Cr();
  PaintHead(cr);
  for (int s = 0; s < kSwatchCount; ++s) {
    SetColour(cr, SwatchColour(static_cast<Swatch>(s)));
    cairo_rectangle(cr, (s % 8) * 32, 128 + (s / 8) * 32, 32, 32);
    cairo_fill(cr);
  }
  canvas.WriteOpaque(out, std::string(kFolder) + kImage);
}

// Influences of one vertex: up to four (bone, weight) pairs summing to 1.
struct Weights {
  std::array<std::uint32_t, 4> bone{};
  std::array<float, 4> weight{};
  int count = 0;
  // Repeated bones are merged by adding their weight, and non-positive weights are ignored. Once
  // four distinct bones are held, any further new bone is dropped silently, so callers that care
  // about which four survive must add the largest shares first. Weights need not sum to 1 here;
  // WriteCharacterMesh divides each by the vertex's total.
  void Add(std::uint32_t b, float w) {
    if (w <= 0.0f) return;
    for (int i = 0; i < count; ++i)
      if (bone[i] == b) {
        weight[i] += w;
        return;
      }
    if (count < 4) {
      bone[count] = b;
      weight[count++] = w;
    }
  }
};
Weights One(std::uint32_t b) {
  Weights w;
  w.Add(b, 1);
  return w;
}
// Blends `from` into `to` as t runs over [t0, t1] (smoothstep).
Weights Blend(std::uint32_t from, std::uint32_t to, float t, float t0, float t1) {
  // Maps t into 0..1 across [t0, t1] and then eases it. Example: Blend(kNeck, kHead, 0.65, 0.4,
  // 0.9) gives x = 0.5, s = 0.5, so half neck and half head. Outside the range s is 0 or 1 and Add
  // drops the zero share, leaving one bone.
  const float x = std::clamp((t - t0) / (t1 - t0), 0.0f, 1.0f);
  const float s = x * x * (3 - 2 * x);
  Weights w;
  w.Add(from, 1 - s);
  w.Add(to, s);
  return w;
}

// One mesh piece with a weight entry per vertex, kept index-aligned with mesh.vertices; material
// picks which output mesh the piece is merged into.
struct Part {
  Mesh mesh;
  std::vector<Weights> weights;
  std::uint32_t material = 0; // 0 body, 1 guitar
};

// Vertex normals from the faces around every position, so seams where a
// ring closes stay smooth.
void SmoothNormals(Mesh& mesh) {
  // Keys are positions rounded to hundredths, so duplicated seam vertices and the many vertices
  // collapsed onto a pole share one accumulated normal.
  std::map<std::array<long, 3>, Vec3> sums;
  auto key = [](Vec3 p) {
    return std::array<long, 3>{std::lround(p.x * 100), std::lround(p.y * 100), std::lround(p.z * 100)};
  };
  for (const auto& t : mesh.triangles) {
    const Vec3 a = mesh.vertices[t[0]].position, b = mesh.vertices[t[1]].position, c = mesh.vertices[t[2]].position;
    // The cross product is left unnormalised, so each face counts in proportion to its area.
    const Vec3 n = exporters::Cross(b - a, c - a);
    for (std::uint32_t i : t) sums[key(mesh.vertices[i].position)] = sums[key(mesh.vertices[i].position)] + n;
  }
  for (Vertex& v : mesh.vertices) v.normal = exporters::Normalize(sums[key(v.position)]);
}

// Turns every triangle to face away from `inside` (a point per triangle).
void FaceOutwards(Mesh& mesh, const std::function<Vec3(Vec3)>& inside) {
  for (auto& t : mesh.triangles) {
    const Vec3 a = mesh.vertices[t[0]].position, b = mesh.vertices[t[1]].position, c = mesh.vertices[t[2]].position;
    const Vec3 centre = (a + b + c) * (1.0f / 3);
    // If the face normal points back towards the interior point, swapping two corners reverses the
    // winding.
    if (exporters::Dot(exporters::Cross(b - a, c - a), centre - inside(centre)) < 0) std::swap(t[1], t[2]);
  }
}

// A grid of rings x segments with the seam column doubled.
void GridTriangles(Mesh& mesh, int rings, int segments) {
  // Vertices must be laid out ring by ring with segments + 1 each, the last repeating the first
  // position with its own UV. Example: segments 14 gives stride 15, and the first quad is
  // triangles (0, 15, 16) and (0, 16, 1).
  const auto stride = static_cast<std::uint32_t>(segments + 1);
  for (int r = 0; r + 1 < rings; ++r)
    for (int s = 0; s < segments; ++s) {
      const std::uint32_t a = static_cast<std::uint32_t>(r) * stride + static_cast<std::uint32_t>(s);
      mesh.triangles.push_back({a, a + stride, a + stride + 1});
      mesh.triangles.push_back({a, a + stride + 1, a + 1});
    }
}

// Two unit vectors perpendicular to `d` and to each other.
void Basis(Vec3 d, Vec3& p, Vec3& q) {
  // Crossing with world up fails when d is nearly vertical, so a different helper is used once
  // |d.y| reaches 0.9.
  const Vec3 helper = std::fabs(d.y) < 0.9f ? Vec3{0, 1, 0} : Vec3{0, 0, -1};
  p = exporters::Normalize(exporters::Cross(helper, d));
  // d and p are perpendicular unit vectors, so q is unit length already.
  q = exporters::Cross(d, p);
}

// A rounded limb from a to b (radii ra, rb) with cap ends; `weights(t)` for
// t = 0 at a and 1 at b (below 0 and above 1 on the caps).
Part Limb(Vec3 a, Vec3 b, float ra, float rb, Swatch swatch, const std::function<Weights(float)>& weights,
          float flatten = 1.0f) {
  Part part;
  const Vec3 axis = b - a;
  const float length = exporters::Length(axis);
  const Vec3 d = axis * (1.0f / length);
  Vec3 p, q;
  Basis(d, p, q);
  // Profile rows: 3 for the start cap, 7 along the body and 3 for the end cap, 13 rings in total.
  constexpr int kSegments = 14, kCap = 3, kBody = 6;
  std::vector<std::pair<float, float>> profile; // axial distance, radius
  // Runs from the pole inwards. At i = 3 the angle is pi/2, giving axial -ra and radius 0, the
  // cap's tip; at i = 1 the angle is pi/6, giving axial -0.5 ra and radius 0.87 ra.
  for (int i = kCap; i >= 1; --i) {
    const float angle = static_cast<float>(i) / kCap * kPi / 2;
    profile.push_back({-std::sin(angle) * ra, std::cos(angle) * ra});
  }
  for (int i = 0; i <= kBody; ++i) {
    const float t = static_cast<float>(i) / kBody;
    profile.push_back({t * length, ra + (rb - ra) * t});
  }
  for (int i = 1; i <= kCap; ++i) {
    const float angle = static_cast<float>(i) / kCap * kPi / 2;
    profile.push_back({length + std::sin(angle) * rb, std::cos(angle) * rb});
  }
  float u, v;
  SwatchUv(swatch, u, v);
  for (const auto& [along, radius] : profile) {
    for (int s = 0; s <= kSegments; ++s) {
      const float angle = static_cast<float>(s) / kSegments * 2 * kPi;
      Vertex vertex;
      // flatten scales only the q direction, turning the round section into an ellipse, as used
      // for the hands.
      vertex.position = a + d * along + p * (std::cos(angle) * radius) + q * (std::sin(angle) * radius * flatten);
      vertex.u = u;
      vertex.v = v;
      part.mesh.vertices.push_back(vertex);
      // along/length is negative on the start cap and above 1 on the end cap, which lets the
      // weight callbacks start or finish blends beyond the joints.
      part.weights.push_back(weights(along / length));
    }
  }
  GridTriangles(part.mesh, static_cast<int>(profile.size()), kSegments);
  // The interior reference is the nearest point on the axis segment, so cap triangles are judged
  // against the ends rather than an unclamped point.
  FaceOutwards(part.mesh, [&](Vec3 c) { return a + d * std::clamp(exporters::Dot(c - a, d), 0.0f, length); });
  // Rings of radius 0 at the cap tips make zero-area triangles; these are removed so they add no
  // faces and nothing to the normal sums.
  std::erase_if(part.mesh.triangles, [&](const std::array<std::uint32_t, 3>& t) {
    return exporters::Length(exporters::Cross(part.mesh.vertices[t[1]].position - part.mesh.vertices[t[0]].position,
                                              part.mesh.vertices[t[2]].position - part.mesh.vertices[t[0]].position)) <
           1e-6f;
  });
  return part;
}

// An ellipsoid (radii r) swept by rings from top to bottom; `uv` gives each
// vertex its coordinates from (around 0..1 with 0.5 in front, down 0..1).
Part Ellipsoid(Vec3 centre, Vec3 r, int rings, int segments,
               const std::function<void(float, float, float&, float&)>& uv,
               const std::function<Weights(Vec3)>& weights) {
  Part part;
  for (int ring = 0; ring <= rings; ++ring) {
    // Ring 0 is the top pole (polar 0, y = centre.y + r.y) and the last ring is the bottom pole.
    const float down = static_cast<float>(ring) / rings;
    const float polar = down * kPi;
    for (int s = 0; s <= segments; ++s) {
      const float around = static_cast<float>(s) / segments;
      // around 0.5 gives angle 0, where the point lies at -z, the front; around 0 and 1 meet at
      // the back as the seam.
      const float angle = (around - 0.5f) * 2 * kPi; // 0 in front (-z)
      Vertex vertex;
      vertex.position = centre + Vec3{std::sin(polar) * std::sin(angle) * r.x, std::cos(polar) * r.y,
                                      -std::sin(polar) * std::cos(angle) * r.z};
      uv(around, down, vertex.u, vertex.v);
      part.mesh.vertices.push_back(vertex);
      part.weights.push_back(weights(vertex.position));
    }
  }
  GridTriangles(part.mesh, rings + 1, segments);
  // An ellipsoid is convex around its centre, so the centre serves as the interior point for every
  // face.
  FaceOutwards(part.mesh, [&](Vec3) { return centre; });
  std::erase_if(part.mesh.triangles, [&](const std::array<std::uint32_t, 3>& t) {
    return exporters::Length(exporters::Cross(part.mesh.vertices[t[1]].position - part.mesh.vertices[t[0]].position,
                                              part.mesh.vertices[t[2]].position - part.mesh.vertices[t[0]].position)) <
           1e-6f;
  });
  return part;
}

// A UV callback that ignores position and puts every vertex on one swatch's centre.
std::function<void(float, float, float&, float&)> Solid(Swatch swatch) {
  return [swatch](float, float, float& u, float& v) { SwatchUv(swatch, u, v); };
}

// The torso bends smoothly along the spine: each vertex leans on the
// spine bones by its height and, towards the sides of the chest, on the
// shoulder and upper arm of its side; the four largest shares are kept.
Weights TorsoWeights(Vec3 p) {
  // A Gaussian in height: 1 at centre, about 0.37 one width away, under 0.02 two widths away.
  auto bell = [&](float centre, float width) { return std::exp(-std::pow((p.y - centre) / width, 2.0f)); };
  // Example at x = 0, y = 120: spine and chest each get exp(-1) = 0.37, hips and neck fall under
  // the 0.04 cut, so after normalisation the vertex is half spine and half chest. At y = 112 only
  // Spine survives.
  std::vector<std::pair<std::uint32_t, float>> shares = {
      {kHips, p.y < 92 ? 1.0f : bell(92, 8)},
      {kSpine, bell(112, 8)},
      {kChest, p.y > 128 && p.y < 146 ? 1.0f : bell(p.y <= 128 ? 128 : 146, 8)},
      {kNeck, p.y > 150 ? 1.0f : bell(150, 4)},
  };
  // Rises from 0 to 1 as |x| goes 8 to 16 and y goes 132 to 142. Example: x = 16, y = 142 gives
  // side = 1 and a shoulder share of 0.8. Positive x picks the left-side bones, matching the left
  // joints' positive x.
  const float side = std::clamp((std::fabs(p.x) - 8) / 8, 0.0f, 1.0f) * std::clamp((p.y - 132) / 10, 0.0f, 1.0f);
  shares.push_back({p.x > 0 ? kShoulderL : kShoulderR, 0.8f * side});
  // The top of the shoulders also follows the upper arm a little.
  const float arm = std::clamp((std::fabs(p.x) - 12) / 5, 0.0f, 1.0f) * std::clamp((p.y - 136) / 6, 0.0f, 1.0f);
  shares.push_back({p.x > 0 ? kUpperArmL : kUpperArmR, 0.35f * arm});
  // Sorting largest first ensures the four biggest shares are the ones Add accepts, since it drops
  // any fifth distinct bone.
  std::sort(shares.begin(), shares.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  Weights w;
  for (const auto& [bone, share] : shares)
    if (share > 0.04f) w.Add(bone, share);
  return w;
}

// The torso: elliptic rings from the hips to the neck, shirt above the belt
// and jeans below, blended over hips, spine and chest.
Part Torso() {
  struct Ring {
    float y, rx, rz, z;
    Swatch swatch;
  };
  // Each ring is height, half-widths, forward offset and swatch. The radius-0 first ring closes
  // the bottom. The two rings at y = 102 share positions but differ in swatch, giving a sharp
  // belt-to-shirt colour edge while SmoothNormals still merges their normals by position.
  const std::vector<Ring> rings = {
      {84, 0, 0, 0, kJeans},          {85, 11, 8, 0, kJeans},           {90, 15, 10, 0, kJeans},
      {97, 15.5f, 10, 0, kJeans},     {99, 15.2f, 10, 0, kBelt},        {102, 14.8f, 9.8f, 0, kBelt},
      {102, 14.8f, 9.8f, 0, kShirt},  {110, 14, 9.5f, 0.3f, kShirt},    {120, 15.5f, 10, 0.8f, kShirt},
      {132, 17.5f, 10.5f, 1, kShirt}, {140, 18, 9.5f, 1, kShirt},       {145, 15, 8, 1, kShirt},
      {149, 7, 6, 0.8f, kShirtDark},  {150, 5.5f, 5, 0.6f, kShirtDark},
  };
  Part part;
  constexpr int kSegments = 20;
  for (const Ring& ring : rings) {
    float u, v;
    SwatchUv(ring.swatch, u, v);
    for (int s = 0; s <= kSegments; ++s) {
      const float angle = static_cast<float>(s) / kSegments * 2 * kPi;
      Vertex vertex;
      vertex.position = {std::sin(angle) * ring.rx, ring.y, -std::cos(angle) * ring.rz + ring.z};
      vertex.u = u;
      vertex.v = v;
      part.mesh.vertices.push_back(vertex);
      part.weights.push_back(TorsoWeights(vertex.position));
    }
  }
  GridTriangles(part.mesh, static_cast<int>(rings.size()), kSegments);
  // The interior point follows the vertex's height with a small z offset matching the ring
  // offsets.
  FaceOutwards(part.mesh, [](Vec3 c) { return Vec3{0, c.y, 0.8f}; });
  std::erase_if(part.mesh.triangles, [&](const std::array<std::uint32_t, 3>& t) {
    return exporters::Length(exporters::Cross(part.mesh.vertices[t[1]].position - part.mesh.vertices[t[0]].position,
                                              part.mesh.vertices[t[2]].position - part.mesh.vertices[t[0]].position)) <
           1e-6f;
  });
  return part;
}

Vec3 Joint(Bone bone) { return Bones()[bone].joint; }

std::vector<Part> BodyParts() {
  std::vector<Part> parts;
  parts.push_back(Torso());
  // Head and hair.
  const Vec3 headCentre{0, 165, -0.5f};
  // The head's UV maps the whole ellipsoid into the upper half of the image, u around and v down
  // to 0.5, the area PaintHead draws.
  parts.push_back(Ellipsoid(
      headCentre, {10, 11.5f, 11}, 14, 22,
      [](float around, float down, float& u, float& v) {
        u = around;
        v = down * 0.5f;
      },
      [](Vec3) { return One(kHead); }));
  // The neck starts 3 below the neck joint and ends inside the head, staying on the neck bone
  // until t 0.4 and reaching the head by t 0.9.
  parts.push_back(Limb(Joint(kNeck) + Vec3{0, -3, 0}, headCentre + Vec3{0, -6, 0.5f}, 4.6f, 4.4f, kSkin,
                       [](float t) { return Blend(kNeck, kHead, t, 0.4f, 0.9f); }));
  // A quiff: a flattened cap over the crown, swept back.
  parts.push_back(Ellipsoid(headCentre + Vec3{0, 6.5f, 1.5f}, {10.6f, 6.5f, 11.2f}, 8, 22, Solid(kHair),
                            [](Vec3) { return One(kHead); }));
  // Arms: sleeve, skin, hand.
  for (int side = 0; side < 2; ++side) {
    const bool left = side == 0;
    const Bone shoulder = left ? kShoulderL : kShoulderR, upper = left ? kUpperArmL : kUpperArmR;
    const Bone fore = left ? kForearmL : kForearmR, hand = left ? kHandL : kHandR;
    const Vec3 s = Joint(upper), e = Joint(fore), w = Joint(hand);
    // The sleeve covers only the first half of the upper arm; the bare arm starts at 30%, so the
    // two overlap and the skin emerges from inside the sleeve.
    const Vec3 sleeveEnd = s + (e - s) * 0.5f;
    parts.push_back(Limb(s, sleeveEnd, 6.2f, 5.6f, kShirt, [=](float t) {
      Weights weights = Blend(shoulder, upper, t, -0.3f, 0.25f);
      return weights;
    }));
    parts.push_back(
        Limb(s + (e - s) * 0.3f, e, 4.3f, 3.9f, kSkin, [=](float t) { return Blend(upper, fore, t, 0.85f, 1.15f); }));
    // The forearm limb begins at the elbow, so its blend from upper arm to forearm is centred near
    // t = 0, continuing the upper arm's blend that ends at t 1.15.
    parts.push_back(Limb(e, w, 3.9f, 3.0f, kSkin, [=](float t) { return Blend(upper, fore, t, -0.2f, 0.15f); }));
    const Vec3 forward = exporters::Normalize(w - e);
    // The hand begins slightly behind the wrist and reaches 6.5 beyond it along the forearm's
    // direction, flattened to 0.8 across.
    parts.push_back(Limb(
        w - forward * 0.5f, w + forward * 6.5f, 3.6f, 3.2f, kSkin,
        [=](float t) { return Blend(fore, hand, t, -0.4f, 0.1f); }, 0.8f));
  }
  // Legs: jeans and shoes.
  for (int side = 0; side < 2; ++side) {
    const bool left = side == 0;
    const Bone thigh = left ? kThighL : kThighR, shin = left ? kShinL : kShinR, foot = left ? kFootL : kFootR;
    const Vec3 h = Joint(thigh), k = Joint(shin), a = Joint(foot);
    parts.push_back(Limb(h + Vec3{0, 2, 0}, k, 7.5f, 5.6f, kJeans, [=](float t) {
      // Near the hip the thigh blends in from the hips; from t 0.1 on, the knee blend is used. At
      // t = 0.1 the first blend has x = 1 and the second gives full thigh, so the switch is
      // continuous.
      if (t < 0.1f) return Blend(kHips, thigh, t, -0.2f, 0.1f);
      return Blend(thigh, shin, t, 0.85f, 1.1f);
    }));
    parts.push_back(
        Limb(k, a + Vec3{0, 1, 0}, 5.6f, 4.6f, kJeans, [=](float t) { return Blend(thigh, shin, t, -0.1f, 0.15f); }));
    const float out = left ? 1.0f : -1.0f;
    Part shoe = Limb(
        a + Vec3{0, -4, 3}, a + Vec3{out * 1.5f, -5, -16}, 4.6f, 4.2f, kShoe, [=](float) { return One(foot); }, 1.0f);
    // Flatten the sole and paint its lower rim white.
    for (std::size_t i = 0; i < shoe.mesh.vertices.size(); ++i) {
      Vertex& v = shoe.mesh.vertices[i];
      // Clamping y at 0 flattens the underside onto the floor; vertices within 1.6 of the floor
      // are moved to the sole swatch.
      v.position.y = std::max(v.position.y, 0.0f);
      if (v.position.y < 1.6f) SwatchUv(kSole, v.u, v.v);
    }
    parts.push_back(std::move(shoe));
  }
  // Only body parts get shared smooth normals; guitar slabs compute their own flat normals in
  // Slab.
  for (Part& part : parts) SmoothNormals(part.mesh);
  return parts;
}

// A polygon in the guitar's plane (x along the neck, y across), extruded
// from z0 (front) to z1, carried into the model by the guitar frame.
Part Slab(const std::vector<std::array<float, 2>>& outline, float z0, float z1, Swatch front, Swatch side) {
  Part part;
  const GuitarFrame g = Guitar();
  // Maps guitar-plane coordinates into model space through the frame from Guitar(); negative z is
  // the front face.
  auto place = [&](float x, float y, float z) { return g.origin + g.x * x + g.y * y + g.z * z; };
  // The fan centre is the mean of the outline points, so the fan is correct only for outlines
  // every point of which can be seen from that mean.
  float cx = 0, cy = 0;
  for (const auto& p : outline) cx += p[0], cy += p[1];
  cx /= static_cast<float>(outline.size());
  cy /= static_cast<float>(outline.size());
  const auto n = static_cast<std::uint32_t>(outline.size());
  float fu, fv, su, sv;
  SwatchUv(front, fu, fv);
  SwatchUv(side, su, sv);
  // Front and back fans.
  for (int face = 0; face < 2; ++face) {
    const float z = face == 0 ? z0 : z1;
    const auto base = static_cast<std::uint32_t>(part.mesh.vertices.size());
    part.mesh.vertices.push_back({place(cx, cy, z), {}, fu, fv});
    for (const auto& p : outline) part.mesh.vertices.push_back({place(p[0], p[1], z), {}, fu, fv});
    // Both fans are wound alike; FaceOutwards below flips whichever faces inwards.
    for (std::uint32_t i = 0; i < n; ++i) part.mesh.triangles.push_back({base, base + 1 + i, base + 1 + (i + 1) % n});
  }
  // Sides, each edge its own quad (flat shading).
  for (std::uint32_t i = 0; i < n; ++i) {
    const auto& p = outline[i];
    const auto& q = outline[(i + 1) % n];
    // Each side edge gets four fresh vertices so its normal is not shared with neighbouring edges
    // or the fans.
    const auto base = static_cast<std::uint32_t>(part.mesh.vertices.size());
    part.mesh.vertices.push_back({place(p[0], p[1], z0), {}, su, sv});
    part.mesh.vertices.push_back({place(q[0], q[1], z0), {}, su, sv});
    part.mesh.vertices.push_back({place(q[0], q[1], z1), {}, su, sv});
    part.mesh.vertices.push_back({place(p[0], p[1], z1), {}, su, sv});
    part.mesh.triangles.push_back({base, base + 1, base + 2});
    part.mesh.triangles.push_back({base, base + 2, base + 3});
  }
  const Vec3 middle = place(cx, cy, (z0 + z1) / 2);
  // The slab's middle point is inside every outline used here, so it serves as the single interior
  // reference.
  FaceOutwards(part.mesh, [&](Vec3) { return middle; });
  // Flat normals: each triangle's own.
  Mesh flat;
  // Rebuilds the mesh with three unshared vertices per triangle, each carrying the face normal, so
  // edges render hard.
  for (const auto& t : part.mesh.triangles) {
    const Vec3 a = part.mesh.vertices[t[0]].position, b = part.mesh.vertices[t[1]].position,
               c = part.mesh.vertices[t[2]].position;
    const Vec3 normal = exporters::Normalize(exporters::Cross(b - a, c - a));
    const auto base = static_cast<std::uint32_t>(flat.vertices.size());
    for (std::uint32_t i : t) {
      Vertex v = part.mesh.vertices[i];
      v.normal = normal;
      flat.vertices.push_back(v);
    }
    flat.triangles.push_back({base, base + 1, base + 2});
  }
  part.mesh = std::move(flat);
  // The whole slab is rigid on the guitar bone and goes into the guitar mesh.
  part.weights.assign(part.mesh.vertices.size(), One(kGuitar));
  part.material = 1;
  return part;
}

std::vector<std::array<float, 2>> Rectangle(float x0, float x1, float y0, float y1) {
  return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

// A double-cutaway body: the outline traced around its middle.
std::vector<std::array<float, 2>> BodyOutline(float scale) {
  std::vector<std::array<float, 2>> outline;
  constexpr int kPoints = 48;
  for (int i = 0; i < kPoints; ++i) {
    // Example: at i = 0 the angle is 0, c = 1, giving x = 15 and the upper bout; half way round c
    // = -1, giving x = -22 and the wider lower bout.
    const float a = static_cast<float>(i) / kPoints * 2 * kPi;
    const float c = std::cos(a), s = std::sin(a);
    // Lower bout wider than the upper, a waist, and two horns reaching
    // towards the neck.
    float rx = c < 0 ? 22.0f : 15.0f;
    float ry = c < 0 ? 17.0f : 14.0f;
    // Pinches y by up to 18% around c = 0.25, forming the waist.
    const float waist = 1.0f - 0.18f * std::exp(-std::pow((c - 0.25f) / 0.35f, 2.0f));
    float x = c * rx, y = s * ry * waist;
    // Two Gaussian bumps in angle, at 0.85 radians on the upper side and 0.75 short of a full turn
    // on the lower side, push the outline towards the neck by 8 and 5 to form the horns.
    const float horn = std::exp(-std::pow((a - (s > 0 ? 0.85f : 2 * kPi - 0.75f)) / 0.28f, 2.0f));
    x += horn * (s > 0 ? 8.0f : 5.0f);
    // The -3 shift moves the body along the neck axis before placing it.
    outline.push_back({x * scale - 3, y * scale});
  }
  return outline;
}

std::vector<Part> GuitarParts() {
  std::vector<Part> parts;
  parts.push_back(Slab(BodyOutline(1.0f), -2.8f, 2.8f, kGuitarRed, kGuitarRed));
  // Pickguard on the lower bout, pickups, bridge, knobs.
  std::vector<std::array<float, 2>> guard;
  for (int i = 0; i < 24; ++i) {
    const float a = static_cast<float>(i) / 24 * 2 * kPi;
    guard.push_back({-8 + std::cos(a) * 13.0f, -5 + std::sin(a) * 8.5f});
  }
  // The pickguard slab spans -3.1 to -2.7, so it sits just in front of the body's front face at
  // -2.8.
  parts.push_back(Slab(guard, -3.1f, -2.7f, kPickguard, kPickguard));
  parts.push_back(Slab(Rectangle(5, 9, -4.2f, 4.2f), -3.7f, -2.9f, kPickup, kChrome));
  parts.push_back(Slab(Rectangle(-4, 0, -4.2f, 4.2f), -3.7f, -2.9f, kPickup, kChrome));
  parts.push_back(Slab(Rectangle(-13, -10, -4.8f, 4.8f), -3.8f, -2.8f, kChrome, kChrome));
  for (float x : {-17.0f, -21.0f})
    parts.push_back(Slab(Rectangle(x - 1.2f, x + 1.2f, -13.2f, -10.8f), -4.0f, -2.8f, kChrome, kChrome));
  // Neck, fretboard, headstock, strings.
  parts.push_back(Slab(Rectangle(12, 62, -2.6f, 2.6f), -3.9f, -1.2f, kMaple, kMaple));
  // Fretboard sits in front of the neck, and the three strings further in front still at -4.9 to
  // -4.6, spaced 1.6 apart across y.
  parts.push_back(Slab(Rectangle(12, 61, -2.5f, 2.5f), -4.5f, -3.8f, kRosewood, kRosewood));
  parts.push_back(Slab({{62, -2.6f}, {76, -4.2f}, {77, 3.8f}, {62, 2.6f}}, -3.6f, -1.6f, kGuitarRed, kMaple));
  for (int i = 0; i < 3; ++i) {
    const float y = -1.6f + 1.6f * static_cast<float>(i);
    parts.push_back(Slab(Rectangle(-12, 63, y - 0.15f, y + 0.15f), -4.9f, -4.6f, kString, kString));
  }
  return parts;
}

} // namespace

void WriteCharacterMesh(Output& out) {
  PaintImage(out);

  ModelScene materials;
  MaterialSpec body;
  body.name = "Guitarist";
  body.diffuse = kImage;
  body.shininess = 0.15f;
  body.specularLevel = 0.1f;
  MaterialSpec guitar;
  guitar.name = "Guitar";
  guitar.diffuse = kImage;
  guitar.shininess = 0.7f;
  guitar.specularLevel = 0.9f;
  const std::array<std::string, 2> names = {body.name, guitar.name};
  // Both materials use the same painted image and differ in shininess and specular level. Each is
  // added with a quad mesh to the scene, which is used only to fill tsm.textures and
  // tsm.materials.
  materials.AddMesh(body.name, FacingQuad({0, 0, 0}, 1, 1), materials.AddMaterial(body));
  materials.AddMesh(guitar.name, FacingQuad({2, 0, 0}, 1, 1), materials.AddMaterial(guitar));

  formats::TsmFile tsm;
  tsm.version = "V2.0";
  tsm.scale = 1.0f;
  const std::string path = std::string(kFolder) + "guitarist.tsm";
  if (!ExportMaterialTables(materials, tsm.textures, tsm.materials)) {
    out.Fail(path + ": the materials did not export");
    return;
  }
  // Maps each of the two output meshes to its exported material index by name; a name not found
  // leaves -1.
  std::array<std::int32_t, 2> record{-1, -1};
  for (std::size_t i = 0; i < tsm.materials.size(); ++i)
    for (std::size_t m = 0; m < names.size(); ++m)
      if (tsm.materials[i].name == names[m]) record[m] = static_cast<std::int32_t>(i);

  for (std::uint32_t b = 0; b < kBoneCount; ++b) {
    const BoneSpec& spec = Bones()[b];
    formats::TsmBone bone;
    bone.name = spec.name;
    bone.parent = spec.parent;
    // Bind translations are relative to the parent joint; the root's is its absolute position.
    const Vec3 parentJoint = spec.parent < 0 ? Vec3{} : Bones()[static_cast<std::size_t>(spec.parent)].joint;
    const Vec3 t = spec.joint - parentJoint;
    bone.bind.translation = {t.x, t.y, t.z};
    // Every bone's bind rotation is the identity.
    formats::EncodeRotationRows({formats::Vec3f{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, bone.bind);
    tsm.bones.push_back(bone);
  }
  tsm.tags = {{"tag_guitar", {}}, {"tag_head", {}}};

  std::vector<Part> parts = BodyParts();
  for (Part& part : GuitarParts()) parts.push_back(std::move(part));
  for (const std::uint32_t material : {0u, 1u}) {
    formats::TsmMesh mesh;
    mesh.name = names[material];
    for (const Part& part : parts) {
      if (part.material != material) continue;
      // Parts are concatenated into one mesh per material, so each part's triangle indices are
      // shifted by the vertices already added.
      const auto base = static_cast<std::uint32_t>(mesh.VertexCount());
      for (std::size_t i = 0; i < part.mesh.vertices.size(); ++i) {
        const Vertex& v = part.mesh.vertices[i];
        const Weights& w = part.weights[i];
        float total = 0;
        // Normalises the weights: TorsoWeights shares do not sum to 1, so dividing by the total
        // makes each vertex's influences sum to 1.
        for (int k = 0; k < w.count; ++k) total += w.weight[k];
        mesh.texCoords.push_back({v.u, v.v});
        // Influences are stored flat, in vertex order; this count says how many of them belong to
        // this vertex.
        mesh.influenceCounts.push_back(static_cast<std::uint32_t>(w.count));
        for (int k = 0; k < w.count; ++k) {
          formats::TsmInfluence influence;
          influence.bone = w.bone[k];
          // Bind rotations are the identity: bone space is a shift.
          const Vec3 offset = v.position - Bones()[w.bone[k]].joint;
          influence.offset = {offset.x, offset.y, offset.z};
          influence.normal = formats::EncodeNormal(v.normal.x, v.normal.z, v.normal.y);
          influence.weight = w.weight[k] / total;
          mesh.influences.push_back(influence);
        }
      }
      for (const auto& t : part.mesh.triangles)
        mesh.triangles.push_back({{base + t[0], base + t[1], base + t[2]}, record[material]});
    }
    tsm.meshes.push_back(std::move(mesh));
  }
  out.Write(path, formats::WriteTsm(tsm));
}

} // namespace content::character

namespace content {

// Writes the mesh and image first, then the animations.
void WriteCharacter(Output& out) {
  character::WriteCharacterMesh(out);
  character::WriteCharacterAnimations(out);
}

} // namespace content
