/*
 * Implements the host pieces that are plain data rather than abstract interfaces: parameter lookup
 * and range holding, deep copying of custom attribute lists, dialog control access by id, and the
 * scene walk. ParamBlock2 keeps one value per descriptor parameter at the same index, so every
 * lookup is a linear scan of the descriptor by id. DialogControls reads a missing id as empty,
 * unchecked and disabled, and ignores writes to it. Interface::EnumTree passes only the root's
 * descendants to the callback, depth first, and stops as soon as the callback returns non-zero.
 */
#include "exporters/common/host.h"

#include "base/text.h"
#include "exporters/common/text.h"

#include <algorithm>

namespace exporters {

const ParamDef* ParamBlockDesc::FindById(int id) const {
  for (const ParamDef& def : params) {
    if (def.id == id) return &def;
  }
  return nullptr;
}

const ParamDef* ParamBlockDesc::FindByName(const std::string& name) const {
  for (const ParamDef& def : params) {
    if (base::EqualsNoCase(def.internalName, name)) return &def;
  }
  return nullptr;
}

// values_ must stay parallel to desc_->params, because Find and SetValue use one index for both.
ParamBlock2::ParamBlock2(std::shared_ptr<const ParamBlockDesc> desc) : desc_(std::move(desc)) {
  values_.reserve(desc_->params.size());
  for (const ParamDef& def : desc_->params) values_.push_back(def.defaultValue);
}

const ParamValue* ParamBlock2::Find(int id) const {
  for (std::size_t i = 0; i < desc_->params.size(); ++i) {
    if (desc_->params[i].id == id) return &values_[i];
  }
  return nullptr;
}

// An unknown id gives 0. The time argument is ignored, so a value is the same at every time.
int ParamBlock2::GetInt(int id, TimeValue) const {
  const ParamValue* v = Find(id);
  return v ? v->i : 0;
}

float ParamBlock2::GetFloat(int id, TimeValue) const {
  const ParamValue* v = Find(id);
  return v ? v->f : 0.0f;
}

Color ParamBlock2::GetColor(int id, TimeValue) const {
  const ParamValue* v = Find(id);
  return v ? v->color : Color{};
}

std::string ParamBlock2::GetStr(int id, TimeValue) const {
  const ParamValue* v = Find(id);
  return v ? v->text : std::string();
}

bool ParamBlock2::SetValue(int id, const ParamValue& value) {
  for (std::size_t i = 0; i < desc_->params.size(); ++i) {
    const ParamDef& def = desc_->params[i];
    if (def.id != id) continue;
    ParamValue stored = value;
    // Clamping applies only when min < max, so equal bounds mean no range. With range 0..100, Int
    // 150 is stored as 100. For ints the bounds are truncated first, so 0.5..9.9 becomes 0..9.
    if (def.rangeMin < def.rangeMax) {
      if (def.type == ParamType::Int) {
        stored.i = std::clamp(stored.i, static_cast<int>(def.rangeMin), static_cast<int>(def.rangeMax));
      } else if (def.type == ParamType::Float) {
        stored.f = std::clamp(stored.f, def.rangeMin, def.rangeMax);
      }
    }
    // Bools are normalised, so a stored 5 reads back as 1. Colors and strings are stored as given.
    if (def.type == ParamType::Bool) stored.i = stored.i != 0 ? 1 : 0;
    values_[i] = stored;
    return true;
  }
  return false;
}

// Delegates to assignment, which Clones each attribute, so the copy owns separate blocks.
CustAttribContainer::CustAttribContainer(const CustAttribContainer& other) { *this = other; }

CustAttribContainer& CustAttribContainer::operator=(const CustAttribContainer& other) {
  // Without this check, clearing attribs_ would destroy the source before it is copied.
  if (this == &other) return *this;
  attribs_.clear();
  for (const auto& attrib : other.attribs_) attribs_.push_back(attrib->Clone());
  return *this;
}

CustAttrib* CustAttribContainer::GetCustAttrib(int i) const {
  if (i < 0 || static_cast<std::size_t>(i) >= attribs_.size()) return nullptr;
  return attribs_[static_cast<std::size_t>(i)].get();
}

void CustAttribContainer::AppendCustAttrib(std::unique_ptr<CustAttrib> attrib) {
  // A null attribute is dropped, so the list never holds null and Clone in operator= always has an
  // object.
  if (attrib) attribs_.push_back(std::move(attrib));
}

void CustAttribContainer::RemoveCustAttrib(int i) {
  if (i < 0 || static_cast<std::size_t>(i) >= attribs_.size()) return;
  attribs_.erase(attribs_.begin() + i);
}

std::string AttribBlockClassName(const CustAttrib& attrib) {
  // An attribute with no blocks, or with a null block 0, yields "".
  if (attrib.NumParamBlocks() < 1) return {};
  const IParamBlock2* block = attrib.GetParamBlock(0);
  return block ? block->GetDesc().ownerClassName : std::string();
}

const DialogControl* DialogControls::Find(int id) const {
  // If an id was added twice, the first entry wins.
  for (const auto& [controlId, control] : controls_) {
    if (controlId == id) return &control;
  }
  return nullptr;
}

DialogControl* DialogControls::Find(int id) {
  return const_cast<DialogControl*>(static_cast<const DialogControls*>(this)->Find(id));
}

std::string DialogControls::GetText(int id) const {
  const DialogControl* control = Find(id);
  return control ? control->text : std::string();
}

bool DialogControls::IsChecked(int id) const {
  const DialogControl* control = Find(id);
  return control && control->checked;
}

bool DialogControls::IsEnabled(int id) const {
  const DialogControl* control = Find(id);
  return control && control->enabled;
}

void DialogControls::SetText(int id, const std::string& text) {
  if (DialogControl* control = Find(id)) control->text = text;
}

void DialogControls::SetChecked(int id, bool checked) {
  if (DialogControl* control = Find(id)) control->checked = checked;
}

void DialogControls::SetEnabled(int id, bool enabled) {
  if (DialogControl* control = Find(id)) control->enabled = enabled;
}

namespace {

// Depth first, parents before children, without recursion so that a deep
// hierarchy from an imported file cannot exhaust the stack.
void Walk(INode* root, ITreeEnumProc& proc) {
  // Each entry holds a node and the index of its next child to visit. The root itself is never
  // passed to the callback.
  std::vector<std::pair<INode*, int>> stack{{root, 0}};
  while (!stack.empty()) {
    auto& [node, next] = stack.back();
    // A node leaves the stack once all its children are visited. For root→{A→{B}, C}, the visit
    // order is A, B, C.
    if (next >= node->NumberOfChildren()) {
      stack.pop_back();
      continue;
    }
    // next is advanced before push_back, because push_back may reallocate and invalidate node and
    // next.
    INode* child = node->GetChildNode(next++);
    if (!child) continue;
    // A non-zero return ends the whole walk at once; this child's subtree is not entered.
    if (proc.callback(child) != 0) return;
    stack.push_back({child, 0});
  }
}

} // namespace

void Interface::EnumTree(ITreeEnumProc& proc) const {
  if (INode* root = GetRootNode()) Walk(root, proc);
}

} // namespace exporters
