/*
 * Turns a model file's material records into LoadedMaterial entries. ModelTextureNames cleans the
 * texture table once per file, and ResolveMaterialImages maps each record's texture slots onto
 * five image names and a first render mode. LoadModelMaterial then asks the resource manager for a
 * CMaterial and refines the mode from what actually loaded (a cube map, alpha, render-first or
 * render-last marks). LoadModelMaterials leaves one loader reference per entry, which
 * ReleaseLoaderReferences drops once the geometry that uses the materials is built.
 */
#include "model/model_materials.h"

#include <algorithm>

#include "base/text.h"
#include "render/material.h"
#include "render/ref_manager.h"
#include "render/resource_names.h"

namespace model {
namespace {

using formats::MaterialRecord;

// Maps a stored 0..255 component to 0..1, e.g. 128 gives about 0.502; values above 255 give more
// than 1.
float Channel(std::uint16_t value) { return static_cast<float>(value) / 255.0f; }

// Example: r = 300, g = 10, b = 0 clamps r to 255 and gives 0xFFFF0A00.
std::uint32_t ColourKeyOf(const formats::Color16& c) {
  // Components above 255 are kept in 16 bits by the file; they must not spill
  // into the neighbouring bytes of the packed key.
  auto byte = [](std::uint16_t v) { return static_cast<std::uint32_t>(std::min<std::uint16_t>(v, 255)); };
  return 0xFF000000u | byte(c.r) << 16 | byte(c.g) << 8 | byte(c.b);
}

// Folders and a file name joined by '/', none of them empty, "." or "..",
// and no drive letter.
bool IsPlainRelativePath(const std::string& name) {
  // A colon anywhere rejects the name. The loop then checks each '/'-separated part, so
  // "VIDEO/screen.avi" passes, while "", "/abs", "a//b", "a/" and "x/../y" fail because one part
  // is empty, "." or "..".
  if (name.find(':') != std::string::npos) return false;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = name.find('/', start);
    const std::string part = name.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (part.empty() || part == "." || part == "..") return false;
    if (end == std::string::npos) return true;
    start = end + 1;
  }
}

// Only the three early reflective modes have a late twin; every other mode is returned unchanged,
// although the only caller passes early reflective modes.
RenderMode LateMode(RenderMode mode) {
  switch (mode) {
    case RenderMode::Reflective:
      return RenderMode::ReflectiveLast;
    case RenderMode::ReflectiveOwnCube:
      return RenderMode::ReflectiveOwnCubeLast;
    case RenderMode::ReflectiveImage:
      return RenderMode::ReflectiveImageLast;
    default:
      return mode;
  }
}

bool IsEarlyReflective(RenderMode mode) {
  return mode == RenderMode::Reflective || mode == RenderMode::ReflectiveOwnCube || mode == RenderMode::ReflectiveImage;
}

// The overlay kind follows the filter mark: a filter image in slot 2 multiplies, and a
// self-illumination image adds.
void ApplyRecordToMaterial(const MaterialRecord& record, const MaterialImages& images, CMaterial& material) {
  material.SetOverlayKind(images.filterImage ? CMaterial::kOverlayMultiplicative : CMaterial::kOverlayAdditive);
  material.SetDataId(record.properties.dataId);
  // The shared material keeps the colours of the record loaded last; the
  // subsets draw with their own record's (LoadedMaterial::lighting).
  material.Lighting() = RecordLighting(record);
  // Only the first two texture layers carry frame or scroll animation; each is set only when the
  // record marks it present.
  for (int slot = 0; slot < 2; ++slot) {
    const formats::LayerAnimation& layer = record.properties.layers[static_cast<std::size_t>(slot)];
    if (layer.hasFrames) material.SetFrames(slot, layer.framesH, layer.framesV, layer.frameTime);
    if (layer.hasScroll) material.SetScroll(slot, layer.scrollU, layer.scrollV);
  }
}

} // namespace

// Diffuse is opaque (alpha 1) while the other colours have alpha 0. Specular is scaled by
// shininessStrength, e.g. specular 255 with strength 0.5 gives 0.5.
render::Material RecordLighting(const MaterialRecord& record) {
  render::Material lighting;
  lighting.diffuse = {Channel(record.diffuse.r), Channel(record.diffuse.g), Channel(record.diffuse.b), 1.0f};
  lighting.ambient = {Channel(record.ambient.r), Channel(record.ambient.g), Channel(record.ambient.b), 0.0f};
  lighting.specular = {Channel(record.specular.r) * record.shininessStrength,
                       Channel(record.specular.g) * record.shininessStrength,
                       Channel(record.specular.b) * record.shininessStrength, 0.0f};
  lighting.emissive = {Channel(record.selfIllumColor.r), Channel(record.selfIllumColor.g),
                       Channel(record.selfIllumColor.b), 0.0f};
  // The file's shininess is scaled to the device's power, e.g. 0.25 becomes 25.
  lighting.power = record.shininess * 100.0f;
  return lighting;
}

std::vector<std::string> ModelTextureNames(const std::vector<formats::TextureEntry>& entries) {
  std::vector<std::string> names = formats::TextureNamesByIndex(entries, entries.size());
  for (std::string& name : names) {
    // A name cut after its last backslash (exported names may carry the
    // artist's folders); a relative path with forward slashes keeps its
    // subfolders, anything that could reach outside the texture folder is
    // cut after its last slash too.
    if (const std::size_t cut = name.find_last_of('\\'); cut != std::string::npos) name.erase(0, cut + 1);
    // Example: "ART\\tex.bmp" becomes "TEX.BMP", "VIDEO/screen.avi" becomes "VIDEO/SCREEN.AVI",
    // and "../x/y.bmp" becomes "Y.BMP". An empty name stays empty and later counts as no image.
    if (!IsPlainRelativePath(name)) {
      if (const std::size_t cut = name.find_last_of('/'); cut != std::string::npos) name.erase(0, cut + 1);
    }
    name = base::ToUpper(name);
  }
  return names;
}

// Image layout: 0 diffuse; 1 opacity, replaced by reflection; 2 self-illumination, or the filter
// colour when there is none; 3 bump; 4 refraction, read only when there is a reflection.
MaterialImages ResolveMaterialImages(const MaterialRecord& record, const std::vector<std::string>& textureNames,
                                     const std::string& textureFolder) {
  auto image = [&](formats::TextureSlot slot) -> std::string {
    const std::int32_t index = record.textureSlots[static_cast<std::size_t>(slot)];
    if (index < 0 || static_cast<std::size_t>(index) >= textureNames.size()) return {};
    const std::string& name = textureNames[static_cast<std::size_t>(index)];
    return name.empty() ? std::string() : textureFolder + name;
  };
  MaterialImages out;
  std::array<std::string, 5>& images = out.images;
  // Each rule may override the mode an earlier one chose.
  if (std::string name = image(formats::kSlotDiffuse); !name.empty()) images[0] = name;
  if (std::string name = image(formats::kSlotOpacity); !name.empty()) {
    images[1] = name;
    out.hasOpacity = true;
    out.mode = RenderMode::Alpha;
  }
  if (record.properties.hasColorKey) {
    out.mode = RenderMode::Alpha;
    out.colourKeyed = true;
    out.colourKey = ColourKeyOf(record.properties.colorKey);
  }
  if (std::string name = image(formats::kSlotSelfIllum); !name.empty()) {
    images[2] = name;
    // Self-illumination or a filter resets the mode, so with a diffuse image an earlier Alpha from
    // opacity or a colour key becomes Opaque here; LoadModelMaterial may restore Alpha if the
    // loaded image has alpha.
    out.mode = images[0].empty() ? RenderMode::SelfIllumOnly : RenderMode::Opaque;
  } else if (std::string filter = image(formats::kSlotFilter); !filter.empty()) {
    images[2] = filter;
    out.filterImage = true;
    out.mode = images[0].empty() ? RenderMode::FilterOnly : RenderMode::Opaque;
  }
  // With both opacity and reflection, image 1 holds the reflection while hasOpacity stays set;
  // LoadModelMaterial uses that pair for the blending marks.
  if (std::string name = image(formats::kSlotReflection); !name.empty()) {
    images[1] = name;
    out.hasReflection = true;
    out.mode = RenderMode::Reflective;
    if (std::string refraction = image(formats::kSlotRefraction); !refraction.empty()) {
      images[4] = refraction;
      out.mode = RenderMode::ReflectiveImage;
    }
  }
  // Checked last, so a bump image makes the mode NormalMapped whatever the earlier rules chose.
  if (std::string name = image(formats::kSlotBump); !name.empty()) {
    images[3] = name;
    out.mode = RenderMode::NormalMapped;
  }
  return out;
}

LoadedMaterial LoadModelMaterial(CRefManager* resources, render::Device& device, const MaterialRecord& record,
                                 const std::vector<std::string>& textureNames, const std::string& textureFolder) {
  const MaterialImages resolved = ResolveMaterialImages(record, textureNames, textureFolder);
  LoadedMaterial out;
  out.name = record.name;
  out.mode = resolved.mode;
  out.twoSided = record.twoSided != 0;
  out.visible = record.properties.visible != 0;
  out.collideable = record.properties.collideable != 0;
  out.images = resolved.images;
  out.lighting = RecordLighting(record);
  // With no resource manager the entry keeps its mode, images and lighting but has no CMaterial.
  if (!resources) return out;

  const std::array<std::string, 5>& images = resolved.images;
  // A colour-keyed material is built from the diffuse image alone; the other four image names are
  // not passed.
  CMaterial* material = resolved.colourKeyed
                            ? resources->GetSimpleMaterial(device, images[0], true, resolved.colourKey)
                            : resources->GetMaterial(device, images[0], images[1], images[2], images[3], images[4]);
  out.material = material;
  if (!material) return out;

  const MaterialFlags& flags = material->Flags();
  // A reflection whose cube map loaded takes ReflectiveOwnCube in place of whatever mode the image
  // rules left.
  if (resolved.hasReflection && flags.cubeLoaded) out.mode = RenderMode::ReflectiveOwnCube;
  if (out.mode == RenderMode::Opaque && material->HasAlpha()) out.mode = RenderMode::Alpha;
  if (out.mode == RenderMode::Alpha && record.properties.renderLast) out.mode = RenderMode::AlphaLast;
  if (out.mode == RenderMode::Alpha && record.properties.renderFirst) out.mode = RenderMode::AlphaFirst;
  ApplyRecordToMaterial(record, resolved, *material);
  // Only plain Reflective marks the material reflective; the own-cube and image variants do not.
  if (out.mode == RenderMode::Reflective) material->Flags().reflective = true;
  // A transparent early reflective material drawn last stops writing depth. It blends additively
  // when the base image is a placeholder and by alpha otherwise.
  if (IsEarlyReflective(out.mode) && resolved.hasOpacity) {
    if (record.properties.renderLast) {
      out.mode = LateMode(out.mode);
      material->Flags().writesDepth = false;
    }
    if (flags.basePlaceholder)
      material->Flags().blendAdditive = true;
    else
      material->Flags().blendAlpha = true;
  }
  return out;
}

std::vector<LoadedMaterial> LoadModelMaterials(CRefManager* resources, render::Device& device,
                                               const std::vector<formats::MaterialRecord>& records,
                                               const std::vector<std::string>& textureNames,
                                               const std::string& textureFolder) {
  std::vector<LoadedMaterial> materials;
  // Every file gets at least one entry, so ClampMaterialIndex always has a last material to fall
  // back on.
  materials.reserve(std::max<std::size_t>(records.size(), 1));
  for (const MaterialRecord& record : records)
    materials.push_back(LoadModelMaterial(resources, device, record, textureNames, textureFolder));
  if (materials.empty()) materials.emplace_back();
  return materials;
}

void ReleaseLoaderReferences(CRefManager* resources, std::vector<LoadedMaterial>& materials) {
  for (LoadedMaterial& m : materials) {
    if (m.material && resources) resources->Release(m.material);
    // The pointer is cleared even when there is no manager, so no entry keeps a reference after
    // this call.
    m.material = nullptr;
  }
}

} // namespace model
