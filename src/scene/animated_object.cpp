/*
 * Holds one of three kinds of drawable, picked by file extension, and forwards update, draw,
 * bounds and reflectivity queries to whichever one is set. Models and morph objects come from the
 * resource manager and go back to it in Release, which both Load and the destructor call; the
 * skinned object is owned outright and simply destroyed.
 */
#include "scene/animated_object.h"

#include "base/text.h"
#include "model/model.h"
#include "model/model_resources.h"
#include "model/morph_model.h"
#include "model/morph_object.h"
#include "render/ref_manager.h"

CAnimatedObject::~CAnimatedObject() { Release(); }

void CAnimatedObject::Load(CRefManager& resources, render::Device& device, const std::string& file,
                           const StageSkinnedFactory& skinned) {
  // Releasing first returns any earlier model or morph object to the manager it came from, before
  // resources_ is overwritten.
  Release();
  resources_ = &resources;
  const std::string upper = base::ToUpper(file);
  // Only the last three characters count, so "a.tmd" and "B.TMD" both load a model, and a name
  // shorter than three characters gives an empty extension.
  const std::string extension = upper.size() >= 3 ? upper.substr(upper.size() - 3) : std::string();
  if (extension == "TMD") {
    model_ = GetModel(resources, device, file);
    kind_ = Kind::Model;
  } else if (extension == "TAM") {
    morph_ = CreateMorphObject(resources, device, file);
    kind_ = Kind::Morph;
    if (morph_ && !morph_->Animations().empty()) morph_->Play(0, true, 1.0f);
  } else if (extension == "TSM") {
    // The kind becomes Skinned even when no factory is given or the factory returns nullptr.
    kind_ = Kind::Skinned;
    if (skinned) skinned_ = skinned(resources, device, file);
  }
}

void CAnimatedObject::Release() {
  if (resources_) {
    if (model_) resources_->Release(model_);
    if (morph_) resources_->Release(morph_);
  }
  model_ = nullptr;
  morph_ = nullptr;
  skinned_.reset();
  kind_ = Kind::Empty;
}

void CAnimatedObject::Update(float dt) {
  if (morph_) morph_->Update(dt);
  if (skinned_) skinned_->Update(dt);
}

void CAnimatedObject::Draw(render::Device& device, const render::Matrix& transform, CCubeTexture* cube,
                           render::Vec3 lightDirection) {
  if (model_) model_->Draw(device, transform, cube, lightDirection);
  if (morph_) morph_->Draw(device, transform, cube, lightDirection, true);
  if (skinned_) skinned_->Draw(device, transform, cube, lightDirection);
}

model::BoundingBox CAnimatedObject::Bounds() const {
  if (model_) return model_->Bounds();
  // A morph object without a morph model falls through to the later checks, and so to an empty
  // box.
  if (morph_ && morph_->Morph()) return morph_->Morph()->Bounds();
  if (skinned_) return skinned_->Bounds();
  return {};
}

bool CAnimatedObject::HasReflectiveSubsets() const {
  if (model_) return model_->HasReflectiveSubsets();
  if (morph_ && morph_->Morph()) return morph_->Morph()->HasReflectiveSubsets();
  if (skinned_) return skinned_->HasReflectiveSubsets();
  return false;
}
