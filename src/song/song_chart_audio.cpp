// The audio side of SongChart: the backing and guitar streams, their
// channels, the pitch effect and the frequency nudges of the song clock.
// Audio results are not examined: a stream that cannot be opened plays
// nothing and the clock runs from frame time all the same.

#include "song/song_chart.h"

#include "audio/engine/system.h"

namespace song {
namespace {

using audio::engine::Channel;
using audio::engine::Dsp;
using audio::engine::Result;
using audio::engine::Sound;

// Stream mode passed to CreateStream for both the backing and the guitar file.
constexpr unsigned kStreamMode = audio::engine::kModeSongStream;

} // namespace

// Engine handles for one opened song, owned by SongChart through audio_ and let go only in
// ReleaseAudio. Any of the Sound and Dsp pointers may be null when its creation failed. The
// channels are held by value and are reset by StopPlayback.
struct SongChart::Audio {
  audio::engine::System* system = nullptr;
  Sound* backing = nullptr;
  Sound* guitar = nullptr;
  Channel backingChannel;
  Channel guitarChannel;
  Dsp* pitch = nullptr;
};

SongChart::SongChart() = default;

SongChart::~SongChart() { ReleaseAudio(); }

// Releases any earlier audio first, so calling it again does not leave old streams behind. Returns
// the backing stream's length in seconds, for example 183500 ms gives 183.5, or -1 when there is
// no system, no backing stream or no length. defaultFrequency_ changes only when the backing
// stream reports a positive default, so SetSpeed keeps its old base otherwise.
float SongChart::OpenAudio(audio::engine::System* system) {
  ReleaseAudio();
  if (!system) return -1.0f;
  audio_ = std::make_unique<Audio>();
  audio_->system = system;
  if (system->CreateStream(backingFile_, kStreamMode, &audio_->backing) != Result::Ok) audio_->backing = nullptr;
  if (system->CreateStream(guitarFile_, kStreamMode, &audio_->guitar) != Result::Ok) audio_->guitar = nullptr;
  if (system->CreateDspByType(audio::engine::DspType::PitchShift, &audio_->pitch) != Result::Ok)
    audio_->pitch = nullptr;
  // On this failure audio_ stays allocated, and the guitar stream and pitch effect may still
  // exist; HasAudio then reports false.
  if (!audio_->backing) return -1.0f;
  float frequency = 0.0f;
  if (audio_->backing->GetDefaults(&frequency, nullptr) == Result::Ok && frequency > 0.0f)
    defaultFrequency_ = frequency;
  unsigned lengthMs = 0;
  if (audio_->backing->GetLength(lengthMs) != Result::Ok) return -1.0f;
  return static_cast<float>(lengthMs) / 1000.0f;
}

// Clears playing_ on both paths, so a chart with no audio also counts as stopped.
void SongChart::ReleaseAudio() {
  if (!audio_) {
    playing_ = false;
    return;
  }
  if (audio_->pitch) audio_->pitch->Release();
  audio_->backingChannel.Stop();
  audio_->guitarChannel.Stop();
  if (audio_->backing) audio_->backing->Release();
  if (audio_->guitar) audio_->guitar->Release();
  audio_.reset();
  playing_ = false;
}

bool SongChart::HasAudio() const { return audio_ && audio_->backing; }

// Falls back to audioTime_ when no audio is open or the channel cannot report a position, so
// callers always get a time.
float SongChart::BackingPositionSeconds() const {
  unsigned ms = 0;
  if (!audio_ || audio_->backingChannel.GetPosition(ms) != Result::Ok) return audioTime_;
  return static_cast<float>(ms) / 1000.0f;
}

void SongChart::ApplyFrequency(float frequency) {
  // Recorded before the audio check so the applied frequency is known even when nothing plays.
  appliedFrequency_ = frequency;
  if (!audio_) return;
  audio_->backingChannel.SetFrequency(frequency);
  audio_->guitarChannel.SetFrequency(frequency);
}

// Always restarts the song from zero, stopping any current playback first. The pitch effect goes
// only on the guitar channel, so the whammy bends the guitar and leaves the backing alone.
void SongChart::StartPlayback() {
  if (playing_) StopPlayback();
  if (audio_) {
    if (audio_->backing) audio_->system->PlaySound(audio_->backing, false, &audio_->backingChannel);
    if (audio_->guitar) audio_->system->PlaySound(audio_->guitar, false, &audio_->guitarChannel);
    audio_->backingChannel.SetPriority(0);
    audio_->guitarChannel.SetPriority(0);
    if (audio_->pitch) audio_->guitarChannel.AddDsp(audio_->pitch);
    audio_->backingChannel.SetVolume(1.0f);
    audio_->guitarChannel.SetVolume(1.0f);
  }
  guitarMuted_ = false;
  // Called after both channels are started so the stored speed reaches the new channels.
  SetSpeed(speed_);
  songTime_ = 0.0f;
  playing_ = true;
}

void SongChart::StopPlayback() {
  if (audio_) {
    audio_->backingChannel.Stop();
    audio_->guitarChannel.Stop();
    // Replaced with default channels so later pause, volume and position calls act on these and
    // not on the stopped playback.
    audio_->backingChannel = Channel();
    audio_->guitarChannel = Channel();
  }
  playing_ = false;
}

void SongChart::PausePlayback() {
  if (!audio_) return;
  audio_->backingChannel.SetPaused(true);
  audio_->guitarChannel.SetPaused(true);
}

void SongChart::ResumePlayback() {
  if (!audio_) return;
  audio_->backingChannel.SetPaused(false);
  audio_->guitarChannel.SetPaused(false);
}

void SongChart::MuteGuitar() {
  guitarMuted_ = true;
  if (audio_) audio_->guitarChannel.SetVolume(0.0f);
}

void SongChart::UnmuteGuitar() {
  guitarMuted_ = false;
  if (audio_) audio_->guitarChannel.SetVolume(1.0f);
}

// The speed scales the stream's default frequency: a factor of 0.8 on a 44100 default applies
// 35280.
void SongChart::SetSpeed(float factor) {
  speed_ = factor;
  ApplyFrequency(factor * defaultFrequency_);
}

// Above 0.01 the pitch is 1 - 0.05 * whammy, so a full whammy of 1.0 gives 0.95. pitchActive_
// makes the reset to 1.0 happen once, on the first small value after a bend, and not on every
// frame.
void SongChart::SetWhammy(float whammy) {
  if (whammy > 0.01f) {
    pitchActive_ = true;
    if (audio_ && audio_->pitch) audio_->pitch->SetParameter(audio::engine::kPitchShiftPitch, 1.0f - 0.05f * whammy);
  } else if (pitchActive_) {
    pitchActive_ = false;
    if (audio_ && audio_->pitch) audio_->pitch->SetParameter(audio::engine::kPitchShiftPitch, 1.0f);
  }
}

} // namespace song
