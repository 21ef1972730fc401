#pragma once
// The Assimp host: reads a 3D file (glTF / GLB, FBX, OBJ, 3DS or Collada;
// Assimp's other loaders are switched off) into an in-memory host scene.
//
// - Coordinates are converted into the host's right-handed Z-up frame (from
//   Y-up unless the file says Z is up); helpers of a Y-up file keep their own
//   up axis as the host's up. FBX units become metres unless asked not to.
// - A node's meshes are merged into one mesh; each source mesh's material is
//   a slot of a multi-material when there is more than one, and the faces
//   carry the slot as material id.
// - Imported normals are reported as specified normals; smoothing groups are
//   derived from them (faces meeting with equal normals share a group).
//   Meshes without normals are smoothed here, bounded per position.
// - Vertex colours are one per face corner; the texture coordinates are the
//   set the diffuse texture names.
// - Non-finite positions, normals and texture coordinates refuse the file.
// - Lights become light nodes, cameras nothing, other empty nodes dummies.
// - Node metadata becomes the user-defined properties text.
// - Embedded textures are kept as bytes (LoadResult::embeddedTextures) for
//   the caller to write after the model.
// - The import is bounded: a binary glTF whose chunks overrun the file is
//   refused before Assimp sees it, and an import past its deadline is
//   cancelled.
// - The sidecar beside the input adds material attributes, splines, user
//   text, hidden and selected flags.

#include "exporters/hosts/assimp/sidecar.h"
#include "exporters/hosts/memory/memory_scene.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

struct aiMesh;

namespace exporters::assimp_host {

struct LoadOptions {
  // Where embedded textures are written while loading; empty writes none
  // (their names are still used, and the bytes are in the result).
  std::string textureDirectory;
  // Read the sidecar beside the input.
  bool useSidecar = true;
  // The animation clip to take (name or index; empty: the first). Joints,
  // skins and bind poses: see assimp_rig.h.
  std::string animation;
  // Light-mapped meshes get shell materials (the scene exporter's light
  // maps; see assimp_stage.h). Off for models, which hold no light maps.
  bool lightMapShells = false;
  // FBX files state their unit (UnitScaleFactor, centimetres per unit);
  // positions are converted to metres unless this is off.
  bool fbxUnitsToMetres = true;
  // An import still running after this many seconds is cancelled.
  double deadlineSeconds = 120.0;
  // Called while the file is read and post-processed, with 0..1 or -1 when
  // the step is unknown.
  std::function<void(float)> progress;
};

// An image stored inside the input file, as the file it becomes.
struct EmbeddedTexture {
  std::string name; // the name the materials use
  std::vector<std::uint8_t> bytes;
};

// An image file a material names, as found (or not) beside the input.
struct ExternalTexture {
  std::string name;       // as the model file stores it (no folder)
  std::string sourcePath; // where it was found; empty when not found
};

struct LoadResult {
  std::unique_ptr<memory::MemoryScene> scene;
  std::string error;                        // set when scene is null
  bool refused = false;                     // the file read, but holds values that cannot be exported
  std::size_t droppedPrimitives = 0;        // points and lines, which the model format cannot hold
  std::vector<std::string> warnings;        // what is dropped or cannot be expressed
  std::vector<std::string> writtenTextures; // full paths (textureDirectory only)
  std::vector<EmbeddedTexture> embeddedTextures;
  std::vector<ExternalTexture> externalTextures;
};

LoadResult LoadScene(const std::string& path, const LoadOptions& options);
// From bytes in memory; `formatHint` is a file extension without the dot.
// No sidecar is read.
LoadResult LoadSceneFromMemory(std::span<const std::uint8_t> bytes, const std::string& formatHint,
                               const LoadOptions& options);

// Only Assimp's part of LoadScene / LoadSceneFromMemory: the same checks
// ahead of it, the same loaders, settings and steps; true when Assimp
// returns a scene. For running the third-party import in a child process
// first, so that a crash inside it costs the child only.
bool ProbeImport(const std::string& path, const LoadOptions& options);
bool ProbeImportFromMemory(std::span<const std::uint8_t> bytes, const std::string& formatHint,
                           const LoadOptions& options);

// Writes the embedded textures into `directory`, each through a temporary
// file. An existing file of the same name is kept (and reported in
// `warnings`) unless `overwrite`; `written` gets the full paths written.
// False with `error` when a texture cannot be written.
bool WriteEmbeddedTextures(const LoadResult& result, const std::string& directory, bool overwrite,
                           std::vector<std::string>& written, std::vector<std::string>& warnings, std::string& error);

// Checks a binary glTF's header and chunk lengths against its size; false
// with a reason when they do not fit. Other data passes.
bool CheckGlbLayout(std::span<const std::uint8_t> bytes, std::string& reason);

// Applies a sidecar to a scene: material attributes by material name, node
// flags by node name, and its splines as new nodes; with `lightMapShells`
// also the light maps it names (ApplySidecarLightMaps).
void ApplySidecar(const Sidecar& sidecar, memory::MemoryScene& scene, std::vector<std::string>& warnings,
                  bool lightMapShells = false);

// Smoothing groups for faces whose corners carry normals: faces that share a
// corner with an equal position and normal are one smooth region; regions
// get bits so that regions meeting at a position never share one.
std::vector<std::uint32_t> DeriveSmoothingGroups(const TriMesh& mesh, const std::vector<Point3>& normals);

// Whether Assimp's vertex joining could change a mesh; the import joins
// vertices only when some mesh needs it. Joining drops unused vertices and
// merges vertices of equal position (compared as values, so -0 equals +0)
// whose other attributes differ by less than 1e-5. The test is generous: a
// mesh with bones or morph targets, an unused vertex, or two vertices of
// equal position whose attributes are within 3e-5 is joined, as is a mesh
// with very many vertices at one position. Meshes given one vertex per face
// corner (OBJ, FBX, 3DS, Collada) are joined at once; an indexed glTF mesh
// usually needs no joining.
bool NeedsJoining(const aiMesh& mesh);

// Smoothing groups for a mesh without normals: faces meeting at a position
// whose normals differ by less than the angle are one smooth region.
std::vector<std::uint32_t> AngleSmoothingGroups(const TriMesh& mesh, float maxAngleDegrees = 80.0f);

} // namespace exporters::assimp_host
