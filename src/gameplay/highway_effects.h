#pragma once
// The particle effects the highway and the play screen start, looked up by
// name once and spawned by index. The particle system sits behind the
// HighwayEffects interface; an effect it does not know (or no system at
// all) simply shows nothing.

#include "render/math.h"

#include <array>
#include <string_view>

namespace gameplay {

class HighwayEffects {
public:
  virtual ~HighwayEffects() = default;
  // Index of the effect called `name`; -1 when unknown.
  virtual int FindEffect(std::string_view name) = 0;
  // One emission of effect `index` at `position` (highway space).
  virtual void Spawn(int index, render::Vec3 position) = 0;
};

enum Effect : int {
  FX_FLAMES,
  FX_FLAMES_BLUE,
  FX_FLAME_GLOW,
  FX_BLUE_FLAME_GLOW,
  FX_WOOD_SMOKE,
  FX_WOOD_CHIP,
  FX_WOOD_CHIP2,
  FX_STAR1,
  FX_STAR2,
  FX_BLUE_STAR1,
  FX_BLUE_STAR2,
  FX_BLUE_STAR3,
  FX_ORANGE_STARS,
  FX_BLUE_STARS,
  FX_BLUE_LIGHTNING1,
  FX_BLUE_LIGHTNING1_RIGHT,
  FX_BLUE_LIGHTNING_UP,
  FX_BLUE_LIGHTNING_DOWN,
  FX_SPARK1,
  FX_FUSE1,
  FX_FUSE2,
  FX_FUSE_BLUE1,
  FX_FUSE_BLUE2,
  FX_HIT_FLASH_ORANGE,
  FX_COUNT
};

inline constexpr std::array<const char*, FX_COUNT> kEffectNames = {
    "flames",      "flamesblue", "flameglow",      "blueflameglow",       "woodsmoke",       "woodchip",
    "woodchip2",   "star1",      "star2",          "bluestar1",           "bluestar2",       "bluestar3",
    "orangestars", "bluestars",  "bluelightning1", "bluelightning1right", "bluelightningup", "bluelightningdown",
    "spark1",      "fuse1",      "fuse2",          "fuseblue1",           "fuseblue2",       "hitflashorange",
};

// The effect indexes of one particle system.
class EffectSet {
public:
  void Bind(HighwayEffects* effects) {
    effects_ = effects;
    for (std::size_t i = 0; i < kEffectNames.size(); ++i)
      index_[i] = effects ? effects->FindEffect(kEffectNames[i]) : -1;
  }
  void Spawn(Effect effect, render::Vec3 position) const {
    const int index = index_[static_cast<std::size_t>(effect)];
    if (effects_ && index >= 0) effects_->Spawn(index, position);
  }
  void Spawn(Effect effect, render::Vec3 position, int count) const {
    for (int i = 0; i < count; ++i) Spawn(effect, position);
  }

private:
  HighwayEffects* effects_ = nullptr;
  std::array<int, FX_COUNT> index_{};
};

} // namespace gameplay
