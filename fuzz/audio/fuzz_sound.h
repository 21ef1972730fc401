/*
 * Each fuzz input is opened twice with the same opener. The first decoder has its format checked,
 * the samples of up to 16 reads checked, and two seeks run. The second is played as a looping
 * stream on one silent system shared by all inputs, and its mixed output is checked. A broken rule
 * calls abort, which the fuzzer reports as a crash.
 */
#pragma once
// Shared body of the sound fuzzers: open the bytes with one opener, read a
// bounded number of frames, seek, and play them as a stream through a silent
// system so the mixer's reading path runs too.

#include "audio/engine/decoder.h"
#include "audio/engine/system.h"

#include <cmath>
#include <cstdlib>
#include <vector>

namespace audio_fuzz {

using namespace audio::engine;

// Created and initialised once, on the first call, and kept for every later input.
inline System& SilentSystem() {
  static std::unique_ptr<System> system = [] {
    std::unique_ptr<System> created;
    System::Create(created);
    InitOptions options;
    options.output = OutputType::Silent;
    created->Init(4, options);
    return created;
  }();
  return *system;
}

inline void Check(float value) {
  if (!std::isfinite(value)) std::abort();
}

inline int Run(const std::uint8_t* data, std::size_t size,
               Result (*open)(std::unique_ptr<ByteSource>, std::unique_ptr<Decoder>&)) {
  std::unique_ptr<Decoder> decoder;
  // A failed open must leave decoder empty.
  if (open(MemorySource({data, size}), decoder) != Result::Ok) {
    if (decoder) std::abort();
    return 0;
  }
  const AudioFormat format = decoder->Format();
  if (format.channels < 1 || format.channels > 2 || format.sampleRate < kMinSampleRate ||
      format.sampleRate > kMaxSampleRate) {
    std::abort();
  }
  std::vector<float> block(4096 * 2);
  // Reads up to 16 blocks of 4,096 frames. The block holds two channels per frame, the most the
  // format check allows.
  for (int i = 0; i < 16; ++i) {
    std::size_t got = decoder->Read(block.data(), 4096);
    if (got > 4096) std::abort();
    for (std::size_t k = 0; k < got * static_cast<std::size_t>(format.channels); ++k) Check(block[k]);
    if (got == 0) break;
  }
  // A seek past the end is also tried. Its result is ignored: it only must not crash.
  if (decoder->Seek(format.lengthFrames / 2)) decoder->Read(block.data(), 1024);
  decoder->Seek(format.lengthFrames + 1);

  System& system = SilentSystem();
  std::unique_ptr<Decoder> again;
  // These bytes have opened once already, so a second failure aborts.
  if (open(MemorySource({data, size}), again) != Result::Ok) std::abort();
  Sound* sound = nullptr;
  if (system.CreateSoundFromDecoder(std::move(again), kLoopNormal | kCreateStream, &sound) != Result::Ok) return 0;
  Channel channel;
  system.PlaySound(sound, false, &channel);
  // Plays at 1.37 times the source rate, so the mixer reads the stream at a rate different from
  // its own.
  channel.SetFrequency(static_cast<float>(format.sampleRate) * 1.37f);
  std::vector<float> mix(2048 * 2);
  // Mixes 2,048 stereo frames; every sample must be finite and within -1 to 1.
  system.Advance(2048, mix.data());
  for (float v : mix) {
    Check(v);
    if (std::fabs(v) > 1.0f) std::abort();
  }
  sound->Release();
  system.Update();
  return 0;
}

} // namespace audio_fuzz
