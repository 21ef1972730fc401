/*
 * Loads sounds through the engine system and caches them by upper-cased name with reference
 * counts. GetSound loads a sound on the first request and counts later ones. ReleaseSound only
 * lowers a count; sounds are freed by PurgeUnused or the destructor, so a sound goes at a purge
 * only after all its references were released.
 */
#include "audio/sound_loader.h"

#include "base/text.h"

audio::engine::Sound* LoadSound(audio::engine::System* system, std::string_view name, unsigned flags) {
  if (!system || name.empty()) return nullptr;
  audio::engine::Sound* sound = nullptr;
  if (system->CreateSound(name, flags, &sound) != audio::engine::Result::Ok) return nullptr;
  return sound;
}

SimpleSoundCache::~SimpleSoundCache() {
  for (auto& [name, entry] : entries_) {
    if (entry.sound) entry.sound->Release();
  }
}

audio::engine::Sound* SimpleSoundCache::GetSound(std::string_view name, unsigned flags) {
  // Upper-casing the key makes "Hit.wav" and "HIT.WAV" share one entry, while the name as given is
  // still what gets loaded.
  std::string key = base::ToUpper(name);
  auto it = entries_.find(key);
  if (it != entries_.end()) {
    ++it->second.references;
    return it->second.sound;
  }
  // A failed load leaves no entry, so the next request tries to load it again.
  audio::engine::Sound* sound = LoadSound(system_, name, flags);
  if (!sound) return nullptr;
  entries_[key] = Entry{sound, 1};
  return sound;
}

// Finds the entry by pointer; a count already at 0 is left as it is.
void SimpleSoundCache::ReleaseSound(audio::engine::Sound* sound) {
  for (auto& [name, entry] : entries_) {
    if (entry.sound == sound && entry.references > 0) {
      --entry.references;
      return;
    }
  }
}

void SimpleSoundCache::PurgeUnused() {
  for (auto it = entries_.begin(); it != entries_.end();) {
    if (it->second.references == 0) {
      it->second.sound->Release();
      it = entries_.erase(it);
    } else {
      ++it;
    }
  }
}

int SimpleSoundCache::References(std::string_view name) const {
  auto it = entries_.find(base::ToUpper(name));
  return it == entries_.end() ? 0 : it->second.references;
}
