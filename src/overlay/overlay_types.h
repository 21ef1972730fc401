#pragma once
// Shared pieces of the 2D overlay: the virtual screen, the quad vertex and
// the mapping from virtual-screen units to the centred drawing system.
//
// Callers place things in virtual units with the origin at the top-left
// corner and y growing downwards (normally 1024 x 768). Drawing uses a
// centred system with y upwards at depth 1: (x, y) becomes
// (x - width / 2, -(y - height / 2)).

#include <cstdint>

#include "render/device_types.h"

namespace overlay {

constexpr float kVirtualWidth = 1024.0f;
constexpr float kVirtualHeight = 768.0f;
constexpr float kOverlayDepth = 1.0f;

struct QuadVertex {
  float x, y, z;
  std::uint32_t colour; // always opaque white
  float u, v;
};
static_assert(sizeof(QuadVertex) == 24);
constexpr std::uint32_t kQuadVertexFormat = render::fvf::kXYZ | render::fvf::kDiffuse | render::fvf::kTex1;
constexpr std::uint32_t kWhite = 0xFFFFFFFFu;

struct TexRect {
  float left = 0, top = 0, right = 1, bottom = 1;
};

struct Rect {
  float left = 0, top = 0, right = 0, bottom = 0;
};

inline render::Vec2 ToCentred(float x, float y, float screenWidth, float screenHeight) {
  return {x - screenWidth / 2, -(y - screenHeight / 2)};
}

} // namespace overlay
