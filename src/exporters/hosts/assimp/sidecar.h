#pragma once
// The sidecar file beside an imported 3D file ("<input>.strumvale.json",
// format in docs/sidecar.md): what interchange formats cannot carry. Per
// material name its custom attributes (the engine's material properties);
// per node name the hidden and selected flags and the user text; and
// splines, which become spline nodes of the scene.

#include "exporters/common/host.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace exporters::assimp_host {

struct SidecarMaterial {
  CustAttribContainer attributes;
  // The light map of stage exports: a texture file shown by a new baked
  // material, or a material of the scene used as the baked material.
  std::optional<std::string> lightMapTexture;
  std::optional<std::string> lightMapMaterial;
  bool HasLightMap() const { return lightMapTexture || lightMapMaterial; }
};

struct SidecarNode {
  std::optional<bool> hidden;
  std::optional<bool> selected;
  std::optional<std::string> userText;
};

struct SidecarSpline {
  std::string name;
  Point3 position;               // world position in the host's Z-up frame
  std::vector<Spline3D> splines; // knots relative to the position
  SidecarNode flags;
};

struct Sidecar {
  std::map<std::string, SidecarMaterial> materials;
  std::map<std::string, SidecarNode> nodes;
  std::vector<SidecarSpline> splines;
  // The scene's ambient light and background colours (scene exports).
  std::optional<Color> ambient;
  std::optional<Color> background;
  // Things read but not understood, one line each (unknown parameters,
  // values of the wrong type); the rest of the file is still used.
  std::vector<std::string> warnings;
};

// The sidecar path of an input file.
std::string SidecarPath(const std::string& inputPath);

// Parses sidecar text. False with a message for text that is not a JSON
// object; parts of the wrong shape are skipped with a warning.
bool ParseSidecar(const std::string& text, Sidecar& out, std::string& error);
// Reads the sidecar of `inputPath`. A missing file is an empty sidecar.
bool LoadSidecar(const std::string& inputPath, Sidecar& out, std::string& error);

// An attribute made from its class name and parameters by internal name:
// "TL Mat" and "QH Mat" get the engine material parameter block (defaults
// for anything not given), any other class a block of exactly the given
// parameters.
struct SidecarParam {
  std::string name;
  ParamType type = ParamType::Int; // the type the JSON value has
  ParamValue value;
};
std::unique_ptr<CustAttrib> MakeSidecarAttribute(const std::string& className, const std::vector<SidecarParam>& values,
                                                 std::vector<std::string>& warnings);

// Replaces the "attributes" list of one material in the sidecar text (the
// rest of the document kept as it is) and returns the new text. A material
// left without attributes drops its "attributes" entry.
bool UpdateSidecarMaterial(const std::string& text, const std::string& material, const ICustAttribContainer& attributes,
                           std::string& out, std::string& error);

// The attributes of a container as the sidecar's JSON text (for "show").
std::string AttributesAsJson(const ICustAttribContainer& attributes);

} // namespace exporters::assimp_host
