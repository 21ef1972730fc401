#pragma once
// ExportTSM: the skinned mesh exporter. Writes the character in the host
// scene, in its bind pose, as one .tsm file: the meshes picked by the name
// rules with their skin weights, vertices split where texture coordinates
// or smoothing differ and stored per bone influence in that bone's space,
// the materials (as the model exporter collects them), the tags and the
// bone hierarchy.

#include "exporters/common/character_nodes.h"
#include "exporters/common/export_frame.h"
#include "formats/tsm.h"

namespace exporters {

// More vertices than this in one mesh are reported (the mesh is still
// written): the limit the exporter has always announced.
inline constexpr std::size_t kAnnouncedVertexLimit = 50000;
// The game's skinned meshes index vertices with 16 bits: a mesh with more
// vertices than this cannot be loaded and is not written.
inline constexpr std::size_t kMaxSkinnedMeshVertices = 65536;

enum class BuildResult {
  NoData,  // the node list is empty: nothing to export
  Built,   // `out` holds the file
  Refused, // content errors make the file unusable; see the error report
};

BuildResult BuildTsmFile(const ExportContext& context, formats::TsmFile& out, ErrorReport& errors,
                         ExportProgress& progress);

// The body as the frame calls it: kExportSucceeded after writing or after
// "No Data to Export.", kExportFailed when the target cannot be written or
// the export was refused.
int ExportTsmBody(const ExportContext& context);

ExporterPlugin& ExportTSMPlugin();

// The texture coordinate of a spherical mapping of an object-space point:
// t = acos(z / |(x, 0, z)|) / π, s = acos(x / |(x, y, 0)|) / 2π (1 − s
// when y < 0). A point on an axis, where a length is 0, takes 0 for that
// coordinate instead of dividing by zero.
formats::Vec2f SphericalTexCoord(Point3 p);

} // namespace exporters
