// The SDL2 audio backend: the only file of the sound engine that uses SDL.

#include "audio/engine/output.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>

namespace audio::engine {
namespace {

class SdlOutput final : public OutputDevice {
public:
  explicit SdlOutput(RenderFunction render) : render_(std::move(render)) {}
  ~SdlOutput() override {
    if (device_) SDL_CloseAudioDevice(device_);
    if (subsystemStarted_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  SdlOutput(const SdlOutput&) = delete;
  SdlOutput& operator=(const SdlOutput&) = delete;

  Result Open(int sampleRate, int periodFrames) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return Result::Output;
    subsystemStarted_ = true;
    SDL_AudioSpec want{};
    want.freq = sampleRate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = static_cast<Uint16>(std::clamp(periodFrames, 64, 8192));
    want.callback = &SdlOutput::Callback;
    want.userdata = this;
    SDL_AudioSpec have{};
    // Everything stays as asked; SDL converts and re-blocks for the device
    // when it must. (Letting SDL change the period is avoided: SDL 2.26 then
    // hands the callback a longer buffer than it allocated.)
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device_ == 0) return Result::Output;
    periodFrames_ = have.samples;
    const char* driver = SDL_GetCurrentAudioDriver();
    driver_ = driver ? driver : "sdl";
    SDL_PauseAudioDevice(device_, 0);
    return Result::Ok;
  }

  int PeriodFrames() const override { return periodFrames_; }
  std::string Driver() const override { return driver_; }

private:
  static void SDLCALL Callback(void* userdata, Uint8* stream, int length) {
    auto* self = static_cast<SdlOutput*>(userdata);
    std::size_t frames = static_cast<std::size_t>(length) / (2 * sizeof(float));
    self->render_(reinterpret_cast<float*>(stream), frames);
  }

  RenderFunction render_;
  SDL_AudioDeviceID device_ = 0;
  bool subsystemStarted_ = false;
  int periodFrames_ = 0;
  std::string driver_;
};

} // namespace

Result OpenSdlOutput(int sampleRate, int periodFrames, RenderFunction render, std::unique_ptr<OutputDevice>& out) {
  out.reset();
  auto device = std::make_unique<SdlOutput>(std::move(render));
  Result result = device->Open(sampleRate, periodFrames);
  if (result != Result::Ok) return result;
  out = std::move(device);
  return Result::Ok;
}

} // namespace audio::engine
