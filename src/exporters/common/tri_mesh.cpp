#include "exporters/common/tri_mesh.h"

namespace exporters {

Point3 TriMesh::MapVertex(int channel, std::size_t face, int corner) const {
  if (!ValidChannel(channel)) return {};
  const MapChannel& map = maps[Index(channel)];
  if (face >= map.faces.size() || corner < 0 || corner > 2) return {};
  std::uint32_t index = map.faces[face].t[static_cast<std::size_t>(corner)];
  return index < map.verts.size() ? map.verts[index] : Point3{};
}

void TriMesh::buildNormals() {
  faceNormals_.assign(faces.size(), Point3{});
  rverts_.assign(verts.size(), RVertex{});
  const bool specified = specifiedNormals.size() == verts.size();
  for (std::size_t f = 0; f < faces.size(); ++f) {
    const TriFace& face = faces[f];
    bool valid = face.v[0] < verts.size() && face.v[1] < verts.size() && face.v[2] < verts.size();
    if (!valid) continue;
    Point3 a = verts[face.v[0]];
    Point3 n = Normalize(Cross(verts[face.v[1]] - a, verts[face.v[2]] - a));
    faceNormals_[f] = n;
    // Specified normals win over the smoothing-group normals, which are
    // then not needed.
    if (face.smGroup == 0 || specified) continue;
    // Each vertex keeps one normal per set of smoothing groups that touch
    // each other; a face whose bits meet an existing set joins it.
    for (std::uint32_t v : face.v) {
      std::vector<RNormal>& normals = rverts_[v].normals;
      RNormal* match = nullptr;
      for (RNormal& candidate : normals) {
        if (candidate.smGroup & face.smGroup) {
          match = &candidate;
          break;
        }
      }
      if (match) {
        match->normal = match->normal + n;
        match->smGroup |= face.smGroup;
      } else {
        normals.push_back({n, face.smGroup});
      }
    }
  }
  for (std::size_t v = 0; v < rverts_.size(); ++v) {
    for (RNormal& normal : rverts_[v].normals) normal.normal = Normalize(normal.normal);
    if (specified) {
      rverts_[v].flags |= RVertex::kSpecifiedNormal;
      rverts_[v].explicitNormal = specifiedNormals[v];
    }
  }
}

} // namespace exporters
