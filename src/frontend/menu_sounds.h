#pragma once
// The three menu sounds (moving, confirming, going back), fetched once from
// the resource manager and played on a free channel. Every sound asked for is
// also counted, so tests can see which one a menu played.

#include <array>

class CRefManager;
namespace audio::engine {
class Sound;
class System;
} // namespace audio::engine

namespace frontend {

enum class MenuSound : int {
  kMove = 0,
  kForward = 1,
  kBack = 2
};

class MenuSounds {
public:
  MenuSounds() = default;
  ~MenuSounds();
  MenuSounds(const MenuSounds&) = delete;
  MenuSounds& operator=(const MenuSounds&) = delete;

  // Gets the sounds (none when the manager has no sound system).
  void Load(CRefManager& resources);
  void Release();
  void Play(MenuSound sound);
  int PlayCount(MenuSound sound) const { return counts_[static_cast<int>(sound)]; }
  // The sound played last (-1 when none yet).
  int Last() const { return last_; }

private:
  CRefManager* resources_ = nullptr;
  std::array<audio::engine::Sound*, 3> sounds_{};
  std::array<int, 3> counts_{};
  int last_ = -1;
};

} // namespace frontend
