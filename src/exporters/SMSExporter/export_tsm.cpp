/*
 * Builds and writes a skinned mesh file from the character's nodes at time 0. BuildTsmFile first
 * collects materials and tags, then runs one MeshBlockBuilder per mesh. All builders share one
 * BoneTable, so the bone indices assigned while reading skins are common to every mesh, and
 * WriteBones writes that table's hierarchy at the end. Within a builder, Build runs its steps in a
 * fixed order: BuildVertices splits corners into vertices and discovers influences, the texture
 * coordinates are written, BuildNormals sums smooth normals, and WriteInfluences stores each
 * vertex's position and normal in the space of each bone that influences it. A mesh over the
 * vertex limit is left out with an error, while duplicate bone names refuse the whole file.
 */
#include "exporters/SMSExporter/export_tsm.h"

#include "exporters/common/model_gather.h"
#include "exporters/common/text.h"
#include "formats/asset_codec.h"
#include "formats/binary_io.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

namespace exporters {

namespace {

// Shown, when warnings are on, for a mesh with no texture vertices; that mesh's vertices then take
// SphericalTexCoord of their positions.
constexpr const char* kNoUVText =
    "No UV mapping was found on this object.\nWriting out the texture coordinates of a\nspherical mapping for "
    "each vertex.";

// A skin weight on one bone. The bone is an index into the shared BoneTable.
struct Influence {
  int bone = 0;
  float weight = 0.0f;
  friend bool operator==(const Influence&, const Influence&) = default;
};

// The exporter's vertex record: one per distinct (source vertex, texture
// coordinate, smoothing) combination.
struct ExportVertex {
  int source = -1; // -1 while no corner has filled the entry
  Point3 position;
  formats::Vec2f st;
  std::uint32_t smGroup = 0;
  Point3 normal;
  int next = -1; // the next vertex made from the same source vertex
};

struct Triangle {
  // Indices into vertices_. materialId has already been reduced below the slot count.
  std::array<int, 3> v{};
  int materialId = 0;
};

// Builds one mesh block: vertices, triangles, texture coordinates and the
// per-bone influences.
class MeshBlockBuilder {
public:
  // Keeps references only, so everything passed in must outlive the builder. The bones table is
  // shared with the other meshes' builders.
  MeshBlockBuilder(const ExportContext& context, INode& node, const MaterialCollector& materials, BoneTable& bones,
                   ErrorReport& errors, ExportProgress& progress, MirroredBoneWarnings& mirrored)
      : context_(context),
        node_(node),
        materials_(materials),
        bones_(bones),
        errors_(errors),
        progress_(progress),
        mirrored_(mirrored) {}

  // False when the mesh is refused (over the game's vertex limit).
  bool Build(formats::TsmMesh& out) {
    const std::string name = node_.GetName();
    progress_.Show(Format("Exporting %s\n", name.c_str()));
    // Mesh, skin and object transform are all taken at time 0.
    node_.EvalWorldState(0)->ConvertToTriMesh(mesh_, 0);
    skin_ = node_.GetSkin();
    objectTM_ = node_.GetObjTMAfterWSM(0);
    // A true parity marks a mirroring transform, and the triangles' winding is then reversed
    // below.
    const bool mirrored = objectTM_.Parity();
    const Mtl* material = EffectiveMaterial();
    // Slot count: the sub-material count (at least 1) of a multi-material, otherwise 1. Face
    // material IDs are reduced modulo this count.
    const int k = material && material->IsMultiMtl() ? std::max(1, material->NumSubMtls()) : 1;

    BuildVertices(k);
    if (!mesh_.getNumTVerts() && context_.options->showWarnings) context_.ui->MessageBox(kNoUVText, name);
    // Splitting can push the count past the source count. A mesh above the 16-bit limit is dropped
    // with an error, and the other meshes are still exported.
    if (vertices_.size() > kMaxSkinnedMeshVertices) {
      errors_.Record(name + ": " + std::to_string(vertices_.size()) +
                     " vertices after splitting; the game loads at most " + std::to_string(kMaxSkinnedMeshVertices) +
                     " per mesh, so the mesh was not exported.\n");
      return false;
    }
    if (vertices_.size() > kAnnouncedVertexLimit) {
      errors_.Record(name + ": Maximum number of vertices per object (" + std::to_string(kAnnouncedVertexLimit) +
                     ") exceeded.\n\tThis may be caused by the exporter duplicating vertices for texture coordinates "
                     "and smoothing groups.\n");
    }
    // The count includes head entries that no face used, because each source vertex keeps its own
    // entry.
    context_.ui->DebugPrint(Format("Generated %d duplicate vertices (numVerts: %d, numExportVerts: %d).\n",
                                   static_cast<int>(vertices_.size() - mesh_.verts.size()), mesh_.getNumVerts(),
                                   static_cast<int>(vertices_.size())));
    if (mirrored) {
      context_.ui->DebugPrint("Reversed winding\n");
      for (Triangle& t : triangles_) std::swap(t.v[0], t.v[2]);
    }

    out.name = name;
    out.materialSlots = static_cast<std::uint32_t>(k);
    // A multi-material's faces take their slot's sub-material (also with a
    // single slot); any other material is the faces' material. Looked up
    // once per slot.
    std::vector<std::int32_t> slotMaterial(static_cast<std::size_t>(k));
    for (int slot = 0; slot < k; ++slot) {
      const Mtl* faceMaterial = material && material->IsMultiMtl() ? material->GetSubMtl(slot) : material;
      slotMaterial[static_cast<std::size_t>(slot)] = materials_.IndexOf(faceMaterial);
    }
    out.triangles.reserve(triangles_.size());
    for (const Triangle& t : triangles_) {
      formats::TsmTriangle tri;
      // The file order swaps corners 1 and 2. A triangle (a, b, c) is therefore written as (a, c,
      // b), or as (c, a, b) when the mirror swap above has already run.
      tri.vertices = {static_cast<std::uint32_t>(t.v[0]), static_cast<std::uint32_t>(t.v[2]),
                      static_cast<std::uint32_t>(t.v[1])};
      tri.material = slotMaterial[static_cast<std::size_t>(t.materialId)];
      out.triangles.push_back(tri);
    }
    out.texCoords.reserve(vertices_.size());
    // The vertical coordinate is flipped, so v 0.25 is written as 0.75. Unused head entries write
    // a default coordinate.
    for (const ExportVertex& v : vertices_) out.texCoords.push_back({v.st.u, 1.0f - v.st.v});
    // Normals need the final triangles and positions, and WriteInfluences reads the normals, so
    // this order is required.
    BuildNormals();
    WriteInfluences(out);
    return true;
  }

private:
  // The node's material as the faces use it: a shell material stands for
  // its unbaked material.
  const Mtl* EffectiveMaterial() const {
    const Mtl* material = node_.GetMtl();
    if (material && material->ClassID() == kShellMaterialClassId) return material->GetSubMtl(0);
    return material;
  }

  // Influences of a source vertex are read from the skin once and then cached. bones_.Add gives
  // each influencing bone its table index, influences that name no bone are dropped, and with no
  // skin the list is empty. The returned reference stays valid because influences_ is sized only
  // in BuildVertices.
  const std::vector<Influence>& InfluencesOf(std::uint32_t v) {
    std::optional<std::vector<Influence>>& cached = influences_[v];
    if (!cached) {
      cached.emplace();
      if (skin_) {
        for (const SkinInfluence& influence : skin_->GetVertexInfluences(static_cast<int>(v))) {
          if (!influence.bone) continue;
          cached->push_back({bones_.Add(influence.bone), influence.weight});
        }
      }
    }
    return *cached;
  }

  formats::Vec2f TexCoord(std::size_t f, int c, Point3 position) const {
    // Uses map channel 1 at face f, corner c; without texture vertices the spherical mapping of
    // the object-space position is used.
    if (mesh_.getNumTVerts() > 0) {
      Point3 uv = mesh_.MapVertex(1, f, c);
      return {uv.x, uv.y};
    }
    return SphericalTexCoord(position);
  }

  // Corners become vertices: the first user of a mesh vertex fills its own
  // entry; a corner that differs in texture coordinate or shares no
  // smoothing bit with any vertex of the chain appends a new one at the
  // chain's tail.
  void BuildVertices(int k) {
    const std::size_t vertexCount = mesh_.verts.size();
    // One head entry per source vertex, so entry v belongs to source vertex v. Split vertices are
    // appended after all heads.
    vertices_.assign(vertexCount, ExportVertex{});
    tails_.assign(vertexCount, -1);
    influences_.assign(vertexCount, std::nullopt);
    const std::size_t faceCount = mesh_.faces.size();
    triangles_.reserve(faceCount);
    int shown = -1;
    for (std::size_t f = 0; f < faceCount; ++f) {
      // The message is sent again only when the whole percentage changes, which keeps it to at
      // most about 100 updates per mesh.
      int percent = static_cast<int>(static_cast<double>(f) / static_cast<double>(faceCount) * 100.0);
      if (percent != shown) {
        shown = percent;
        progress_.Show(Format("Exporting %s - Building vertices %d%%\n", node_.GetName().c_str(), percent));
      }
      TriFace& face = mesh_.faces[f];
      // The material ID is rewritten in this builder's mesh copy so it always names a slot 0..k-1.
      // With k = 3, ID 7 becomes slot 1.
      face.setMatID(static_cast<std::uint16_t>(face.getMatID() % k));
      // A face that names a vertex outside the list is skipped and makes no triangle.
      if (face.v[0] >= vertexCount || face.v[1] >= vertexCount || face.v[2] >= vertexCount) continue;
      Triangle triangle;
      triangle.materialId = face.getMatID();
      for (int c = 0; c < 3; ++c) {
        const std::uint32_t v = face.v[static_cast<std::size_t>(c)];
        triangle.v[static_cast<std::size_t>(c)] = VertexFor(v, TexCoord(f, c, mesh_.verts[v]), face.smGroup);
      }
      triangles_.push_back(triangle);
    }
  }

  int VertexFor(std::uint32_t v, formats::Vec2f st, std::uint32_t smGroup) {
    // Bones enter the shared table in the order that corners first reach them.
    InfluencesOf(v); // bones are discovered in corner order
    ExportVertex& head = vertices_[v];
    // The first corner on this source vertex takes the head entry, which is then also the chain's
    // tail.
    if (head.source < 0) {
      head.source = static_cast<int>(v);
      head.position = mesh_.verts[v];
      head.st = st;
      head.smGroup = smGroup;
      tails_[v] = static_cast<int>(v);
      return static_cast<int>(v);
    }
    for (int i = static_cast<int>(v); i >= 0; i = vertices_[static_cast<std::size_t>(i)].next) {
      const ExportVertex& candidate = vertices_[static_cast<std::size_t>(i)];
      // A match needs exactly the same texture coordinate and a shared smoothing bit. A corner in
      // smoothing group 0 shares no bit, so after the first such corner each one gets a new
      // vertex. Example: vertex 5, first used in group 1, is reached by a corner with the same
      // coordinate in group 2; that corner gets an appended entry N, with 5.next = N and tails_[5]
      // = N.
      if ((candidate.smGroup & smGroup) != 0 && candidate.st == st) return i;
    }
    ExportVertex added;
    added.source = static_cast<int>(v);
    added.position = mesh_.verts[v];
    added.st = st;
    added.smGroup = smGroup;
    const int index = static_cast<int>(vertices_.size());
    vertices_.push_back(added);
    // Linking the old tail to the new entry keeps the chain walkable from its head in creation
    // order.
    vertices_[static_cast<std::size_t>(tails_[v])].next = index;
    tails_[v] = index;
    return index;
  }

  // Smooth normals: each face's (unnormalised) normal goes to its three
  // vertices and to the other vertices of their chains that share a
  // smoothing bit with them. A zero sum stays zero.
  void BuildNormals() {
    for (const Triangle& t : triangles_) {
      const Point3 a = vertices_[static_cast<std::size_t>(t.v[0])].position;
      // An unnormalised cross product, so a larger face weighs more in the summed normal.
      const Point3 n = Cross(vertices_[static_cast<std::size_t>(t.v[1])].position - a,
                             vertices_[static_cast<std::size_t>(t.v[2])].position - a);
      for (int corner : t.v) {
        ExportVertex& vertex = vertices_[static_cast<std::size_t>(corner)];
        vertex.normal = vertex.normal + n;
        // The walk starts at the chain head, vertex.source, and compares against the corner
        // vertex's own smoothing group.
        for (int i = vertex.source; i >= 0; i = vertices_[static_cast<std::size_t>(i)].next) {
          ExportVertex& other = vertices_[static_cast<std::size_t>(i)];
          if (i != corner && (other.smGroup & vertex.smGroup) != 0) other.normal = other.normal + n;
        }
      }
    }
    for (ExportVertex& v : vertices_) v.normal = Normalize(v.normal);
  }

  // The inverse of a bone's unscaled bind world, with a translation-free copy of it for
  // directions.
  struct BoneSpace {
    Matrix3 inverse;
    Matrix3 inverseRotation;
  };

  const BoneSpace& BoneSpaceOf(int bone) {
    // The cache starts empty and grows to the table's current size the first time a higher bone
    // index is asked for.
    if (static_cast<std::size_t>(bone) >= boneSpaces_.size()) boneSpaces_.resize(bones_.Size());
    std::optional<BoneSpace>& space = boneSpaces_[static_cast<std::size_t>(bone)];
    if (!space) {
      INode* node = bones_.Nodes()[static_cast<std::size_t>(bone)];
      const Matrix3 world = BoneBindPose(*node);
      // A bone's bind world is checked for mirroring only when this builder first computes that
      // bone's space.
      mirrored_.Check(*node, world);
      Matrix3 inverse = Inverse(WithoutScale(world));
      Matrix3 rotation = inverse;
      rotation.NoTrans();
      space = BoneSpace{inverse, rotation};
    }
    return *space;
  }

  void WriteInfluences(formats::TsmMesh& out) {
    Matrix3 objectRotation = objectTM_;
    objectRotation.NoTrans();
    out.influenceCounts.reserve(vertices_.size());
    for (const ExportVertex& v : vertices_) {
      // A head entry that no face used gets a count of 0 and no records, which keeps the counts
      // aligned with vertex indices.
      if (v.source < 0) {
        out.influenceCounts.push_back(0);
        continue;
      }
      // Split vertices share their source vertex's influences.
      const std::vector<Influence>& influences = InfluencesOf(static_cast<std::uint32_t>(v.source));
      out.influenceCounts.push_back(static_cast<std::uint32_t>(influences.size()));
      // Position and normal go to world space through the time-0 object transform, then into each
      // bone's space. A vertex with 3 influences adds 3 records, in the order that its count
      // announces.
      const Point3 world = objectTM_.PointTransform(v.position);
      const Point3 normal = Normalize(objectRotation.VectorTransform(v.normal));
      for (const Influence& influence : influences) {
        const BoneSpace& space = BoneSpaceOf(influence.bone);
        formats::TsmInfluence record;
        record.bone = static_cast<std::uint32_t>(influence.bone);
        record.offset = Stored(space.inverse.PointTransform(world));
        Point3 n = Normalize(space.inverseRotation.VectorTransform(normal));
        record.normal = formats::EncodeNormal(n.x, n.y, n.z);
        record.weight = influence.weight;
        out.influences.push_back(record);
      }
    }
  }

  const ExportContext& context_;
  INode& node_;
  const MaterialCollector& materials_;
  BoneTable& bones_;
  ErrorReport& errors_;
  ExportProgress& progress_;
  MirroredBoneWarnings& mirrored_;
  const ISkin* skin_ = nullptr;
  TriMesh mesh_;
  Matrix3 objectTM_;
  // Head entries for the source vertices come first and split vertices follow, linked through
  // next.
  std::vector<ExportVertex> vertices_;
  // For each source vertex, the index of the last entry in its chain, or -1 before the vertex is
  // first used.
  std::vector<int> tails_;
  // One entry per source vertex, empty until its influences are first read.
  std::vector<std::optional<std::vector<Influence>>> influences_;
  std::vector<Triangle> triangles_;
  // One entry per bone index, empty until that bone's space is first needed.
  std::vector<std::optional<BoneSpace>> boneSpaces_;
};

// The bind pose: a root bone's record is its world transform.
void WriteBones(BoneTable& bones, MirroredBoneWarnings& mirrored, formats::TsmFile& out) {
  // The table is not sorted here; the influence records written earlier hold the indices that
  // BoneTable::Add gave.
  bones.AddTopOfFirstBone();
  std::vector<int> parents = bones.ResolveParents();
  std::vector<Matrix3> bind;
  PoseWorlds(bones, mirrored, BoneBindPose, bind);
  std::vector<formats::TransformRecord> records;
  AppendBoneRecords(
      bind, parents, [](std::size_t) { return std::optional<Matrix3>(); }, records);
  for (std::size_t i = 0; i < bones.Size(); ++i) {
    formats::TsmBone bone;
    bone.name = bones.Nodes()[i]->GetName();
    bone.parent = parents[i];
    bone.bind = records[i];
    out.bones.push_back(std::move(bone));
  }
}

} // namespace

formats::Vec2f SphericalTexCoord(Point3 p) {
  // A zero length gives a ratio of 1, so acos gives 0. Example: (0, 1, 1) gives t = acos(1)/π = 0
  // and s = acos(0)/2π = 0.25.
  auto angleRatio = [](float a, float length) { return length > 0.0f ? std::clamp(a / length, -1.0f, 1.0f) : 1.0f; };
  const float xz = std::sqrt(p.x * p.x + p.z * p.z);
  const float xy = std::sqrt(p.x * p.x + p.y * p.y);
  const float pi = std::numbers::pi_v<float>;
  float t = std::acos(angleRatio(p.z, xz)) / pi;
  float s = std::acos(angleRatio(p.x, xy)) / (2.0f * pi);
  if (p.y < 0.0f) s = 1.0f - s;
  // Non-finite input such as NaN passes through clamp and acos, and those results fall back to 0.
  if (!std::isfinite(s)) s = 0.0f;
  if (!std::isfinite(t)) t = 0.0f;
  return {s, t};
}

BuildResult BuildTsmFile(const ExportContext& context, formats::TsmFile& out, ErrorReport& errors,
                         ExportProgress& progress) {
  CharacterNodes nodes = SelectCharacterNodes(context);
  if (nodes.listed == 0) return BuildResult::NoData;
  out = formats::TsmFile{};
  out.scale = context.options->scale;

  MaterialCollector materials(MaterialCollector::ShellRule::Model);
  // Every mesh's material is collected before any mesh is built, because Build looks up each
  // slot's material index here.
  for (INode* node : nodes.meshes) materials.CollectNodeMaterial(node->GetMtl());
  out.textures = materials.TextureEntries();
  out.materials = materials.MaterialRecords();

  for (INode* tag : nodes.tags) {
    formats::TsmTag record;
    record.name = tag->GetName();
    record.userText.text = tag->GetUserPropBuffer();
    // The flag is 1 only when the user property text is non-empty.
    record.userText.hasUserText = record.userText.text.empty() ? 0 : 1;
    out.tags.push_back(std::move(record));
  }

  BoneTable bones;
  MirroredBoneWarnings mirrored(*context.ui, context.options->showWarnings);
  for (INode* node : nodes.meshes) {
    formats::TsmMesh mesh;
    MeshBlockBuilder builder(context, *node, materials, bones, errors, progress, mirrored);
    // A refused mesh is left out with its error recorded, and the file is still built from the
    // other meshes.
    if (builder.Build(mesh)) out.meshes.push_back(std::move(mesh));
  }
  // No skin anywhere: no bones, and nothing is read from an empty table.
  if (!bones.Empty()) WriteBones(bones, mirrored, out);

  // Duplicate bone names refuse the whole file, even though the bones have already been written
  // into out.
  std::vector<std::string> duplicates = bones.DuplicateNames();
  if (!duplicates.empty()) {
    errors.Record(DuplicateBoneNamesError(duplicates));
    return BuildResult::Refused;
  }
  return BuildResult::Built;
}

// NoData closes the progress window and shows a message as a success; a Refused build writes
// nothing and fails after showing its errors.
int ExportTsmBody(const ExportContext& context) {
  HostUI& ui = *context.ui;
  const ExporterDescriptor& desc = Descriptor(ExporterKind::TSM);
  ui.ProgressCreate("Exporting...", "Starting Export");
  ExportProgress progress(ui);
  ErrorReport errors;
  formats::TsmFile file;
  BuildResult result = BuildTsmFile(context, file, errors, progress);
  if (result == BuildResult::NoData) {
    ui.ProgressDestroy();
    ui.MessageBox(kNoDataText, kNoDataTitle);
    return kExportSucceeded;
  }
  bool written = result == BuildResult::Built && formats::WriteFileAtomic(context.fileName, formats::WriteTsm(file));
  errors.Show(desc, ui);
  ui.ProgressDestroy();
  return written ? kExportSucceeded : kExportFailed;
}

ExporterPlugin& ExportTSMPlugin() {
  // Created on the first call; later calls return the same object.
  static ExporterPlugin plugin(Descriptor(ExporterKind::TSM), ExportTsmBody);
  return plugin;
}

} // namespace exporters
