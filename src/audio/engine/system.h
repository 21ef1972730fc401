#pragma once
// The sound system: sounds, the channels that play them, the pitch-shift
// effect, and the mixer that turns them into 44.1 kHz stereo for an output.
//
// Threads: every call here comes from the game thread. The mixer runs on the
// output's thread (SDL's audio callback) or, with the silent output, inside
// Advance(). The two meet only at a command lock that each side holds for a
// few microseconds: the game thread writes channel commands under it, and the
// mixer copies them at the start of each block and publishes positions at
// its end. SoundTouch runs outside the lock; streams are decoded ahead by a
// decode thread (stream_feeder.h), so the mixer never reads a file.
//
// Time: positions come from frames mixed, never from a clock. A channel's
// position is the source frame being heard after the last mixed block.

#include "audio/engine/decode_thread.h"
#include "audio/engine/result.h"
#include "audio/engine/sound.h"
#include "audio/engine/voice.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace audio::engine {

class System;
class Dsp;
class OutputDevice;

// A handle to a playing sound. It goes stale when the sound ends, is stopped
// or its channel is taken by another sound; every call then returns
// Result::InvalidHandle. A default-constructed handle is "no channel".
class Channel {
public:
  Channel() = default;
  explicit operator bool() const { return system_ != nullptr; }

  Result Stop();
  Result SetPaused(bool paused);
  Result GetPaused(bool& paused) const;
  // 0 silent .. 1 full; other values are clamped.
  Result SetVolume(float volume);
  Result GetVolume(float& volume) const;
  // Playback rate in frames per second (the sound's default frequency plays
  // it as recorded); pitch and speed change together.
  Result SetFrequency(float frequency);
  Result GetFrequency(float& frequency) const;
  // 0 most important .. 256 least; decides which channel is taken when all
  // are busy.
  Result SetPriority(int priority);
  Result GetPriority(int& priority) const;
  Result SetPosition(unsigned milliseconds);
  Result GetPosition(unsigned& milliseconds) const;
  Result SetPositionPcm(std::uint64_t frame);
  Result GetPositionPcm(std::uint64_t& frame) const;
  // True while playing or paused.
  Result IsPlaying(bool& playing) const;
  // Attaches the effect (moving it from any other channel).
  Result AddDsp(Dsp* dsp);
  Result GetCurrentSound(Sound*& sound) const;
  Result GetIndex(int& index) const;

private:
  friend class System;
  Channel(System* system, int index, std::uint32_t generation)
      : system_(system), index_(index), generation_(generation) {}

  System* system_ = nullptr;
  int index_ = -1;
  std::uint32_t generation_ = 0;
};

enum class DspType {
  PitchShift
};

// Parameters of the pitch-shift effect.
constexpr int kPitchShiftPitch = 0;   // ratio 0.5 .. 2.0; 1.0 leaves the sound untouched
constexpr int kPitchShiftFftSize = 1; // kept for callers; the shifter sizes itself

class Dsp {
public:
  Result SetParameter(int index, float value);
  Result GetParameter(int index, float& value) const;
  // Detaches from its channel and frees the effect.
  Result Release();

private:
  friend class System;
  friend class Channel;
  Dsp() = default;

  System* system_ = nullptr;
  std::unique_ptr<PitchShifter> shifter_;
  float pitch_ = 1.0f;
  float fftSize_ = 1024.0f;
  int channel_ = -1; // slot it is attached to
};

enum class OutputType {
  Auto, // SDL audio, or the silent output when no device can be opened
  Sdl,
  Silent, // nothing is played; Advance()/Update(dt) mix frames on demand
};

struct InitOptions {
  OutputType output = OutputType::Auto;
  int sampleRate = 44100;
  // Requested period of the SDL device; 441 frames is 10 ms at 44.1 kHz.
  int periodFrames = 441;
};

struct OutputInfo {
  OutputType type = OutputType::Silent;
  int sampleRate = 44100;
  int periodFrames = 0; // obtained from the device (0 for silent)
  std::string driver;   // SDL driver name, or "silent"
};

class System {
public:
  static Result Create(std::unique_ptr<System>& out);
  ~System();
  System(const System&) = delete;
  System& operator=(const System&) = delete;

  Result GetVersion(unsigned& version) const;
  Result Init(int maxChannels, const InitOptions& options = {});
  // Stops the output and frees every sound, channel and effect.
  Result Close();
  // Once per game frame: frees what was released while the mixer was busy.
  // With the silent output it also mixes `elapsedSeconds` of audio, so a
  // headless game's audio follows its frame time.
  Result Update(float elapsedSeconds = 0.0f);

  // Mode flags as in Mode; kCreateStream (or CreateStream) makes a stream.
  Result CreateSound(std::string_view name, unsigned mode, Sound** sound);
  Result CreateStream(std::string_view name, unsigned mode, Sound** sound);
  Result CreateSoundFromDecoder(std::unique_ptr<Decoder> decoder, unsigned mode, Sound** sound);
  Result PlaySound(Sound* sound, bool paused, Channel* channel);
  Result CreateDspByType(DspType type, Dsp** dsp);

  // Silent output only: mixes `frames` frames now, optionally writing them
  // (interleaved stereo) to `capture`.
  Result Advance(std::size_t frames, float* capture = nullptr);

  Result GetOutputInfo(OutputInfo& info) const;
  Result GetFramesMixed(std::uint64_t& frames) const;
  Result GetChannelsPlaying(int& count) const;
  // Times the mixer found a stream's decoded data late and played silence
  // for the missing frames (real-time output only; offline it waits).
  Result GetStreamUnderruns(std::uint64_t& count) const;

  // Engine use.
  Result ReleaseSound(Sound* sound);
  Result ReleaseDsp(Dsp* dsp);
  // Mixes one block of at most kMaxBlockFrames for an output.
  void MixBlock(float* out, std::size_t frames);
  void Mix(float* out, std::size_t frames);

private:
  friend class Channel;
  friend class Dsp;

  struct Slot {
    std::uint32_t generation = 0;
    bool active = false;
    Sound* sound = nullptr;
    bool loop = false;
    bool paused = false;
    float volume = 1.0f;
    float frequency = 44100.0f;
    int priority = 128;
    Dsp* dsp = nullptr;
    std::uint64_t position = 0;
    std::uint32_t seekSerial = 0;
    std::uint64_t seekFrame = 0;
    std::uint32_t streamRequest = 0; // posted at play or seek, for the voice to take up
    std::uint64_t startOrder = 0;
  };
  // What the mixer last took from a slot.
  struct VoiceState {
    Voice voice;
    std::uint32_t generation = 0;
    std::uint32_t seekSerial = 0;
    VoiceParams params;
  };

  System() = default;
  Result PlaySoundLocked(Sound* sound, bool paused, float frequency, int priority, Channel* channel,
                         std::uint32_t& request);
  Slot* FindSlot(int index, std::uint32_t generation);
  const Slot* FindSlot(int index, std::uint32_t generation) const;
  void StopSlot(Slot& slot);
  void SyncVoices();
  void PublishVoices();
  void CollectRetired();

  mutable std::mutex mutex_;
  bool initialized_ = false;
  bool mixing_ = false;
  int sampleRate_ = 44100;
  std::vector<Slot> slots_;
  std::vector<std::unique_ptr<VoiceState>> voices_; // mixer side
  std::unique_ptr<DecodeThread> decodeThread_;      // outlives every sound
  std::vector<std::unique_ptr<Sound>> sounds_;
  std::vector<std::unique_ptr<Dsp>> dsps_;
  std::vector<std::unique_ptr<Sound>> retiredSounds_;
  std::vector<std::unique_ptr<Dsp>> retiredDsps_;
  std::uint64_t startCounter_ = 0;
  std::uint64_t framesMixed_ = 0;
  double pendingSilentFrames_ = 0.0;
  OutputInfo outputInfo_;
  std::unique_ptr<OutputDevice> device_;
  std::vector<float> mixBuffer_;
};

} // namespace audio::engine
