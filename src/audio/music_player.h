#pragma once
// The front end's music: one stream at a time, its volume following the
// master and music volume settings, muted while the window is inactive.
// A music volume of 0 releases the music; raising it again does not bring
// it back until the next Play.

#include "audio/engine/system.h"

#include <functional>
#include <string>
#include <string_view>

struct MusicVolumes {
  int master = 60; // MASTERVOLUME, 0..100
  int sfx = 100;   // SFXVOLUME, kept but applied nowhere
  int music = 100; // MUSICVOLUME, 0..100
};

class MusicPlayer {
public:
  // `readVolumes` reads the three settings (called once per Update).
  MusicPlayer(audio::engine::System* system, std::function<MusicVolumes()> readVolumes, std::string baseDirectory);
  ~MusicPlayer() { Stop(); }
  MusicPlayer(const MusicPlayer&) = delete;
  MusicPlayer& operator=(const MusicPlayer&) = delete;

  // Starts a stream (looping or not) in place of the current music; does
  // nothing while the music volume is 0.
  void Play(std::string_view file, bool loop);
  // Once per frame: picks up changed volume settings and releases music
  // that has played to its end.
  void Update();
  void ApplyVolume();
  void Mute();
  void Unmute();
  void Stop();
  bool IsPlaying() const { return music_ != nullptr; }

  int MasterVolume() const { return volumes_.master; }
  int SfxVolume() const { return volumes_.sfx; }
  int MusicVolume() const { return volumes_.music; }
  bool Muted() const { return muted_; }
  audio::engine::Channel MusicChannel() const { return channel_; }

private:
  float ChannelVolume() const;

  audio::engine::System* system_;
  std::function<MusicVolumes()> readVolumes_;
  std::string baseDirectory_;
  MusicVolumes volumes_;
  bool muted_ = false;
  audio::engine::Sound* music_ = nullptr;
  audio::engine::Channel channel_;
};
