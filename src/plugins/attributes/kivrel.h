#pragma once
// Kivrel: the engine's material properties as a custom attribute on host
// materials, and a node attribute holding a script text. The utility's two
// buttons add the material attribute to the material editor's current
// material or remove it; the exporters read its parameters by name.

#include "exporters/common/host.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kivrel {

using exporters::Class_ID;
using exporters::SClass_ID;

inline constexpr Class_ID kKivrelClassId{0x196F04A7, 0x057108EF};
inline constexpr Class_ID kMatCustAttribClassId{0x489807E2, 0x2EAE053D};
inline constexpr Class_ID kNodeCustAttribClassId{0x25792BAD, 0x60D76FB9};

inline constexpr const char* kMatAttribClassName = "TL Mat";
inline constexpr const char* kNodeAttribClassName = "TL Script";

inline constexpr const char* kAlreadyPresentText = "Tolvane Material Properties Already Present";
inline constexpr const char* kNotPresentText = "No Tolvane Material Properties Present";
inline constexpr const char* kWarningCaption = "Warning";
inline constexpr const char* kAddUndoLabel = "Add Material Custom Attribute";
inline constexpr const char* kRemoveUndoLabel = "Remove Material Custom Attribute";

// Material attribute parameter ids.
enum MatParam : int {
  kColorKey = 0,
  kColorKeyCheckbox = 1,
  kRenderLastCheckbox = 2,
  kRenderFirstCheckbox = 3,
  kUSpinner = 4,
  kVSpinner = 5,
  kHFSpinner = 6,
  kVFSpinner = 7,
  kTimeSpinner = 8,
  kCollideable = 9,
  kDataIDSpinner = 10,
  kVisible = 11,
  kUSpinner2 = 12,
  kVSpinner2 = 13,
  kHFSpinner2 = 14,
  kVFSpinner2 = 15,
  kTimeSpinner2 = 16,
};

// The user-interface side of one material parameter (dialog 1062).
struct ParamUI {
  int id = 0;
  const char* control = ""; // "colour swatch", "check box", "spinner"
  int controlId = 0;        // swatch, check box or spinner
  int editId = 0;           // the spinner's edit box, 0 for none
  float step = 0.0f;        // spinner step, 0 for none
  const char* label = "";
  int nameString = 0; // string table id of the parameter's name
};

// The material attribute's block descriptor: id 0, "parameters", owned by
// "TL Mat", parameters in definition order with defaults and ranges.
std::shared_ptr<const exporters::ParamBlockDesc> MatParamBlockDesc();
const std::vector<ParamUI>& MatParamUIs();
// The node attribute's block: id 0, "Tolvane Script", one string "TL Script".
std::shared_ptr<const exporters::ParamBlockDesc> NodeParamBlockDesc();

// The DLL's string table; "" for ids it does not define (string 1 among
// them: the library description is empty).
std::string LoadKivrelString(int id);

// Debug output of the attributes ("MAT Destructor\n"); dropped by default.
void SetDebugOutput(std::function<void(const std::string&)> sink);

class MatCustAttrib final : public exporters::CustAttrib {
public:
  MatCustAttrib();
  ~MatCustAttrib() override;
  Class_ID ClassID() const override { return kMatCustAttribClassId; }
  std::string GetName() const override { return "TolvaneMaterial"; }
  int NumParamBlocks() const override { return 1; }
  exporters::IParamBlock2* GetParamBlock(int i) override { return i == 0 ? &block_ : nullptr; }
  std::unique_ptr<exporters::CustAttrib> Clone() const override;

private:
  exporters::ParamBlock2 block_;
};

class NodeCustAttrib final : public exporters::CustAttrib {
public:
  NodeCustAttrib();
  Class_ID ClassID() const override { return kNodeCustAttribClassId; }
  std::string GetName() const override { return "Tolvane Script"; }
  int NumParamBlocks() const override { return 1; }
  exporters::IParamBlock2* GetParamBlock(int i) override { return i == 0 ? &block_ : nullptr; }
  std::unique_ptr<exporters::CustAttrib> Clone() const override;

private:
  exporters::ParamBlock2 block_;
};

// Class descriptors.
class KivrelClassDesc final : public exporters::ClassDesc2 {
public:
  bool IsPublic() const override { return true; }
  std::string ClassName() const override { return LoadKivrelString(3); }
  SClass_ID SuperClassID() const override { return exporters::kUtilityClassId; }
  Class_ID ClassID() const override { return kKivrelClassId; }
  std::string Category() const override { return LoadKivrelString(2); }
  std::string InternalName() const override { return "Kivrel"; }
};

class MatCustAttribClassDesc final : public exporters::ClassDesc2 {
public:
  bool IsPublic() const override { return true; }
  std::string ClassName() const override { return LoadKivrelString(10); }
  SClass_ID SuperClassID() const override { return exporters::kCustAttribClassId; }
  Class_ID ClassID() const override { return kMatCustAttribClassId; }
  std::string Category() const override { return LoadKivrelString(2); }
  std::string InternalName() const override { return "MatCustAttrib"; }
  std::unique_ptr<exporters::CustAttrib> CreateCustAttrib() const override { return std::make_unique<MatCustAttrib>(); }
};

class NodeAttribClassDesc final : public exporters::ClassDesc2 {
public:
  bool IsPublic() const override { return true; }
  std::string ClassName() const override { return LoadKivrelString(24); }
  SClass_ID SuperClassID() const override { return exporters::kCustAttribClassId; }
  Class_ID ClassID() const override { return kNodeCustAttribClassId; }
  std::string Category() const override { return LoadKivrelString(2); }
  std::string InternalName() const override { return "NodeCustAttrib"; }
  std::unique_ptr<exporters::CustAttrib> CreateCustAttrib() const override {
    return std::make_unique<NodeCustAttrib>();
  }
};

// What a button press did.
enum class ButtonResult {
  NoMaterial,  // no material editor or no current material: nothing happens
  NoContainer, // remove: the material has no attribute container
  Added,
  Removed,
  AlreadyPresent, // warned
  NotPresent,     // warned
  CreateFailed,   // the host could not create the attribute class
};

// The index of the first attribute whose block belongs to "TL Mat", or -1.
int FindMatAttrib(const exporters::ICustAttribContainer& container);

// The buttons' logic on one material (the command-line tool applies it to
// a material of a sidecar file).
ButtonResult AddMatProperties(exporters::Mtl& material, exporters::Interface& host, exporters::HostUI& ui);
ButtonResult RemoveMatProperties(exporters::Mtl& material, exporters::Interface& host, exporters::HostUI& ui);

// "Add Mat Properties" (1001) and "Remove Properties" (1007) on the
// material editor's current material.
ButtonResult OnAddMatProperties(exporters::Interface& host, exporters::HostUI& ui);
ButtonResult OnRemoveProperties(exporters::Interface& host, exporters::HostUI& ui);

// The library's entry points. Every class it announces is handed out: the
// utility, the material attribute and the node attribute.
class KivrelLibrary {
public:
  void Attach() { attached_ = true; }
  std::string LibDescription() const { return attached_ ? LoadKivrelString(1) : std::string(); }
  int LibNumberClasses() const { return 3; }
  const exporters::ClassDesc2* LibClassDesc(int i) const;
  std::uint32_t LibVersion() const { return 0x17700D00; }
  // Registers every class with a host.
  void RegisterAll(exporters::Interface& host);

private:
  bool attached_ = false;
  KivrelClassDesc utility_;
  MatCustAttribClassDesc matAttrib_;
  NodeAttribClassDesc nodeAttrib_;
};

KivrelLibrary& Library();

} // namespace kivrel
