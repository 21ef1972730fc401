/*
 * Builds the parameter descriptors, dialog-control table and string table of the material and node
 * custom attributes, and implements the add and remove buttons and the library's class list.
 * MatParamBlockDesc and NodeParamBlockDesc are built once and shared by every attribute instance,
 * whose ParamBlock2 is made from them. AddMatProperties and RemoveMatProperties find the material
 * attribute through FindMatAttrib and wrap the container change in a HoldBegin/HoldAccept pair
 * with an undo label. The On* handlers first fetch the material editor's active material. Debug
 * text goes to one process-wide sink set by SetDebugOutput.
 */
#include "plugins/attributes/kivrel.h"

#include <map>

namespace kivrel {

using exporters::ParamBlockDesc;
using exporters::ParamDef;
using exporters::ParamType;
using exporters::ParamValue;

namespace {

// A function-local static, so the sink exists before any attribute is built or destroyed, whatever
// the order of static initialisation; an empty function means debug text is dropped.
std::function<void(const std::string&)>& DebugSink() {
  static std::function<void(const std::string&)> sink;
  return sink;
}

// The bounds are taken as float and stored in rangeMin/rangeMax, as FloatParam does.
ParamDef IntParam(int id, const char* name, int value, float lo, float hi) {
  ParamDef def;
  def.id = id;
  def.internalName = name;
  def.type = ParamType::Int;
  def.defaultValue.i = value;
  def.rangeMin = lo;
  def.rangeMax = hi;
  return def;
}

// The bool default is stored in the integer slot as 1 or 0, with no range.
ParamDef BoolParam(int id, const char* name, bool value) {
  ParamDef def;
  def.id = id;
  def.internalName = name;
  def.type = ParamType::Bool;
  def.defaultValue.i = value ? 1 : 0;
  return def;
}

ParamDef FloatParam(int id, const char* name, float value, float lo, float hi) {
  ParamDef def;
  def.id = id;
  def.internalName = name;
  def.type = ParamType::Float;
  def.defaultValue.f = value;
  def.rangeMin = lo;
  def.rangeMax = hi;
  return def;
}

// Colours get no range; the default goes in the colour slot.
ParamDef ColorParam(int id, const char* name, exporters::Color value) {
  ParamDef def;
  def.id = id;
  def.internalName = name;
  def.type = ParamType::Color;
  def.defaultValue.color = value;
  return def;
}

} // namespace

// The lambda runs once, on the first call, and every caller gets the same shared descriptor, so
// all MatCustAttrib instances build their blocks from it.
std::shared_ptr<const ParamBlockDesc> MatParamBlockDesc() {
  static const std::shared_ptr<const ParamBlockDesc> desc = [] {
    auto d = std::make_shared<ParamBlockDesc>();
    d->blockId = 0;
    d->internalName = "parameters";
    d->ownerClassName = kMatAttribClassName;
    // The list order is the definition order and differs from the id order: kHFSpinner (id 6) is
    // the fifth entry and kUSpinner (id 4) the eighth. Ids 12 to 16 repeat the animation
    // parameters of the first set with the same defaults and ranges.
    d->params = {
        ColorParam(kColorKey, "ColorKey", {1, 0, 1}),
        BoolParam(kColorKeyCheckbox, "ColorKeyCheckbox", false),
        BoolParam(kRenderLastCheckbox, "RenderLastCheckbox", false),
        BoolParam(kRenderFirstCheckbox, "RenderFirstCheckbox", false),
        IntParam(kHFSpinner, "HFSpinner", 1, 1, 100),
        IntParam(kVFSpinner, "VFSpinner", 1, 1, 100),
        FloatParam(kTimeSpinner, "TimeSpinner", 0.1f, 0, 100),
        FloatParam(kUSpinner, "USpinner", 0, -100, 100),
        FloatParam(kVSpinner, "VSpinner", 0, -100, 100),
        BoolParam(kCollideable, "Collideable", true),
        IntParam(kDataIDSpinner, "DataIDSpinner", 0, 0, 32767),
        BoolParam(kVisible, "Visible", true),
        IntParam(kHFSpinner2, "HFSpinner2", 1, 1, 100),
        IntParam(kVFSpinner2, "VFSpinner2", 1, 1, 100),
        FloatParam(kTimeSpinner2, "TimeSpinner2", 0.1f, 0, 100),
        FloatParam(kUSpinner2, "USpinner2", 0, -100, 100),
        FloatParam(kVSpinner2, "VSpinner2", 0, -100, 100),
    };
    return d;
  }();
  return desc;
}

// One entry per material parameter, in the block's list order. nameString is a LoadKivrelString
// id: kColorKey's 11 gives "ColorKey" and kHFSpinner's 19 gives "Horizontal Frame Spinner". Check
// boxes and the swatch have no edit box or step (0); integer spinners step by 1 and float spinners
// by 0.001.
const std::vector<ParamUI>& MatParamUIs() {
  static const std::vector<ParamUI> uis{
      {kColorKey, "colour swatch", 1456, 0, 0.0f, "ColorKey", 11},
      {kColorKeyCheckbox, "check box", 1022, 0, 0.0f, "", 6},
      {kRenderLastCheckbox, "check box", 1023, 0, 0.0f, "Render Last", 15},
      {kRenderFirstCheckbox, "check box", 1024, 0, 0.0f, "Render First", 22},
      {kHFSpinner, "spinner", 1034, 1040, 1.0f, "Horizontal Frames", 19},
      {kVFSpinner, "spinner", 1035, 1039, 1.0f, "Vertical Frames", 18},
      {kTimeSpinner, "spinner", 1036, 1041, 0.001f, "Seconds Per Frame", 20},
      {kUSpinner, "spinner", 1032, 1037, 0.001f, "Shifter U Speed", 17},
      {kVSpinner, "spinner", 1033, 1038, 0.001f, "Shifter V Speed", 16},
      {kCollideable, "check box", 1025, 0, 0.0f, "Collideable", 5},
      {kDataIDSpinner, "spinner", 1042, 1043, 1.0f, "Data ID", 7},
      {kVisible, "check box", 1026, 0, 0.0f, "Visible", 8},
      {kHFSpinner2, "spinner", 1046, 1052, 1.0f, "Horizontal Frames", 112},
      {kVFSpinner2, "spinner", 1047, 1051, 1.0f, "Vertical Frames", 110},
      {kTimeSpinner2, "spinner", 1048, 1053, 0.001f, "Seconds Per Frame", 113},
      {kUSpinner2, "spinner", 1044, 1049, 0.001f, "Shifter U Speed", 111},
      {kVSpinner2, "spinner", 1045, 1050, 0.001f, "Shifter V Speed", 109},
  };
  return uis;
}

// The only parameter is a string with id 0, given no default or range beyond ParamDef's own.
std::shared_ptr<const ParamBlockDesc> NodeParamBlockDesc() {
  static const std::shared_ptr<const ParamBlockDesc> desc = [] {
    auto d = std::make_shared<ParamBlockDesc>();
    d->blockId = 0;
    d->internalName = "Tolvane Script";
    d->ownerClassName = kNodeAttribClassName;
    ParamDef script;
    script.id = 0;
    script.internalName = "TL Script";
    script.type = ParamType::String;
    d->params = {script};
    return d;
  }();
  return desc;
}

// An unknown id, 1 among them, gives an empty string rather than failing. Ids 2 and 3 share one
// text, which serves as the category and as the utility's class name.
std::string LoadKivrelString(int id) {
  static const std::map<int, const char*> table{
      {2, "Tolvane Tools"},
      {3, "Tolvane Tools"},
      {4, "Tolvane Materials"},
      {5, "Check Collideable"},
      {6, "Check ColorKey"},
      {7, "Data ID Spinner"},
      {8, "Check Visible"},
      {10, "TL Mat"},
      {11, "ColorKey"},
      {15, "Check RenderLast"},
      {16, "V Spinner"},
      {17, "U Spinner"},
      {18, "Vertical Frame Spinner"},
      {19, "Horizontal Frame Spinner"},
      {20, "Time Spinner"},
      {22, "Check RenderFirst"},
      {23, "Script Text"},
      {24, "TL Script"},
      {109, "V Spinner 2"},
      {110, "Vertical Frame SPinner 2"},
      {111, "U Spinner 2"},
      {112, "Horizontal Frame Spinner 2"},
      {113, "Time Spinner 2"},
  };
  auto it = table.find(id);
  return it == table.end() ? std::string() : std::string(it->second);
}

// Replaces the shared sink; passing an empty function turns debug output off again.
void SetDebugOutput(std::function<void(const std::string&)> sink) { DebugSink() = std::move(sink); }

MatCustAttrib::MatCustAttrib() : block_(MatParamBlockDesc()) {}

MatCustAttrib::~MatCustAttrib() {
  if (DebugSink()) DebugSink()("MAT Destructor\n");
}

// The new attribute first gets a default block from the shared descriptor, and then that block is
// assigned from this attribute's block.
std::unique_ptr<exporters::CustAttrib> MatCustAttrib::Clone() const {
  auto copy = std::make_unique<MatCustAttrib>();
  copy->block_ = block_;
  return copy;
}

NodeCustAttrib::NodeCustAttrib() : block_(NodeParamBlockDesc()) {}

// Works like MatCustAttrib::Clone, for the script block.
std::unique_ptr<exporters::CustAttrib> NodeCustAttrib::Clone() const {
  auto copy = std::make_unique<NodeCustAttrib>();
  copy->block_ = block_;
  return copy;
}

// Matches by the class name that owns the block, not by Class_ID, and skips null slots; with
// several matches the lowest index wins.
int FindMatAttrib(const exporters::ICustAttribContainer& container) {
  for (int i = 0; i < container.GetNumCustAttribs(); ++i) {
    const exporters::CustAttrib* attrib = container.GetCustAttrib(i);
    if (attrib && exporters::AttribBlockClassName(*attrib) == kMatAttribClassName) return i;
  }
  return -1;
}

// A material without a container is given one, so NoContainer comes back only when allocation also
// fails. A duplicate raises a warning and changes nothing. The attribute is created before
// HoldBegin, so a creation failure returns with no hold begun.
ButtonResult AddMatProperties(exporters::Mtl& material, exporters::Interface& host, exporters::HostUI& ui) {
  exporters::ICustAttribContainer* container = material.GetCustAttribContainer();
  if (!container) container = material.AllocCustAttribContainer();
  if (!container) return ButtonResult::NoContainer;
  if (FindMatAttrib(*container) >= 0) {
    ui.MessageBox(kAlreadyPresentText, kWarningCaption);
    return ButtonResult::AlreadyPresent;
  }
  std::unique_ptr<exporters::CustAttrib> attrib = host.CreateCustAttrib(kMatCustAttribClassId);
  if (!attrib) return ButtonResult::CreateFailed;
  // The append goes between HoldBegin and HoldAccept, so the host's hold records it under
  // kAddUndoLabel.
  host.HoldBegin();
  container->AppendCustAttrib(std::move(attrib));
  host.HoldAccept(kAddUndoLabel);
  return ButtonResult::Added;
}

// Unlike add, a missing container is not created, and NoContainer comes back without a warning.
// Only the first match is removed, so a material that holds two keeps one.
ButtonResult RemoveMatProperties(exporters::Mtl& material, exporters::Interface& host, exporters::HostUI& ui) {
  exporters::ICustAttribContainer* container = material.GetCustAttribContainer();
  if (!container) return ButtonResult::NoContainer;
  int index = FindMatAttrib(*container);
  if (index < 0) {
    ui.MessageBox(kNotPresentText, kWarningCaption);
    return ButtonResult::NotPresent;
  }
  host.HoldBegin();
  container->RemoveCustAttrib(index);
  host.HoldAccept(kRemoveUndoLabel);
  return ButtonResult::Removed;
}

namespace {

// Null when the host lacks the material editor interface, so no active material is requested
// without it; GetActiveMaterial may itself give null.
exporters::Mtl* CurrentMaterial(exporters::Interface& host) {
  if (!host.HasCoreInterface(exporters::kMaterialEditorInterfaceId)) return nullptr;
  return host.GetActiveMaterial();
}

} // namespace

// A null material gives NoMaterial with no message box; OnRemoveProperties behaves the same.
ButtonResult OnAddMatProperties(exporters::Interface& host, exporters::HostUI& ui) {
  exporters::Mtl* material = CurrentMaterial(host);
  return material ? AddMatProperties(*material, host, ui) : ButtonResult::NoMaterial;
}

ButtonResult OnRemoveProperties(exporters::Interface& host, exporters::HostUI& ui) {
  exporters::Mtl* material = CurrentMaterial(host);
  return material ? RemoveMatProperties(*material, host, ui) : ButtonResult::NoMaterial;
}

// Valid indexes are 0 to 2, matching LibNumberClasses; any other value, negative ones included,
// gives null.
const exporters::ClassDesc2* KivrelLibrary::LibClassDesc(int i) const {
  switch (i) {
    case 0:
      return &utility_;
    case 1:
      return &matAttrib_;
    case 2:
      return &nodeAttrib_;
    default:
      return nullptr;
  }
}

// Loops up to LibNumberClasses, so a new descriptor needs both a higher count and a case in
// LibClassDesc. The const_cast is there because LibClassDesc returns const pointers and
// RegisterClass is handed non-const ones.
void KivrelLibrary::RegisterAll(exporters::Interface& host) {
  for (int i = 0; i < LibNumberClasses(); ++i) host.RegisterClass(const_cast<exporters::ClassDesc2*>(LibClassDesc(i)));
}

// One library per process, built on first use, so the descriptor pointers that RegisterAll hands
// out point into an object that lasts until the program ends.
KivrelLibrary& Library() {
  static KivrelLibrary library;
  return library;
}

} // namespace kivrel
