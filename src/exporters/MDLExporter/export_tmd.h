#pragma once
// ExportTMD: the model exporter. Turns the host scene, evaluated at time 0,
// into one .tmd file: meshes, materials and texture names with the engine's
// material properties, lights, helpers and splines.

#include "exporters/common/export_frame.h"
#include "exporters/common/host.h"
#include "exporters/common/model_gather.h"
#include "formats/tmd.h"

#include <string>

namespace exporters {

// The model exporter's body as the frame calls it: kExportSucceeded after
// writing (or after telling the user there is nothing to export),
// kExportFailed when the target cannot be written.
int ExportTmdBody(const ExportContext& context);

// The same body without the file: fills `out` and returns false when the
// scene has nothing to export. `errors` collects content errors.
bool BuildTmdFile(const ExportContext& context, formats::TmdFile& out, ErrorReport& errors, ExportProgress& progress);

// The body shared with the scene exporter: the model content of the scene,
// in the model layout or its scene variant.
struct ModelVariant {
  bool scene = false;
};
bool BuildModelContent(const ExportContext& context, const ModelVariant& variant, formats::ModelContent& out,
                       ErrorReport& errors, ExportProgress& progress);

// The plug-in library's entry points (one per process).
ExporterPlugin& ExportTMDPlugin();

// The model exporter's node list test.
bool EntersModelNodeList(INode* node);

} // namespace exporters
