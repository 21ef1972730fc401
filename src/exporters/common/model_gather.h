#pragma once
// Gathering shared by the model and scene exporters (and, for materials, the
// skinned mesh exporter): node classification, material and texture
// collection with the engine's material properties, per-corner gathering
// and consolidation of one mesh, and the light, helper and spline records.
//
// Nothing here changes the scene: meshes are converted copies, and a
// material without an attribute container is read as having none.

#include "exporters/common/consolidate.h"
#include "exporters/common/export_frame.h"
#include "exporters/common/host.h"
#include "formats/model_content.h"

#include <string>
#include <vector>

namespace exporters {

// Class names under which the engine's material attribute is recognised:
// "QH Mat" (the exporters' own name) and "TL Mat" (the class the attribute
// plug-in creates).
bool IsEngineMaterialClassName(const std::string& className);

// The engine's material properties from a material's custom attributes, or
// the defaults when it carries no engine attribute.
formats::MaterialProperties ReadEngineProperties(const Mtl& material);

// A slot's bitmap file name without directory, "" unless the slot holds a
// bitmap texture.
std::string SubTextureName(const Mtl& material, int slot);

// Distinct materials in order of first use and the texture names they
// name (one entry per slot naming one, duplicates kept).
class MaterialCollector {
public:
  enum class ShellRule {
    Model, // every sub-material of a shell is collected
    Scene, // a shell nested in a shell is skipped
  };
  explicit MaterialCollector(ShellRule rule = ShellRule::Model) : rule_(rule) {}

  void CollectNodeMaterial(Mtl* material);
  // The material's list index, or -1.
  int IndexOf(const Mtl* material) const;

  const std::vector<Mtl*>& Materials() const { return materials_; }
  const std::vector<std::string>& Textures() const { return textures_; }

  std::vector<formats::TextureEntry> TextureEntries() const;
  std::vector<formats::MaterialRecord> MaterialRecords() const;

private:
  void Collect(Mtl* material, int depth);

  ShellRule rule_;
  std::vector<Mtl*> materials_;
  std::vector<std::string> textures_;
};

// Node kinds of the model and scene exporters.
enum class NodeKind {
  None,
  Light,
  Helper,
  Spline,
  Mesh
};

// Whether a node's evaluated object may enter the model node list: a light,
// a helper, or something convertible to a spline shape or triangle mesh.
bool IsExportableObject(const INode& node);
// The kind of a listed node; a mesh without faces and helpers other than
// point and dummy are None.
NodeKind ClassifyNode(const INode& node);

struct MeshExportOptions {
  bool exportNormals = true;
  bool preserveVertexOrder = false;
  bool mergeVertices = true;
  // The scene variant: a second texture-coordinate set (light map) on
  // nodes with a shell material, whose unbaked material the faces take and
  // whose baked material each face group names; vertex colours only when
  // asked for.
  bool sceneLayout = false;
  bool exportVertexColors = true;
};

// Progress text sink of one export.
class ExportProgress;

// Gathers, consolidates and lays out one mesh node. `mesh` is the node's
// converted copy; its face material ids are reduced in place.
formats::MeshRecord BuildModelMesh(const INode& node, TriMesh& mesh, const MaterialCollector& materials,
                                   const MeshExportOptions& options, ExportProgress& progress);

// The face groups of a mesh (material id reduction and group materials).
// With more than one sub-material slot each group takes its slot's
// material; with one slot of a multi-material its only sub-material; else
// the node material itself.
std::vector<formats::FaceGroup> BuildFaceGroups(const INode& node, TriMesh& mesh, const MaterialCollector& materials);
// The same for a given material (the scene variant passes a shell's
// unbaked material); `mirrored` keeps the corner order of a mirrored
// object transform.
std::vector<formats::FaceGroup> BuildFaceGroups(const Mtl* nodeMaterial, bool mirrored, TriMesh& mesh,
                                                const MaterialCollector& materials);

formats::LightRecord BuildLightRecord(const INode& node);
formats::HelperRecord BuildHelperRecord(const INode& node);
formats::SplineRecord BuildSplineRecord(const INode& node);

// A Z-up host point as the file stores it (x, z, y).
formats::Vec3f Stored(Point3 p);

} // namespace exporters
