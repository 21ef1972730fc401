/*
 * Draws a model's visible subsets bucket by bucket, changing device state between passes.
 * DrawModel binds the buffers and transforms, then a short-lived Drawer runs a fixed pass
 * sequence. In that sequence, DrawBucket applies a subset's material only when it differs from the
 * previous visible subset's, and undoes it when the run ends. The normal-mapped, reflective and
 * specular-mask passes set their stages through a StateUndo, which records each old value and
 * restores all of them in reverse order when it leaves scope. The alpha, layer and overlay passes
 * set state directly, and the end of Run sets stage, blend and depth-write states back to the
 * caller's default.
 */
#include "model/model_draw.h"

#include "model/material_states.h"

#include <cmath>
#include <vector>

#include "render/cube_texture.h"
#include "render/material.h"
#include "render/setting_enums.h"
#include "settings/settings.h"

namespace model {
namespace {

using render::RenderState;
using render::TextureOp;
using render::TextureStageState;
namespace texarg = render::texarg;

// Converts an enum to the 32-bit value the device's state setters take.
constexpr std::uint32_t U(TextureOp op) { return static_cast<std::uint32_t>(op); }
constexpr std::uint32_t U(render::Blend blend) { return static_cast<std::uint32_t>(blend); }

// Sets states and remembers what they were, so a set-up can be undone in
// reverse order.
class StateUndo {
public:
  // Holds a reference to the device, so it must not outlive it; each set-up method reads the old
  // value before writing the new one.
  explicit StateUndo(render::Device& device) : device_(device) {}
  // Restores whatever is still recorded when the object leaves scope, so each pass that declares
  // one ends with the device as it found it.
  ~StateUndo() { Undo(); }
  StateUndo(const StateUndo&) = delete;
  StateUndo& operator=(const StateUndo&) = delete;

  // The old value is pushed before the write. If SpecularEnable is 1 and is set to 0 twice, the
  // records hold 1 then 0; undoing in reverse writes 0, then 1, so the value from before the first
  // set wins.
  void Render(RenderState state, std::uint32_t value) {
    saved_.push_back({Kind::Render, 0, static_cast<std::uint32_t>(state), device_.GetRenderState(state), nullptr});
    device_.SetRenderState(state, value);
  }
  void Stage(std::uint32_t stage, TextureStageState state, std::uint32_t value) {
    saved_.push_back(
        {Kind::Stage, stage, static_cast<std::uint32_t>(state), device_.GetTextureStageState(stage, state), nullptr});
    device_.SetTextureStageState(stage, state, value);
  }
  // Keeps the texture pointer the stage had and puts that same pointer back on undo.
  void Texture(std::uint32_t stage, render::Texture* texture) {
    saved_.push_back({Kind::Texture, stage, 0, 0, device_.GetTexture(stage)});
    device_.SetTexture(stage, texture);
  }
  void Colour(std::uint32_t stage, TextureOp op, std::uint32_t arg1, std::uint32_t arg2) {
    Stage(stage, TextureStageState::ColorOp, U(op));
    Stage(stage, TextureStageState::ColorArg1, arg1);
    Stage(stage, TextureStageState::ColorArg2, arg2);
  }
  // Like Colour but for alpha; arg2 defaults to the current result of the earlier stages.
  void Alpha(std::uint32_t stage, TextureOp op, std::uint32_t arg1, std::uint32_t arg2 = texarg::kCurrent) {
    Stage(stage, TextureStageState::AlphaOp, U(op));
    Stage(stage, TextureStageState::AlphaArg1, arg1);
    Stage(stage, TextureStageState::AlphaArg2, arg2);
  }
  // Walks the records newest first so repeated sets unwind correctly, then clears them so the
  // destructor's call after an explicit Undo changes nothing.
  void Undo() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      switch (it->kind) {
        case Kind::Render:
          device_.SetRenderState(static_cast<RenderState>(it->state), it->value);
          break;
        case Kind::Stage:
          device_.SetTextureStageState(it->stage, static_cast<TextureStageState>(it->state), it->value);
          break;
        case Kind::Texture:
          device_.SetTexture(it->stage, it->texture);
          break;
      }
    }
    saved_.clear();
  }

private:
  enum class Kind {
    Render,
    Stage,
    Texture
  };
  // One recorded change: stage is used by stage and texture records, state holds the enum as an
  // integer, value the previous state value, and texture the previous texture of a texture record.
  struct Saved {
    Kind kind;
    std::uint32_t stage;
    std::uint32_t state;
    std::uint32_t value;
    render::Texture* texture;
  };
  render::Device& device_;
  std::vector<Saved> saved_;
};

// Unlike StateUndo, these helpers write without recording; the passes using them rely on Run's
// final reset or on later passes setting the same states.
void SetColour(render::Device& d, std::uint32_t stage, TextureOp op, std::uint32_t arg1, std::uint32_t arg2) {
  d.SetTextureStageState(stage, TextureStageState::ColorOp, U(op));
  d.SetTextureStageState(stage, TextureStageState::ColorArg1, arg1);
  d.SetTextureStageState(stage, TextureStageState::ColorArg2, arg2);
}

// Leaves AlphaArg2 as it is.
void SetAlpha(render::Device& d, std::uint32_t stage, TextureOp op, std::uint32_t arg1) {
  d.SetTextureStageState(stage, TextureStageState::AlphaOp, U(op));
  d.SetTextureStageState(stage, TextureStageState::AlphaArg1, arg1);
}

void SetBlend(render::Device& d, render::Blend source, render::Blend destination) {
  d.SetRenderState(RenderState::SrcBlend, U(source));
  d.SetRenderState(RenderState::DestBlend, U(destination));
}

// An animation counts as active when it flips through frames or scrolls.
bool AnimationActive(const TextureAnimation& animation) { return animation.flipBook || animation.scroll; }

// A missing image yields a null device texture rather than a dereference.
render::Texture* TextureOf(const CTexture* texture) { return texture ? texture->GetTexture() : nullptr; }

// How the stages of a bucket are set up around the material set-ups.
enum class BucketSetUp {
  Plain,
  NormalMapped
};

// Carries one draw's device, settings, geometry, environment cube and light; the settings and
// geometry are held by reference and must outlive Run.
class Drawer {
public:
  Drawer(render::Device& device, const DrawSettings& settings, const ModelGeometry& geometry, CCubeTexture* cube,
         render::Vec3 lightDirection)
      : d_(device), s_(settings), g_(geometry), cube_(cube), light_(lightDirection) {}

  void Run();

private:
  // Records what ApplyMaterial changed so UndoMaterial can revert it. set is false in a default
  // value, so undoing that does nothing. bumpActive tells DrawBucket to add the specular pass. The
  // saved stage 0 colour op and arg1 are filled only for an untextured material.
  struct Applied {
    const CMaterial* material = nullptr;
    bool set = false;
    bool bumpActive = false;
    MaterialStates states;
    bool untextured = false;
    std::uint32_t savedColorOp = 0;
    std::uint32_t savedColorArg1 = 0;
  };

  const std::vector<std::uint32_t>& Bucket(RenderMode mode) const { return g_.buckets[static_cast<std::size_t>(mode)]; }
  // Lets a pass skip its state set-up entirely when every subset of the bucket is hidden.
  bool HasVisible(RenderMode mode) const {
    for (std::uint32_t i : Bucket(mode))
      if (g_.subsets[i].visible) return true;
    return false;
  }

  // Draws a triangle list over the subset's inclusive vertex range: minVertex 10 and maxVertex 25
  // give 16 vertices starting at vertex 10.
  void DrawSubset(const ModelSubset& subset) {
    d_.DrawIndexedPrimitive(render::PrimitiveType::TriangleList, subset.minVertex,
                            subset.maxVertex - subset.minVertex + 1, subset.firstIndex, subset.triangleCount);
  }

  void DrawBucket(RenderMode mode, BucketSetUp setUp);
  Applied ApplyMaterial(const ModelSubset& subset, BucketSetUp setUp);
  void UndoMaterial(const Applied& applied);
  void NormalMapSpecularPass(const ModelSubset& subset, const CMaterial& material);

  void DrawNormalMappedBucket();
  void DrawReflectiveBucket(RenderMode mode);
  void ReflectionSetUp(StateUndo& undo);
  bool SpecularMapSetUp(StateUndo& undo);
  void DrawAlphaBuckets();
  void DrawOverlays(std::uint32_t overlayKind);

  render::Device& d_;
  const DrawSettings& s_;
  const ModelGeometry& g_;
  CCubeTexture* cube_;
  render::Vec3 light_;
};

// Lighting colours are set for every subset. A null or unloaded material takes the untextured path
// and returns before ApplyMaterialStates, so its states stay default-constructed.
Drawer::Applied Drawer::ApplyMaterial(const ModelSubset& subset, BucketSetUp setUp) {
  const CMaterial* material = subset.material;
  Applied applied;
  applied.material = material;
  applied.set = true;
  d_.SetMaterial(subset.lighting);
  if (!material || !material->IsLoaded()) {
    // A material without images is drawn in its lighting colours alone:
    // no texture, and the stage passes the lit colour on.
    applied.untextured = true;
    applied.savedColorOp = d_.GetTextureStageState(0, TextureStageState::ColorOp);
    applied.savedColorArg1 = d_.GetTextureStageState(0, TextureStageState::ColorArg1);
    d_.SetTexture(0, nullptr);
    d_.SetTextureStageState(0, TextureStageState::ColorOp, U(TextureOp::SelectArg1));
    d_.SetTextureStageState(0, TextureStageState::ColorArg1, texarg::kDiffuse);
    return applied;
  }
  const MaterialFlags& flags = material->Flags();

  render::Texture* base = material->BaseDeviceTexture();
  std::uint32_t baseStage = 0;
  // Normal mapping needs the normal-mapped set-up, the setting and a loaded image 3. Image 3 then
  // goes to stage 0 and the base texture to stage 2, where DrawNormalMappedBucket's stage chain
  // reads them, and the material states are applied at stage 2.
  applied.bumpActive = setUp == BucketSetUp::NormalMapped && s_.normalMapping && flags.image3Loaded;
  if (applied.bumpActive) {
    d_.SetTexture(0, TextureOf(material->GetImage3()));
    d_.SetTexture(2, base);
    baseStage = 2;
  } else if (base) {
    d_.SetTexture(0, base);
  } else if (render::Texture* layer = material->Image2DeviceTexture()) {
    d_.SetTexture(0, layer);
  }
  // Stage 1 gets the material's own cube, or image 4 when no cube loaded. This write is not
  // recorded, so it replaces the environment cube DrawReflectiveBucket bound, and that pass's
  // StateUndo puts the earlier texture back afterwards.
  if (flags.cubeLoaded && material->GetCube())
    d_.SetTexture(1, material->GetCube()->GetTexture());
  else if (flags.image4Loaded)
    d_.SetTexture(1, TextureOf(material->GetImage4()));

  // The returned states are what UndoMaterial later hands to UndoMaterialStates.
  applied.states = ApplyMaterialStates(d_, *material, baseStage);
  return applied;
}

// Reverts the untextured stage 0 colour states, then the material states; the textures
// ApplyMaterial bound stay bound.
void Drawer::UndoMaterial(const Applied& applied) {
  if (!applied.set) return;
  if (applied.untextured) {
    d_.SetTextureStageState(0, TextureStageState::ColorOp, applied.savedColorOp);
    d_.SetTextureStageState(0, TextureStageState::ColorArg1, applied.savedColorArg1);
  }
  UndoMaterialStates(d_, applied.states);
}

// Only a change of material between consecutive visible subsets triggers undo and re-apply; hidden
// subsets are skipped without breaking the run. Materials A, A, B give: apply A, draw, lighting
// only, draw, undo A, apply B, draw, and a final undo of B.
void Drawer::DrawBucket(RenderMode mode, BucketSetUp setUp) {
  Applied applied;
  bool any = false;
  for (std::uint32_t index : Bucket(mode)) {
    const ModelSubset& subset = g_.subsets[index];
    if (!subset.visible) continue;
    if (!any || subset.material != applied.material) {
      if (any) UndoMaterial(applied);
      applied = ApplyMaterial(subset, setUp);
      any = true;
    } else {
      d_.SetMaterial(subset.lighting);
    }
    DrawSubset(subset);
    // The specular pass draws the same subset again at once, while the material's textures are
    // still bound.
    if (applied.bumpActive && s_.specular && s_.specularMapping) NormalMapSpecularPass(subset, *subset.material);
  }
  if (any) UndoMaterial(applied);
}

// Draws the subset again with One/One blending, so its result is added to the frame. Stage 0 dots
// image 3 with the texture factor, which holds the light direction DrawNormalMappedBucket packed.
// With an alpha image, stage 1 multiplies by the base texture's alpha spread over all channels.
// The next stage then combines with specular using the normalModulate setting. Everything is
// recorded, so the normal-mapped stages are back for the next subset.
void Drawer::NormalMapSpecularPass(const ModelSubset& subset, const CMaterial& material) {
  StateUndo undo(d_);
  undo.Render(RenderState::AlphaBlendEnable, 1);
  undo.Render(RenderState::SrcBlend, U(render::Blend::One));
  undo.Render(RenderState::DestBlend, U(render::Blend::One));
  undo.Texture(0, TextureOf(material.GetImage3()));
  undo.Colour(0, TextureOp::DotProduct3, texarg::kTexture, texarg::kTFactor);
  std::uint32_t stage = 1;
  if (material.Flags().hasAlphaImage) {
    // The specular mask: the alpha image merged into the base texture.
    undo.Texture(1, material.BaseDeviceTexture());
    // The mask is read with texture coordinate set 0.
    undo.Stage(1, TextureStageState::TexCoordIndex, 0);
    undo.Colour(1, TextureOp::Modulate, texarg::kCurrent, texarg::kTexture | texarg::kAlphaReplicate);
    stage = 2;
  }
  undo.Colour(stage, static_cast<TextureOp>(s_.normalModulate), texarg::kCurrent, texarg::kSpecular);
  undo.Stage(stage, TextureStageState::TexCoordIndex, 0);
  // Disabling the following stage ends the chain, so without an alpha image stage 2's base-texture
  // modulate is not applied on top; the check keeps the index below kMaxTextureStages.
  if (stage + 1 < render::kMaxTextureStages)
    undo.Colour(stage + 1, TextureOp::Disable, texarg::kTexture, texarg::kCurrent);
  DrawSubset(subset);
}

// With normal mapping off, the bucket is drawn like the opaque one, with plain material set-up.
void Drawer::DrawNormalMappedBucket() {
  if (!s_.normalMapping) {
    DrawBucket(RenderMode::NormalMapped, BucketSetUp::Plain);
    return;
  }
  if (!HasVisible(RenderMode::NormalMapped)) return;
  StateUndo undo(d_);
  // Stage 0 dots the bound image 3 with the light direction packed into the texture factor. Stage
  // 1 combines the diffuse colour with that result using the normalAdditive operation. Stage 2
  // multiplies by the base texture ApplyMaterial binds there, and stage 3 is disabled to end the
  // chain. Stages 1 and 2 read coordinate set 0.
  undo.Render(RenderState::TextureFactor, PackDirection(light_));
  undo.Colour(0, TextureOp::DotProduct3, texarg::kTexture, texarg::kTFactor);
  undo.Colour(1, static_cast<TextureOp>(s_.normalAdditive), texarg::kDiffuse, texarg::kCurrent);
  undo.Alpha(1, TextureOp::SelectArg1, texarg::kCurrent);
  undo.Stage(1, TextureStageState::TexCoordIndex, 0);
  undo.Colour(2, TextureOp::Modulate, texarg::kTexture, texarg::kCurrent);
  undo.Alpha(2, TextureOp::SelectArg1, texarg::kCurrent);
  undo.Stage(2, TextureStageState::TexCoordIndex, 0);
  undo.Colour(3, TextureOp::Disable, texarg::kTexture, texarg::kCurrent);
  // Vertex specular is off for this pass, so the only highlight is the one NormalMapSpecularPass
  // adds when specular mapping is on.
  if (s_.specular) undo.Render(RenderState::SpecularEnable, 0);
  DrawBucket(RenderMode::NormalMapped, BucketSetUp::NormalMapped);
}

// Stage 1 gets texture coordinates from the camera-space reflection vector, so its texture is
// looked up along the reflection. With the usual Direct3D meaning of ModulateAlphaAddColor, the
// result is arg1 + arg1.alpha × arg2, so the base texture alpha passed on by stage 0 scales how
// much reflection is added.
void Drawer::ReflectionSetUp(StateUndo& undo) {
  undo.Alpha(0, TextureOp::SelectArg1, texarg::kTexture);
  undo.Stage(1, TextureStageState::TexCoordIndex, render::texcoord::kCameraSpaceReflectionVector);
  undo.Colour(1, TextureOp::ModulateAlphaAddColor, texarg::kCurrent, texarg::kTexture);
  undo.Alpha(1, TextureOp::SelectArg1, texarg::kCurrent);
  // Stage 2 adds specular scaled by the same alpha, with the device's own specular add turned off
  // for the pass.
  if (s_.reflectionSpecularMapping && s_.specular) {
    undo.Render(RenderState::SpecularEnable, 0);
    undo.Colour(2, TextureOp::ModulateAlphaAddColor, texarg::kCurrent, texarg::kSpecular);
    undo.Alpha(2, TextureOp::SelectArg1, texarg::kCurrent);
    undo.Stage(2, TextureStageState::TexCoordIndex, 0);
  }
}

// Without a reflection, the base texture's alpha scales the specular colour added at stage 1; this
// needs both specular settings. The result tells whether anything was set, which the one caller
// ignores.
bool Drawer::SpecularMapSetUp(StateUndo& undo) {
  if (!s_.specularMapping || !s_.specular) return false;
  undo.Alpha(0, TextureOp::SelectArg1, texarg::kTexture);
  undo.Colour(1, TextureOp::ModulateAlphaAddColor, texarg::kCurrent, texarg::kSpecular);
  undo.Alpha(1, TextureOp::SelectArg1, texarg::kCurrent);
  undo.Stage(1, TextureStageState::TexCoordIndex, 0);
  undo.Render(RenderState::SpecularEnable, 0);
  return true;
}

// Own-cube modes reflect whenever cube mapping is on, using the cube ApplyMaterial binds. Plain
// reflective modes also need the environment cube and bind it to stage 1. The other modes bind the
// environment when there is one, which ApplyMaterial replaces with the material's cube or image 4
// when loaded. Without a reflection, the specular-mask set-up is tried instead; all of it is
// undone on return.
void Drawer::DrawReflectiveBucket(RenderMode mode) {
  if (!HasVisible(mode)) return;
  StateUndo undo(d_);
  bool reflect = false;
  render::Texture* environment = cube_ ? cube_->GetTexture() : nullptr;
  switch (mode) {
    case RenderMode::ReflectiveOwnCube:
    case RenderMode::ReflectiveOwnCubeLast:
      reflect = s_.cubeMapping;
      break;
    case RenderMode::Reflective:
    case RenderMode::ReflectiveLast:
      reflect = s_.cubeMapping && environment;
      if (reflect) undo.Texture(1, environment);
      break;
    default:
      reflect = s_.cubeMapping;
      // The material's image 4 takes the cube's place when it loaded.
      if (reflect && environment) undo.Texture(1, environment);
      break;
  }
  if (reflect)
    ReflectionSetUp(undo);
  else
    SpecularMapSetUp(undo);
  DrawBucket(mode, BucketSetUp::Plain);
}

// Bucket emptiness, not visibility, decides the early return, so with no alpha subsets none of
// these states are touched.
void Drawer::DrawAlphaBuckets() {
  if (Bucket(RenderMode::AlphaFirst).empty() && Bucket(RenderMode::Alpha).empty() &&
      Bucket(RenderMode::AlphaLast).empty())
    return;
  // Alpha comes from the texture and blends over the frame. These writes are not recorded: Run's
  // end restores depth writes, blending and alpha test, and the last line here restores stage 0
  // alpha.
  SetAlpha(d_, 0, TextureOp::SelectArg1, texarg::kTexture);
  // Mip filtering is off for the first two alpha buckets and set to the setting's filter before
  // the last one.
  d_.SetTextureStageState(0, TextureStageState::MipFilter, render::TextureFilter::None);
  d_.SetRenderState(RenderState::AlphaBlendEnable, 1);
  SetBlend(d_, render::Blend::SrcAlpha, render::Blend::InvSrcAlpha);
  // With alpha write on, texels of alpha 50 or less are rejected in the first two buckets.
  if (s_.alphaWrite) {
    d_.SetRenderState(RenderState::AlphaTestEnable, 1);
    d_.SetRenderState(RenderState::AlphaFunc, render::CompareFunc::Greater);
    d_.SetRenderState(RenderState::AlphaRef, 50);
  }
  DrawBucket(RenderMode::AlphaFirst, BucketSetUp::Plain);
  DrawBucket(RenderMode::Alpha, BucketSetUp::Plain);
  // The last bucket rejects only alpha 0 and 1 and writes no depth; depth writes stay off for the
  // layer passes that follow.
  if (s_.alphaWrite) d_.SetRenderState(RenderState::AlphaRef, 1);
  d_.SetRenderState(RenderState::ZWriteEnable, 0);
  d_.SetTextureStageState(0, TextureStageState::MipFilter, s_.mipFilter);
  DrawBucket(RenderMode::AlphaLast, BucketSetUp::Plain);
  SetAlpha(d_, 0, TextureOp::SelectArg1, texarg::kDiffuse);
}

// Draws again every visible subset, in bucket order, whose material has a base image or video, a
// loaded image 2 and the requested overlay kind, with image 2 on stage 0. Blending and stage ops
// come from the caller. An active slot 1 animation sets stage 0's texture transform for this draw
// only.
void Drawer::DrawOverlays(std::uint32_t overlayKind) {
  for (const auto& bucket : g_.buckets) {
    for (std::uint32_t index : bucket) {
      const ModelSubset& subset = g_.subsets[index];
      const CMaterial* material = subset.material;
      if (!subset.visible || !material) continue;
      const MaterialFlags& flags = material->Flags();
      const bool baseLoaded = flags.baseLoaded || material->GetBaseVideo();
      if (!baseLoaded || !flags.image2Loaded || material->OverlayKind() != overlayKind) continue;
      d_.SetMaterial(subset.lighting);
      d_.SetTexture(0, material->Image2DeviceTexture());
      const bool animated = AnimationActive(material->Animation(1));
      if (animated) {
        d_.SetTransform(render::TextureTransform(0), material->AnimationMatrix(1));
        d_.SetTextureStageState(0, TextureStageState::TextureTransformFlags, render::ttff::kCount2);
      }
      DrawSubset(subset);
      if (animated) d_.SetTextureStageState(0, TextureStageState::TextureTransformFlags, render::ttff::kDisable);
    }
  }
}

void Drawer::Run() {
  // The opaque bucket is drawn in the caller's default state.
  DrawBucket(RenderMode::Opaque, BucketSetUp::Plain);
  DrawNormalMappedBucket();
  DrawReflectiveBucket(RenderMode::ReflectiveOwnCube);
  DrawReflectiveBucket(RenderMode::Reflective);
  DrawReflectiveBucket(RenderMode::ReflectiveImage);
  DrawAlphaBuckets();

  // Multiplicative layer: the frame is multiplied by the texel colour.
  d_.SetRenderState(RenderState::AlphaBlendEnable, 1);
  // With Zero/SrcColor, the frame colour is multiplied by the drawn colour.
  SetBlend(d_, render::Blend::Zero, render::Blend::SrcColor);
  SetColour(d_, 0, TextureOp::Modulate, texarg::kTexture, texarg::kTexture);
  // Depth writes stay off from here until the final reset.
  d_.SetRenderState(RenderState::ZWriteEnable, 0);
  DrawBucket(RenderMode::FilterOnly, BucketSetUp::Plain);
  // Multiplicative overlays reuse this blend and stage set-up.
  DrawOverlays(CMaterial::kOverlayMultiplicative);

  // Additive layer.
  SetBlend(d_, render::Blend::One, render::Blend::One);
  DrawBucket(RenderMode::SelfIllumOnly, BucketSetUp::Plain);

  // The late reflective buckets look like their early counterparts: lit base
  // texture, not the layers' texture x texture.
  SetColour(d_, 0, TextureOp::Modulate, texarg::kTexture, texarg::kDiffuse);
  // Blending is still on with One/One, so the late reflective buckets are added to the frame.
  DrawReflectiveBucket(RenderMode::ReflectiveOwnCubeLast);
  DrawReflectiveBucket(RenderMode::ReflectiveLast);
  DrawReflectiveBucket(RenderMode::ReflectiveImageLast);

  // Additive overlays.
  d_.SetRenderState(RenderState::AlphaBlendEnable, 1);
  SetBlend(d_, render::Blend::One, render::Blend::One);
  SetColour(d_, 0, TextureOp::Add, texarg::kTexture, texarg::kTexture);
  // Vertex specular is off while the overlays are added and back on after, in both cases only when
  // the setting is on.
  if (s_.specular) d_.SetRenderState(RenderState::SpecularEnable, 0);
  DrawOverlays(CMaterial::kOverlayAdditive);
  if (s_.specular) d_.SetRenderState(RenderState::SpecularEnable, 1);

  // Back to the caller's default state.
  SetColour(d_, 0, TextureOp::Modulate, texarg::kTexture, texarg::kDiffuse);
  SetAlpha(d_, 0, TextureOp::SelectArg1, texarg::kDiffuse);
  d_.SetRenderState(RenderState::ZWriteEnable, 1);
  d_.SetRenderState(RenderState::AlphaBlendEnable, 0);
  SetBlend(d_, render::Blend::One, render::Blend::Zero);
  if (s_.alphaWrite) d_.SetRenderState(RenderState::AlphaTestEnable, 0);
}

// The caller's object-to-camera transform becomes the view transform; vertices are read with
// stride sizeof(ModelVertex) and indices with base vertex 0.
void BindGeometry(render::Device& device, const ModelGeometry& geometry, const render::Matrix& transform) {
  device.SetTransform(render::TransformType::View, transform);
  device.SetTransform(render::TransformType::World, render::Matrix::Identity());
  device.SetVertexFormat(kModelVertexFormat);
  device.SetStreamSource(geometry.vertexBuffer.get(), sizeof(ModelVertex));
  device.SetIndices(geometry.indexBuffer.get(), 0);
}

// Any non-zero integer counts as on.
bool On(const CSettings& settings, SettingId id) { return settings.GetInt(id) != 0; }

} // namespace

DrawSettings ReadDrawSettings(const CSettings* settings) {
  DrawSettings s;
  // A null store leaves every field at its default.
  if (!settings) return s;
  s.cubeMapping = On(*settings, SettingId::CUBEMAPPING);
  s.specularMapping = On(*settings, SettingId::SPECULARMAPPING);
  s.reflectionSpecularMapping = On(*settings, SettingId::REFLECTIONSPECULARMAPPING);
  s.normalMapping = On(*settings, SettingId::NORMALMAPPING);
  s.specular = On(*settings, SettingId::SPECULAR);
  s.alphaWrite = On(*settings, SettingId::ALPHAWRITE);
  // Direct3D numbers in the settings go through the bounded tables.
  s.mipFilter = static_cast<std::uint32_t>(render::MipFilterFromSetting(settings->GetInt(SettingId::MIPFILTER)));
  s.normalModulate = static_cast<std::uint32_t>(
      render::TextureOpFromSetting(settings->GetInt(SettingId::NORMALMODULATE), render::TextureOp::Modulate4x));
  s.normalAdditive = static_cast<std::uint32_t>(
      render::TextureOpFromSetting(settings->GetInt(SettingId::NORMALADDITIVE), render::TextureOp::AddSmooth));
  return s;
}

// Normalises, then maps each component from -1..1 to a byte. (0, 0, 1) gives x and y 0 × 127 + 128
// = 128 and z 255, packed as 0xFF8080FF; a component of -1 gives 1.
std::uint32_t PackDirection(render::Vec3 direction) {
  const render::Vec3 n = render::Normalize(direction);
  // The conversion through int truncates toward zero, and the mask keeps the low byte.
  auto channel = [](float c) { return static_cast<std::uint32_t>(static_cast<int>(c * 127.0f + 128.0f)) & 0xFFu; };
  return 0xFF000000u | channel(n.x) << 16 | channel(n.y) << 8 | channel(n.z);
}

void DrawModel(render::Device& device, const DrawSettings& settings, const ModelGeometry& geometry,
               const render::Matrix& transform, CCubeTexture* cube, render::Vec3 lightDirection) {
  // Nothing is drawn and no state is changed until both buffers exist.
  if (!geometry.Drawable()) return;
  BindGeometry(device, geometry, transform);
  Drawer(device, settings, geometry, cube, lightDirection).Run();
}

void DrawModelGeometryOnly(render::Device& device, const ModelGeometry& geometry, const render::Matrix& transform) {
  if (!geometry.Drawable()) return;
  BindGeometry(device, geometry, transform);
  // Walks the subsets directly, so render modes and buckets are ignored and subsets are drawn in
  // layout order.
  for (const ModelSubset& subset : geometry.subsets) {
    if (!subset.visible) continue;
    device.SetMaterial(subset.lighting);
    device.DrawIndexedPrimitive(render::PrimitiveType::TriangleList, subset.minVertex,
                                subset.maxVertex - subset.minVertex + 1, subset.firstIndex, subset.triangleCount);
  }
}

} // namespace model
