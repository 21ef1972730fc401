/*
 * Owns the engine's channels, sounds and effects, and mixes them. Game-thread calls change Slot
 * records under mutex_. Each MixBlock, run from the output device's callback or from Advance with
 * silent output, copies the slots into per-channel VoiceState under the lock, renders without it
 * while mixing_ is set, then relocks to write positions back and stop finished slots. A Channel
 * handle names a slot by index and generation, so it goes stale once the slot stops or is reused.
 * Sounds and Dsps released during a render are parked and freed by a later Update.
 */
#include "audio/engine/system.h"

#include "audio/engine/limiter.h"
#include "audio/engine/output.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

namespace audio::engine {
namespace {

// Upper bound for the channel count Init accepts.
constexpr int kMaxChannels = 4096;
// How long a play or seek of a stream waits for its first decoded frames
// with a real-time output (a late start is heard as a gap).
constexpr std::chrono::milliseconds kStreamStartWait{100};

// Rejects NaN and infinities before they can reach a voice's parameters.
bool ValidFloat(float value) { return std::isfinite(value); }

} // namespace

// ---------------------------------------------------------------- System

Result System::Create(std::unique_ptr<System>& out) {
  // Only allocates; Init must follow, since most calls return NotInitialized until then.
  out.reset(new System());
  return Result::Ok;
}

System::~System() { Close(); }

Result System::GetVersion(unsigned& version) const {
  version = kEngineVersion;
  return Result::Ok;
}

Result System::Init(int maxChannels, const InitOptions& options) {
  if (initialized_) return Result::Initialized;
  if (maxChannels < 1 || maxChannels > kMaxChannels) return Result::InvalidParam;
  if (options.sampleRate < 8000 || options.sampleRate > 192000) return Result::InvalidParam;
  PrepareResampler();
  {
    std::lock_guard lock(mutex_);
    sampleRate_ = options.sampleRate;
    // One Slot and one VoiceState per channel at the same index; SyncVoices and PublishVoices walk
    // both by that index.
    slots_.assign(static_cast<std::size_t>(maxChannels), Slot{});
    voices_.clear();
    for (int i = 0; i < maxChannels; ++i) voices_.push_back(std::make_unique<VoiceState>());
    // Interleaved stereo, two floats per frame.
    mixBuffer_.assign(kMaxBlockFrames * 2, 0.0f);
    initialized_ = true;
  }
  // Silent is the fallback: when the requested output is not Sdl specifically and SDL fails to
  // open, Init still succeeds without a device.
  outputInfo_ = OutputInfo{OutputType::Silent, sampleRate_, 0, "silent"};
  if (options.output != OutputType::Silent) {
    std::unique_ptr<OutputDevice> device;
    Result result = OpenSdlOutput(
        sampleRate_, options.periodFrames, [this](float* out, std::size_t frames) { Mix(out, frames); }, device);
    if (result == Result::Ok) {
      outputInfo_ = OutputInfo{OutputType::Sdl, sampleRate_, device->PeriodFrames(), device->Driver()};
      device_ = std::move(device);
    } else if (options.output == OutputType::Sdl) {
      std::lock_guard lock(mutex_);
      initialized_ = false;
      slots_.clear();
      voices_.clear();
      return result;
    }
  }
  // The argument is true only with silent output, the case the stream feeders treat as offline and
  // wait on the decoder.
  decodeThread_ = std::make_unique<DecodeThread>(!device_);
  return Result::Ok;
}

Result System::Close() {
  // The device first: its thread is the mixer.
  device_.reset();
  std::lock_guard lock(mutex_);
  slots_.clear();
  voices_.clear();
  sounds_.clear();
  dsps_.clear();
  retiredSounds_.clear();
  retiredDsps_.clear();
  initialized_ = false;
  // After the sounds: their feeders leave its list as they go.
  decodeThread_.reset();
  return Result::Ok;
}

void System::CollectRetired() {
  std::vector<std::unique_ptr<Sound>> sounds;
  std::vector<std::unique_ptr<Dsp>> dsps;
  {
    std::lock_guard lock(mutex_);
    // A block is being rendered and may still touch the parked objects; a later call frees them.
    if (mixing_) return;
    sounds.swap(retiredSounds_);
    dsps.swap(retiredDsps_);
  }
  // Freed outside the lock: closing a stream's file may take a while.
}

Result System::Update(float elapsedSeconds) {
  if (!initialized_) return Result::NotInitialized;
  CollectRetired();
  // Only silent output is driven by game time; a device pulls blocks on its own clock.
  if (!device_ && elapsedSeconds > 0.0f && std::isfinite(elapsedSeconds)) {
    // Fractions carry over. Example: 0.0166 s at 44100 Hz is 732.06 frames; 732 are mixed now and
    // 0.06 waits for the next call.
    pendingSilentFrames_ += static_cast<double>(elapsedSeconds) * sampleRate_;
    // A long stall (a debugger, a slow load) is not made up for.
    pendingSilentFrames_ = std::min(pendingSilentFrames_, static_cast<double>(sampleRate_));
    auto frames = static_cast<std::size_t>(pendingSilentFrames_);
    pendingSilentFrames_ -= static_cast<double>(frames);
    if (frames) Advance(frames);
  }
  return Result::Ok;
}

Result System::CreateSound(std::string_view name, unsigned mode, Sound** sound) {
  if (!sound) return Result::InvalidParam;
  *sound = nullptr;
  if (!initialized_) return Result::NotInitialized;
  // An open failure is reported as FileNotFound before any decoding is tried.
  std::unique_ptr<ByteSource> source = OpenFileSource(name);
  if (!source) return Result::FileNotFound;
  std::unique_ptr<Decoder> decoder;
  Result result = OpenDecoder(std::move(source), decoder);
  if (result != Result::Ok) return result;
  return CreateSoundFromDecoder(std::move(decoder), mode, sound);
}

Result System::CreateStream(std::string_view name, unsigned mode, Sound** sound) {
  return CreateSound(name, mode | kCreateStream, sound);
}

Result System::CreateSoundFromDecoder(std::unique_ptr<Decoder> decoder, unsigned mode, Sound** sound) {
  if (!sound || !decoder) return Result::InvalidParam;
  *sound = nullptr;
  if (!initialized_) return Result::NotInitialized;
  // Both loop bits at once is invalid, the same rule Sound::SetMode keeps.
  if ((mode & (kLoopOff | kLoopNormal)) == (kLoopOff | kLoopNormal)) return Result::InvalidParam;
  std::unique_ptr<Sound> created;
  Result result = (mode & kCreateStream)
                      ? Sound::CreateStream(this, decodeThread_.get(), std::move(decoder), mode, created)
                      : Sound::CreateSample(this, std::move(decoder), mode, created);
  if (result != Result::Ok) return result;
  std::lock_guard lock(mutex_);
  *sound = created.get();
  sounds_.push_back(std::move(created));
  return Result::Ok;
}

Result System::ReleaseSound(Sound* sound) {
  std::unique_ptr<Sound> owned;
  {
    std::lock_guard lock(mutex_);
    // A pointer not in sounds_, such as one already released, gives InvalidHandle.
    auto it = std::find_if(sounds_.begin(), sounds_.end(), [&](const auto& s) { return s.get() == sound; });
    if (it == sounds_.end()) return Result::InvalidHandle;
    // Channels are stopped before ownership moves so that no slot points at the sound once it is
    // freed.
    for (Slot& slot : slots_) {
      if (slot.active && slot.sound == sound) StopSlot(slot);
    }
    owned = std::move(*it);
    sounds_.erase(it);
    // While mixing_ is set the voices may still read this sound, so it is parked instead of freed.
    if (mixing_) {
      retiredSounds_.push_back(std::move(owned));
      return Result::Ok;
    }
  }
  // The mixer is between blocks; its next block sees the channels stopped
  // before it looks at any sound.
  return Result::Ok;
}

Result System::CreateDspByType(DspType type, Dsp** dsp) {
  if (!dsp) return Result::InvalidParam;
  *dsp = nullptr;
  if (!initialized_) return Result::NotInitialized;
  if (type != DspType::PitchShift) return Result::Unsupported;
  std::unique_ptr<Dsp> created(new Dsp());
  created->system_ = this;
  created->shifter_ = std::make_unique<PitchShifter>();
  std::lock_guard lock(mutex_);
  *dsp = created.get();
  dsps_.push_back(std::move(created));
  return Result::Ok;
}

Result System::ReleaseDsp(Dsp* dsp) {
  std::unique_ptr<Dsp> owned;
  {
    std::lock_guard lock(mutex_);
    auto it = std::find_if(dsps_.begin(), dsps_.end(), [&](const auto& d) { return d.get() == dsp; });
    if (it == dsps_.end()) return Result::InvalidHandle;
    // Detaches the effect from its channel so the next SyncVoices no longer hands its shifter to a
    // voice.
    if (dsp->channel_ >= 0) slots_[static_cast<std::size_t>(dsp->channel_)].dsp = nullptr;
    dsp->channel_ = -1;
    owned = std::move(*it);
    dsps_.erase(it);
    if (mixing_) {
      retiredDsps_.push_back(std::move(owned));
      return Result::Ok;
    }
  }
  return Result::Ok;
}

void System::StopSlot(Slot& slot) {
  // The generation is left alone; stale handles fail because FindSlot also requires `active`.
  slot.active = false;
  slot.sound = nullptr;
  if (slot.dsp) {
    slot.dsp->channel_ = -1;
    slot.dsp = nullptr;
  }
}

Result System::PlaySound(Sound* sound, bool paused, Channel* channel) {
  if (channel) *channel = Channel();
  if (!sound) return Result::InvalidParam;
  if (!initialized_) return Result::NotInitialized;
  float frequency = 0;
  int priority = 128;
  // The sound's defaults set the new channel's frequency and priority.
  sound->GetDefaults(&frequency, &priority);
  std::uint32_t request = 0;
  Result result = PlaySoundLocked(sound, paused, frequency, priority, channel, request);
  // The decode thread starts on the stream now; with a real-time output the
  // first block that plays it should find data.
  if (request != 0 && device_) sound->Feeder()->WaitReady(request, kStreamStartWait);
  return result;
}

Result System::PlaySoundLocked(Sound* sound, bool paused, float frequency, int priority, Channel* channel,
                               std::uint32_t& request) {
  std::lock_guard lock(mutex_);
  // The sound must still be registered; a released pointer is refused.
  if (std::none_of(sounds_.begin(), sounds_.end(), [&](const auto& s) { return s.get() == sound; })) {
    return Result::InvalidHandle;
  }
  // A stream has one read position: playing it again moves it here.
  if (sound->IsStream()) {
    for (Slot& slot : slots_) {
      if (slot.active && slot.sound == sound) StopSlot(slot);
    }
  }
  Slot* chosen = nullptr;
  // The first free slot is taken.
  for (Slot& slot : slots_) {
    if (!slot.active) {
      chosen = &slot;
      break;
    }
  }
  if (!chosen) {
    // Take the least important channel (the oldest among equals), unless
    // every channel matters more than the new sound.
    for (Slot& slot : slots_) {
      // A larger priority number is less important; ties go to the smaller startOrder. Example:
      // priorities 128, 200, 200 with startOrders 5, 3, 9 choose the 200 started third.
      if (!chosen || slot.priority > chosen->priority ||
          (slot.priority == chosen->priority && slot.startOrder < chosen->startOrder)) {
        chosen = &slot;
      }
    }
    // Equal priority still steals. Example: chosen 200, new 100 steals; chosen 50, new 128 gives
    // ChannelAlloc.
    if (chosen->priority < priority) return Result::ChannelAlloc;
    StopSlot(*chosen);
  }
  Slot& slot = *chosen;
  // The new generation makes old handles to this slot stale and tells SyncVoices to restart its
  // voice.
  slot.generation++;
  slot.active = true;
  slot.sound = sound;
  slot.loop = sound->Loops();
  slot.paused = paused;
  slot.volume = 1.0f;
  slot.frequency = frequency;
  slot.priority = priority;
  slot.position = 0;
  // Every play of a stream posts a request from frame 0 with the slot's loop flag.
  slot.streamRequest = sound->IsStream() ? sound->Feeder()->Request(0, slot.loop) : 0;
  request = slot.streamRequest;
  slot.startOrder = ++startCounter_;
  if (channel) *channel = Channel(this, static_cast<int>(chosen - slots_.data()), slot.generation);
  return Result::Ok;
}

Result System::Advance(std::size_t frames, float* capture) {
  if (!initialized_) return Result::NotInitialized;
  // Advance drives silent output only; with a device it returns Output.
  if (device_) return Result::Output;
  std::vector<float> block;
  // Without a capture buffer the block is mixed into scratch and dropped, so time and positions
  // still advance.
  if (!capture) block.resize(kMaxBlockFrames * 2);
  while (frames > 0) {
    std::size_t n = std::min(frames, kMaxBlockFrames);
    MixBlock(capture ? capture : block.data(), n);
    if (capture) capture += n * 2;
    frames -= n;
  }
  return Result::Ok;
}

void System::Mix(float* out, std::size_t frames) {
  while (frames > 0) {
    // Splits into blocks of at most kMaxBlockFrames; `out` moves two floats per frame.
    std::size_t n = std::min(frames, kMaxBlockFrames);
    MixBlock(out, n);
    out += n * 2;
    frames -= n;
  }
}

void System::SyncVoices() {
  for (std::size_t i = 0; i < slots_.size(); ++i) {
    Slot& slot = slots_[i];
    VoiceState& state = *voices_[i];
    if (!slot.active) {
      if (state.voice.Active()) state.voice.Stop();
      continue;
    }
    PitchShifter* shifter = slot.dsp ? slot.dsp->shifter_.get() : nullptr;
    // A new play shows as a generation mismatch; the voice starts at slot.position with the stream
    // request already posted.
    if (!state.voice.Active() || state.generation != slot.generation) {
      state.voice.Start(slot.sound, slot.loop, slot.position, shifter, slot.streamRequest);
      state.generation = slot.generation;
      state.seekSerial = slot.seekSerial;
    } else {
      // A seek shows as a changed seekSerial on a voice that is already playing.
      if (state.seekSerial != slot.seekSerial) {
        state.voice.Seek(slot.seekFrame, slot.streamRequest);
        state.seekSerial = slot.seekSerial;
      }
      state.voice.SetShifter(shifter);
    }
    state.params.paused = slot.paused;
    state.params.volume = slot.volume;
    // Example: a 22050 Hz sound on 44100 Hz output gives a step of 0.5.
    state.params.step = static_cast<double>(slot.frequency) / sampleRate_;
    state.params.pitch = slot.dsp ? slot.dsp->pitch_ : 1.0f;
  }
}

void System::PublishVoices() {
  for (std::size_t i = 0; i < slots_.size(); ++i) {
    Slot& slot = slots_[i];
    VoiceState& state = *voices_[i];
    // Slots stopped or restarted by the game thread during rendering are left as they now are.
    if (!slot.active || !state.voice.Active() || state.generation != slot.generation) continue;
    if (state.seekSerial != slot.seekSerial) continue; // a newer seek is waiting
    slot.position = state.voice.Position();
    // A voice that finished frees its slot, so it counts as free for the next play.
    if (state.voice.Finished()) StopSlot(slot);
  }
}

void System::MixBlock(float* out, std::size_t frames) {
  // MixBlock is called with at most kMaxBlockFrames by both callers; the clamp keeps that bound
  // for any other caller.
  frames = std::min(frames, kMaxBlockFrames);
  {
    std::lock_guard lock(mutex_);
    if (!initialized_) {
      std::fill(out, out + frames * 2, 0.0f);
      return;
    }
    SyncVoices();
    // While set, ReleaseSound and ReleaseDsp park objects instead of freeing them.
    mixing_ = true;
  }
  std::fill(out, out + frames * 2, 0.0f);
  // Rendered without the lock so that game-thread calls don't wait for mixing; only SyncVoices
  // writes the params.
  for (auto& state : voices_) state->voice.Render(out, frames, state->params);
  SoftLimit(out, frames * 2);
  std::lock_guard lock(mutex_);
  PublishVoices();
  framesMixed_ += frames;
  mixing_ = false;
}

Result System::GetOutputInfo(OutputInfo& info) const {
  info = outputInfo_;
  return initialized_ ? Result::Ok : Result::NotInitialized;
}

Result System::GetFramesMixed(std::uint64_t& frames) const {
  std::lock_guard lock(mutex_);
  frames = framesMixed_;
  return Result::Ok;
}

Result System::GetStreamUnderruns(std::uint64_t& count) const {
  count = decodeThread_ ? decodeThread_->Underruns() : 0;
  return initialized_ ? Result::Ok : Result::NotInitialized;
}

Result System::GetChannelsPlaying(int& count) const {
  std::lock_guard lock(mutex_);
  count = static_cast<int>(std::count_if(slots_.begin(), slots_.end(), [](const Slot& s) { return s.active; }));
  return Result::Ok;
}

System::Slot* System::FindSlot(int index, std::uint32_t generation) {
  if (index < 0 || static_cast<std::size_t>(index) >= slots_.size()) return nullptr;
  Slot& slot = slots_[static_cast<std::size_t>(index)];
  // A stopped or reused slot gives nullptr, which the handle methods report as InvalidHandle.
  return slot.active && slot.generation == generation ? &slot : nullptr;
}

const System::Slot* System::FindSlot(int index, std::uint32_t generation) const {
  return const_cast<System*>(this)->FindSlot(index, generation);
}

// ---------------------------------------------------------------- Channel

#define WITH_SLOT(body)                                \
  if (!system_) return Result::InvalidHandle;          \
  std::lock_guard lock(system_->mutex_);               \
  auto* slot = system_->FindSlot(index_, generation_); \
  if (!slot) return Result::InvalidHandle;             \
  body

// Each Channel method built with WITH_SLOT takes the engine lock, resolves the handle and returns
// InvalidHandle for a stale one.
Result Channel::Stop() { WITH_SLOT(system_->StopSlot(*slot); return Result::Ok;) }

Result Channel::SetPaused(bool paused) { WITH_SLOT(slot->paused = paused; return Result::Ok;) }

Result Channel::GetPaused(bool& paused) const { WITH_SLOT(paused = slot->paused; return Result::Ok;) }

Result Channel::SetVolume(float volume) {
  if (!ValidFloat(volume)) return Result::InvalidParam;
  // Finite values outside 0..1 are clamped, not refused.
  WITH_SLOT(slot->volume = std::clamp(volume, 0.0f, 1.0f); return Result::Ok;)
}

Result Channel::GetVolume(float& volume) const { WITH_SLOT(volume = slot->volume; return Result::Ok;) }

Result Channel::SetFrequency(float frequency) {
  if (!ValidFloat(frequency) || frequency <= 0.0f) return Result::InvalidParam;
  // The frequency is bounded by kMaxStep times the output rate, so a voice's step never exceeds
  // kMaxStep.
  WITH_SLOT(if (frequency > kMaxStep * system_->sampleRate_) return Result::InvalidParam; slot->frequency = frequency;
            return Result::Ok;)
}

Result Channel::GetFrequency(float& frequency) const { WITH_SLOT(frequency = slot->frequency; return Result::Ok;) }

Result Channel::SetPriority(int priority) {
  if (priority < 0 || priority > 256) return Result::InvalidParam;
  WITH_SLOT(slot->priority = priority; return Result::Ok;)
}

Result Channel::GetPriority(int& priority) const { WITH_SLOT(priority = slot->priority; return Result::Ok;) }

Result Channel::SetPositionPcm(std::uint64_t frame) {
  StreamFeeder* feeder = nullptr;
  std::uint32_t request = 0;
  {
    // A frame equal to the length is allowed. The seekSerial bump makes SyncVoices seek the live
    // voice; position is set now so getters see it before the next block.
    WITH_SLOT(if (frame > slot->sound->Format().lengthFrames) return Result::InvalidParam; slot->seekSerial++;
              slot->seekFrame = frame; slot->position = frame; feeder = slot->sound->Feeder();
              request = slot->streamRequest = feeder ? feeder->Request(frame, slot->loop) : 0;)
  }
  // Same bounded wait as PlaySound, after the lock is released and only with a real-time output.
  if (feeder && system_->device_) feeder->WaitReady(request, kStreamStartWait);
  return Result::Ok;
}

Result Channel::SetPosition(unsigned milliseconds) {
  std::uint64_t frame = 0;
  {
    // Example: 1500 ms at 44100 Hz is 66150 frames.
    WITH_SLOT(frame = static_cast<std::uint64_t>(milliseconds) *
                      static_cast<std::uint64_t>(slot->sound->Format().sampleRate) / 1000;)
  }
  return SetPositionPcm(frame);
}

Result Channel::GetPositionPcm(std::uint64_t& frame) const { WITH_SLOT(frame = slot->position; return Result::Ok;) }

Result Channel::GetPosition(unsigned& milliseconds) const {
  // Example: position 66150 at 44100 Hz reads as 1500 ms.
  WITH_SLOT(std::uint64_t ms = slot->position * 1000 / static_cast<std::uint64_t>(slot->sound->Format().sampleRate);
            milliseconds = static_cast<unsigned>(std::min<std::uint64_t>(ms, 0xFFFFFFFFu)); return Result::Ok;)
}

Result Channel::IsPlaying(bool& playing) const {
  playing = false;
  // A stale handle leaves `playing` false and returns InvalidHandle.
  WITH_SLOT(playing = true; return Result::Ok;)
}

Result Channel::AddDsp(Dsp* dsp) {
  if (!dsp || dsp->system_ != system_) return Result::InvalidParam;
  // An effect sits on at most one channel and a channel holds one effect: it leaves its old
  // channel, and this channel's old effect is detached.
  WITH_SLOT(if (dsp->channel_ >= 0) system_->slots_[static_cast<std::size_t>(dsp->channel_)].dsp = nullptr;
            if (slot->dsp && slot->dsp != dsp) slot->dsp->channel_ = -1; slot->dsp = dsp; dsp->channel_ = index_;
            return Result::Ok;)
}

Result Channel::GetCurrentSound(Sound*& sound) const {
  sound = nullptr;
  WITH_SLOT(sound = slot->sound; return Result::Ok;)
}

Result Channel::GetIndex(int& index) const { WITH_SLOT(index = index_; return Result::Ok;) }

#undef WITH_SLOT

// ---------------------------------------------------------------- Dsp

Result Dsp::SetParameter(int index, float value) {
  if (!ValidFloat(value)) return Result::InvalidParam;
  std::lock_guard lock(system_->mutex_);
  if (index == kPitchShiftPitch) {
    // Ratios outside the pitch shifter's bounds are refused.
    if (value < PitchShifter::kMinRatio || value > PitchShifter::kMaxRatio) return Result::InvalidParam;
    pitch_ = value;
    return Result::Ok;
  }
  if (index == kPitchShiftFftSize) {
    fftSize_ = value;
    return Result::Ok;
  }
  return Result::InvalidParam;
}

Result Dsp::GetParameter(int index, float& value) const {
  std::lock_guard lock(system_->mutex_);
  if (index == kPitchShiftPitch)
    value = pitch_;
  else if (index == kPitchShiftFftSize)
    value = fftSize_;
  else
    return Result::InvalidParam;
  return Result::Ok;
}

Result Dsp::Release() { return system_->ReleaseDsp(this); }

} // namespace audio::engine
