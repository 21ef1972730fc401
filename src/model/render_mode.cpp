/*
 * Names render modes for display and grows axis-aligned boxes one point at a time. The name table
 * is indexed by the enum's numeric value. The box keeps an empty flag so that the first point sets
 * both corners instead of being compared with the zero corners.
 */
#include "model/render_mode.h"

#include <algorithm>

namespace model {

const char* RenderModeName(RenderMode mode) {
  static constexpr const char* kNames[kRenderModeCount] = {"Opaque",
                                                           "AlphaFirst",
                                                           "Alpha",
                                                           "AlphaLast",
                                                           "Reflective",
                                                           "ReflectiveOwnCube",
                                                           "SelfIllumOnly",
                                                           "FilterOnly",
                                                           "NormalMapped",
                                                           "ReflectiveImage",
                                                           "ReflectiveLast",
                                                           "ReflectiveOwnCubeLast",
                                                           "ReflectiveImageLast"};
  const auto index = static_cast<std::size_t>(mode);
  // Any value of 13 or more, such as one cast from a file field, gives "?" instead of reading past
  // the table.
  return index < kRenderModeCount ? kNames[index] : "?";
}

void BoundingBox::Add(render::Vec3 p) {
  if (empty) {
    // Without this the zero corners would count, so points that all lie at x of 5 or more would
    // still stretch the box back to 0.
    min = max = p;
    empty = false;
    return;
  }
  min = {std::min(min.x, p.x), std::min(min.y, p.y), std::min(min.z, p.z)};
  max = {std::max(max.x, p.x), std::max(max.y, p.y), std::max(max.z, p.z)};
}

// Half the corner-to-corner length: a box from (0,0,0) to (2,2,1) has diagonal 3 and radius 1.5.
float BoundingBox::Radius() const { return empty ? 0.0f : render::Length(max - min) * 0.5f; }

} // namespace model
