#pragma once
// The resource manager's entries for models and morph animation. The
// manager (render/ref_manager.h) holds typed caches for these kinds without
// knowing them; these functions fill them, so the render library never
// depends on the model library.
//
// Names are normalised by CRefManager::NormalizeKey; the key is also the
// path the file is opened under.

#include <string>

class CModel;
class CMorphModel;
class CMorphObject;
class CRefManager;
namespace render {
class Device;
}

// The model of `file`, shared unless `unique` is set. A file that cannot be
// loaded still gives a cached model that draws nothing. `textureFolder`
// empty means the folder of the file. Release with CRefManager::Release.
CModel* GetModel(CRefManager& resources, render::Device& device, const std::string& file,
                 const std::string& textureFolder = {}, bool ignorePivots = false, bool withMaterials = true,
                 bool unique = false);

// The morph data of a .tam file, always shared.
CMorphModel* GetMorphModel(CRefManager& resources, render::Device& device, const std::string& file);

// A new playing instance of a .tam file (never shared), with the animation
// list `listFile`, or "animation.dat" in the folder of the .tam file when
// `listFile` is empty.
CMorphObject* CreateMorphObject(CRefManager& resources, render::Device& device, const std::string& file,
                                const std::string& listFile = {});
