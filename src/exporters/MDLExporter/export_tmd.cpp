/*
 * Builds model content from the host scene. The node list, filtered by EntersModelNodeList and the
 * selection, is split by node kind with hidden nodes skipped. Materials from every mesh are
 * collected before any mesh is built, each mesh is converted at time 0, and then the lights,
 * helpers and splines are appended in list order. BuildTmdFile is the model-variant entry point,
 * and ExportTmdBody pairs it with WriteTmd in the shared template.
 */
#include "exporters/MDLExporter/export_tmd.h"

namespace exporters {

namespace {

struct NodeKinds {
  std::vector<INode*> lights;
  std::vector<INode*> helpers;
  std::vector<INode*> splines;
  std::vector<INode*> meshes;
};

NodeKinds Classify(const MySceneEnumProc& list) {
  NodeKinds kinds;
  for (INode* node : list.Nodes()) {
    // Hidden nodes are skipped, and nodes classified None are dropped in the switch.
    if (node->IsNodeHidden()) continue;
    switch (ClassifyNode(*node)) {
      case NodeKind::Light:
        kinds.lights.push_back(node);
        break;
      case NodeKind::Helper:
        kinds.helpers.push_back(node);
        break;
      case NodeKind::Spline:
        kinds.splines.push_back(node);
        break;
      case NodeKind::Mesh:
        kinds.meshes.push_back(node);
        break;
      case NodeKind::None:
        break;
    }
  }
  return kinds;
}

} // namespace

bool EntersModelNodeList(INode* node) { return IsExportableObject(*node); }

bool BuildTmdFile(const ExportContext& context, formats::TmdFile& out, ErrorReport& errors, ExportProgress& progress) {
  out = formats::TmdFile{};
  return BuildModelContent(context, ModelVariant{}, out, errors, progress);
}

bool BuildModelContent(const ExportContext& context, const ModelVariant& variant, formats::ModelContent& out,
                       ErrorReport& errors, ExportProgress& progress) {
  const ExportOptions& options = *context.options;
  MySceneEnumProc list(*context.scene, context.selectedOnly, EntersModelNodeList);
  // An empty list returns false before out is reset here.
  if (list.Count() == 0) return false;
  NodeKinds kinds = Classify(list);

  out = formats::ModelContent{};
  out.scale = options.scale;

  MaterialCollector materials(variant.scene ? MaterialCollector::ShellRule::Scene
                                            : MaterialCollector::ShellRule::Model);
  // Every mesh material is collected first because each BuildModelMesh call reads the finished
  // collector.
  for (INode* node : kinds.meshes) materials.CollectNodeMaterial(node->GetMtl());
  out.textures = materials.TextureEntries();
  out.materials = materials.MaterialRecords();

  MeshExportOptions meshOptions;
  meshOptions.exportNormals = options.exportNormals;
  // The scene variant always sorts and merges positions.
  meshOptions.preserveVertexOrder = !variant.scene && options.preserveVertexOrder;
  meshOptions.mergeVertices = options.mergeVertices;
  meshOptions.sceneLayout = variant.scene;
  // The model variant always exports vertex colours; the scene variant exports them only when the
  // option is set.
  meshOptions.exportVertexColors = !variant.scene || options.exportVertexColors;
  for (INode* node : kinds.meshes) {
    TriMesh mesh;
    // The node is evaluated at time 0 and triangulated into a local mesh.
    node->EvalWorldState(0)->ConvertToTriMesh(mesh, 0);
    out.meshes.push_back(BuildModelMesh(*node, mesh, materials, meshOptions, progress));
  }

  // The progress text is shown before each group of records is built.
  progress.Show("Exporting Lights\n");
  for (INode* node : kinds.lights) out.lights.push_back(BuildLightRecord(*node));
  progress.Show("Exporting Helpers\n");
  for (INode* node : kinds.helpers) out.helpers.push_back(BuildHelperRecord(*node));
  progress.Show("Exporting Splines\n");
  for (INode* node : kinds.splines) out.splines.push_back(BuildSplineRecord(*node));
  (void)errors; // this exporter records no content errors
  return true;
}

int ExportTmdBody(const ExportContext& context) {
  return ExportModelFormatBody<formats::TmdFile>(context, ExporterKind::TMD, BuildTmdFile, formats::WriteTmd);
}

ExporterPlugin& ExportTMDPlugin() {
  // A function-local static, so one plugin is created on the first call and returned ever after.
  static ExporterPlugin plugin(Descriptor(ExporterKind::TMD), ExportTmdBody);
  return plugin;
}

} // namespace exporters
