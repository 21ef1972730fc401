#pragma once
// What the game can load of an exported model: the vertex count its model
// loader builds (one vertex per distinct position, normal and texture
// coordinate of each mesh) against the 16-bit index limit.

#include "formats/tmd.h"

#include <cstddef>

namespace exporters {

inline constexpr std::size_t kMaxGameModelVertices = 65536;

// The number of vertices the game's model loader makes of `file`.
std::size_t GameVertexCount(const formats::TmdFile& file);

} // namespace exporters
