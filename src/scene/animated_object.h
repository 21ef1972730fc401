#pragma once
// CAnimatedObject: what an animated stage placement shows: exactly one of a
// static model (.tmd), a morph-animated object (.tam with its animation
// list) or a skinned object (.tsm with its animation list), chosen by the
// file's extension. Skinned objects come from a factory that the skinning
// library installs (StageSkinnedFactory); without one a .tsm placement
// stays empty and draws nothing.

#include "model/render_mode.h"
#include "render/math.h"

#include <functional>
#include <memory>
#include <string>

class CCubeTexture;
class CModel;
class CMorphObject;
class CRefManager;
namespace render {
class Device;
}

// A skinned object as the stage uses it.
class StageSkinnedObject {
public:
  virtual ~StageSkinnedObject() = default;
  virtual void Update(float dt) = 0;
  // `transform` is object to camera, as for models.
  virtual void Draw(render::Device& device, const render::Matrix& transform, CCubeTexture* cube,
                    render::Vec3 lightDirection) = 0;
  virtual model::BoundingBox Bounds() const = 0;
  virtual bool HasReflectiveSubsets() const { return false; }
};

// Makes the skinned object of a .tsm file (with "animation.dat" beside it);
// nullptr when it cannot.
using StageSkinnedFactory = std::function<std::unique_ptr<StageSkinnedObject>(
    CRefManager& resources, render::Device& device, const std::string& file)>;

class CAnimatedObject {
public:
  enum class Kind {
    Empty,
    Model,
    Morph,
    Skinned
  };

  CAnimatedObject() = default;
  ~CAnimatedObject();
  CAnimatedObject(const CAnimatedObject&) = delete;
  CAnimatedObject& operator=(const CAnimatedObject&) = delete;

  // "TMD", "TAM" or "TSM" by the last three characters of `file` (upper
  // case); anything else leaves the object empty. A morph object with
  // animations plays its first one in a loop.
  void Load(CRefManager& resources, render::Device& device, const std::string& file,
            const StageSkinnedFactory& skinned);
  void Release();

  void Update(float dt);
  void Draw(render::Device& device, const render::Matrix& transform, CCubeTexture* cube, render::Vec3 lightDirection);
  model::BoundingBox Bounds() const;
  bool HasReflectiveSubsets() const;

  Kind GetKind() const { return kind_; }
  CModel* Model() const { return model_; }
  CMorphObject* Morph() const { return morph_; }

private:
  CRefManager* resources_ = nullptr;
  Kind kind_ = Kind::Empty;
  CModel* model_ = nullptr;
  CMorphObject* morph_ = nullptr;
  std::unique_ptr<StageSkinnedObject> skinned_;
};
