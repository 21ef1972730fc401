#pragma once
// CStage: the venue in which a song is played (and any 3D backdrop loaded
// the same way). It loads a scene file through the resource manager, places
// the models, morph-animated and skinned objects that the scene's helper
// nodes name (a placed model may name further objects through its own
// helpers), takes the camera, camera target and camera path from specially
// named nodes and splines, registers the scene's lights, and each frame
// advances the animations and the camera and draws everything in a fixed
// order: skybox, static geometry, placed models, animated objects. Mirrors
// and dynamic cube maps are rendered beforehand in PrepareReflections.
//
// There is no scene graph: a stage is flat lists, newest placement first.

#include "model/model.h"
#include "model/render_mode.h"
#include "render/math.h"
#include "scene/animated_object.h"
#include "scene/camera.h"
#include "scene/camera_path.h"
#include "scene/light_manager.h"

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CCubeTexture;
class CModel;
class CRefManager;
class CSettings;
namespace render {
class Device;
}
namespace scene {
class CScene;
}

struct ModelInstance {
  CModel* model = nullptr;
  render::Matrix transform; // orientation; the position is kept apart
  render::Vec3 position;
  CCubeTexture* cube = nullptr; // environment of reflective materials
  bool dynamicCube = false;
};

struct AnimatedInstance {
  std::unique_ptr<CAnimatedObject> object;
  render::Matrix transform;
  render::Vec3 position;
  CCubeTexture* cube = nullptr;
  bool dynamicCube = false;
};

class CStage {
public:
  static constexpr render::Vec3 kDefaultEye{0.0f, 20.0f, -200.0f};
  static constexpr render::Vec3 kDefaultTarget{0.0f, 0.0f, 0.0f};
  static constexpr float kCameraFieldOfView = 60.0f;
  static constexpr float kPathSpeed = 0.25f;
  static constexpr std::uint32_t kDynamicCubeSize = 128;
  // Placed models naming further models nest at most this deep.
  static constexpr int kMaxNesting = 16;

  CStage(CSettings& settings, CRefManager& resources);
  ~CStage();
  CStage(const CStage&) = delete;
  CStage& operator=(const CStage&) = delete;

  // Releases what an earlier Load placed, then loads `sceneFile` (a missing
  // file leaves the stage empty with the default camera).
  void Load(render::Device& device, const std::string& sceneFile);
  void Unload();

  void Update(float dt);
  void PrepareReflections(render::Device& device);
  void Draw(render::Device& device);

  // Plugs in the skinned objects of .tsm placements (for the next Load).
  void SetSkinnedFactory(StageSkinnedFactory factory) { skinnedFactory_ = std::move(factory); }

  CCamera& Camera() { return camera_; }
  const CCamera& Camera() const { return camera_; }
  const CLightManager& Lights() const { return lights_; }
  const std::deque<ModelInstance>& Models() const { return models_; }
  const std::deque<AnimatedInstance>& Animated() const { return animated_; }
  const scene::CScene* Scene() const { return scene_; }
  CModel* Skybox() const { return skybox_; }
  const std::optional<CameraPath>& Path() const { return path_; }
  float PathParameter() const { return pathParameter_; }
  // Moves the camera to distance s along its path (the next Update goes on
  // from there).
  void SetPathParameter(float s) { pathParameter_ = s; }
  bool HasTarget() const { return hasTarget_; }
  // Whether anything was loaded (scene geometry or a placement).
  bool HasContent() const;
  // How many frames' dynamic cube maps were re-rendered (for tests).
  std::size_t CubeRefreshes() const { return cubeRefreshes_; }

  // The instance index the round-robin reflection walk picks after `cursor`
  // among `count` entries, or -1: it starts after the cursor, wraps, and
  // looks at each entry at most once.
  template <typename Wanted>
  static int NextReflectionIndex(int cursor, std::size_t count, Wanted wanted) {
    if (count == 0) return -1;
    const int n = static_cast<int>(count);
    int start = cursor < 0 || cursor >= n ? -1 : cursor;
    for (int step = 1; step <= n; ++step) {
      const int index = ((start + step) % n + n) % n;
      if (wanted(static_cast<std::size_t>(index))) return index;
    }
    return -1;
  }

private:
  struct Placement {
    std::string name; // upper-cased
    std::string file; // base directory + upper-cased user text
    std::string ext;  // last four characters of `file`
    render::Vec3 position;
    render::Matrix transform;
  };

  void Instantiate(render::Device& device, const std::string& baseDirectory);
  void InstantiateNested(render::Device& device, const CModel& parent, const render::Matrix& parentTransform,
                         render::Vec3 parentPosition, const std::string& baseDirectory,
                         std::vector<std::string>& chain);
  void TakeSplines(const std::vector<model::ModelSpline>& splines);
  bool PlaceModel(render::Device& device, const Placement& node, const std::string& key);
  void PlaceAnimated(render::Device& device, const Placement& node);
  CCubeTexture* EnvironmentCube(render::Device& device, bool reflective, bool& dynamic);
  Placement ReadPlacement(const model::ModelHelper& helper, const std::string& baseDirectory) const;
  bool Exists(const std::string& file) const;

  void DrawSkybox(render::Device& device, const render::Matrix& view);
  void DrawInstances(render::Device& device, const render::Matrix& view, const CCamera& culling);
  void RenderMirrors(render::Device& device);
  void RenderCube(render::Device& device, CCubeTexture& cube, render::Vec3 position);
  void RefreshDynamicCubes(render::Device& device);
  render::Vec3 SunDirection(const render::Matrix& world) const;

  CSettings& settings_;
  CRefManager& resources_;
  CLightManager lights_;
  CCamera camera_;
  scene::CScene* scene_ = nullptr;
  CModel* skybox_ = nullptr;
  std::optional<CameraPath> path_;
  float pathParameter_ = 0.0f;
  float pathSpeed_ = kPathSpeed;
  render::Vec3 defaultEye_ = kDefaultEye;
  render::Vec3 defaultTarget_ = kDefaultTarget;
  bool hasTarget_ = false;
  std::deque<ModelInstance> models_;
  std::deque<AnimatedInstance> animated_;
  int modelCursor_ = -1;
  int animatedCursor_ = -1;
  std::size_t cubeRefreshes_ = 0;
  StageSkinnedFactory skinnedFactory_;
};
