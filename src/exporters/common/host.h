#pragma once
// The host scene the exporters and the attribute plug-in work against: the
// nodes, objects, meshes, materials, custom attributes, lights, splines,
// skins and time of a 3D authoring tool, as abstract interfaces. A host
// (hosts/memory, hosts/assimp) answers them; the exporter logic never sees
// anything else.
//
// Time is in ticks; the exporters evaluate everything at time 0.

#include "exporters/common/host_math.h"
#include "exporters/common/tri_mesh.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace exporters {

using TimeValue = int;

struct Class_ID {
  std::uint32_t a = 0;
  std::uint32_t b = 0;
  friend bool operator==(const Class_ID&, const Class_ID&) = default;
};

// Super classes.
using SClass_ID = std::uint32_t;
inline constexpr SClass_ID kLightClassId = 0x30;
inline constexpr SClass_ID kHelperClassId = 0x50;
inline constexpr SClass_ID kGeomObjectClassId = 0x10;
inline constexpr SClass_ID kShapeClassId = 0x40;
inline constexpr SClass_ID kSceneExportClassId = 0xA20;
inline constexpr SClass_ID kUtilityClassId = 0x1020;
inline constexpr SClass_ID kCustAttribClassId = 0x1160;

// Class ids the exporters test for.
inline constexpr Class_ID kTriObjectClassId{9, 0};
inline constexpr Class_ID kSplineShapeClassId{10, 0};
inline constexpr Class_ID kBitmapTexClassId{0x240, 0};
inline constexpr Class_ID kShellMaterialClassId{0x255, 0};
inline constexpr Class_ID kMultiMaterialClassId{0x200, 0};
inline constexpr Class_ID kStandardMaterialClassId{0x2, 0};
inline constexpr Class_ID kPointHelperClassId{0x2013, 0};
inline constexpr Class_ID kDummyClassId{0x876234, 0};
// A skeleton joint (bone object): its own node kind, neither a mesh nor a
// helper, so joints never become tags.
inline constexpr Class_ID kBoneObjectClassId{0x28BF6E8D, 0x2ECCA840};
inline constexpr Class_ID kMaterialEditorInterfaceId{0x2C7B3F6E, 0x16FB35D4};

// ---------------------------------------------------------------------------
// Parameter blocks and custom attributes

enum class ParamType {
  Int,
  Bool,
  Float,
  Color,
  String
};

struct ParamValue {
  int i = 0;
  float f = 0.0f;
  Color color;
  std::string text;

  static ParamValue Int(int v) {
    ParamValue p;
    p.i = v;
    return p;
  }
  static ParamValue Float(float v) {
    ParamValue p;
    p.f = v;
    return p;
  }
  static ParamValue Rgb(Color v) {
    ParamValue p;
    p.color = v;
    return p;
  }
  static ParamValue Text(std::string v) {
    ParamValue p;
    p.text = std::move(v);
    return p;
  }
};

// One parameter of a block descriptor.
struct ParamDef {
  int id = 0;
  std::string internalName;
  ParamType type = ParamType::Int;
  ParamValue defaultValue;
  float rangeMin = 0.0f; // int and float parameters; min == max means no range
  float rangeMax = 0.0f;
};

// A parameter block descriptor: the block's id and name, the class that
// owns it and its parameters in definition order.
struct ParamBlockDesc {
  int blockId = 0;
  std::string internalName;
  std::string ownerClassName;
  std::vector<ParamDef> params;

  const ParamDef* FindById(int id) const;
  const ParamDef* FindByName(const std::string& internalName) const; // case-insensitive
};

class IParamBlock2 {
public:
  virtual ~IParamBlock2() = default;
  virtual const ParamBlockDesc& GetDesc() const = 0;
  int NumParams() const { return static_cast<int>(GetDesc().params.size()); }
  // The parameter id of the parameter at `index` in definition order.
  int IndextoID(int index) const { return GetDesc().params[static_cast<std::size_t>(index)].id; }
  const std::string& GetInternalName(int index) const {
    return GetDesc().params[static_cast<std::size_t>(index)].internalName;
  }
  // Values by parameter id; an unknown id gives 0, black or an empty text.
  virtual int GetInt(int id, TimeValue t = 0) const = 0;
  virtual float GetFloat(int id, TimeValue t = 0) const = 0;
  virtual Color GetColor(int id, TimeValue t = 0) const = 0;
  virtual std::string GetStr(int id, TimeValue t = 0) const = 0;
  // Setting an unknown id does nothing and returns false.
  virtual bool SetValue(int id, const ParamValue& value) = 0;
};

// The host's own block: values kept per parameter, starting at the
// descriptor's defaults; ints and floats are held to the parameter's range.
class ParamBlock2 final : public IParamBlock2 {
public:
  explicit ParamBlock2(std::shared_ptr<const ParamBlockDesc> desc);

  const ParamBlockDesc& GetDesc() const override { return *desc_; }
  int GetInt(int id, TimeValue t = 0) const override;
  float GetFloat(int id, TimeValue t = 0) const override;
  Color GetColor(int id, TimeValue t = 0) const override;
  std::string GetStr(int id, TimeValue t = 0) const override;
  bool SetValue(int id, const ParamValue& value) override;

private:
  const ParamValue* Find(int id) const;

  std::shared_ptr<const ParamBlockDesc> desc_;
  std::vector<ParamValue> values_; // in descriptor order
};

class CustAttrib {
public:
  virtual ~CustAttrib() = default;
  virtual Class_ID ClassID() const = 0;
  virtual std::string GetName() const = 0;
  virtual int NumParamBlocks() const = 0;
  // Block `i`, or null when the attribute has none.
  virtual IParamBlock2* GetParamBlock(int i) = 0;
  const IParamBlock2* GetParamBlock(int i) const { return const_cast<CustAttrib*>(this)->GetParamBlock(i); }
  // Cloning copies the parameter block.
  virtual std::unique_ptr<CustAttrib> Clone() const = 0;
};

// An ordered list of custom attributes on a material or node.
class ICustAttribContainer {
public:
  virtual ~ICustAttribContainer() = default;
  virtual int GetNumCustAttribs() const = 0;
  virtual CustAttrib* GetCustAttrib(int i) const = 0;
  virtual void AppendCustAttrib(std::unique_ptr<CustAttrib> attrib) = 0;
  virtual void RemoveCustAttrib(int i) = 0;
};

class CustAttribContainer final : public ICustAttribContainer {
public:
  CustAttribContainer() = default;
  CustAttribContainer(const CustAttribContainer& other);
  CustAttribContainer& operator=(const CustAttribContainer& other);

  int GetNumCustAttribs() const override { return static_cast<int>(attribs_.size()); }
  CustAttrib* GetCustAttrib(int i) const override;
  void AppendCustAttrib(std::unique_ptr<CustAttrib> attrib) override;
  void RemoveCustAttrib(int i) override;

private:
  std::vector<std::unique_ptr<CustAttrib>> attribs_;
};

// The owning class name of an attribute's block 0, or "" when it has none.
std::string AttribBlockClassName(const CustAttrib& attrib);

// ---------------------------------------------------------------------------
// Materials and texture maps

class Texmap {
public:
  virtual ~Texmap() = default;
  virtual Class_ID ClassID() const = 0;
  // A bitmap texture's file name as the host stores it (any directory part
  // included); empty for other maps.
  virtual std::string GetMapName() const = 0;
};

// Map slots of a standard material.
enum MapSlot : int {
  kMapAmbient = 0,
  kMapDiffuse = 1,
  kMapSpecular = 2,
  kMapShininess = 3,
  kMapShininessStrength = 4,
  kMapSelfIllum = 5,
  kMapOpacity = 6,
  kMapFilterColor = 7,
  kMapBump = 8,
  kMapReflection = 9,
  kMapRefraction = 10,
  kMapSlotCount = 12,
};

class Mtl {
public:
  virtual ~Mtl() = default;
  virtual Class_ID ClassID() const = 0;
  virtual std::string GetName() const = 0;
  virtual bool IsMultiMtl() const = 0;
  virtual int NumSubMtls() const = 0;
  virtual Mtl* GetSubMtl(int i) const = 0;

  virtual Color GetAmbient(TimeValue t = 0) const = 0;
  virtual Color GetDiffuse(TimeValue t = 0) const = 0;
  virtual Color GetSpecular(TimeValue t = 0) const = 0;
  virtual Color GetSelfIllumColor(TimeValue t = 0) const = 0;
  virtual float GetShininess(TimeValue t = 0) const = 0;
  virtual float GetShinStr(TimeValue t = 0) const = 0;
  virtual bool GetTwoSided() const = 0;
  virtual bool SubTexmapOn(int slot) const = 0;
  virtual Texmap* GetSubTexmap(int slot) const = 0;

  // The custom attribute container, or null when none was made.
  virtual ICustAttribContainer* GetCustAttribContainer() const = 0;
  virtual ICustAttribContainer* AllocCustAttribContainer() = 0;
};

// ---------------------------------------------------------------------------
// Objects

enum LightKind : int {
  kOmniLight = 0,
  kTargetSpotLight = 1,
  kDirectionalLight = 2,
  kFreeSpotLight = 3,
  kTargetDirectionalLight = 4,
};

class INode;

// Bone influences of one mesh vertex.
struct SkinInfluence {
  INode* bone = nullptr;
  float weight = 0.0f;
};

// A skin on a node's modifier stack: per mesh vertex its bones and weights.
class ISkin {
public:
  virtual ~ISkin() = default;
  virtual bool IsPhysique() const = 0;
  virtual int GetNumVertices() const = 0;
  // Influences of vertex v in discovery order; a rigid Physique vertex has
  // one with weight 1.
  virtual std::vector<SkinInfluence> GetVertexInfluences(int v) const = 0;
};

// The object a node evaluates to at a time.
class Object {
public:
  virtual ~Object() = default;
  virtual SClass_ID SuperClassID() const = 0;
  virtual Class_ID ClassID() const = 0;
  virtual bool CanConvertToType(Class_ID type) const = 0;
  // Converted copies; false when the object cannot convert.
  virtual bool ConvertToTriMesh(TriMesh& out, TimeValue t = 0) const = 0;
  virtual bool ConvertToSplineShape(SplineShape& out, TimeValue t = 0) const = 0;
  // The face count of the converted triangle mesh (0 when the object does
  // not convert). Hosts that hold a mesh answer without converting.
  virtual std::size_t MeshFaceCount(TimeValue t = 0) const {
    TriMesh mesh;
    return ConvertToTriMesh(mesh, t) ? mesh.faces.size() : 0;
  }

  // Lights only.
  virtual int LightType() const { return kOmniLight; }
  virtual Color LightColor(TimeValue t = 0) const { return {1, 1, 1}; }
  virtual float LightIntensity(TimeValue t = 0) const { return 1.0f; }
};

// ---------------------------------------------------------------------------
// Nodes and the scene

class INode {
public:
  virtual ~INode() = default;
  virtual std::string GetName() const = 0;
  virtual bool IsRootNode() const = 0;
  virtual INode* GetParentNode() const = 0;
  virtual int NumberOfChildren() const = 0;
  virtual INode* GetChildNode(int i) const = 0;
  virtual bool Selected() const = 0;
  virtual bool IsNodeHidden() const = 0;
  virtual Mtl* GetMtl() const = 0;
  virtual std::string GetUserPropBuffer() const = 0;
  virtual Matrix3 GetNodeTM(TimeValue t = 0) const = 0;
  virtual Matrix3 GetObjTMAfterWSM(TimeValue t = 0) const = 0;
  // Null for the root node and nodes without an object.
  virtual const Object* EvalWorldState(TimeValue t = 0) const = 0;
  // The node's Physique or Skin modifier, or null.
  virtual const ISkin* GetSkin() const = 0;
  // The world transform the node had when a skin was bound to it, when the
  // host knows one apart from the transform at time 0 (imported rigs whose
  // rest and bind poses differ); false otherwise.
  virtual bool GetBindPose(Matrix3& /*world*/) const { return false; }
  virtual ICustAttribContainer* GetCustAttribContainer() const = 0;
};

// The host's scene walk callback: called once per node, parents before
// children; returning non-zero stops the walk.
class ITreeEnumProc {
public:
  virtual ~ITreeEnumProc() = default;
  virtual int callback(INode* node) = 0;
};

// What a plug-in's class descriptor hands the host.
class ClassDesc2;

class Interface {
public:
  virtual ~Interface() = default;
  virtual INode* GetRootNode() const = 0;
  virtual int GetTicksPerFrame() const = 0;
  virtual TimeValue GetAnimRangeStart() const = 0;
  virtual TimeValue GetAnimRangeEnd() const = 0;
  virtual Color GetAmbient(TimeValue t = 0) const = 0;
  virtual Color GetBackGround(TimeValue t = 0) const = 0;

  // Walks every node but the root once, parents before children.
  void EnumTree(ITreeEnumProc& proc) const;

  // The material editor's current material; null without one.
  virtual Mtl* GetActiveMaterial() const = 0;
  // The host's core interface by id (only the material editor is known):
  // false when the host has none.
  virtual bool HasCoreInterface(Class_ID id) const = 0;

  // Registered plug-in classes and instantiation by id.
  virtual void RegisterClass(ClassDesc2* desc) = 0;
  virtual std::unique_ptr<CustAttrib> CreateCustAttrib(Class_ID id) const = 0;

  // Undo grouping: changes between Begin and Accept form one undo step
  // under `label`.
  virtual void HoldBegin() = 0;
  virtual void HoldAccept(const std::string& label) = 0;
};

// ---------------------------------------------------------------------------
// The host's user interface, as the plug-ins use it

// The controls of a dialog by id: what a dialog procedure reads and writes.
// A control missing from the dialog reads as an empty text and an unchecked
// box, and writing it changes nothing.
struct DialogControl {
  std::string text;
  bool checked = false;
  bool enabled = true;
};

class DialogControls {
public:
  void Add(int id) { controls_.push_back({id, {}}); }
  bool Has(int id) const { return Find(id) != nullptr; }
  std::string GetText(int id) const;
  bool IsChecked(int id) const;
  bool IsEnabled(int id) const;
  void SetText(int id, const std::string& text);
  void SetChecked(int id, bool checked);
  void SetEnabled(int id, bool enabled);

private:
  const DialogControl* Find(int id) const;
  DialogControl* Find(int id);
  std::vector<std::pair<int, DialogControl>> controls_;
};

class HostUI {
public:
  virtual ~HostUI() = default;
  virtual void MessageBox(const std::string& text, const std::string& caption) = 0;
  // The progress window: created at the start of an export body, its one
  // text replaced per message, destroyed after the error report.
  virtual void ProgressCreate(const std::string& caption, const std::string& text) = 0;
  virtual void ProgressText(const std::string& text) = 0;
  virtual void ProgressDestroy() = 0;
  // Debug trace output (the debugger output of the original host).
  virtual void DebugPrint(const std::string& text) = 0;
  // Runs a modal dialog over `controls` (already filled by the dialog
  // procedure) and returns the id of the button that ended it, or 0 when
  // the window was closed. `onToggle` is called after a check box changes.
  virtual int RunDialog(const std::string& caption, DialogControls& controls,
                        const std::function<void(int id, DialogControls&)>& onToggle) {
    return 0;
  }
};

// A UI that shows nothing: for batch runs and tests that do not look.
class SilentUI : public HostUI {
public:
  void MessageBox(const std::string&, const std::string&) override {}
  void ProgressCreate(const std::string&, const std::string&) override {}
  void ProgressText(const std::string&) override {}
  void ProgressDestroy() override {}
  void DebugPrint(const std::string&) override {}
};

// ---------------------------------------------------------------------------
// Class descriptors

class ClassDesc2 {
public:
  virtual ~ClassDesc2() = default;
  virtual bool IsPublic() const = 0;
  virtual std::string ClassName() const = 0;
  virtual SClass_ID SuperClassID() const = 0;
  virtual Class_ID ClassID() const = 0;
  virtual std::string Category() const = 0;
  virtual std::string InternalName() const = 0;
  // Custom attribute classes create their attribute; others return null.
  virtual std::unique_ptr<CustAttrib> CreateCustAttrib() const { return nullptr; }
};

} // namespace exporters
