/*
 * Builds and writes a scene file: the model exporter's content, built in its scene variant,
 * together with the scene's ambient and background colours taken at time 0. ExportTsnBody hands
 * BuildTsnFile and WriteTsn to the model exporter's shared body.
 */
#include "exporters/SceneExporter/export_tsn.h"

#include "exporters/MDLExporter/export_tmd.h"

namespace exporters {

bool BuildTsnFile(const ExportContext& context, formats::TsnFile& out, ErrorReport& errors, ExportProgress& progress) {
  ModelVariant variant;
  variant.scene = true;
  formats::ModelContent content;
  if (!BuildModelContent(context, variant, content, errors, progress)) return false;
  out = formats::TsnFile{};
  // out is reset first and the content is then moved into its ModelContent base, so the colours
  // set next are the only other fields filled.
  static_cast<formats::ModelContent&>(out) = std::move(content);
  Color ambient = context.scene->GetAmbient(0);
  Color background = context.scene->GetBackGround(0);
  out.ambient = {ambient.r, ambient.g, ambient.b};
  out.background = {background.r, background.g, background.b};
  return true;
}

int ExportTsnBody(const ExportContext& context) {
  return ExportModelFormatBody<formats::TsnFile>(context, ExporterKind::TSN, BuildTsnFile, formats::WriteTsn);
}

ExporterPlugin& ExportTSNPlugin() {
  static ExporterPlugin plugin(Descriptor(ExporterKind::TSN), ExportTsnBody);
  return plugin;
}

} // namespace exporters
