#pragma once
// SongHud: the 2D layer of the play screen. The song's intro texts, the
// "Star Power Ready!" and "Song Failed!" banners that slide in, shake and
// slide out, the pause panel with its three choices, and the completion
// picture. Everything is placed on the 1024 x 768 virtual screen.

#include "audio/sound_bank.h"

#include <array>
#include <memory>
#include <string>

class CFont;
class CMaterial;
class CRefManager;
class CSprite;
class CTextLabel;
namespace render {
class Device;
}

namespace gameplay {

inline constexpr float kBannerHidden = -100.0f;
inline constexpr float kBannerRest = 250.0f;
inline constexpr float kIntroSeconds = 5.0f;

struct Banner {
  float y = kBannerHidden;
  float hold = 0.0f;
  bool active = false; // sliding in, holding or sliding out
  float outSpeed = 1200.0f;
};

class SongHud {
public:
  SongHud();
  ~SongHud();
  SongHud(const SongHud&) = delete;
  SongHud& operator=(const SongHud&) = delete;

  // Fonts, pictures and menu sounds (sounds through the resource manager's
  // cache).
  void Load(render::Device& device, CRefManager& resources);
  void Release();
  // Everything hidden and stopped (a new song).
  void Clear();

  void ShowIntro(const std::string& title, const std::string& line, const std::string& artist);
  void ShowStarPowerReady();
  void ShowSongOver(bool completed);
  void Pause(int selection);
  void Resume();
  // The pause menu's labels are rebuilt at the next draw.
  void BuildPauseMenu(int selection);
  // 0 move, 1 forward, 2 back.
  void PlayMenuSound(int sound);

  // `state` is the game state the play screen runs in.
  void Update(float dt, int state);
  void Draw(render::Device& device);

  // For tests and screenshots.
  const Banner& StarPowerBanner() const { return banners_[0]; }
  const Banner& FailedBanner() const { return banners_[1]; }
  float IntroTimer() const { return introTimer_; }
  bool IntroShown() const { return introLabels_[0] != nullptr; }
  bool PausePanelShown() const { return paused_; }
  bool CompletionShown() const { return completed_; }
  int PauseSelection() const { return pauseSelection_; }
  CTextLabel* BannerLabel(int banner) const { return bannerLabels_[static_cast<std::size_t>(banner)].get(); }
  CTextLabel* PauseLabel(int item) const { return pauseLabels_[static_cast<std::size_t>(item)].get(); }
  CTextLabel* IntroLabel(int item) const { return introLabels_[static_cast<std::size_t>(item)].get(); }

private:
  void RemovePauseLabels();
  void UpdateBanner(Banner& banner, float dt);

  render::Device* device_ = nullptr;
  CRefManager* resources_ = nullptr;
  CFont* font_ = nullptr;
  CFont* arial_ = nullptr;
  CMaterial* fontMaterial_ = nullptr;
  CMaterial* arialMaterial_ = nullptr;
  CMaterial* panelMaterial_ = nullptr;
  CMaterial* completionMaterial_ = nullptr;
  std::unique_ptr<CSprite> panel_;
  std::unique_ptr<CSprite> completion_;
  std::unique_ptr<SoundCache> soundCache_;
  std::unique_ptr<SoundBank> sounds_;

  std::array<std::unique_ptr<CTextLabel>, 3> introLabels_;
  std::array<std::unique_ptr<CTextLabel>, 2> bannerLabels_;
  std::array<std::unique_ptr<CTextLabel>, 3> pauseLabels_;
  std::array<Banner, 2> banners_{};
  float introTimer_ = 0.0f;
  int pauseSelection_ = 0;
  bool paused_ = false;
  bool pauseMenuDirty_ = false;
  bool completed_ = false;
  float shakeTimer_ = 0.0f;
  float shakeOffset_ = 0.0f;
  float overTimer_ = 0.0f;
};

} // namespace gameplay
