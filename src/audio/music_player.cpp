#include "audio/music_player.h"

#include "platform/file_system.h"

MusicPlayer::MusicPlayer(audio::engine::System* system, std::function<MusicVolumes()> readVolumes,
                         std::string baseDirectory)
    : system_(system), readVolumes_(std::move(readVolumes)), baseDirectory_(std::move(baseDirectory)) {}

float MusicPlayer::ChannelVolume() const {
  return (static_cast<float>(volumes_.music) / 100.0f) * (static_cast<float>(volumes_.master) / 100.0f);
}

void MusicPlayer::Play(std::string_view file, bool loop) {
  if (volumes_.music <= 0 || !system_) return;
  Stop();
  using namespace audio::engine;
  unsigned mode = loop ? kModeLooping : kModeSongStream;
  if (system_->CreateStream(platform::MakeAbsolute(file, baseDirectory_), mode, &music_) != Result::Ok) {
    music_ = nullptr;
    return;
  }
  // Started paused: a muted player must not let a frame of it through.
  system_->PlaySound(music_, true, &channel_);
  ApplyVolume();
  if (muted_) channel_.SetVolume(0.0f);
  channel_.SetPaused(false);
}

void MusicPlayer::Update() {
  if (readVolumes_) {
    MusicVolumes read = readVolumes_();
    if (read.master != volumes_.master || read.sfx != volumes_.sfx || read.music != volumes_.music) {
      volumes_ = read;
      ApplyVolume();
    }
  }
  if (!music_) return;
  // Music that played to its end is released; a channel that ended already
  // no longer answers, which counts as the end as well.
  bool playing = false;
  channel_.IsPlaying(playing);
  unsigned position = 0;
  unsigned length = 0;
  music_->GetLength(length);
  if (!playing || (channel_.GetPosition(position) == audio::engine::Result::Ok && position >= length)) Stop();
}

void MusicPlayer::ApplyVolume() {
  if (!muted_) channel_.SetVolume(ChannelVolume());
  if (volumes_.music <= 0) Stop();
}

void MusicPlayer::Mute() {
  muted_ = true;
  channel_.SetVolume(0.0f);
}

void MusicPlayer::Unmute() {
  muted_ = false;
  ApplyVolume();
}

void MusicPlayer::Stop() {
  if (music_) music_->Release();
  music_ = nullptr;
  channel_ = {};
}
