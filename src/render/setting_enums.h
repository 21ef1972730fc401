#pragma once
// Settings that hold Direct3D enumeration numbers (MIPFILTER, CLAMPUVS,
// NORMALMODULATE, NORMALADDITIVE) read through fixed tables: a number the
// table knows gives its enumerator, any other (a hand-edited configuration)
// gives the setting's fallback, so a device never receives a value outside
// its enumeration.

#include "render/device_types.h"

namespace render {

// MIPFILTER: 0 none, 1 point, 2 linear, 3 anisotropic; otherwise linear.
TextureFilter MipFilterFromSetting(int value);
// CLAMPUVS: 1 wrap, 2 mirror, 3 clamp, 4 border; otherwise clamp.
TextureAddress AddressFromSetting(int value);
// NORMALMODULATE and NORMALADDITIVE: a texture operation 1..26; otherwise
// `fallback`.
TextureOp TextureOpFromSetting(int value, TextureOp fallback);

} // namespace render
