/*
 * Turns host scene nodes into the format's records. MaterialCollector walks each node's material
 * (shells, multi-materials and their nesting) into a list of distinct materials and a list of
 * texture names; material records and face groups later refer to both by position, so collection
 * has to finish before they are built. BuildModelMesh gives every face corner a source index for
 * its position, texture coordinates and normal, computes each source's value once, then
 * consolidates the values into shared tables with per-corner indices. Lights, helpers and splines
 * become records holding their transform's axes and the node's user text, with every stored
 * vector's Y and Z swapped by Stored.
 */
#include "exporters/common/model_gather.h"

#include "base/path.h"
#include "base/text.h"
#include "exporters/common/text.h"
#include "formats/asset_codec.h"

#include <algorithm>
#include <array>
#include <optional>

namespace exporters {

namespace {

// Multi-materials nest; a host cannot make a cycle, but the walk is bounded
// all the same.
constexpr int kMaxMaterialDepth = 64;

// Collection order of the texture list and the record's slot order.
constexpr std::array<int, 7> kCollectSlots{kMapDiffuse, kMapOpacity,    kMapSelfIllum,  kMapReflection,
                                           kMapBump,    kMapRefraction, kMapFilterColor};
// Same slots as kCollectSlots but with reflection before self-illumination: record slot s holds
// the texture of host slot kRecordSlots[s], while the texture list follows the collection order.
constexpr std::array<int, formats::kTextureSlotCount> kRecordSlots{
    kMapDiffuse, kMapOpacity, kMapReflection, kMapSelfIllum, kMapBump, kMapRefraction, kMapFilterColor};

enum class PropertyType {
  Int,
  Float,
  Color
};

struct PropertyParam {
  const char* name;
  int id;
  PropertyType type;
};

// ReadEngineProperties matches these names case-insensitively against a parameter block's internal
// names; the id then picks the field in ReadParam.
constexpr std::array<PropertyParam, 17> kPropertyParams{{
    {"ColorKey", 0, PropertyType::Color},
    {"ColorKeyCheckbox", 1, PropertyType::Int},
    {"RenderLastCheckbox", 2, PropertyType::Int},
    {"RenderFirstCheckbox", 3, PropertyType::Int},
    {"USpinner", 4, PropertyType::Float},
    {"VSpinner", 5, PropertyType::Float},
    {"HFSpinner", 6, PropertyType::Int},
    {"VFSpinner", 7, PropertyType::Int},
    {"TimeSpinner", 8, PropertyType::Float},
    {"Collideable", 9, PropertyType::Int},
    {"DataIDSpinner", 10, PropertyType::Int},
    {"Visible", 11, PropertyType::Int},
    {"USpinner2", 12, PropertyType::Float},
    {"VSpinner2", 13, PropertyType::Float},
    {"HFSpinner2", 14, PropertyType::Int},
    {"VFSpinner2", 15, PropertyType::Int},
    {"TimeSpinner2", 16, PropertyType::Float},
}};

// The raw attribute values before they are laid out as a block.
struct RawProperties {
  Color colorKey;
  int colorKeyFlag = 0;
  int renderLast = 0;
  int renderFirst = 0;
  // Each two-element array holds the first layer at index 0 and the parameters ending in 2 at
  // index 1. The defaults stand for an attribute lacking a parameter: zero scroll and one frame
  // each way mean no animation, and the material stays collideable and visible.
  std::array<float, 2> scrollU{0, 0};
  std::array<float, 2> scrollV{0, 0};
  std::array<int, 2> framesH{1, 1};
  std::array<int, 2> framesV{1, 1};
  std::array<float, 2> frameTime{0, 0};
  int collideable = 1;
  int dataId = 0;
  int visible = 1;
};

// An id without a case leaves raw as it was; a parameter matched again later overwrites the
// earlier value.
void ReadParam(const IParamBlock2& block, const PropertyParam& param, RawProperties& raw) {
  switch (param.id) {
    case 0:
      raw.colorKey = block.GetColor(param.id);
      break;
    case 1:
      raw.colorKeyFlag = block.GetInt(param.id);
      break;
    case 2:
      raw.renderLast = block.GetInt(param.id);
      break;
    case 3:
      raw.renderFirst = block.GetInt(param.id);
      break;
    case 4:
      raw.scrollU[0] = block.GetFloat(param.id);
      break;
    case 5:
      raw.scrollV[0] = block.GetFloat(param.id);
      break;
    case 6:
      raw.framesH[0] = block.GetInt(param.id);
      break;
    case 7:
      raw.framesV[0] = block.GetInt(param.id);
      break;
    case 8:
      raw.frameTime[0] = block.GetFloat(param.id);
      break;
    case 9:
      raw.collideable = block.GetInt(param.id);
      break;
    case 10:
      raw.dataId = block.GetInt(param.id);
      break;
    case 11:
      raw.visible = block.GetInt(param.id);
      break;
    case 12:
      raw.scrollU[1] = block.GetFloat(param.id);
      break;
    case 13:
      raw.scrollV[1] = block.GetFloat(param.id);
      break;
    case 14:
      raw.framesH[1] = block.GetInt(param.id);
      break;
    case 15:
      raw.framesV[1] = block.GetInt(param.id);
      break;
    case 16:
      raw.frameTime[1] = block.GetFloat(param.id);
      break;
    default:
      break;
  }
}

formats::MaterialProperties LayOut(const RawProperties& raw) {
  formats::MaterialProperties props;
  props.collideable = static_cast<std::uint32_t>(raw.collideable);
  props.visible = static_cast<std::uint32_t>(raw.visible);
  props.dataId = static_cast<std::uint32_t>(raw.dataId);
  // Any non-zero flag is written with its colour, so the reader (which
  // reads the colour whenever the flag is non-zero) stays in step.
  props.hasColorKey = static_cast<std::uint32_t>(raw.colorKeyFlag);
  props.colorKey = formats::EncodeColor(formats::Color3f{raw.colorKey.r, raw.colorKey.g, raw.colorKey.b});
  for (std::size_t layer = 0; layer < 2; ++layer) {
    formats::LayerAnimation& out = props.layers[layer];
    // A layer's values are written only when flagged and otherwise held at their neutral 0 or 1.
    // Example: framesH 4 and framesV 1 give hasFrames 1 with 4 × 1 frames; 1 × 1 gives hasFrames 0
    // and a frame time of 0.
    out.hasScroll = (raw.scrollU[layer] != 0.0f || raw.scrollV[layer] != 0.0f) ? 1 : 0;
    out.scrollU = out.hasScroll ? raw.scrollU[layer] : 0.0f;
    out.scrollV = out.hasScroll ? raw.scrollV[layer] : 0.0f;
    out.hasFrames = (raw.framesH[layer] != 1 || raw.framesV[layer] != 1) ? 1 : 0;
    out.framesH = out.hasFrames ? static_cast<std::uint16_t>(raw.framesH[layer]) : 1;
    out.framesV = out.hasFrames ? static_cast<std::uint16_t>(raw.framesV[layer]) : 1;
    out.frameTime = out.hasFrames ? raw.frameTime[layer] : 0.0f;
  }
  // The colour key is kept only when its flag is set, so a zero flag always writes a zero colour.
  if (!props.hasColorKey) props.colorKey = {};
  props.renderLast = static_cast<std::uint32_t>(raw.renderLast);
  props.renderFirst = static_cast<std::uint32_t>(raw.renderFirst);
  return props;
}

formats::Color16 Encode(Color c) { return formats::EncodeColor(formats::Color3f{c.r, c.g, c.b}); }

// An index past the vertex list gives the origin; BuildModelMesh relies on this for its extra
// origin source at index vertexCount.
Point3 SafeVertex(const TriMesh& mesh, std::uint32_t v) { return v < mesh.verts.size() ? mesh.verts[v] : Point3{}; }

// Positions, normals and texture coordinates depend only on the mesh vertex
// or map vertex a corner names: each is worked out once per source, and the
// records (one per corner, or two with a second texture-coordinate set) name
// their source.
struct SourcedValues {
  // values holds each source once; recordSource has one entry per record, indexing values.
  std::vector<Point3> values;
  std::vector<std::uint32_t> recordSource;

  // The records spelt out, for the merges that work per record.
  std::vector<MD3Vertex> Records(RecordCorners corners) const {
    std::vector<MD3Vertex> records(recordSource.size());
    for (std::size_t r = 0; r < recordSource.size(); ++r) {
      const std::uint32_t s = recordSource[r];
      MD3Vertex& record = records[r];
      record.v = s < values.size() ? values[s] : Point3{};
      const auto index = static_cast<std::int32_t>(r);
      switch (corners) {
        case RecordCorners::First:
          record.corner = index;
          break;
        case RecordCorners::Both:
          record.corner = record.corner2 = index;
          break;
        // Records come in pairs per corner, first set then second: record 5 is corner 2's
        // second-set record, so its corner2 is 2. With Both, one record serves both indices.
        case RecordCorners::Interleaved:
          (r % 2 == 0 ? record.corner : record.corner2) = index / 2;
          break;
      }
    }
    return records;
  }
};

// The sorted merge, by source unless a source's NaN needs it per record.
ConsolidatedTable ConsolidateSources(const SourcedValues& sourced, RecordCorners corners, std::size_t cornerCount,
                                     const PercentCallback& progress) {
  ConsolidatedTable table;
  // The by-source merge reports false when it cannot work on sources alone; the fallback expands
  // every record and merges those.
  if (ConsolidateSortedBySource(sourced.values, sourced.recordSource, corners, cornerCount, table, progress)) {
    return table;
  }
  return ConsolidateSorted(sourced.Records(corners), cornerCount, progress);
}

// The normal sources of a mesh with built normals: per vertex its specified
// normal or its smoothing-group normals, then one face normal per face.
class NormalSources {
public:
  // vertexBase_[v] is the first source of vertex v: one for a specified normal, else one per
  // smoothing-group normal, possibly none. Face sources follow all vertex ones. Example: vertex 0
  // with two group normals, vertex 1 specified, three faces: bases 0 and 2, end 3, faceBase_ 3,
  // Count 6.
  explicit NormalSources(const TriMesh& mesh) : mesh_(mesh), vertexBase_(mesh.verts.size() + 1) {
    std::size_t next = 0;
    for (std::size_t v = 0; v < mesh.verts.size(); ++v) {
      vertexBase_[v] = static_cast<std::uint32_t>(next);
      const RVertex& rv = mesh.getRVert(v);
      next += (rv.flags & RVertex::kSpecifiedNormal) ? 1 : rv.normals.size();
    }
    vertexBase_.back() = static_cast<std::uint32_t>(next);
    faceBase_ = next;
    count_ = next + mesh.faces.size();
  }

  std::size_t Count() const { return count_; }

  // The source of corner `c` of face `f` by the render-normal rules: a
  // specified normal; else the vertex normal of the face's smoothing group;
  // else (or when no group matches) the face normal.
  std::uint32_t Of(std::size_t f, int c) const {
    const TriFace& face = mesh_.faces[f];
    const std::uint32_t v = face.v[static_cast<std::size_t>(c)];
    const std::uint32_t faceSource = static_cast<std::uint32_t>(faceBase_ + f);
    // A corner naming no vertex falls back to the face normal.
    if (v >= mesh_.verts.size()) return faceSource;
    const RVertex& rv = mesh_.getRVert(v);
    if (rv.flags & RVertex::kSpecifiedNormal) return vertexBase_[v];
    // Smoothing group 0 means the face is not smoothed, so it takes the face normal; for a
    // smoothed face a lone normal is used whatever its group, otherwise the first normal sharing a
    // group bit with the face wins.
    if (!rv.normals.empty() && face.smGroup != 0) {
      if (rv.normals.size() == 1) return vertexBase_[v];
      for (std::size_t k = 0; k < rv.normals.size(); ++k) {
        if (rv.normals[k].smGroup & face.smGroup) return vertexBase_[v] + static_cast<std::uint32_t>(k);
      }
    }
    return faceSource;
  }

  // Calls visit(source, host normal) for each source with used[source] set.
  template <class Visit>
  void ForEachUsed(const std::vector<std::uint8_t>& used, Visit visit) const {
    // used must have Count() entries. Only sources marked used are visited, so BuildModelMesh
    // transforms just the normals some corner refers to.
    for (std::size_t v = 0; v < mesh_.verts.size(); ++v) {
      const RVertex& rv = mesh_.getRVert(v);
      const std::size_t base = vertexBase_[v];
      if (rv.flags & RVertex::kSpecifiedNormal) {
        if (used[base]) visit(base, rv.explicitNormal);
        continue;
      }
      for (std::size_t k = 0; k < rv.normals.size(); ++k) {
        if (used[base + k]) visit(base + k, rv.normals[k].normal);
      }
    }
    for (std::size_t f = 0; f < mesh_.faces.size(); ++f) {
      if (used[faceBase_ + f]) visit(faceBase_ + f, mesh_.getFaceNormal(f));
    }
  }

private:
  const TriMesh& mesh_;
  std::vector<std::uint32_t> vertexBase_;
  std::size_t faceBase_ = 0;
  std::size_t count_ = 0;
};

std::vector<formats::Vec3f> StoredTable(const std::vector<Point3>& values) {
  std::vector<formats::Vec3f> out;
  out.reserve(values.size());
  for (const Point3& p : values) out.push_back(Stored(p));
  return out;
}

// hasUserText is 1 exactly when the buffer is non-empty.
formats::UserText UserTextOf(const INode& node) {
  formats::UserText text;
  text.text = node.GetUserPropBuffer();
  text.hasUserText = text.text.empty() ? 0 : 1;
  return text;
}

} // namespace

// Swapping Y and Z reverses handedness, which is why BuildFaceGroups writes corners in reverse
// order.
formats::Vec3f Stored(Point3 p) { return {p.x, p.z, p.y}; }

bool IsEngineMaterialClassName(const std::string& className) { return className == "QH Mat" || className == "TL Mat"; }

formats::MaterialProperties ReadEngineProperties(const Mtl& material) {
  const ICustAttribContainer* container = material.GetCustAttribContainer();
  if (!container) return {};
  // A first pass requires at least one attribute of an engine material class; without one nothing
  // is read and a value-initialised MaterialProperties is returned.
  bool present = false;
  for (int i = 0; i < container->GetNumCustAttribs() && !present; ++i) {
    const CustAttrib* attrib = container->GetCustAttrib(i);
    present = attrib && IsEngineMaterialClassName(AttribBlockClassName(*attrib));
  }
  if (!present) return {};

  RawProperties raw;
  // The second pass reads the first parameter block of every attribute in the container, not only
  // the engine ones, in container order.
  for (int i = 0; i < container->GetNumCustAttribs(); ++i) {
    const CustAttrib* attrib = container->GetCustAttrib(i);
    if (!attrib || attrib->NumParamBlocks() < 1) continue;
    const IParamBlock2* block = attrib->GetParamBlock(0);
    if (!block) continue; // an attribute without a parameter block has nothing to read
    for (int p = 0; p < block->NumParams(); ++p) {
      const std::string& name = block->GetInternalName(p);
      for (const PropertyParam& param : kPropertyParams) {
        if (base::EqualsNoCase(name, param.name)) ReadParam(*block, param, raw);
      }
    }
  }
  return LayOut(raw);
}

std::string SubTextureName(const Mtl& material, int slot) {
  const Texmap* map = material.GetSubTexmap(slot);
  // Only bitmap textures count; the name is the file-name part of the map's path, and anything
  // else gives an empty string, which callers treat as no texture.
  if (!map || !(map->ClassID() == kBitmapTexClassId)) return {};
  return base::FileNamePart(map->GetMapName());
}

void MaterialCollector::CollectNodeMaterial(Mtl* material) {
  if (!material) return;
  // A shell's sub-materials are collected one by one; under ShellRule::Scene a shell nested inside
  // it is skipped, and a multi-material sub-material is opened one level here before Collect
  // recurses further.
  if (material->ClassID() == kShellMaterialClassId) {
    for (int i = 0; i < material->NumSubMtls(); ++i) {
      Mtl* sub = material->GetSubMtl(i);
      if (!sub) continue;
      if (rule_ == ShellRule::Scene && sub->ClassID() == kShellMaterialClassId) continue;
      if (sub->IsMultiMtl()) {
        for (int j = 0; j < sub->NumSubMtls(); ++j) Collect(sub->GetSubMtl(j), 1);
      } else {
        Collect(sub, 1);
      }
    }
    return;
  }
  if (material->IsMultiMtl()) {
    for (int i = 0; i < material->NumSubMtls(); ++i) Collect(material->GetSubMtl(i), 1);
    return;
  }
  Collect(material, 0);
}

void MaterialCollector::Collect(Mtl* material, int depth) {
  // Depth grows by one per nested multi-material, so the walk stops after kMaxMaterialDepth levels
  // however the materials refer to each other.
  if (!material || depth > kMaxMaterialDepth) return;
  if (material->IsMultiMtl()) {
    for (int i = 0; i < material->NumSubMtls(); ++i) Collect(material->GetSubMtl(i), depth + 1);
    return;
  }
  // A material already listed is not added again, so materials_ holds each pointer once; texture
  // names are appended without such a check, and MaterialRecords resolves a name to its first
  // occurrence.
  if (IndexOf(material) >= 0) return;
  materials_.push_back(material);
  // Every bitmap slot contributes its name whether or not the slot is switched on; only
  // MaterialRecords checks SubTexmapOn.
  for (int slot : kCollectSlots) {
    std::string name = SubTextureName(*material, slot);
    if (!name.empty()) textures_.push_back(name);
  }
}

int MaterialCollector::IndexOf(const Mtl* material) const {
  if (!material) return -1;
  auto it = std::find(materials_.begin(), materials_.end(), material);
  // The position returned is also the material's record index.
  return it == materials_.end() ? -1 : static_cast<int>(it - materials_.begin());
}

std::vector<formats::TextureEntry> MaterialCollector::TextureEntries() const {
  std::vector<formats::TextureEntry> entries;
  for (std::size_t i = 0; i < textures_.size(); ++i) {
    // Each entry's index is its position in the list, matching the indices MaterialRecords writes
    // into texture slots.
    entries.push_back({textures_[i], static_cast<std::uint32_t>(i)});
  }
  return entries;
}

std::vector<formats::MaterialRecord> MaterialCollector::MaterialRecords() const {
  std::vector<formats::MaterialRecord> records;
  for (std::size_t i = 0; i < materials_.size(); ++i) {
    const Mtl& m = *materials_[i];
    formats::MaterialRecord record;
    record.name = m.GetName();
    record.index = static_cast<std::uint32_t>(i);
    record.twoSided = m.GetTwoSided() ? 1 : 0;
    record.properties = ReadEngineProperties(m);
    record.diffuse = Encode(m.GetDiffuse());
    record.ambient = Encode(m.GetAmbient());
    record.specular = Encode(m.GetSpecular());
    record.selfIllumColor = Encode(m.GetSelfIllumColor());
    record.shininess = m.GetShininess();
    record.shininessStrength = m.GetShinStr();
    for (std::size_t s = 0; s < kRecordSlots.size(); ++s) {
      int slot = kRecordSlots[s];
      // A slot stays −1 when it is switched off, holds no bitmap, or its name is not in the
      // texture list.
      std::int32_t index = -1;
      if (m.SubTexmapOn(slot)) {
        std::string name = SubTextureName(m, slot);
        auto it = std::find(textures_.begin(), textures_.end(), name);
        if (!name.empty() && it != textures_.end()) index = static_cast<std::int32_t>(it - textures_.begin());
      }
      record.textureSlots[s] = index;
    }
    records.push_back(std::move(record));
  }
  return records;
}

bool IsExportableObject(const INode& node) {
  const Object* object = node.EvalWorldState(0);
  if (!object) return false;
  SClass_ID super = object->SuperClassID();
  // Broader than ClassifyNode, which keeps only point and dummy helpers and meshes with at least
  // one face, so a node can pass here yet classify as None.
  return super == kLightClassId || super == kHelperClassId || object->CanConvertToType(kSplineShapeClassId) ||
         object->CanConvertToType(kTriObjectClassId);
}

NodeKind ClassifyNode(const INode& node) {
  const Object* object = node.EvalWorldState(0);
  if (!object) return NodeKind::None;
  if (object->SuperClassID() == kLightClassId) return NodeKind::Light;
  if (object->SuperClassID() == kHelperClassId) {
    Class_ID id = object->ClassID();
    return (id == kPointHelperClassId || id == kDummyClassId) ? NodeKind::Helper : NodeKind::None;
  }
  // Splines are checked before meshes, so an object convertible to both is a spline.
  if (object->CanConvertToType(kSplineShapeClassId)) return NodeKind::Spline;
  if (object->CanConvertToType(kTriObjectClassId) && object->MeshFaceCount(0) > 0) return NodeKind::Mesh;
  return NodeKind::None;
}

std::vector<formats::FaceGroup> BuildFaceGroups(const INode& node, TriMesh& mesh, const MaterialCollector& materials) {
  return BuildFaceGroups(node.GetMtl(), node.GetObjTMAfterWSM(0).Parity(), mesh, materials);
}

std::vector<formats::FaceGroup> BuildFaceGroups(const Mtl* nodeMaterial, bool mirrored, TriMesh& mesh,
                                                const MaterialCollector& materials) {
  const bool multi = nodeMaterial && nodeMaterial->IsMultiMtl();
  // A multi-material reporting no slots still has one.
  const int k = multi ? std::max(1, nodeMaterial->NumSubMtls()) : 1;
  // k is at least 1, so the modulo below never divides by zero.
  std::vector<std::vector<std::array<std::uint32_t, 3>>> facesBySlot(static_cast<std::size_t>(k));
  // Corners are written in reverse (the file's axis swap mirrors the
  // frame); a mirrored object transform mirrors once more, so its corners
  // keep their order and the faces still face outwards.
  for (std::size_t f = 0; f < mesh.faces.size(); ++f) {
    TriFace& face = mesh.faces[f];
    // Material ids are folded into [0, k) and written back into the mesh: with k = 3 an id of 7
    // becomes 1.
    std::uint16_t id = static_cast<std::uint16_t>(face.getMatID() % k);
    face.setMatID(id);
    // Face entries are corner numbers 3f to 3f + 2, not vertex indices; they match the per-corner
    // index arrays of BuildModelMesh.
    std::uint32_t base = static_cast<std::uint32_t>(3 * f);
    if (mirrored) {
      facesBySlot[id].push_back({base, base + 1, base + 2});
    } else {
      facesBySlot[id].push_back({base + 2, base + 1, base});
    }
  }
  std::vector<formats::FaceGroup> groups;
  for (int g = 0; g < k; ++g) {
    auto& faces = facesBySlot[static_cast<std::size_t>(g)];
    // Groups follow slot order and empty slots are dropped; a material missing from the collector
    // is written as 0xFFFF.
    if (faces.empty()) continue;
    const Mtl* groupMaterial = multi ? nodeMaterial->GetSubMtl(g) : nodeMaterial;
    int index = materials.IndexOf(groupMaterial);
    formats::FaceGroup group;
    group.material = index < 0 ? std::uint16_t{0xFFFF} : static_cast<std::uint16_t>(index);
    group.faces = std::move(faces);
    groups.push_back(std::move(group));
  }
  return groups;
}

formats::MeshRecord BuildModelMesh(const INode& node, TriMesh& mesh, const MaterialCollector& materials,
                                   const MeshExportOptions& options, ExportProgress& progress) {
  const std::string name = node.GetName();
  progress.Show(Format("Exporting %s\n", name.c_str()));
  const Matrix3 nodeTM = node.GetNodeTM(0);
  const Matrix3 objectTM = node.GetObjTMAfterWSM(0);
  const Point3 pivot = nodeTM.GetTrans();
  // Positions use the full object transform less the pivot, so vertices are stored relative to the
  // node's position; normals use only the 3 × 3 part.
  Matrix3 rotation = objectTM;
  rotation.NoTrans();

  formats::MeshRecord record;
  record.pivot = Stored(pivot);
  // Normals must be built before NormalSources reads the render vertices.
  if (options.exportNormals) mesh.buildNormals();
  progress.Show(Format("Exporting %s - Consolidating...\n", name.c_str()));

  const std::size_t faceCount = mesh.faces.size();
  const std::size_t cornerCount = 3 * faceCount;
  const bool hasUV = mesh.getNumTVerts() > 0;
  // The model layout stores colours only when channel 0 has one per corner;
  // the scene variant whenever channel 0 has any and colours are wanted.
  const bool hasColors = options.sceneLayout
                             ? options.exportVertexColors && mesh.getNumMapVerts(0) > 0 && cornerCount > 0
                             : static_cast<std::size_t>(mesh.getNumMapVerts(0)) >= cornerCount && cornerCount > 0;
  // With the model layout shell stays null, so no second set is read and groups come from the node
  // material.
  const Mtl* shell = options.sceneLayout && node.GetMtl() && node.GetMtl()->ClassID() == kShellMaterialClassId
                         ? node.GetMtl()
                         : nullptr;
  const bool hasUV2 = shell && mesh.mapSupport(2) && mesh.getNumMapVerts(2) > 0;
  // A light-map set without a first set also serves as the first set, so it
  // is not lost (the layout stores no second set without a first).
  const bool firstFromSecond = hasUV2 && !hasUV;
  record.hasUV2 = hasUV2 ? 1 : 0;
  // Position sources: the mesh vertices and, last, the origin for a corner
  // naming no vertex.
  SourcedValues positions;
  const std::size_t vertexCount = mesh.verts.size();
  // One extra source after the vertices holds the origin: with 8 vertices values[8] is the origin,
  // and a corner naming vertex 12 gets source 8.
  positions.values.resize(vertexCount + 1);
  for (std::size_t v = 0; v <= vertexCount; ++v)
    positions.values[v] = objectTM.PointTransform(SafeVertex(mesh, static_cast<std::uint32_t>(v))) - pivot;
  positions.recordSource.resize(cornerCount);
  // Texture-coordinate sources: the first set's map vertices, the second
  // set's, and (0, 0, 0) for a corner naming none.
  const std::vector<Point3> noVerts;
  const std::vector<MapFace> noFaces;
  const std::vector<Point3>& uv1Verts = hasUV ? mesh.mapVerts(1) : noVerts;
  const std::vector<MapFace>& uv1Faces = hasUV ? mesh.mapFaces(1) : noFaces;
  const std::vector<Point3>& uv2Verts = hasUV2 ? mesh.mapVerts(2) : noVerts;
  const std::vector<MapFace>& uv2Faces = hasUV2 ? mesh.mapFaces(2) : noFaces;
  // Sources are the first set, then the second set offset by the first's size, then (0, 0, 0):
  // with 10 and 6 map vertices the second set is 10 to 15 and uvNone is 16.
  const std::uint32_t uvNone = static_cast<std::uint32_t>(uv1Verts.size() + uv2Verts.size());
  // Both lets one record fill both corner indices when only the second set exists; Interleaved
  // takes two records per corner when both sets exist.
  const RecordCorners uvCorners = firstFromSecond     ? RecordCorners::Both
                                  : (hasUV && hasUV2) ? RecordCorners::Interleaved
                                                      : RecordCorners::First;
  SourcedValues uvs;
  if (hasUV || hasUV2) {
    uvs.values.reserve(uvNone + 1);
    uvs.values.insert(uvs.values.end(), uv1Verts.begin(), uv1Verts.end());
    uvs.values.insert(uvs.values.end(), uv2Verts.begin(), uv2Verts.end());
    uvs.values.push_back({});
    uvs.recordSource.reserve(cornerCount * (uvCorners == RecordCorners::Interleaved ? 2 : 1));
  }
  // A face past the map-face list or a map vertex past its set gives uvNone.
  auto uvSource = [&](const std::vector<MapFace>& faces, std::size_t verts, std::uint32_t base, std::size_t f, int c) {
    if (f >= faces.size()) return uvNone;
    const std::uint32_t t = faces[f].t[static_cast<std::size_t>(c)];
    return t < verts ? base + t : uvNone;
  };
  std::optional<NormalSources> normalSources;
  if (options.exportNormals) normalSources.emplace(mesh);
  SourcedValues normals;
  std::vector<std::uint8_t> normalUsed;
  if (normalSources) {
    normals.recordSource.resize(cornerCount);
    normalUsed.assign(normalSources->Count(), 0);
  }
  if (hasColors) record.colors.reserve(cornerCount);

  int shownPercent = -1;
  for (std::size_t f = 0; f < faceCount; ++f) {
    // The message goes out before every face; it only changes with the
    // percentage, so it is only formatted then.
    int percent = static_cast<int>(static_cast<double>(f) / static_cast<double>(faceCount) * 100.0);
    if (percent != shownPercent) {
      shownPercent = percent;
      progress.Show(Format("Exporting %s - Gathering %d%%\n", name.c_str(), percent));
    }
    const TriFace& face = mesh.faces[f];
    for (int c = 0; c < 3; ++c) {
      const std::size_t corner = 3 * f + static_cast<std::size_t>(c);
      const std::uint32_t v = face.v[static_cast<std::size_t>(c)];
      positions.recordSource[corner] = v < vertexCount ? v : static_cast<std::uint32_t>(vertexCount);
      // For Interleaved the first-set entry must be pushed before the second-set one, as Records
      // reads even records as corner and odd ones as corner2.
      if (hasUV) uvs.recordSource.push_back(uvSource(uv1Faces, uv1Verts.size(), 0, f, c));
      if (hasUV2) {
        uvs.recordSource.push_back(
            uvSource(uv2Faces, uv2Verts.size(), static_cast<std::uint32_t>(uv1Verts.size()), f, c));
      }
      if (hasColors) {
        Point3 color = mesh.MapVertex(0, f, c);
        record.colors.push_back(Encode(Color{color.x, color.y, color.z}));
      }
      if (normalSources) {
        const std::uint32_t source = normalSources->Of(f, c);
        normals.recordSource[corner] = source;
        normalUsed[source] = 1;
      }
    }
  }

  if (normalSources) {
    normals.values.resize(normalSources->Count());
    normalSources->ForEachUsed(normalUsed, [&](std::size_t source, const Point3& n) {
      // The object transform's scale changes a normal's length, so it is renormalised after the
      // rotation part; unused sources stay zero and no corner refers to them.
      normals.values[source] = Normalize(rotation.VectorTransform(n));
    });
    ConsolidatedTable table = ConsolidateSources(normals, RecordCorners::First, cornerCount, [&](int percent) {
      progress.Show(Format("%s - Consolidating Normals %d%%\n", name.c_str(), percent));
    });
    record.hasNormals = 1;
    record.cornerNormal = std::move(table.cornerIndex);
    record.normals.reserve(table.values.size());
    for (const Point3& n : table.values) record.normals.push_back(formats::EncodeNormal(n.x, n.y, n.z));
  }

  auto vertexProgress = [&](int percent) {
    progress.Show(Format("%s - Consolidating Vertices %d%%\n", name.c_str(), percent));
  };
  ConsolidatedTable vertexTable;
  // By default vertices are merged sorted by source; preserveVertexOrder switches to the in-order
  // merge, or to no merging at all when mergeVertices is off.
  if (!options.preserveVertexOrder) {
    vertexTable = ConsolidateSources(positions, RecordCorners::First, cornerCount, vertexProgress);
  } else if (options.mergeVertices) {
    vertexTable = ConsolidateInOrder(positions.Records(RecordCorners::First), cornerCount, vertexProgress);
  } else {
    vertexTable = ConsolidateUnmerged(positions.Records(RecordCorners::First), cornerCount);
  }
  record.cornerVertex = std::move(vertexTable.cornerIndex);
  record.vertices = StoredTable(vertexTable.values);

  if (hasUV || hasUV2) {
    ConsolidatedTable table = ConsolidateSources(uvs, uvCorners, cornerCount, [&](int percent) {
      progress.Show(Format("%s - Consolidating UVs %d%%\n", name.c_str(), percent));
    });
    record.hasUV = 1;
    record.cornerUV = std::move(table.cornerIndex);
    if (hasUV2) record.cornerUV2 = std::move(table.cornerIndex2);
    record.uvs.reserve(table.values.size());
    // The third component of a map vertex is dropped.
    for (const Point3& uv : table.values) record.uvs.push_back({uv.x, uv.y});
  }

  progress.Show(Format("Exporting %s - Vertices...\n", name.c_str()));
  progress.Show(Format("Exporting %s - UVs...\n", name.c_str()));
  progress.Show(Format("Exporting %s - Normals...\n", name.c_str()));
  progress.Show(Format("Exporting %s - Colors...\n", name.c_str()));
  progress.Show(Format("Exporting %s - Faces...\n", name.c_str()));
  record.faceCount = static_cast<std::uint32_t>(faceCount);
  if (shell) {
    // The shell's unbaked material (sub-material 0) stands for it; the
    // baked one (sub-material 1) is each group's light-map material. An
    // empty slot is no material.
    record.groups = BuildFaceGroups(shell->NumSubMtls() > 0 ? shell->GetSubMtl(0) : nullptr,
                                    node.GetObjTMAfterWSM(0).Parity(), mesh, materials);
    // IndexOf(nullptr) is −1, so a shell with fewer than two sub-materials gets 0xFFFF; groups
    // keep their default light-map material when there is no second set.
    const int baked = materials.IndexOf(shell->NumSubMtls() > 1 ? shell->GetSubMtl(1) : nullptr);
    for (formats::FaceGroup& group : record.groups) {
      if (hasUV2) group.lightMapMaterial = baked < 0 ? std::uint16_t{0xFFFF} : static_cast<std::uint16_t>(baked);
    }
  } else {
    record.groups = BuildFaceGroups(node, mesh, materials);
  }
  return record;
}

formats::LightRecord BuildLightRecord(const INode& node) {
  const Object* object = node.EvalWorldState(0);
  const Matrix3 tm = node.GetObjTMAfterWSM(0);
  formats::LightRecord record;
  record.name = node.GetName();
  int type = object ? object->LightType() : kOmniLight;
  // A light type outside the omni to target-directional range is stored as 0; a missing object
  // gives an omni light, white, at intensity 1.
  record.type = (type >= kOmniLight && type <= kTargetDirectionalLight) ? static_cast<std::uint16_t>(type) : 0;
  record.position = Stored(tm.GetTrans());
  record.axisX = Stored(Normalize(tm.GetRow(0)));
  record.axisY = Stored(Normalize(tm.GetRow(1)));
  record.direction = Stored(-Normalize(tm.GetRow(2)));
  Color color = object ? object->LightColor(0) : Color{1, 1, 1};
  record.color = {color.r, color.g, color.b};
  record.intensity = object ? object->LightIntensity(0) : 1.0f;
  record.userText = UserTextOf(node);
  return record;
}

formats::HelperRecord BuildHelperRecord(const INode& node) {
  const Matrix3 tm = node.GetObjTMAfterWSM(0);
  formats::HelperRecord record;
  record.name = node.GetName();
  record.position = Stored(tm.GetTrans());
  record.axisX = Stored(Normalize(tm.GetRow(0)));
  // Rows 2 and 1 go to axisY and axisZ, swapping the axes just as Stored swaps each vector's
  // components.
  record.axisY = Stored(Normalize(tm.GetRow(2)));
  record.axisZ = Stored(Normalize(tm.GetRow(1)));
  record.userText = UserTextOf(node);
  return record;
}

formats::SplineRecord BuildSplineRecord(const INode& node) {
  const Matrix3 tm = node.GetObjTMAfterWSM(0);
  formats::SplineRecord record;
  record.name = node.GetName();
  record.position = Stored(tm.GetTrans());
  SplineShape shape;
  const Object* object = node.EvalWorldState(0);
  // A failed conversion leaves the record with no splines but still with its name, position and
  // user text.
  if (object && object->ConvertToSplineShape(shape, 0)) {
    // The format counts splines and knots in 16 bits.
    std::size_t splineCount = std::min<std::size_t>(shape.splines.size(), 0xFFFF);
    for (std::size_t s = 0; s < splineCount; ++s) {
      const Spline3D& source = shape.splines[s];
      formats::Spline spline;
      spline.closed = source.closed ? 1 : 0;
      std::size_t knotCount = std::min<std::size_t>(source.knots.size(), 0xFFFF);
      // Knots pass through the 3 × 3 part only, so they are stored relative to the record's
      // position.
      for (std::size_t k = 0; k < knotCount; ++k) spline.knots.push_back(Stored(tm.VectorTransform(source.knots[k])));
      record.splines.push_back(std::move(spline));
    }
  }
  record.userText = UserTextOf(node);
  return record;
}

} // namespace exporters
