#include "exporters/SceneExporter/export_tsn.h"

#include "exporters/MDLExporter/export_tmd.h"
#include "formats/binary_io.h"

namespace exporters {

bool BuildTsnFile(const ExportContext& context, formats::TsnFile& out, ErrorReport& errors, ExportProgress& progress) {
  ModelVariant variant;
  variant.scene = true;
  formats::ModelContent content;
  if (!BuildModelContent(context, variant, content, errors, progress)) return false;
  out = formats::TsnFile{};
  static_cast<formats::ModelContent&>(out) = std::move(content);
  Color ambient = context.scene->GetAmbient(0);
  Color background = context.scene->GetBackGround(0);
  out.ambient = {ambient.r, ambient.g, ambient.b};
  out.background = {background.r, background.g, background.b};
  return true;
}

int ExportTsnBody(const ExportContext& context) {
  HostUI& ui = *context.ui;
  const ExporterDescriptor& desc = Descriptor(ExporterKind::TSN);
  MySceneEnumProc list(*context.scene, context.selectedOnly, EntersModelNodeList);
  if (list.Count() == 0) {
    ui.MessageBox(kNoDataText, kNoDataTitle);
    return kExportSucceeded;
  }
  ui.ProgressCreate("Exporting...", "Starting Export");
  ExportProgress progress(ui);
  ErrorReport errors;
  formats::TsnFile file;
  BuildTsnFile(context, file, errors, progress);
  if (!formats::WriteFileAtomic(context.fileName, formats::WriteTsn(file))) {
    ui.ProgressDestroy();
    return kExportFailed;
  }
  errors.Show(desc, ui);
  ui.ProgressDestroy();
  return kExportSucceeded;
}

ExporterPlugin& ExportTSNPlugin() {
  static ExporterPlugin plugin(Descriptor(ExporterKind::TSN), ExportTsnBody);
  return plugin;
}

} // namespace exporters
