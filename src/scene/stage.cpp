/*
 * Loads a scene through the resource cache, places the models and animated objects that its helper
 * nodes name (recursing into the helpers of placed models), and each frame steps the animations
 * and moves the camera along an optional path. Load resets the camera, calls Unload to release
 * earlier placements, then Instantiate reads splines, lights and helpers. Each frame,
 * PrepareReflections renders mirror textures and at most one dynamic cube per instance list, and
 * Draw then draws the skybox and static scene unlit and the instances lit. Both instance lists are
 * deques with the newest placement at the front, which the placing code reads back through
 * models_.front().
 */
#include "scene/stage.h"

#include "base/path.h"
#include "base/text.h"
#include "model/model.h"
#include "model/model_resources.h"
#include "platform/file_system.h"
#include "render/cube_texture.h"
#include "render/device.h"
#include "render/material.h"
#include "render/ref_manager.h"
#include "scene/scene_geometry.h"
#include "scene/stage_resources.h"
#include "settings/settings.h"

#include <algorithm>
#include <cmath>

using render::Matrix;
using render::Vec3;

namespace {

// Longer frames are clamped to this, so a two-second stall advances the animations and the camera
// path by only 0.3 seconds.
constexpr float kMaxFrameTime = 0.3f;
// Animations advance in substeps of about this length, but in no more than kMaxAnimationSteps of
// them.
constexpr float kAnimationStep = 0.01f;
constexpr int kMaxAnimationSteps = 5;
// Path distance per second before pathSpeed_ is applied; with the default kPathSpeed of 0.25 the
// camera travels 7.5 units a second.
constexpr float kPathUnitsPerSecond = 30.0f;
// Distance ahead along the path at which the camera looks when no target node was found.
constexpr float kLookAhead = 20.0f;
// The sky's bounding sphere is scaled to this fraction of the far clip distance, so it stays just
// inside the far plane.
constexpr float kSkyboxFill = 0.95f;
// Near and far planes of the 90-degree square projection used for each cube-map face.
constexpr float kCubeNear = 1.0f;
constexpr float kCubeFar = 1500.04f;
// Static environment cube shared by reflective objects when dynamic reflections are off.
const char* const kEnvironmentMap = "CUBEMAPS/envmap.dds";

// rfind starting at position 0 can only match at the start, so this is a prefix test.
bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// Strips spaces, tabs, CR and LF from both ends; text made only of these gives an empty string.
std::string Trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  const std::size_t last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

// Clearing the translation row keeps the skybox centred on the viewer while it still turns with
// the view.
Matrix WithoutTranslation(Matrix m) {
  m.m[3][0] = m.m[3][1] = m.m[3][2] = 0.0f;
  return m;
}

// The reflection across the plane n.p + d = 0 (n of unit length).
Matrix ReflectionAcross(render::Vec4 plane) {
  const float n[3] = {plane.x, plane.y, plane.z};
  Matrix r;
  // The upper 3x3 block is I - 2nn^T and the bottom row is -2dn, for points multiplied as row
  // vectors; for the plane y = 0 this simply negates y.
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) r.m[i][j] = (i == j ? 1.0f : 0.0f) - 2.0f * n[i] * n[j];
    r.m[3][i] = -2.0f * plane.w * n[i];
  }
  return r;
}

// Moves p back through the plane by twice its signed distance; with plane (0,1,0,-5) and p =
// (0,8,0), the distance is 3 and the result is (0,2,0).
Vec3 Reflect(Vec3 p, render::Vec4 plane) {
  const Vec3 n{plane.x, plane.y, plane.z};
  return p - n * (2.0f * (render::Dot(n, p) + plane.w));
}

// World position and radius of an object's bounding sphere.
void BoundingSphere(const model::BoundingBox& box, const Matrix& world, Vec3& centre, float& radius) {
  centre = render::TransformCoord(box.Centre(), world);
  // The radius is scaled by the longest basis row, so under a non-uniform scale the sphere still
  // encloses the box.
  float scale = 0.0f;
  for (int row = 0; row < 3; ++row)
    scale = std::max(scale, render::Length(Vec3{world.m[row][0], world.m[row][1], world.m[row][2]}));
  radius = box.Radius() * scale;
}

bool Visible(const CCamera& camera, const model::BoundingBox& box, const Matrix& world) {
  // An empty box has no extent to test, so the object is always drawn.
  if (box.empty) return true;
  Vec3 centre;
  float radius = 0.0f;
  BoundingSphere(box, world, centre, radius);
  return camera.SphereVisibility(centre, radius) != 0;
}

// Orientation is applied before translation, so the object turns about its own origin and is then
// moved to its position.
Matrix InstanceWorld(const Matrix& transform, Vec3 position) { return transform * render::Translation(position); }

} // namespace

CStage::CStage(CSettings& settings, CRefManager& resources)
    : settings_(settings), resources_(resources), lights_(&settings), camera_(settings) {
  // The camera starts at the defaults and is updated once with a tiny step, so its matrices are
  // valid before any Load.
  camera_.eye = kDefaultEye;
  camera_.target = kDefaultTarget;
  camera_.fieldOfView = kCameraFieldOfView;
  camera_.Update(0.001f);
}

CStage::~CStage() { Unload(); }

// A scene without meshes counts as empty unless some placement or a skybox was loaded.
bool CStage::HasContent() const {
  const bool geometry = scene_ && !scene_->Meshes().empty();
  return geometry || !models_.empty() || !animated_.empty() || skybox_;
}

// Every reference taken by a placement goes back to the resource manager, while animated objects
// are released through their own Release. Pointers are nulled and the lists cleared, so a second
// call releases nothing.
void CStage::Unload() {
  for (ModelInstance& instance : models_) {
    if (instance.model) resources_.Release(instance.model);
    if (instance.cube) resources_.Release(instance.cube);
  }
  for (AnimatedInstance& instance : animated_) {
    if (instance.object) instance.object->Release();
    if (instance.cube) resources_.Release(instance.cube);
  }
  models_.clear();
  animated_.clear();
  if (skybox_) resources_.Release(skybox_);
  skybox_ = nullptr;
  if (scene_) resources_.Release(scene_);
  scene_ = nullptr;
  path_.reset();
  pathParameter_ = 0.0f;
  // -1 makes the next round-robin reflection walk begin at index 0.
  modelCursor_ = animatedCursor_ = -1;
  lights_.Clear();
}

void CStage::Load(render::Device& device, const std::string& sceneFile) {
  // The camera is reset before loading, so a scene without CAMERA nodes starts from the defaults.
  camera_.eye = defaultEye_ = kDefaultEye;
  camera_.target = defaultTarget_ = kDefaultTarget;
  camera_.Update(0.001f);
  hasTarget_ = false;
  Unload();

  const bool reflections = settings_.GetInt(SettingId::SCENEREFLECTION) != 0;
  // The reflections setting decides whether the scene's mirrors get render targets.
  scene_ = GetScene(resources_, device, sceneFile, reflections);
  lights_.SetAmbient(scene_->Background());
  // A fixed white directional sun is added before the scene's own lights.
  SceneLight sun;
  sun.name = "SUN ";
  sun.type = kSceneLightDirectional;
  sun.colour = {1, 1, 1};
  sun.direction = {0.2f, -1.0f, -0.4f};
  lights_.Add(sun);

  // Placement files are resolved against the directory part of the scene file's normalized key.
  Instantiate(device, base::DirectoryPart(resources_.NormalizeKey(sceneFile)));
  camera_.Update(0.001f);
}

bool CStage::Exists(const std::string& file) const { return platform::FileExists(file); }

// The helper's user text names the file to place, and ext is its last four characters, so
// "TREES/OAK.TMD" gives ".TMD". Empty user text gives an empty file and an empty ext.
CStage::Placement CStage::ReadPlacement(const model::ModelHelper& helper, const std::string& baseDirectory) const {
  Placement node;
  node.name = base::ToUpper(helper.name);
  const std::string text = base::ToUpper(Trimmed(helper.userText));
  node.file = text.empty() ? std::string() : baseDirectory + text;
  node.ext = node.file.size() > 4 ? node.file.substr(node.file.size() - 4) : std::string();
  node.position = helper.position;
  node.transform = helper.orientation;
  return node;
}

// Any spline whose upper-cased name begins with CAMERAPATH becomes the camera path; emplace
// replaces an earlier one, so the last such spline found wins, nested ones included.
void CStage::TakeSplines(const std::vector<model::ModelSpline>& splines) {
  for (const model::ModelSpline& spline : splines) {
    const std::string name = base::ToUpper(spline.name);
    if (name.size() >= 10 && StartsWith(name, "CAMERAPATH")) path_.emplace(spline.origin, spline.points, spline.closed);
  }
}

// Objects without reflective subsets, or any object while cube mapping is off, get no cube. With
// dynamic reflections on, a dynamic cube of kDynamicCubeSize is requested and later re-rendered by
// RefreshDynamicCubes; otherwise the static map is used.
CCubeTexture* CStage::EnvironmentCube(render::Device& device, bool reflective, bool& dynamic) {
  dynamic = false;
  if (!reflective || settings_.GetInt(SettingId::CUBEMAPPING) == 0) return nullptr;
  if (settings_.GetInt(SettingId::DYNAMICREFLECTIONS) != 0) {
    dynamic = true;
    return resources_.CreateCubeTexture(device, kDynamicCubeSize, CCubeTexture::kDynamic);
  }
  return resources_.GetCubeTexture(device, kEnvironmentMap);
}

// The instance is pushed to the front, so callers read it back with models_.front().
bool CStage::PlaceModel(render::Device& device, const Placement& node, const std::string& key) {
  ModelInstance instance;
  instance.model = GetModel(resources_, device, key);
  instance.transform = node.transform;
  instance.position = node.position;
  instance.cube = EnvironmentCube(device, instance.model->HasReflectiveSubsets(), instance.dynamicCube);
  models_.push_front(instance);
  return true;
}

// The instance owns its object, and skinnedFactory_ is passed to the object's Load.
void CStage::PlaceAnimated(render::Device& device, const Placement& node) {
  AnimatedInstance instance;
  instance.object = std::make_unique<CAnimatedObject>();
  instance.object->Load(resources_, device, node.file, skinnedFactory_);
  instance.transform = node.transform;
  instance.position = node.position;
  instance.cube = EnvironmentCube(device, instance.object->HasReflectiveSubsets(), instance.dynamicCube);
  animated_.push_front(std::move(instance));
}

void CStage::Instantiate(render::Device& device, const std::string& baseDirectory) {
  TakeSplines(scene_->Splines());
  for (const model::ModelLight& record : scene_->Lights()) {
    SceneLight light;
    light.name = record.name;
    light.type = record.type;
    // The stored colour already includes the intensity, so a light of colour (1,0.5,0) and
    // intensity 2 becomes (2,1,0).
    light.colour = record.colour * record.intensity;
    light.position = record.position;
    light.direction = record.direction;
    light.range = kDefaultLightRange;
    const std::string text = base::ToUpper(record.userText);
    // User text such as "RANGE=250" overrides kDefaultLightRange; strtof stops at the first
    // character that is not part of a number, and a zero, negative, NaN or infinite result keeps
    // the default.
    if (const std::size_t at = text.find("RANGE="); at != std::string::npos) {
      const float range = std::strtof(text.c_str() + at + 6, nullptr);
      if (std::isfinite(range) && range > 0.0f) light.range = range;
    }
    lights_.Add(std::move(light));
  }
  for (const model::ModelHelper& helper : scene_->Helpers()) {
    const Placement node = ReadPlacement(helper, baseDirectory);
    // Top-level CAMERA and CAMERATARGET nodes also become the defaults; nested helpers move only
    // the current camera.
    if (node.name == "CAMERA") camera_.eye = defaultEye_ = node.position;
    if (node.name == "CAMERATARGET") {
      camera_.target = defaultTarget_ = node.position;
      hasTarget_ = true;
    }
    // A file is placed only if it exists; ext is compared with upper-case suffixes because the
    // user text was upper-cased.
    if (node.ext == ".TMD" && Exists(node.file)) {
      if (node.name == "SKYBOX") {
        // Only the first SKYBOX found is loaded, and later ones are ignored.
        if (!skybox_) skybox_ = GetModel(resources_, device, node.file);
      } else {
        const std::string key = resources_.NormalizeKey(node.file);
        PlaceModel(device, node, key);
        // The chain starts with this model's own key, so a model that names itself is caught at
        // the first nested level.
        std::vector<std::string> chain{key};
        // A copy is taken because the nested calls push further instances to the front.
        const ModelInstance placed = models_.front();
        if (placed.model)
          InstantiateNested(device, *placed.model, placed.transform, placed.position, baseDirectory, chain);
      }
    } else if ((node.ext == ".TAM" || node.ext == ".TSM") && Exists(node.file)) {
      PlaceAnimated(device, node);
    }
  }
  camera_.Update(0.001f);
}

// Helpers are read in the parent's space: positions are turned by the parent's orientation and
// offset by its position, and orientations are composed child first, then parent. Only .TMD and
// .TAM files are placed from inside a model.
void CStage::InstantiateNested(render::Device& device, const CModel& parent, const Matrix& parentTransform,
                               Vec3 parentPosition, const std::string& baseDirectory, std::vector<std::string>& chain) {
  TakeSplines(parent.Splines());
  for (const model::ModelHelper& helper : parent.Helpers()) {
    Placement node = ReadPlacement(helper, baseDirectory);
    if (node.name == "CAMERA") camera_.eye = node.position;
    if (node.name == "TARGET") {
      camera_.target = node.position;
      hasTarget_ = true;
    }
    if (!Exists(node.file)) continue;
    if (node.name == "SKYBOX" && node.ext == ".TMD") {
      if (!skybox_) skybox_ = GetModel(resources_, device, node.file);
      continue;
    }
    if (node.ext != ".TMD" && node.ext != ".TAM") continue;
    // A parent at (10,0,0) with identity orientation and a helper at (0,5,0) places the child at
    // (10,5,0).
    node.position = parentPosition + render::TransformNormal(helper.position, parentTransform);
    node.transform = helper.orientation * parentTransform;
    if (node.ext == ".TAM") {
      PlaceAnimated(device, node);
      continue;
    }
    // A model that names itself, directly or through a cycle, would nest for
    // ever: that placement is skipped.
    const std::string key = resources_.NormalizeKey(node.file);
    if (std::find(chain.begin(), chain.end(), key) != chain.end()) continue;
    // The chain holds the keys from the top-level model down, so one branch holds at most 16
    // models: the top one and 15 nested below it.
    if (static_cast<int>(chain.size()) >= kMaxNesting) continue;
    PlaceModel(device, node, key);
    const ModelInstance placed = models_.front();
    // The key is pushed only for this recursion and then popped, so sibling placements of the same
    // file are allowed and only ancestors block.
    chain.push_back(key);
    if (placed.model) InstantiateNested(device, *placed.model, placed.transform, placed.position, baseDirectory, chain);
    chain.pop_back();
  }
}

void CStage::Update(float dt) {
  // A NaN or infinite frame time counts as zero.
  if (!std::isfinite(dt)) dt = 0.0f;
  dt = std::min(dt, kMaxFrameTime);
  // A frame of no time (or a negative one) advances nothing.
  if (dt > 0.0f) {
    // dt = 0.016 gives ceil(1.6) = 2 substeps of 0.008, while dt = 0.3 gives min(5, 30) = 5
    // substeps of 0.06.
    const int steps = std::min(kMaxAnimationSteps, static_cast<int>(std::ceil(dt / kAnimationStep)));
    const float step = dt / static_cast<float>(steps);
    for (int i = 0; i < steps; ++i) {
      for (AnimatedInstance& instance : animated_)
        if (instance.object) instance.object->Update(step);
    }
  }
  if (path_) {
    pathParameter_ += std::max(dt, 0.0f) * kPathUnitsPerSecond * pathSpeed_;
    // Keep the parameter small; Evaluate wraps it anyway.
    if (path_->Length() > 0.0f && pathParameter_ > path_->Length())
      pathParameter_ = std::fmod(pathParameter_, path_->Length());
    // Without a target node the camera looks kLookAhead units further along the same path.
    camera_.eye = path_->Evaluate(pathParameter_);
    if (!hasTarget_) camera_.target = path_->Evaluate(pathParameter_ + kLookAhead);
  }
  // The camera is updated even without a path, so changes made directly to eye or target take
  // effect.
  camera_.Update(dt);
}

// Gives the direction toward the first directional light in the light list, taken into the
// object's local space through the inverse world matrix. A singular world falls back to identity,
// and with no directional light the result is +Y.
Vec3 CStage::SunDirection(const Matrix& world) const {
  Matrix inverse;
  if (!render::Inverse(world, inverse)) inverse = Matrix::Identity();
  for (const SceneLight& light : lights_.Lights()) {
    if (light.type == kSceneLightDirectional)
      return render::Normalize(render::TransformNormal(-light.direction, inverse));
  }
  return {0, 1, 0};
}

void CStage::DrawSkybox(render::Device& device, const Matrix& view) {
  if (!skybox_) return;
  const float radius = skybox_->Bounds().Radius();
  // A sky of no size cannot be scaled out to the far plane.
  if (!(radius > 0.0f)) return;
  // A far clip of 1000 and a sky radius of 50 give a scale of 19.
  const float scale = settings_.GetFloat(FloatSettingId::FARCLIP) / radius * kSkyboxFill;
  // Depth writes are off while the sky is drawn, so everything drawn later covers it.
  device.SetRenderState(render::RenderState::ZWriteEnable, 0);
  skybox_->Draw(device, render::Scaling(scale, scale, scale) * WithoutTranslation(view), Vec3{0, 1, 0});
  device.SetRenderState(render::RenderState::ZWriteEnable, 1);
}

// The culling camera is passed apart from the view, so mirror passes can cull with the mirrored
// camera. The lights are applied for each instance at its own position.
void CStage::DrawInstances(render::Device& device, const Matrix& view, const CCamera& culling) {
  for (ModelInstance& instance : models_) {
    if (!instance.model) continue;
    const Matrix world = InstanceWorld(instance.transform, instance.position);
    if (!Visible(culling, instance.model->Bounds(), world)) continue;
    lights_.Apply(device, world, instance.position);
    instance.model->Draw(device, world * view, instance.cube, SunDirection(world));
  }
  for (AnimatedInstance& instance : animated_) {
    if (!instance.object) continue;
    const Matrix world = InstanceWorld(instance.transform, instance.position);
    if (!Visible(culling, instance.object->Bounds(), world)) continue;
    lights_.Apply(device, world, instance.position);
    instance.object->Draw(device, world * view, instance.cube, SunDirection(world));
  }
}

// The skybox and static scene are drawn unlit and the instances lit, and lighting is left off
// afterwards.
void CStage::Draw(render::Device& device) {
  device.SetTransform(render::TransformType::Projection, camera_.Projection());
  device.SetTransform(render::TransformType::World, Matrix::Identity());
  device.SetRenderState(render::RenderState::Lighting, 0);
  DrawSkybox(device, camera_.View());
  if (scene_) scene_->Draw(device, camera_.View(), camera_.Projection());
  device.SetRenderState(render::RenderState::Lighting, 1);
  DrawInstances(device, camera_.View(), camera_);
  device.SetRenderState(render::RenderState::Lighting, 0);
}

// Runs before Draw each frame; the scene's PrepareFrame comes before the mirrors are rendered.
void CStage::PrepareReflections(render::Device& device) {
  if (!scene_) return;
  scene_->PrepareFrame();
  if (settings_.GetInt(SettingId::SCENEREFLECTION) != 0 && scene_->HasMirrors()) RenderMirrors(device);
  RefreshDynamicCubes(device);
}

// Projection, view and cull mode are saved here and restored after every mirror is done.
void CStage::RenderMirrors(render::Device& device) {
  const Matrix savedProjection = device.GetTransform(render::TransformType::Projection);
  const Matrix savedView = device.GetTransform(render::TransformType::View);
  const std::uint32_t savedCull = device.GetRenderState(render::RenderState::CullMode);
  // The mirrors are rendered with the camera's own projection, the one their
  // lookup uses (ReflectionTextureMatrix), so the picture lines up with the
  // view at any field of view.
  device.SetTransform(render::TransformType::Projection, camera_.Projection());
  // A reflection turns the winding of every triangle around; drawing
  // without culling stays so.
  if (savedCull == static_cast<std::uint32_t>(render::CullMode::Clockwise))
    device.SetRenderState(render::RenderState::CullMode, render::CullMode::CounterClockwise);
  else if (savedCull == static_cast<std::uint32_t>(render::CullMode::CounterClockwise))
    device.SetRenderState(render::RenderState::CullMode, render::CullMode::Clockwise);
  for (const scene::Mirror& mirror : scene_->Mirrors()) {
    CMaterial* material = mirror.material;
    if (!material || !material->GetRenderTargetTexture() || !material->BeginRenderTarget()) continue;
    // With a skybox the sky covers the whole target, so only depth needs clearing; without one the
    // colour is cleared to opaque black.
    const std::uint32_t flags = skybox_ ? render::clear::kZBuffer : render::clear::kZBuffer | render::clear::kTarget;
    device.Clear(flags, 0xFF000000u, 1.0f, 0);
    device.SetRenderState(render::RenderState::Lighting, 0);
    // The reflection is applied to world points before the camera's view.
    const Matrix view = ReflectionAcross(mirror.plane) * camera_.View();
    // The mirrored camera serves only to cull instances in this pass. Its up vector is reflected
    // as the point eye + up, then made relative to the reflected eye.
    CCamera mirrored(settings_);
    mirrored.fieldOfView = camera_.fieldOfView;
    mirrored.eye = Reflect(camera_.eye, mirror.plane);
    mirrored.target = Reflect(camera_.target, mirror.plane);
    mirrored.up = Reflect(camera_.eye + camera_.up, mirror.plane) - mirrored.eye;
    mirrored.Update();
    // Keep only what lies at least a unit in front of the mirror.
    const float clip[4] = {mirror.plane.x, mirror.plane.y, mirror.plane.z, mirror.plane.w - 1.0f};
    device.SetClipPlane(0, clip);
    device.SetRenderState(render::RenderState::ClipPlaneEnable, 1);
    DrawSkybox(device, view);
    scene_->Draw(device, view, camera_.Projection());
    // The clip plane covers the sky and static scene only; instances are culled by the mirrored
    // camera alone.
    device.SetRenderState(render::RenderState::ClipPlaneEnable, 0);
    device.SetRenderState(render::RenderState::Lighting, 1);
    DrawInstances(device, view, mirrored);
    device.SetRenderState(render::RenderState::Lighting, 0);
    material->EndRenderTarget();
  }
  device.SetRenderState(render::RenderState::CullMode, savedCull);
  device.SetTransform(render::TransformType::Projection, savedProjection);
  device.SetTransform(render::TransformType::View, savedView);
}

// Renders six 90-degree views from position into the cube, in the order +right, -right, +up, -up,
// +forward, -forward of the camera basis.
void CStage::RenderCube(render::Device& device, CCubeTexture& cube, Vec3 position) {
  if (!cube.BeginCube()) return;
  device.SetTransform(render::TransformType::Projection,
                      render::PerspectiveFovLH(render::kPi / 2.0f, 1.0f, kCubeNear, kCubeFar));
  // The faces follow the camera's axes: reflections are looked up with
  // camera-space vectors.
  const Matrix& b = camera_.Basis();
  const Vec3 right{b.m[0][0], b.m[0][1], b.m[0][2]};
  const Vec3 up{b.m[1][0], b.m[1][1], b.m[1][2]};
  const Vec3 forward{b.m[2][0], b.m[2][1], b.m[2][2]};
  const Vec3 look[6] = {right, -right, up, -up, forward, -forward};
  // The up and down faces take the forward axis as up, since an up vector parallel to the look
  // direction cannot define a view.
  const Vec3 faceUp[6] = {up, up, -forward, forward, up, up};
  device.SetRenderState(render::RenderState::Lighting, 0);
  for (std::uint32_t face = 0; face < 6; ++face) {
    if (!cube.Face(face)) continue;
    device.Clear(skybox_ ? render::clear::kZBuffer : render::clear::kZBuffer | render::clear::kTarget, 0xFF000000u,
                 1.0f, 0);
    const Matrix view = render::LookAtLH(position, position + look[face], faceUp[face]);
    DrawSkybox(device, view);
    if (scene_) scene_->Draw(device, view, camera_.Projection());
  }
  cube.End();
  // Counts each call that got past BeginCube, even when some faces were skipped.
  ++cubeRefreshes_;
}

// Re-renders at most one visible dynamic cube from each list per call, walking round-robin from
// the saved cursors, so the cost per frame stays bounded. The transforms are restored only if a
// cube was drawn.
void CStage::RefreshDynamicCubes(render::Device& device) {
  const Matrix savedProjection = device.GetTransform(render::TransformType::Projection);
  const Matrix savedView = device.GetTransform(render::TransformType::View);
  bool drew = false;
  // With cursor 2 and four instances, indices 3, 0, 1 and 2 are tried in that order.
  const int animatedPick = NextReflectionIndex(animatedCursor_, animated_.size(), [&](std::size_t i) {
    const AnimatedInstance& instance = animated_[i];
    return instance.dynamicCube && instance.cube && instance.object &&
           Visible(camera_, instance.object->Bounds(), InstanceWorld(instance.transform, instance.position));
  });
  if (animatedPick >= 0) {
    animatedCursor_ = animatedPick;
    AnimatedInstance& instance = animated_[static_cast<std::size_t>(animatedPick)];
    RenderCube(device, *instance.cube, instance.position);
    drew = true;
  }
  const int modelPick = NextReflectionIndex(modelCursor_, models_.size(), [&](std::size_t i) {
    const ModelInstance& instance = models_[i];
    return instance.dynamicCube && instance.cube && instance.model &&
           Visible(camera_, instance.model->Bounds(), InstanceWorld(instance.transform, instance.position));
  });
  if (modelPick >= 0) {
    modelCursor_ = modelPick;
    ModelInstance& instance = models_[static_cast<std::size_t>(modelPick)];
    RenderCube(device, *instance.cube, instance.position);
    drew = true;
  }
  if (drew) {
    device.SetTransform(render::TransformType::Projection, savedProjection);
    device.SetTransform(render::TransformType::View, savedView);
  }
}
