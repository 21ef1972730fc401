/*
 * Draws the play screen's HUD: the song intro text, the sliding "Star Power Ready!" and "Song
 * Failed!" banners, the completion image and the pause menu, and plays the menu's sounds. Load
 * takes materials and fonts as counted references of the resource manager and builds the sprites,
 * banner labels and a small sound bank. Release gives all of these back, and Load calls it first,
 * so a second Load does not keep a first set. Event methods only set state (timers, banner slots,
 * a dirty flag); Update advances timers and banners, and Draw positions the labels and rebuilds
 * the pause labels when needed.
 */
#include "gameplay/song_hud.h"

#include "audio/sound_resources.h"
#include "base/game_state_queue.h"
#include "base/random.h"
#include "gameplay/play_sounds.h"
#include "overlay/sprite.h"
#include "overlay/text_label.h"
#include "render/font.h"
#include "render/material.h"
#include "render/ref_manager.h"

#include <algorithm>

namespace gameplay {
namespace {

// The rate, in units per second, at which a banner rises toward its rest position, and the rate at
// which the ready banner slides back out.
constexpr float kBannerInSpeed = 1200.0f;
constexpr float kBannerHoldSeconds = 2.0f;
constexpr float kIntroFrameCap = 0.03f;
constexpr float kShakePeriod = 0.3f;
// The three pause items; the selection is clamped to their indices 0..2.
constexpr std::array<const char*, 3> kPauseItems = {"RESUME SONG", "RESTART SONG", "QUIT"};
// These become sets 0, 1 and 2 of the HUD's bank, so PlayMenuSound's sound is an index into this
// list.
constexpr std::array<const char*, 3> kMenuSounds = {"SOUNDS/movedown.wav", "SOUNDS/menuforward.wav",
                                                    "SOUNDS/menuback.wav"};

} // namespace

SongHud::SongHud() = default;
SongHud::~SongHud() { Release(); }

void SongHud::Load(render::Device& device, CRefManager& resources) {
  Release();
  device_ = &device;
  resources_ = &resources;
  fontMaterial_ = resources.GetImageMaterial(device, "FONT/font.png", "FONT/fonta.png");
  arialMaterial_ = resources.GetImageMaterial(device, "FONT/arial.png", "FONT/ariala.png");
  font_ = resources.GetFont("FONT/font.ini");
  arial_ = resources.GetFont("FONT/arial.ini");
  panelMaterial_ = resources.GetImageMaterial(device, "MENUS/pausemenu.png", "MENUS/pausemenua.png");
  completionMaterial_ = resources.GetImageMaterial(device, "IMAGES/yourock.png", "IMAGES/yourocka.png");
  panel_ =
      std::make_unique<CSprite>(device, panelMaterial_, 512.0f, 512.0f, overlay::TexRect{}, CSprite::kAnchorCentre);
  panel_->SetPosition(512.0f, 384.0f);
  completion_ = std::make_unique<CSprite>(device, completionMaterial_, 256.0f, 256.0f, overlay::TexRect{},
                                          CSprite::kAnchorCentre);
  completion_->SetPosition(512.0f, 384.0f);
  soundCache_ = std::make_unique<ResourceSoundCache>(resources);
  // The bank uses the cache, and Release resets the bank before the cache.
  sounds_ = std::make_unique<SoundBank>(audio::SoundSystem(resources), soundCache_.get());
  for (std::size_t i = 0; i < kMenuSounds.size(); ++i) sounds_->AddSound(static_cast<int>(i), kMenuSounds[i], false);
  bannerLabels_[0] = std::make_unique<CTextLabel>(device, fontMaterial_, font_, "Star Power Ready!", 512.0f,
                                                  kBannerHidden, 1.0f, CTextLabel::kCentre, false);
  bannerLabels_[1] = std::make_unique<CTextLabel>(device, fontMaterial_, font_, "Song Failed!", 512.0f, kBannerHidden,
                                                  1.0f, CTextLabel::kCentre, false);
  Clear();
}

void SongHud::Release() {
  introLabels_ = {};
  bannerLabels_ = {};
  pauseLabels_ = {};
  panel_.reset();
  completion_.reset();
  sounds_.reset();
  soundCache_.reset();
  // With resources_ null nothing was loaded, so Release on an unloaded HUD returns nothing to the
  // manager.
  if (resources_) {
    for (CMaterial* material : {fontMaterial_, arialMaterial_, panelMaterial_, completionMaterial_})
      if (material) resources_->Release(material);
    for (CFont* font : {font_, arial_})
      if (font) resources_->Release(font);
  }
  fontMaterial_ = arialMaterial_ = panelMaterial_ = completionMaterial_ = nullptr;
  font_ = arial_ = nullptr;
  resources_ = nullptr;
  device_ = nullptr;
}

void SongHud::Clear() {
  introLabels_ = {};
  RemovePauseLabels();
  banners_ = {};
  // The failure banner slides out at 800; slot 0 keeps its default until ShowStarPowerReady sets
  // it.
  banners_[1].outSpeed = 800.0f;
  introTimer_ = 0.0f;
  paused_ = false;
  pauseMenuDirty_ = false;
  completed_ = false;
  shakeTimer_ = 0.0f;
  shakeOffset_ = 0.0f;
  overTimer_ = 0.0f;
  for (auto& label : bannerLabels_)
    if (label) label->SetPosition(512.0f, kBannerHidden);
}

void SongHud::ShowIntro(const std::string& title, const std::string& line, const std::string& artist) {
  // The timer starts even before Load, but labels are built only once there is a device.
  introTimer_ = kIntroSeconds;
  if (!device_) return;
  introLabels_[0] =
      std::make_unique<CTextLabel>(*device_, fontMaterial_, font_, title, 20.0f, 20.0f, 0.5f, CTextLabel::kLeft, false);
  introLabels_[1] = std::make_unique<CTextLabel>(*device_, arialMaterial_, arial_, line, 20.0f, 50.0f, 0.25f,
                                                 CTextLabel::kLeft, false);
  introLabels_[2] = std::make_unique<CTextLabel>(*device_, fontMaterial_, font_, artist, 20.0f, 60.0f, 0.5f,
                                                 CTextLabel::kLeft, false);
}

// Restarts slot 0 from hidden with zero hold, active, sliding out at kBannerInSpeed.
void SongHud::ShowStarPowerReady() { banners_[0] = {kBannerHidden, 0.0f, true, kBannerInSpeed}; }

void SongHud::ShowSongOver(bool completed) {
  overTimer_ = 0.0f;
  // Completion shows the image; failure uses banner slot 1 instead.
  if (completed) {
    completed_ = true;
  } else {
    banners_[1] = {kBannerHidden, 0.0f, true, 800.0f};
  }
}

void SongHud::Pause(int selection) {
  // Pausing hides both banners and drops the intro, and neither comes back on resume.
  for (Banner& banner : banners_) {
    banner.y = kBannerHidden;
    banner.active = false;
  }
  introLabels_ = {};
  introTimer_ = 0.0f;
  paused_ = true;
  BuildPauseMenu(selection);
}

void SongHud::Resume() {
  RemovePauseLabels();
  paused_ = false;
  pauseMenuDirty_ = false;
}

void SongHud::BuildPauseMenu(int selection) {
  pauseSelection_ = std::clamp(selection, 0, 2);
  // Labels are rebuilt in Draw only while paused; a selection set outside a pause is just stored.
  pauseMenuDirty_ = paused_;
}

void SongHud::PlayMenuSound(int sound) {
  if (sounds_) sounds_->PlayRandom(sound, 1);
}

void SongHud::RemovePauseLabels() { pauseLabels_ = {}; }

// hold also marks the phase: 0 while rising, then up to 2 s holding at rest, then sliding out at
// outSpeed, then inactive. A zero dt on arrival stores 1e-6 so the hold phase still begins.
void SongHud::UpdateBanner(Banner& banner, float dt) {
  if (!banner.active) return;
  if (banner.hold <= 0.0f) {
    banner.y += kBannerInSpeed * dt;
    if (banner.y >= kBannerRest) {
      banner.y = kBannerRest;
      banner.hold = dt > 0.0f ? dt : 1e-6f;
    }
  } else if (banner.hold < kBannerHoldSeconds) {
    banner.hold += dt;
  } else if (banner.y > kBannerHidden) {
    banner.y = std::max(kBannerHidden, banner.y - banner.outSpeed * dt);
  } else {
    banner.active = false;
  }
}

void SongHud::Update(float dt, int state) {
  if (introTimer_ > 0.0f) {
    // At most 0.03 s is taken off per update, so at 10 fps (dt 0.1) the intro lasts 10/3 times
    // kIntroSeconds.
    introTimer_ -= std::min(dt, kIntroFrameCap);
    if (introTimer_ <= 0.0f) {
      introTimer_ = 0.0f;
      introLabels_ = {};
    }
  }
  // Banners stand still while paused.
  if (state != STATE_PAUSED) {
    for (Banner& banner : banners_) UpdateBanner(banner, dt);
  }
  shakeTimer_ += dt;
  // The timer restarts at a random -0.1..0.1, so the banners take a new random tilt of up to 10
  // either way every 0.2 to 0.4 s.
  if (shakeTimer_ > kShakePeriod) {
    shakeTimer_ = base::RandomFloat(-0.1f, 0.1f);
    for (auto& label : bannerLabels_)
      if (label) label->SetRotation(base::RandomFloat(-10.0f, 10.0f));
  }
  if (state == STATE_SONG_OVER) overTimer_ += dt;
}

void SongHud::Draw(render::Device& device) {
  for (auto& label : introLabels_)
    if (label) label->Draw(device);
  for (std::size_t i = 0; i < banners_.size(); ++i) {
    if (!banners_[i].active || !bannerLabels_[i]) continue;
    // The label takes the banner's current y on every draw.
    bannerLabels_[i]->SetPosition(512.0f, banners_[i].y);
    bannerLabels_[i]->Draw(device);
  }
  if (completed_ && completion_) completion_->Draw(device);
  if (!paused_) return;
  if (panel_) panel_->Draw(device);
  // The pause labels are rebuilt here, where the device is at hand, at y 330, 390 and 450, with
  // true passed for the selected item.
  if (pauseMenuDirty_) {
    pauseMenuDirty_ = false;
    for (std::size_t i = 0; i < kPauseItems.size(); ++i) {
      const bool selected = static_cast<int>(i) == pauseSelection_;
      pauseLabels_[i] =
          std::make_unique<CTextLabel>(device, fontMaterial_, font_, kPauseItems[i], 512.0f,
                                       330.0f + 60.0f * static_cast<float>(i), 0.75f, CTextLabel::kCentre, selected);
    }
  }
  for (auto& label : pauseLabels_)
    if (label) label->Draw(device);
}

} // namespace gameplay
