#pragma once
// The pictures of the default venue (STAGE/): deck planks and their light
// map, the mirror panel, curtain, walls, carpet, truss lattice, speaker
// grilles, drum heads, chrome facets, light beams and the night sky. Every
// painter is deterministic.

#include "content_output.h"

#include <string>

namespace content::venue_art {

// Paints every picture the venue's scene and models name into `folder`
// ("STAGE/" for the scene, "STAGE/MODELS/" for the models).
void WriteSceneImages(Output& out, const std::string& folder);
void WriteModelImages(Output& out, const std::string& folder);
// The static environment cube map CUBEMAPS/envmap.dds (six faces of the
// club's coloured darkness).
void WriteEnvironmentMap(Output& out, const std::string& path);

} // namespace content::venue_art
