/*
 * Wraps a loaded CSkinnedObject as a stage object and supplies the factory that loads one per file
 * and starts a looping animation. The wrapper forwards update, draw and bounds calls to the object
 * and hands it back to the reference manager when destroyed. Copying is deleted so that release
 * happens once per wrapper.
 */
#include "skin/stage_skinned.h"

#include "render/ref_manager.h"
#include "skin/skin_resources.h"
#include "skin/skinned_mesh.h"
#include "skin/skinned_object.h"

namespace {

class StageSkinned final : public StageSkinnedObject {
public:
  StageSkinned(CRefManager& resources, CSkinnedObject* object) : resources_(resources), object_(object) {}
  ~StageSkinned() override { resources_.Release(object_); }
  StageSkinned(const StageSkinned&) = delete;
  StageSkinned& operator=(const StageSkinned&) = delete;

  void Update(float dt) override { object_->Update(dt); }
  void Draw(render::Device& device, const render::Matrix& transform, CCubeTexture* cube,
            render::Vec3 lightDirection) override {
    object_->Draw(device, transform, cube, lightDirection);
  }
  model::BoundingBox Bounds() const override { return object_->Bounds(); }
  // An object without a mesh counts as having no reflective subsets.
  bool HasReflectiveSubsets() const override { return object_->Mesh() && object_->Mesh()->HasReflectiveSubsets(); }

private:
  CRefManager& resources_;
  CSkinnedObject* object_;
};

} // namespace

StageSkinnedFactory MakeStageSkinnedFactory(int loopIndex) {
  return [loopIndex](CRefManager& resources, render::Device& device,
                     const std::string& file) -> std::unique_ptr<StageSkinnedObject> {
    CSkinnedObject* object = CreateSkinnedObject(resources, device, file);
    if (!object) return nullptr;
    // Example: loopIndex 1 on an object with three animations plays animation 1; with only one
    // animation, or with a negative index, it plays 0.
    const int index = loopIndex >= 0 && static_cast<std::size_t>(loopIndex) < object->AnimationCount() ? loopIndex : 0;
    object->Play(index, true, 1.0f);
    return std::make_unique<StageSkinned>(resources, object);
  };
}
