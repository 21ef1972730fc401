/*
 * Turns integer settings into device enumerators by searching small constant tables of number and
 * enumerator pairs. Any number a table does not list gives a default.
 */
#include "render/setting_enums.h"

#include <array>
#include <utility>

namespace render {
namespace {

// Linear scan that returns the enumerator of the first pair whose number matches, in table order,
// or the fallback when none does.
template <typename E, std::size_t N>
E Lookup(const std::array<std::pair<int, E>, N>& table, int value, E fallback) {
  for (const auto& [number, enumerator] : table) {
    if (number == value) return enumerator;
  }
  return fallback;
}

constexpr std::array<std::pair<int, TextureFilter>, 4> kFilters = {{
    {0, TextureFilter::None},
    {1, TextureFilter::Point},
    {2, TextureFilter::Linear},
    {3, TextureFilter::Anisotropic},
}};

// Numbering starts at 1, so a CLAMPUVS of 0 falls back to Clamp, whereas a MIPFILTER of 0 means
// none.
constexpr std::array<std::pair<int, TextureAddress>, 4> kAddresses = {{
    {1, TextureAddress::Wrap},
    {2, TextureAddress::Mirror},
    {3, TextureAddress::Clamp},
    {4, TextureAddress::Border},
}};

// Each number from 1 to 26 maps to one operation, so 0 or 27 returns the caller's fallback.
constexpr std::array<std::pair<int, TextureOp>, 26> kOps = {{
    {1, TextureOp::Disable},
    {2, TextureOp::SelectArg1},
    {3, TextureOp::SelectArg2},
    {4, TextureOp::Modulate},
    {5, TextureOp::Modulate2x},
    {6, TextureOp::Modulate4x},
    {7, TextureOp::Add},
    {8, TextureOp::AddSigned},
    {9, TextureOp::AddSigned2x},
    {10, TextureOp::Subtract},
    {11, TextureOp::AddSmooth},
    {12, TextureOp::BlendDiffuseAlpha},
    {13, TextureOp::BlendTextureAlpha},
    {14, TextureOp::BlendFactorAlpha},
    {15, TextureOp::BlendTextureAlphaPM},
    {16, TextureOp::BlendCurrentAlpha},
    {17, TextureOp::PreModulate},
    {18, TextureOp::ModulateAlphaAddColor},
    {19, TextureOp::ModulateColorAddAlpha},
    {20, TextureOp::ModulateInvAlphaAddColor},
    {21, TextureOp::ModulateInvColorAddAlpha},
    {22, TextureOp::BumpEnvMap},
    {23, TextureOp::BumpEnvMapLuminance},
    {24, TextureOp::DotProduct3},
    {25, TextureOp::MultiplyAdd},
    {26, TextureOp::Lerp},
}};

} // namespace

// A MIPFILTER of 7, for example, is not in the table and yields Linear.
TextureFilter MipFilterFromSetting(int value) { return Lookup(kFilters, value, TextureFilter::Linear); }

TextureAddress AddressFromSetting(int value) { return Lookup(kAddresses, value, TextureAddress::Clamp); }

TextureOp TextureOpFromSetting(int value, TextureOp fallback) { return Lookup(kOps, value, fallback); }

} // namespace render
