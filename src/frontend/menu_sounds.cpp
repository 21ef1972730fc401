/*
 * Loads the three menu sounds through the resource manager and plays them by MenuSound index. Load
 * releases any earlier set first, and files is listed in MenuSound order.
 */
#include "frontend/menu_sounds.h"

#include "audio/engine/sound.h"
#include "audio/engine/system.h"
#include "audio/sound_resources.h"
#include "frontend/menu_art.h"
#include "render/ref_manager.h"

namespace frontend {

MenuSounds::~MenuSounds() { Release(); }

void MenuSounds::Load(CRefManager& resources) {
  Release();
  resources_ = &resources;
  const char* files[] = {art::kMoveSound, art::kForwardSound, art::kBackSound};
  for (std::size_t i = 0; i < sounds_.size(); ++i) sounds_[i] = audio::GetSound(resources, files[i], false);
}

void MenuSounds::Release() {
  if (resources_) {
    for (audio::engine::Sound*& sound : sounds_) {
      if (sound) resources_->Release(sound);
      sound = nullptr;
    }
  }
}

// The request is counted and recorded before the null checks, so tests see every request even when
// no sound is loaded.
void MenuSounds::Play(MenuSound sound) {
  int index = static_cast<int>(sound);
  ++counts_[index];
  last_ = index;
  audio::engine::Sound* data = sounds_[index];
  if (!data || !resources_) return;
  if (audio::engine::System* system = audio::SoundSystem(*resources_)) {
    audio::engine::Channel channel;
    system->PlaySound(data, false, &channel);
  }
}

} // namespace frontend
