// Drawing the static geometry of a scene: the model renderer's bucket scheme
// with pre-lit vertex colours, light maps on a second coordinate set, and
// planar mirrors looked up at each pixel's own screen position.

#include "scene/scene_geometry.h"

#include "model/material_states.h"

#include "render/cube_texture.h"
#include "render/material.h"
#include "settings/settings.h"

namespace scene {
namespace {

using model::RenderMode;
using render::RenderState;
using render::TextureOp;
using render::TextureStageState;
namespace texarg = render::texarg;

// Texture ops are handed to the device as raw 32-bit values.
constexpr std::uint32_t U(TextureOp op) { return static_cast<std::uint32_t>(op); }

// These are the defaults used when no settings object is given; threeStages comes from the device
// caps either way.
struct SceneDrawSettings {
  bool sceneReflection = true;
  bool cubeMapping = true;
  bool normalMapping = true;
  bool alphaWrite = true;
  std::uint32_t mipFilter = 2;
  std::uint32_t clampUVs = 3;
  bool threeStages = true;
};

SceneDrawSettings ReadSettings(const CSettings* settings, const render::Caps& caps) {
  SceneDrawSettings s;
  // Three stages need both three simultaneous textures and three blend stages.
  s.threeStages = caps.maxSimultaneousTextures >= 3 && caps.maxTextureBlendStages >= 3;
  if (!settings) return s;
  s.sceneReflection = settings->GetInt(SettingId::SCENEREFLECTION) != 0;
  s.cubeMapping = settings->GetInt(SettingId::CUBEMAPPING) != 0;
  s.normalMapping = settings->GetInt(SettingId::NORMALMAPPING) != 0;
  s.alphaWrite = settings->GetInt(SettingId::ALPHAWRITE) != 0;
  s.mipFilter = static_cast<std::uint32_t>(settings->GetInt(SettingId::MIPFILTER));
  s.clampUVs = static_cast<std::uint32_t>(settings->GetInt(SettingId::CLAMPUVS));
  return s;
}

void Colour(render::Device& d, std::uint32_t stage, TextureOp op, std::uint32_t a1, std::uint32_t a2) {
  d.SetTextureStageState(stage, TextureStageState::ColorOp, U(op));
  d.SetTextureStageState(stage, TextureStageState::ColorArg1, a1);
  d.SetTextureStageState(stage, TextureStageState::ColorArg2, a2);
}
void Alpha(render::Device& d, std::uint32_t stage, TextureOp op, std::uint32_t a1, std::uint32_t a2) {
  d.SetTextureStageState(stage, TextureStageState::AlphaOp, U(op));
  d.SetTextureStageState(stage, TextureStageState::AlphaArg1, a1);
  d.SetTextureStageState(stage, TextureStageState::AlphaArg2, a2);
}
void Blend(render::Device& d, render::Blend source, render::Blend destination) {
  d.SetRenderState(RenderState::SrcBlend, static_cast<std::uint32_t>(source));
  d.SetRenderState(RenderState::DestBlend, static_cast<std::uint32_t>(destination));
}
void StageOff(render::Device& d, std::uint32_t stage) {
  Colour(d, stage, TextureOp::Disable, texarg::kTexture, texarg::kCurrent);
  Alpha(d, stage, TextureOp::Disable, texarg::kTexture, texarg::kCurrent);
  d.SetTexture(stage, nullptr);
}

// Only a flip-book or scroll animation needs a texture transform.
bool Animated(const TextureAnimation& a) { return a.flipBook || a.scroll; }

// How a bucket's stages are set up around the material set-ups.
enum class SetUp {
  Plain,
  NormalMapped,
  Mirror,
  ImageReflection
};

// Draws one scene's buckets in a fixed order for one frame. It caches the bound mesh, the vertex
// format and the light-map stage across subsets and buckets, so repeated device calls are skipped.
class SceneDrawer {
public:
  // The reflection texture may be null; mirror subsets then use their material's render target.
  SceneDrawer(render::Device& device, const CScene& scene, const SceneDrawSettings& settings,
              render::Texture* reflection)
      : d_(device), scene_(scene), s_(settings), reflection_(reflection) {}

  void Run(const render::Matrix& reflectionMatrix);

private:
  // Records what ApplyMaterial set, so that UndoMaterial reverses exactly that. set stays false
  // for a null or unloaded material.
  struct Applied {
    const CMaterial* material = nullptr;
    bool set = false;
    model::MaterialStates states;
  };

  const std::vector<std::uint32_t>& Bucket(RenderMode mode) const {
    return scene_.Buckets()[static_cast<std::size_t>(mode)];
  }
  // Lets the bucket draws skip their state set-up and restore when none of their subsets would be
  // drawn.
  bool HasVisible(RenderMode mode) const {
    for (std::uint32_t i : Bucket(mode))
      if (scene_.Subsets()[i].visible) return true;
    return false;
  }

  void BindMesh(std::uint32_t index) {
    // boundMesh_ starts at 0xFFFFFFFF, so the first call always binds.
    if (index == boundMesh_) return;
    const SceneMesh& mesh = scene_.Meshes()[index];
    // The vertex format is set only when it changes, even when the mesh does change.
    if (mesh.format != boundFormat_) d_.SetVertexFormat(mesh.format);
    boundFormat_ = mesh.format;
    d_.SetStreamSource(mesh.vertexBuffer.get(), mesh.stride);
    d_.SetIndices(mesh.indexBuffer.get(), 0);
    boundMesh_ = index;
  }

  // Tells whether stage 1 already holds a texture (the base under normal mapping, the fourth
  // image, or a reflection), which pushes the light map to stage 2.
  bool UsesThreeStages(const CMaterial& material, SetUp setUp) const {
    const MaterialFlags& f = material.Flags();
    if (setUp == SetUp::NormalMapped && s_.normalMapping && f.image3Loaded) return true;
    if (f.image4Loaded) return true;
    return f.reflective && (material.GetRenderTargetTexture() || reflection_);
  }

  Applied ApplyMaterial(const CMaterial* material, SetUp setUp);
  void UndoMaterial(const Applied& applied);
  void ApplyLightMap(const SceneSubset& subset, SetUp setUp);
  void DrawBucket(RenderMode mode, SetUp setUp);
  void DrawMirrorBucket(RenderMode mode, const render::Matrix& reflectionMatrix);
  void DrawImageReflectionBucket(RenderMode mode);
  void DrawOverlays(std::uint32_t kind);

  render::Device& d_;
  const CScene& scene_;
  const SceneDrawSettings& s_;
  render::Texture* reflection_;
  std::uint32_t boundMesh_ = 0xFFFFFFFFu;
  std::uint32_t boundFormat_ = 0;
  // Stage 0 always carries the base, so 0 can mark the absence of a light map.
  std::uint32_t lightMapStage_ = 0; // 0: none set
  const CMaterial* lightMap_ = nullptr;
};

SceneDrawer::Applied SceneDrawer::ApplyMaterial(const CMaterial* material, SetUp setUp) {
  Applied applied;
  applied.material = material;
  if (!material || !material->IsLoaded()) return applied;
  applied.set = true;
  const MaterialFlags& flags = material->Flags();
  d_.SetMaterial(material->Lighting());
  render::Texture* base = material->BaseDeviceTexture();
  std::uint32_t baseStage = 0;
  // Normal mapping puts image3 in stage 0 for the dot product and moves the base to stage 1, so
  // the material states are applied from stage 1.
  if (setUp == SetUp::NormalMapped && s_.normalMapping && flags.image3Loaded) {
    d_.SetTexture(0, material->GetImage3() ? material->GetImage3()->GetTexture() : nullptr);
    d_.SetTexture(1, base);
    baseStage = 1;
  } else {
    // Without a base texture, the second image serves as stage 0's texture.
    d_.SetTexture(0, base ? base : material->Image2DeviceTexture());
    if (flags.image4Loaded && material->GetImage4())
      d_.SetTexture(1, material->GetImage4()->GetTexture());
    else if (setUp == SetUp::Mirror)
      d_.SetTexture(1, reflection_ ? reflection_ : material->GetRenderTargetTexture());
  }
  applied.states = model::ApplyMaterialStates(d_, *material, baseStage);
  return applied;
}

void SceneDrawer::UndoMaterial(const Applied& applied) {
  if (!applied.set) return;
  model::UndoMaterialStates(d_, applied.states);
}

void SceneDrawer::ApplyLightMap(const SceneSubset& subset, SetUp setUp) {
  const CMaterial* wanted = subset.lightMap;
  const CMaterial* material = subset.material;
  // With only two stages, a mirrored subset that has a base texture has no stage left for its
  // light map, so it is drawn without one.
  if (wanted && material && setUp == SetUp::Mirror && s_.sceneReflection && !s_.threeStages &&
      material->Flags().baseLoaded)
    wanted = nullptr;
  // A light map with no device texture counts as none.
  if (wanted && !wanted->BaseDeviceTexture()) wanted = nullptr;
  const std::uint32_t stage = wanted && material && UsesThreeStages(*material, setUp) ? 2 : 1;
  // When the same map is wanted at the same stage, or no map was set and none is wanted, nothing
  // changes. Runs of subsets that share a light map therefore set no states.
  if (wanted == lightMap_ && (!wanted || stage == lightMapStage_)) return;
  if (lightMap_) {
    // The old stage is turned off and its coordinate index reset before a different map or stage
    // is set.
    StageOff(d_, lightMapStage_);
    d_.SetTextureStageState(lightMapStage_, TextureStageState::TexCoordIndex, 0);
  }
  lightMap_ = wanted;
  lightMapStage_ = wanted ? stage : 0;
  if (!wanted) return;
  d_.SetTexture(stage, wanted->BaseDeviceTexture());
  // Light maps read the second texture coordinate set.
  d_.SetTextureStageState(stage, TextureStageState::TexCoordIndex, 1);
  // Modulate2x doubles the product, so a mid-grey light-map texel (128) leaves the colour almost
  // unchanged and brighter texels brighten it.
  Colour(d_, stage, TextureOp::Modulate2x, texarg::kTexture, texarg::kCurrent);
  Alpha(d_, stage, TextureOp::SelectArg1, texarg::kCurrent, texarg::kCurrent);
}

void SceneDrawer::DrawBucket(RenderMode mode, SetUp setUp) {
  Applied applied;
  bool any = false;
  for (std::uint32_t index : Bucket(mode)) {
    const SceneSubset& subset = scene_.Subsets()[index];
    if (!subset.visible) continue;
    BindMesh(subset.mesh);
    // Consecutive subsets with the same material keep its texture set-up and only reload the
    // lighting material. A new material first undoes the previous one's states.
    if (!any || subset.material != applied.material) {
      if (any) UndoMaterial(applied);
      applied = ApplyMaterial(subset.material, setUp);
      any = true;
    } else if (applied.set) {
      d_.SetMaterial(subset.material->Lighting());
    }
    ApplyLightMap(subset, setUp);
    // The vertex range minVertex..maxVertex is inclusive, hence the + 1: 10..19 gives 10 vertices.
    d_.DrawIndexedPrimitive(render::PrimitiveType::TriangleList, subset.minVertex,
                            subset.maxVertex - subset.minVertex + 1, subset.firstIndex, subset.triangleCount);
  }
  if (any) UndoMaterial(applied);
  // The light map is cleared at the end of each bucket, so the next bucket's stage set-up starts
  // without it.
  if (lightMap_) {
    StageOff(d_, lightMapStage_);
    d_.SetTextureStageState(lightMapStage_, TextureStageState::TexCoordIndex, 0);
    lightMap_ = nullptr;
    lightMapStage_ = 0;
  }
}

void SceneDrawer::DrawMirrorBucket(RenderMode mode, const render::Matrix& reflectionMatrix) {
  // Returns before touching any state when no subset in the bucket would be drawn.
  if (!HasVisible(mode)) return;
  // With scene reflection off, mirrors are drawn as plain opaque subsets.
  if (!s_.sceneReflection) {
    DrawBucket(mode, SetUp::Plain);
    return;
  }
  // Stage 1 projects each camera-space position through the reflection matrix, so every pixel
  // samples the reflection texture at its own screen position.
  d_.SetTransform(render::TextureTransform(1), reflectionMatrix);
  d_.SetTextureStageState(1, TextureStageState::TexCoordIndex, render::texcoord::kCameraSpacePosition);
  d_.SetTextureStageState(1, TextureStageState::TextureTransformFlags,
                          render::ttff::kCount3 | render::ttff::kProjected);
  // The reflection lookup uses no mipmaps, and its address mode comes from CLAMPUVS.
  d_.SetTextureStageState(1, TextureStageState::MipFilter, render::TextureFilter::None);
  d_.SetTextureStageState(1, TextureStageState::AddressU, s_.clampUVs);
  d_.SetTextureStageState(1, TextureStageState::AddressV, s_.clampUVs);
  // Stage 0 takes its alpha from the base texture. Stage 1's ModulateAlphaAddColor then uses that
  // alpha to scale the reflection it adds to the colour.
  Alpha(d_, 0, TextureOp::SelectArg1, texarg::kTexture, texarg::kCurrent);
  Colour(d_, 1, TextureOp::ModulateAlphaAddColor, texarg::kCurrent, texarg::kTexture);
  Alpha(d_, 1, TextureOp::SelectArg1, texarg::kCurrent, texarg::kCurrent);
  DrawBucket(mode, SetUp::Mirror);
  // Puts stage 1 and stage 0's alpha back to what the other buckets expect: off, coordinate set 0,
  // no transform, wrap addressing, the MIPFILTER setting and diffuse alpha.
  StageOff(d_, 1);
  d_.SetTextureStageState(1, TextureStageState::TexCoordIndex, 0);
  d_.SetTextureStageState(1, TextureStageState::TextureTransformFlags, render::ttff::kDisable);
  d_.SetTextureStageState(1, TextureStageState::AddressU, render::TextureAddress::Wrap);
  d_.SetTextureStageState(1, TextureStageState::AddressV, render::TextureAddress::Wrap);
  d_.SetTextureStageState(1, TextureStageState::MipFilter, s_.mipFilter);
  Alpha(d_, 0, TextureOp::SelectArg1, texarg::kDiffuse, texarg::kCurrent);
}

void SceneDrawer::DrawImageReflectionBucket(RenderMode mode) {
  if (!HasVisible(mode)) return;
  if (!s_.cubeMapping) {
    DrawBucket(mode, SetUp::Plain);
    return;
  }
  // The cube lookup uses the camera-space reflection vector as stage 1's coordinate. Its texture
  // is the material's fourth image, bound in ApplyMaterial.
  d_.SetTextureStageState(1, TextureStageState::TexCoordIndex, render::texcoord::kCameraSpaceReflectionVector);
  Alpha(d_, 0, TextureOp::SelectArg1, texarg::kTexture, texarg::kCurrent);
  Colour(d_, 1, TextureOp::ModulateAlphaAddColor, texarg::kCurrent, texarg::kTexture);
  Alpha(d_, 1, TextureOp::SelectArg1, texarg::kCurrent, texarg::kCurrent);
  DrawBucket(mode, SetUp::ImageReflection);
  StageOff(d_, 1);
  d_.SetTextureStageState(1, TextureStageState::TexCoordIndex, 0);
  Alpha(d_, 0, TextureOp::SelectArg1, texarg::kDiffuse, texarg::kCurrent);
}

void SceneDrawer::DrawOverlays(std::uint32_t kind) {
  // Overlays walk every bucket in bucket order. No material is applied: only the second image is
  // bound to stage 0, under whatever states the caller left.
  for (const auto& bucket : scene_.Buckets()) {
    for (std::uint32_t index : bucket) {
      const SceneSubset& subset = scene_.Subsets()[index];
      const CMaterial* material = subset.material;
      if (!subset.visible || !material) continue;
      const MaterialFlags& flags = material->Flags();
      // A video base counts as a loaded base.
      const bool baseLoaded = flags.baseLoaded || material->GetBaseVideo();
      if (!baseLoaded || !flags.image2Loaded || material->OverlayKind() != kind) continue;
      BindMesh(subset.mesh);
      d_.SetTexture(0, material->Image2DeviceTexture());
      const bool animated = Animated(material->Animation(1));
      if (animated) {
        // The second image's animation matrix moves its coordinates, and the transform flag is
        // turned off again after each draw.
        d_.SetTransform(render::TextureTransform(0), material->AnimationMatrix(1));
        d_.SetTextureStageState(0, TextureStageState::TextureTransformFlags, render::ttff::kCount2);
      }
      d_.DrawIndexedPrimitive(render::PrimitiveType::TriangleList, subset.minVertex,
                              subset.maxVertex - subset.minVertex + 1, subset.firstIndex, subset.triangleCount);
      if (animated) d_.SetTextureStageState(0, TextureStageState::TextureTransformFlags, render::ttff::kDisable);
    }
  }
}

void SceneDrawer::Run(const render::Matrix& reflectionMatrix) {
  // Opaque things.
  DrawBucket(RenderMode::Opaque, SetUp::Plain);
  // Under normal mapping, stage 0 takes the dot product of the normal map and the diffuse colour,
  // and stage 1 combines that with the base texture by AddSigned. Both are restored afterwards.
  if (s_.normalMapping && HasVisible(RenderMode::NormalMapped)) {
    Colour(d_, 0, TextureOp::DotProduct3, texarg::kTexture, texarg::kDiffuse);
    Colour(d_, 1, TextureOp::AddSigned, texarg::kTexture, texarg::kCurrent);
    DrawBucket(RenderMode::NormalMapped, SetUp::NormalMapped);
    Colour(d_, 0, TextureOp::Modulate, texarg::kTexture, texarg::kDiffuse);
    StageOff(d_, 1);
  } else {
    // With normal mapping off, this bucket is drawn like the opaque one.
    DrawBucket(RenderMode::NormalMapped, SetUp::Plain);
  }
  DrawMirrorBucket(RenderMode::Reflective, reflectionMatrix);
  DrawImageReflectionBucket(RenderMode::ReflectiveImage);

  // Transparent things.
  const bool anyAlpha =
      HasVisible(RenderMode::AlphaFirst) || HasVisible(RenderMode::Alpha) || HasVisible(RenderMode::AlphaLast);
  if (anyAlpha) {
    // Stage 0 takes alpha from the texture, with no mip filter, and blending is standard
    // source-over.
    Alpha(d_, 0, TextureOp::SelectArg1, texarg::kTexture, texarg::kCurrent);
    d_.SetTextureStageState(0, TextureStageState::MipFilter, render::TextureFilter::None);
    d_.SetRenderState(RenderState::AlphaBlendEnable, 1);
    Blend(d_, render::Blend::SrcAlpha, render::Blend::InvSrcAlpha);
    if (s_.alphaWrite) {
      // With ALPHAWRITE, the first two alpha buckets drop texels of alpha 50 or less, so those
      // texels neither draw nor write depth. The last bucket drops only alpha 0 and 1.
      d_.SetRenderState(RenderState::AlphaTestEnable, 1);
      d_.SetRenderState(RenderState::AlphaFunc, render::CompareFunc::Greater);
      d_.SetRenderState(RenderState::AlphaRef, 50);
    }
    DrawBucket(RenderMode::AlphaFirst, SetUp::Plain);
    DrawBucket(RenderMode::Alpha, SetUp::Plain);
    if (s_.alphaWrite) d_.SetRenderState(RenderState::AlphaRef, 1);
    // Depth writes stay off from here until the final restore, including for the late reflective
    // buckets.
    d_.SetRenderState(RenderState::ZWriteEnable, 0);
    d_.SetTextureStageState(0, TextureStageState::MipFilter, s_.mipFilter);
    DrawBucket(RenderMode::AlphaLast, SetUp::Plain);
    Alpha(d_, 0, TextureOp::SelectArg1, texarg::kDiffuse, texarg::kCurrent);
  }

  // Multiplicative layer.
  d_.SetRenderState(RenderState::AlphaBlendEnable, 1);
  // Zero/SrcColor multiplies the frame by the drawn colour: a mid-grey texel halves what lies
  // behind it.
  Blend(d_, render::Blend::Zero, render::Blend::SrcColor);
  Colour(d_, 0, TextureOp::Modulate, texarg::kTexture, texarg::kDiffuse);
  Alpha(d_, 0, TextureOp::SelectArg1, texarg::kDiffuse, texarg::kCurrent);
  d_.SetRenderState(RenderState::ZWriteEnable, 0);
  DrawBucket(RenderMode::FilterOnly, SetUp::Plain);
  DrawOverlays(CMaterial::kOverlayMultiplicative);

  // Additive layer.
  Blend(d_, render::Blend::One, render::Blend::One);
  DrawBucket(RenderMode::SelfIllumOnly, SetUp::Plain);
  Alpha(d_, 0, TextureOp::SelectArg1, texarg::kTexture, texarg::kCurrent);

  // Late reflective buckets.
  d_.SetRenderState(RenderState::AlphaBlendEnable, 0);
  Blend(d_, render::Blend::One, render::Blend::Zero);
  DrawMirrorBucket(RenderMode::ReflectiveLast, reflectionMatrix);
  DrawImageReflectionBucket(RenderMode::ReflectiveImageLast);

  // Additive overlays.
  d_.SetRenderState(RenderState::AlphaBlendEnable, 1);
  Blend(d_, render::Blend::One, render::Blend::One);
  Colour(d_, 0, TextureOp::Modulate, texarg::kTexture, texarg::kDiffuse);
  DrawOverlays(CMaterial::kOverlayAdditive);

  // Back to the default state.
  Colour(d_, 0, TextureOp::Modulate, texarg::kTexture, texarg::kCurrent);
  Alpha(d_, 0, TextureOp::SelectArg1, texarg::kDiffuse, texarg::kCurrent);
  d_.SetRenderState(RenderState::ZWriteEnable, 1);
  d_.SetRenderState(RenderState::AlphaBlendEnable, 0);
  Blend(d_, render::Blend::One, render::Blend::Zero);
  if (s_.alphaWrite) d_.SetRenderState(RenderState::AlphaTestEnable, 0);
}

} // namespace

// Example: aspect 16/9 and a 90 degree field of view give m[0][0] = 0.281. A point at x = z = 10
// then maps to u = 0.281 + 0.502 = 0.783 after the divide.
render::Matrix ReflectionTextureMatrix(const render::Matrix& projection) {
  // x' = x cot(fov/2) / aspect, y' = y cot(fov/2), w' = z (near 0, depth
  // scale 1), then into texture space: u = 0.5 x'/w' + 0.5 + 1/512, v = -0.5
  // y'/w' + 0.5 + 1/512; the third coordinate carries w' for the divide.
  constexpr float kOffset = 0.5f + 1.0f / 512.0f;
  render::Matrix m;
  m.m[0][0] = 0.5f * projection.m[0][0];
  m.m[1][1] = -0.5f * projection.m[1][1];
  m.m[2][0] = kOffset;
  m.m[2][1] = kOffset;
  m.m[2][2] = 1.0f;
  m.m[3][3] = 0.0f;
  return m;
}

void CScene::Draw(render::Device& device, const render::Matrix& view, const render::Matrix& projection,
                  render::Texture* reflectionTexture) {
  // An empty scene sets no transforms.
  if (meshes_.empty()) return;
  // Settings are read on each draw, so a changed setting applies to the next frame.
  const SceneDrawSettings settings = ReadSettings(settings_, device.GetCaps());
  device.SetTransform(render::TransformType::View, view);
  // Vertices are drawn as stored, with an identity world transform; only the view is applied.
  device.SetTransform(render::TransformType::World, render::Matrix::Identity());
  // The drawer is a temporary that holds references to these settings and this scene only while
  // Run executes.
  SceneDrawer(device, *this, settings, reflectionTexture).Run(ReflectionTextureMatrix(projection));
}

} // namespace scene
