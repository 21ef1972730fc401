#pragma once
// ExportTSN: the scene exporter. The model exporter's body in its scene
// variant: the scene's ambient and background colours ahead of the model
// content, shell materials whose baked half is a light map with the mesh's
// second texture-coordinate set, and vertex colours on request.

#include "exporters/common/export_frame.h"
#include "formats/tsn.h"

namespace exporters {

// False when the scene has nothing to export.
bool BuildTsnFile(const ExportContext& context, formats::TsnFile& out, ErrorReport& errors, ExportProgress& progress);

int ExportTsnBody(const ExportContext& context);

ExporterPlugin& ExportTSNPlugin();

} // namespace exporters
