// The audio side of SongChart: the backing and guitar streams, their
// channels, the pitch effect and the frequency nudges of the song clock.

#include "song/song_chart.h"

namespace song {

struct SongChart::Audio {};

SongChart::SongChart() = default;

SongChart::~SongChart() { ReleaseAudio(); }

float SongChart::OpenAudio(audio::engine::System* sound) {
  audio_.reset();
  return -1.0f;
}

void SongChart::ReleaseAudio() {
  StopPlayback();
  audio_.reset();
}

bool SongChart::HasAudio() const { return audio_ != nullptr; }

float SongChart::BackingPositionSeconds() const { return songTime_; }

void SongChart::ApplyFrequency(float frequency) { appliedFrequency_ = frequency; }

void SongChart::StartPlayback() {
  if (playing_) StopPlayback();
  guitarMuted_ = false;
  SetSpeed(speed_);
  songTime_ = 0.0f;
  playing_ = true;
}

void SongChart::StopPlayback() { playing_ = false; }

void SongChart::PausePlayback() {}

void SongChart::ResumePlayback() {}

void SongChart::MuteGuitar() { guitarMuted_ = true; }

void SongChart::UnmuteGuitar() { guitarMuted_ = false; }

void SongChart::SetSpeed(float factor) {
  speed_ = factor;
  ApplyFrequency(factor * defaultFrequency_);
}

void SongChart::SetWhammy(float whammy) {
  if (whammy > 0.01f) {
    pitchActive_ = true;
  } else if (pitchActive_) {
    pitchActive_ = false;
  }
}

} // namespace song
