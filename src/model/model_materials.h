#pragma once
// Turning the material records of a model file (.tmd, .tam) into render
// modes and CMaterials: which image goes into which material slot, the order
// in which the render-mode rules apply, lighting colours, texture animation
// and the blending marks of transparent reflective materials.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "formats/material_blocks.h"
#include "model/render_mode.h"

class CRefManager;
namespace render {
class Device;
}

namespace model {

// The texture table of a file as the model loader uses it: every name
// upper-cased and cut after its last backslash, stored at its entry's own
// index (entries outside the table are dropped). A relative path written
// with forward slashes ("VIDEO/screen.avi") keeps its subfolders; one with
// empty, "." or ".." parts or a drive is cut after its last slash as well.
std::vector<std::string> ModelTextureNames(const std::vector<formats::TextureEntry>& entries);

// What the image slots of a material record ask for, before any image is
// loaded. A texture index outside the table, or naming an empty entry,
// counts as no image.
struct MaterialImages {
  std::array<std::string, 5> images; // full names: texture folder + file
  RenderMode mode = RenderMode::Opaque;
  bool colourKeyed = false;
  std::uint32_t colourKey = 0; // 0xFF000000 | r << 16 | g << 8 | b
  bool hasReflection = false;
  bool hasOpacity = false;
  bool filterImage = false; // image 2 is a filter colour (multiplicative)
};
MaterialImages ResolveMaterialImages(const formats::MaterialRecord& record,
                                     const std::vector<std::string>& textureNames, const std::string& textureFolder);

// One material record as loaded.
struct LoadedMaterial {
  std::string name;
  CMaterial* material = nullptr; // the loader's own reference (or none)
  RenderMode mode = RenderMode::Opaque;
  bool twoSided = false;
  bool visible = true;
  bool collideable = true;
  std::array<std::string, 5> images;
  render::Material lighting = DefaultLighting(); // the record's colours
};

// A material record's lighting colours as the device takes them.
render::Material RecordLighting(const formats::MaterialRecord& record);

// Resolves the images and, when `resources` is given, requests the material
// from the resource manager and finishes its render mode from what loaded.
// Without `resources` the material is geometry only (no CMaterial).
LoadedMaterial LoadModelMaterial(CRefManager* resources, render::Device& device, const formats::MaterialRecord& record,
                                 const std::vector<std::string>& textureNames, const std::string& textureFolder);

// The material table of a file: one entry per record, at least one entry
// (a file with no materials gets one plain material without images).
std::vector<LoadedMaterial> LoadModelMaterials(CRefManager* resources, render::Device& device,
                                               const std::vector<formats::MaterialRecord>& records,
                                               const std::vector<std::string>& textureNames,
                                               const std::string& textureFolder);

// Drops the loader's references taken by LoadModelMaterials.
void ReleaseLoaderReferences(CRefManager* resources, std::vector<LoadedMaterial>& materials);

// Material index of a face group or triangle: clamped to the table, so
// 0xFFFF (no material) and any other index past the end mean the last one.
inline std::uint32_t ClampMaterialIndex(std::int64_t index, std::size_t materialCount) {
  if (materialCount == 0) return 0;
  if (index < 0 || static_cast<std::uint64_t>(index) >= materialCount)
    return static_cast<std::uint32_t>(materialCount - 1);
  return static_cast<std::uint32_t>(index);
}

} // namespace model
