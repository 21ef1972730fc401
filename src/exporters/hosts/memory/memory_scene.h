#pragma once
// An in-memory host scene: nodes with transforms, meshes, splines, lights,
// helpers, materials (standard, multi and shell) with bitmap textures and
// custom attributes, skins, time. Tests build scenes with it; the Assimp
// host and the content generator fill one from their sources.

#include "exporters/common/host.h"
#include "exporters/hosts/memory/node_animation.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace exporters::memory {

class MemoryTexmap final : public Texmap {
public:
  MemoryTexmap(Class_ID id, std::string mapName) : id_(id), mapName_(std::move(mapName)) {}
  Class_ID ClassID() const override { return id_; }
  std::string GetMapName() const override { return id_ == kBitmapTexClassId ? mapName_ : std::string(); }

private:
  Class_ID id_;
  std::string mapName_;
};

class MemoryMaterial final : public Mtl {
public:
  MemoryMaterial(std::string name, Class_ID id) : name_(std::move(name)), id_(id) {}

  Class_ID ClassID() const override { return id_; }
  std::string GetName() const override { return name_; }
  bool IsMultiMtl() const override { return id_ == kMultiMaterialClassId; }
  int NumSubMtls() const override { return static_cast<int>(subs.size()); }
  Mtl* GetSubMtl(int i) const override;

  Color GetAmbient(TimeValue) const override { return ambient; }
  Color GetDiffuse(TimeValue) const override { return diffuse; }
  Color GetSpecular(TimeValue) const override { return specular; }
  Color GetSelfIllumColor(TimeValue) const override { return selfIllum; }
  float GetShininess(TimeValue) const override { return shininess; }
  float GetShinStr(TimeValue) const override { return shinStrength; }
  bool GetTwoSided() const override { return twoSided; }
  bool SubTexmapOn(int slot) const override;
  Texmap* GetSubTexmap(int slot) const override;

  ICustAttribContainer* GetCustAttribContainer() const override { return attribs_.get(); }
  ICustAttribContainer* AllocCustAttribContainer() override;

  void SetName(std::string name) { name_ = std::move(name); }
  // Puts a map into a slot, switched on.
  void SetMap(int slot, Texmap* map, bool on = true);

  Color ambient{0.2f, 0.2f, 0.2f};
  Color diffuse{0.8f, 0.8f, 0.8f};
  Color specular{1.0f, 1.0f, 1.0f};
  Color selfIllum{0.0f, 0.0f, 0.0f};
  float shininess = 0.1f;
  float shinStrength = 0.0f;
  bool twoSided = false;
  std::vector<Mtl*> subs; // multi and shell materials; null slots allowed

private:
  std::string name_;
  Class_ID id_;
  Texmap* maps_[kMapSlotCount] = {};
  bool mapOn_[kMapSlotCount] = {};
  std::unique_ptr<CustAttribContainer> attribs_;
};

class MemorySkin final : public ISkin {
public:
  bool IsPhysique() const override { return physique; }
  int GetNumVertices() const override { return static_cast<int>(influences.size()); }
  std::vector<SkinInfluence> GetVertexInfluences(int v) const override;

  bool physique = false;
  std::vector<std::vector<SkinInfluence>> influences; // per mesh vertex
};

// An object a node evaluates to.
class MemoryObject final : public Object {
public:
  enum class Kind {
    Mesh,
    Spline,
    Light,
    Helper,
    Joint,
    Other
  };

  static std::shared_ptr<MemoryObject> MakeMesh(TriMesh mesh);
  static std::shared_ptr<MemoryObject> MakeSpline(SplineShape shape);
  static std::shared_ptr<MemoryObject> MakeLight(int type, Color color, float intensity);
  static std::shared_ptr<MemoryObject> MakeHelper(Class_ID id = kDummyClassId);
  // A skeleton joint: converts to nothing and is no helper.
  static std::shared_ptr<MemoryObject> MakeJoint();
  // An object that converts to nothing (a camera, say).
  static std::shared_ptr<MemoryObject> MakeOther(SClass_ID superClass, Class_ID id);

  SClass_ID SuperClassID() const override { return superClass_; }
  Class_ID ClassID() const override { return classId_; }
  bool CanConvertToType(Class_ID type) const override;
  bool ConvertToTriMesh(TriMesh& out, TimeValue t) const override;
  bool ConvertToSplineShape(SplineShape& out, TimeValue t) const override;
  std::size_t MeshFaceCount(TimeValue) const override { return kind_ == Kind::Mesh ? mesh_.faces.size() : 0; }
  int LightType() const override { return lightType_; }
  Color LightColor(TimeValue) const override { return lightColor_; }
  float LightIntensity(TimeValue) const override { return lightIntensity_; }

  Kind kind() const { return kind_; }
  TriMesh& mesh() { return mesh_; }
  const TriMesh& mesh() const { return mesh_; }
  SplineShape& shape() { return shape_; }

private:
  Kind kind_ = Kind::Other;
  SClass_ID superClass_ = 0;
  Class_ID classId_;
  TriMesh mesh_;
  SplineShape shape_;
  int lightType_ = kOmniLight;
  Color lightColor_{1, 1, 1};
  float lightIntensity_ = 1.0f;
};

class MemoryNode final : public INode {
public:
  explicit MemoryNode(std::string name, MemoryNode* parent = nullptr) : name_(std::move(name)), parent_(parent) {}

  std::string GetName() const override { return name_; }
  bool IsRootNode() const override { return parent_ == nullptr; }
  INode* GetParentNode() const override { return parent_; }
  int NumberOfChildren() const override { return static_cast<int>(children_.size()); }
  INode* GetChildNode(int i) const override;
  bool Selected() const override { return selected; }
  bool IsNodeHidden() const override { return hidden; }
  Mtl* GetMtl() const override { return material; }
  std::string GetUserPropBuffer() const override { return userProps; }
  // The world transform: the local transform (animated when the node has
  // an animation) times the parent's world.
  Matrix3 GetNodeTM(TimeValue t) const override;
  // The object offset times the node's world transform.
  Matrix3 GetObjTMAfterWSM(TimeValue t) const override;
  const Object* EvalWorldState(TimeValue) const override { return object.get(); }
  const ISkin* GetSkin() const override { return skin.get(); }
  bool GetBindPose(Matrix3& world) const override {
    if (bindPose) world = *bindPose;
    return bindPose.has_value();
  }
  ICustAttribContainer* GetCustAttribContainer() const override { return &attribs_; }

  MemoryNode& AddChild(std::string name);
  void SetName(std::string name) { name_ = std::move(name); }

  Matrix3 localTM;      // relative to the parent
  Matrix3 objectOffset; // object relative to the node
  bool selected = false;
  bool hidden = false;
  Mtl* material = nullptr;
  std::string userProps;
  std::shared_ptr<MemoryObject> object;
  std::shared_ptr<MemorySkin> skin;
  std::shared_ptr<const NodeAnimation> animation; // replaces localTM when set
  std::optional<Matrix3> bindPose;                // world transform at skin binding

private:
  std::string name_;
  MemoryNode* parent_;
  std::vector<std::unique_ptr<MemoryNode>> children_;
  mutable CustAttribContainer attribs_;
};

class MemoryScene final : public Interface {
public:
  MemoryScene();

  INode* GetRootNode() const override { return root_.get(); }
  int GetTicksPerFrame() const override { return ticksPerFrame; }
  TimeValue GetAnimRangeStart() const override { return animStart; }
  TimeValue GetAnimRangeEnd() const override { return animEnd; }
  Color GetAmbient(TimeValue) const override { return ambient; }
  Color GetBackGround(TimeValue) const override { return background; }
  Mtl* GetActiveMaterial() const override { return activeMaterial; }
  bool HasCoreInterface(Class_ID id) const override { return hasMaterialEditor && id == kMaterialEditorInterfaceId; }
  void RegisterClass(ClassDesc2* desc) override;
  std::unique_ptr<CustAttrib> CreateCustAttrib(Class_ID id) const override;
  void HoldBegin() override { ++holdDepth_; }
  void HoldAccept(const std::string& label) override;

  MemoryNode& Root() { return *root_; }
  // A node under the root (or under `parent`).
  MemoryNode& AddNode(std::string name, MemoryNode* parent = nullptr);
  MemoryMaterial& AddMaterial(std::string name);
  MemoryMaterial& AddMultiMaterial(std::string name, std::vector<Mtl*> subs);
  MemoryMaterial& AddShellMaterial(std::string name, Mtl* unbaked, Mtl* baked);
  MemoryTexmap& AddBitmap(std::string fileName);
  MemoryTexmap& AddTexmap(Class_ID id);

  // Nodes by name in walk order (the first match), or null.
  MemoryNode* FindNode(const std::string& name);
  // Materials by name (the first match), or null.
  MemoryMaterial* FindMaterial(const std::string& name);
  const std::vector<std::unique_ptr<MemoryMaterial>>& Materials() const { return materials_; }

  // The labels of the accepted undo steps, oldest first.
  const std::vector<std::string>& UndoSteps() const { return undoSteps_; }

  int ticksPerFrame = 160;
  TimeValue animStart = 0;
  TimeValue animEnd = 100 * 160;
  Color ambient{0, 0, 0};
  Color background{0, 0, 0};
  Mtl* activeMaterial = nullptr;
  bool hasMaterialEditor = true;

private:
  std::unique_ptr<MemoryNode> root_;
  std::vector<std::unique_ptr<MemoryMaterial>> materials_;
  std::vector<std::unique_ptr<MemoryTexmap>> texmaps_;
  std::vector<ClassDesc2*> classes_;
  std::vector<std::string> undoSteps_;
  int holdDepth_ = 0;
};

// Mesh helpers for building scenes in code.

// An axis-aligned box centred on the origin: 8 vertices, 12 faces, one
// smoothing group per side (bits 1 << side), material id per side,
// texture coordinates per face corner.
TriMesh MakeBox(float sizeX, float sizeY, float sizeZ);
// A flat grid of `cellsX` × `cellsY` quads (two faces each) in the XY plane,
// smoothing group 1, one texture coordinate per vertex.
TriMesh MakeGrid(int cellsX, int cellsY, float cellSize);

} // namespace exporters::memory
