/*
 * In-memory version of the host scene interfaces. A MemoryScene owns its nodes, materials and
 * texture maps through unique pointers, so the references its Add methods hand out stay valid as
 * more are added. Nodes form a tree under a root; each node owns its children and builds its world
 * transform by composing with its parent's. Objects are shared and tagged by kind and class ids,
 * and only meshes and splines convert. MakeBox and MakeGrid build meshes with one mapping channel,
 * maps[1].
 */
#include "exporters/hosts/memory/memory_scene.h"

#include <array>

namespace exporters::memory {

// Out-of-range indices give null; in a shell, slot 0 is the unbaked material and slot 1 the baked
// one, as AddShellMaterial fills them.
Mtl* MemoryMaterial::GetSubMtl(int i) const {
  if (i < 0 || static_cast<std::size_t>(i) >= subs.size()) return nullptr;
  return subs[static_cast<std::size_t>(i)];
}

// Slots outside 0 to kMapSlotCount - 1 read as off and null, and SetMap ignores them.
bool MemoryMaterial::SubTexmapOn(int slot) const { return slot >= 0 && slot < kMapSlotCount && mapOn_[slot]; }

Texmap* MemoryMaterial::GetSubTexmap(int slot) const {
  return (slot >= 0 && slot < kMapSlotCount) ? maps_[slot] : nullptr;
}

// The container is made on the first call; later calls return the same one.
ICustAttribContainer* MemoryMaterial::AllocCustAttribContainer() {
  if (!attribs_) attribs_ = std::make_unique<CustAttribContainer>();
  return attribs_.get();
}

void MemoryMaterial::SetMap(int slot, Texmap* map, bool on) {
  if (slot < 0 || slot >= kMapSlotCount) return;
  maps_[slot] = map;
  mapOn_[slot] = on;
}

// Returns a copy of the vertex's list; an out-of-range vertex has no influences.
std::vector<SkinInfluence> MemorySkin::GetVertexInfluences(int v) const {
  if (v < 0 || static_cast<std::size_t>(v) >= influences.size()) return {};
  return influences[static_cast<std::size_t>(v)];
}

std::shared_ptr<MemoryObject> MemoryObject::MakeMesh(TriMesh mesh) {
  auto object = std::make_shared<MemoryObject>();
  object->kind_ = Kind::Mesh;
  object->superClass_ = kGeomObjectClassId;
  object->classId_ = kTriObjectClassId;
  object->mesh_ = std::move(mesh);
  return object;
}

std::shared_ptr<MemoryObject> MemoryObject::MakeSpline(SplineShape shape) {
  auto object = std::make_shared<MemoryObject>();
  object->kind_ = Kind::Spline;
  object->superClass_ = kShapeClassId;
  object->classId_ = kSplineShapeClassId;
  object->shape_ = std::move(shape);
  return object;
}

std::shared_ptr<MemoryObject> MemoryObject::MakeLight(int type, Color color, float intensity) {
  auto object = std::make_shared<MemoryObject>();
  object->kind_ = Kind::Light;
  object->superClass_ = kLightClassId;
  // The light type is also the second half of the class id.
  object->classId_ = {0x1011, static_cast<std::uint32_t>(type)};
  object->lightType_ = type;
  object->lightColor_ = color;
  object->lightIntensity_ = intensity;
  return object;
}

std::shared_ptr<MemoryObject> MemoryObject::MakeHelper(Class_ID id) {
  auto object = std::make_shared<MemoryObject>();
  object->kind_ = Kind::Helper;
  object->superClass_ = kHelperClassId;
  object->classId_ = id;
  return object;
}

std::shared_ptr<MemoryObject> MemoryObject::MakeJoint() {
  auto object = std::make_shared<MemoryObject>();
  object->kind_ = Kind::Joint;
  object->superClass_ = kGeomObjectClassId;
  object->classId_ = kBoneObjectClassId;
  return object;
}

std::shared_ptr<MemoryObject> MemoryObject::MakeOther(SClass_ID superClass, Class_ID id) {
  auto object = std::make_shared<MemoryObject>();
  object->kind_ = Kind::Other;
  object->superClass_ = superClass;
  object->classId_ = id;
  return object;
}

// Only a mesh converts to a tri-object and only a spline to a spline shape; every other target is
// refused.
bool MemoryObject::CanConvertToType(Class_ID type) const {
  if (type == kTriObjectClassId) return kind_ == Kind::Mesh;
  if (type == kSplineShapeClassId) return kind_ == Kind::Spline;
  return false;
}

// The time is ignored and the stored mesh is copied out as it is.
bool MemoryObject::ConvertToTriMesh(TriMesh& out, TimeValue) const {
  if (kind_ != Kind::Mesh) return false;
  out = mesh_;
  return true;
}

bool MemoryObject::ConvertToSplineShape(SplineShape& out, TimeValue) const {
  if (kind_ != Kind::Spline) return false;
  out = shape_;
  return true;
}

INode* MemoryNode::GetChildNode(int i) const {
  if (i < 0 || static_cast<std::size_t>(i) >= children_.size()) return nullptr;
  return children_[static_cast<std::size_t>(i)].get();
}

Matrix3 MemoryNode::GetNodeTM(TimeValue t) const {
  // An animation, when set, overrides localTM. The local matrix is applied before the parent's
  // world matrix, recursing up to the root: a child at (1,0,0) under a parent at (0,2,0) ends up
  // at (1,2,0).
  Matrix3 local = animation ? animation->Evaluate(static_cast<double>(t)) : localTM;
  return parent_ ? local * parent_->GetNodeTM(t) : local;
}

// The object offset is applied first, then the node's world transform.
Matrix3 MemoryNode::GetObjTMAfterWSM(TimeValue t) const { return objectOffset * GetNodeTM(t); }

MemoryNode& MemoryNode::AddChild(std::string name) {
  // Children live on the heap, so the returned reference survives later AddChild calls that grow
  // the vector.
  children_.push_back(std::make_unique<MemoryNode>(std::move(name), this));
  return *children_.back();
}

MemoryScene::MemoryScene() : root_(std::make_unique<MemoryNode>("Scene Root")) {}

void MemoryScene::RegisterClass(ClassDesc2* desc) {
  if (desc) classes_.push_back(desc);
}

// The first registered class with the custom-attribute super class and a matching id makes the
// attribute; if none matches, the result is null.
std::unique_ptr<CustAttrib> MemoryScene::CreateCustAttrib(Class_ID id) const {
  for (const ClassDesc2* desc : classes_) {
    if (desc->SuperClassID() == kCustAttribClassId && desc->ClassID() == id) return desc->CreateCustAttrib();
  }
  return nullptr;
}

void MemoryScene::HoldAccept(const std::string& label) {
  // The depth never drops below zero, and the label is recorded even when no hold was open.
  if (holdDepth_ > 0) --holdDepth_;
  undoSteps_.push_back(label);
}

MemoryNode& MemoryScene::AddNode(std::string name, MemoryNode* parent) {
  // A null parent puts the node under the root.
  return (parent ? *parent : *root_).AddChild(std::move(name));
}

MemoryMaterial& MemoryScene::AddMaterial(std::string name) {
  materials_.push_back(std::make_unique<MemoryMaterial>(std::move(name), kStandardMaterialClassId));
  return *materials_.back();
}

MemoryMaterial& MemoryScene::AddMultiMaterial(std::string name, std::vector<Mtl*> subs) {
  materials_.push_back(std::make_unique<MemoryMaterial>(std::move(name), kMultiMaterialClassId));
  materials_.back()->subs = std::move(subs);
  return *materials_.back();
}

MemoryMaterial& MemoryScene::AddShellMaterial(std::string name, Mtl* unbaked, Mtl* baked) {
  materials_.push_back(std::make_unique<MemoryMaterial>(std::move(name), kShellMaterialClassId));
  // The shell does not own either sub-material; both stay owned by materials_.
  materials_.back()->subs = {unbaked, baked};
  return *materials_.back();
}

MemoryTexmap& MemoryScene::AddBitmap(std::string fileName) {
  // Each call adds a new texmap, even for a file name already present.
  texmaps_.push_back(std::make_unique<MemoryTexmap>(kBitmapTexClassId, std::move(fileName)));
  return *texmaps_.back();
}

MemoryTexmap& MemoryScene::AddTexmap(Class_ID id) {
  texmaps_.push_back(std::make_unique<MemoryTexmap>(id, std::string()));
  return *texmaps_.back();
}

namespace {

// Searches depth-first in child order and returns the first match; the starting node is never
// compared, so FindNode cannot return the root.
MemoryNode* Find(MemoryNode& node, const std::string& name) {
  for (int i = 0; i < node.NumberOfChildren(); ++i) {
    auto* child = static_cast<MemoryNode*>(node.GetChildNode(i));
    if (child->GetName() == name) return child;
    if (MemoryNode* found = Find(*child, name)) return found;
  }
  return nullptr;
}

} // namespace

MemoryNode* MemoryScene::FindNode(const std::string& name) { return Find(*root_, name); }

// Linear search; with duplicate names the earliest added wins.
MemoryMaterial* MemoryScene::FindMaterial(const std::string& name) {
  for (auto& material : materials_) {
    if (material->GetName() == name) return material.get();
  }
  return nullptr;
}

TriMesh MakeBox(float sizeX, float sizeY, float sizeZ) {
  TriMesh mesh;
  // Centred on the origin, so sizes 2, 4 and 6 span -1..1, -2..2 and -3..3. Bits 0, 1 and 2 of a
  // vertex index select +x, +y and +z.
  float x = sizeX / 2, y = sizeY / 2, z = sizeZ / 2;
  mesh.verts = {{-x, -y, -z}, {x, -y, -z}, {-x, y, -z}, {x, y, -z}, {-x, -y, z}, {x, -y, z}, {-x, y, z}, {x, y, z}};
  // Two faces per side, counter-clockwise seen from outside.
  const std::array<std::array<std::uint32_t, 6>, 6> sides{{
      {0, 2, 3, 3, 1, 0}, // bottom
      {4, 5, 7, 7, 6, 4}, // top
      {0, 1, 5, 5, 4, 0}, // front
      {1, 3, 7, 7, 5, 1}, // right
      {3, 2, 6, 6, 7, 3}, // back
      {2, 0, 4, 4, 6, 2}, // left
  }};
  // Four shared UV corners map every side onto the whole unit square: half 0 uses corners 0-1-2
  // and half 1 uses 2-3-0.
  mesh.maps[1].supported = true;
  mesh.maps[1].verts = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  for (std::size_t side = 0; side < sides.size(); ++side) {
    for (int half = 0; half < 2; ++half) {
      TriFace face;
      const auto& s = sides[side];
      std::size_t base = static_cast<std::size_t>(half) * 3;
      face.v = {s[base], s[base + 1], s[base + 2]};
      // Side k gets smoothing bit k and material id k, so no two sides smooth together and each
      // side can take its own sub-material.
      face.smGroup = 1u << side;
      face.setMatID(static_cast<std::uint16_t>(side));
      mesh.faces.push_back(face);
      MapFace uv;
      uv.t = half == 0 ? std::array<std::uint32_t, 3>{0, 1, 2} : std::array<std::uint32_t, 3>{2, 3, 0};
      mesh.maps[1].faces.push_back(uv);
    }
  }
  return mesh;
}

TriMesh MakeGrid(int cellsX, int cellsY, float cellSize) {
  TriMesh mesh;
  // Vertices run row by row in the z = 0 plane from the origin, cellsX + 1 to a row, with UVs in
  // the same order, so map faces reuse the vertex indices.
  const std::uint32_t stride = static_cast<std::uint32_t>(cellsX) + 1;
  for (int j = 0; j <= cellsY; ++j) {
    for (int i = 0; i <= cellsX; ++i) {
      mesh.verts.push_back({static_cast<float>(i) * cellSize, static_cast<float>(j) * cellSize, 0.0f});
      mesh.maps[1].verts.push_back({static_cast<float>(i) / static_cast<float>(cellsX),
                                    static_cast<float>(j) / static_cast<float>(cellsY), 0.0f});
    }
  }
  mesh.maps[1].supported = true;
  for (int j = 0; j < cellsY; ++j) {
    for (int i = 0; i < cellsX; ++i) {
      std::uint32_t a = static_cast<std::uint32_t>(j) * stride + static_cast<std::uint32_t>(i);
      // With cellsX = 2 (stride 3), cell i = 1, j = 0 has a = 1, b = 2, c = 4 and d = 5, and
      // becomes triangles 1-2-5 and 5-4-1.
      std::uint32_t b = a + 1, c = a + stride, d = c + 1;
      for (const std::array<std::uint32_t, 3>& tri :
           {std::array<std::uint32_t, 3>{a, b, d}, std::array<std::uint32_t, 3>{d, c, a}}) {
        TriFace face;
        face.v = tri;
        // Every grid face shares smoothing group 1, and no material id is set.
        face.smGroup = 1;
        mesh.faces.push_back(face);
        mesh.maps[1].faces.push_back({tri});
      }
    }
  }
  return mesh;
}

} // namespace exporters::memory
