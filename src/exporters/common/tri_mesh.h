#pragma once
// The host's triangle mesh (class (9, 0)) and spline shape (class (10, 0)):
// plain values that an object converts into. A converted mesh is always the
// caller's own copy, so an exporter may change it (material id reduction)
// without touching the scene.

#include "exporters/common/host_math.h"

#include <array>
#include <cstdint>
#include <vector>

namespace exporters {

struct TriFace {
  std::array<std::uint32_t, 3> v{0, 0, 0};
  std::uint32_t smGroup = 0; // smoothing-group bits
  std::uint32_t flags = 0;   // the material id is the high 16 bits

  std::uint16_t getMatID() const { return static_cast<std::uint16_t>(flags >> 16); }
  void setMatID(std::uint16_t id) { flags = (flags & 0xFFFFu) | (std::uint32_t{id} << 16); }
};

// Texture and map-channel faces name map vertices per corner.
struct MapFace {
  std::array<std::uint32_t, 3> t{0, 0, 0};
};

struct MapChannel {
  bool supported = false;
  std::vector<Point3> verts;
  std::vector<MapFace> faces; // one per mesh face when supported
};

// A normal of a vertex, valid for the faces whose smoothing bits share a bit
// with smGroup.
struct RNormal {
  Point3 normal;
  std::uint32_t smGroup = 0;
};

// The render-normal record of one vertex.
struct RVertex {
  static constexpr std::uint32_t kSpecifiedNormal = 0x4000;
  std::uint32_t flags = 0; // kSpecifiedNormal: `explicitNormal` is used
  Point3 explicitNormal;
  std::vector<RNormal> normals;
};

class TriMesh {
public:
  static constexpr int kMaxMapChannel = 2;

  std::vector<Point3> verts;
  std::vector<TriFace> faces;
  // Channel 1 is the texture channel (tVerts / tvFaces); channel 0 holds
  // vertex colours and channel 2 a second texture-coordinate set.
  std::array<MapChannel, kMaxMapChannel + 1> maps;
  // Normals given by the source (one per mesh vertex); when present they are
  // reported as explicitly specified.
  std::vector<Point3> specifiedNormals;

  int getNumFaces() const { return static_cast<int>(faces.size()); }
  int getNumVerts() const { return static_cast<int>(verts.size()); }
  int getNumTVerts() const { return static_cast<int>(maps[1].verts.size()); }
  bool mapSupport(int channel) const { return ValidChannel(channel) && maps[Index(channel)].supported; }
  int getNumMapVerts(int channel) const {
    return ValidChannel(channel) ? static_cast<int>(maps[Index(channel)].verts.size()) : 0;
  }
  const std::vector<Point3>& mapVerts(int channel) const { return maps[Index(channel)].verts; }
  const std::vector<MapFace>& mapFaces(int channel) const { return maps[Index(channel)].faces; }

  // The map vertex named by `face`'s corner in `channel`; (0, 0, 0) when the
  // channel or the face does not name one (hostile or partial input).
  Point3 MapVertex(int channel, std::size_t face, int corner) const;

  // Builds the render normals from the smoothing groups and the face
  // normals. With specified normals every vertex is flagged as having one,
  // and no smoothing-group normals are made.
  void buildNormals();
  const RVertex& getRVert(std::size_t vertex) const { return rverts_[vertex]; }
  Point3 getFaceNormal(std::size_t face) const { return faceNormals_[face]; }
  bool normalsBuilt() const { return rverts_.size() == verts.size() && faceNormals_.size() == faces.size(); }

private:
  static bool ValidChannel(int channel) { return channel >= 0 && channel <= kMaxMapChannel; }
  static std::size_t Index(int channel) { return static_cast<std::size_t>(channel); }

  std::vector<RVertex> rverts_;
  std::vector<Point3> faceNormals_;
};

struct Spline3D {
  bool closed = false;
  std::vector<Point3> knots; // object-space knot points

  int KnotCount() const { return static_cast<int>(knots.size()); }
  Point3 GetKnotPoint(int i) const { return knots[static_cast<std::size_t>(i)]; }
  bool Closed() const { return closed; }
};

struct SplineShape {
  std::vector<Spline3D> splines;

  int SplineCount() const { return static_cast<int>(splines.size()); }
  const Spline3D& GetSpline(int i) const { return splines[static_cast<std::size_t>(i)]; }
};

} // namespace exporters
