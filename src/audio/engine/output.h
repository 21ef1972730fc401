#pragma once
// An audio device the mixer plays through. The device calls `render` on its
// own thread for each period it needs.

#include "audio/engine/result.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace audio::engine {

using RenderFunction = std::function<void(float* interleavedStereo, std::size_t frames)>;

class OutputDevice {
public:
  virtual ~OutputDevice() = default;
  virtual int PeriodFrames() const = 0;
  virtual std::string Driver() const = 0;
};

// SDL2 audio: float stereo at `sampleRate`, asking for a period of
// `periodFrames`; the device may give another period, which it reports.
Result OpenSdlOutput(int sampleRate, int periodFrames, RenderFunction render, std::unique_ptr<OutputDevice>& out);

} // namespace audio::engine
