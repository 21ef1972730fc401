#pragma once
// ExportTMD: the model exporter. Turns the host scene, evaluated at time 0,
// into one .tmd file: meshes, materials and texture names with the engine's
// material properties, lights, helpers and splines.

#include "exporters/common/export_frame.h"
#include "exporters/common/host.h"
#include "exporters/common/model_gather.h"
#include "formats/binary_io.h"
#include "formats/tmd.h"

#include <cstdint>
#include <string>
#include <vector>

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

// The model exporter's node list test.
bool EntersModelNodeList(INode* node);

// The body of the exporters that write the model format or its scene
// variant: `build` fills the file (BuildTmdFile, BuildTsnFile), `write`
// encodes it. "No Data to Export." when the node list is empty; the file is
// written whole through a temporary file, so a failed write leaves no
// partial target and is reported as kExportFailed.
template <class File>
int ExportModelFormatBody(const ExportContext& context, ExporterKind kind,
                          bool (*build)(const ExportContext&, File&, ErrorReport&, ExportProgress&),
                          std::vector<std::uint8_t> (*write)(const File&)) {
  HostUI& ui = *context.ui;
  MySceneEnumProc list(*context.scene, context.selectedOnly, EntersModelNodeList);
  if (list.Count() == 0) {
    ui.MessageBox(kNoDataText, kNoDataTitle);
    return kExportSucceeded;
  }
  ui.ProgressCreate("Exporting...", "Starting Export");
  ExportProgress progress(ui);
  ErrorReport errors;
  File file;
  build(context, file, errors, progress);
  if (!formats::WriteFileAtomic(context.fileName, write(file))) {
    ui.ProgressDestroy();
    return kExportFailed;
  }
  errors.Show(Descriptor(kind), ui);
  ui.ProgressDestroy();
  return kExportSucceeded;
}

// The plug-in library's entry points (one per process).
ExporterPlugin& ExportTMDPlugin();

} // namespace exporters
