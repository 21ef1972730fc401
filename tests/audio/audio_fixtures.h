/*
 * Gives the sound engine tests a fixture in which SetUp creates a System and initialises it on the
 * silent output with ChannelCount() channels. The helpers then form a chain: they write generated
 * samples as a WAV into the temp dir, load that file as a Sound, play it on a Channel, pull stereo
 * frames with Advance, and read a channel's PCM position. Each helper records a failed engine call
 * with EXPECT and still returns a value.
 */
#pragma once
// Fixtures for the sound engine tests: generated tones, WAV and Ogg files
// written into a temp dir, and a system on the silent output.

#include "audio/engine/analysis.h"
#include "audio/engine/system.h"
#include "audio/engine/wav_writer.h"
#include "audio_signals.h"
#include "support/temp_dir.h"

#include <cmath>
#include <cstdio>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace audio_test {

using namespace audio::engine;

// A started system on the silent output, and files in a temp dir.
class SilentSystemTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_EQ(System::Create(system_), Result::Ok);
    InitOptions options;
    options.output = OutputType::Silent;
    ASSERT_EQ(system_->Init(ChannelCount(), options), Result::Ok);
  }
  // This is virtual so that a derived fixture can change the channel count; SetUp reads it before
  // Init.
  virtual int ChannelCount() const { return 32; }

  std::string WriteWav(const std::string& name, const std::vector<float>& samples, int channels, int rate = 44100,
                       WavSampleFormat format = WavSampleFormat::Float32) {
    return dir_.Write(name, EncodeWav(samples, channels, rate, format));
  }

  // If CreateSound fails, the failure is recorded and the returned pointer stays nullptr.
  Sound* Load(const std::string& path, unsigned mode = kMode2D | kModeHardware) {
    Sound* sound = nullptr;
    EXPECT_EQ(system_->CreateSound(path, mode, &sound), Result::Ok) << path;
    return sound;
  }

  Sound* LoadWav(const std::vector<float>& samples, int channels, unsigned mode = kMode2D | kModeHardware,
                 int rate = 44100) {
    // counter_ gives each file a distinct name (s0.wav, s1.wav and so on), so several loads in one
    // test do not overwrite each other.
    return Load(WriteWav("s" + std::to_string(counter_++) + ".wav", samples, channels, rate), mode);
  }

  Channel Play(Sound* sound, bool paused = false) {
    Channel channel;
    EXPECT_EQ(system_->PlaySound(sound, paused, &channel), Result::Ok);
    return channel;
  }

  std::vector<float> Render(std::size_t frames) {
    // The buffer holds two floats per frame, so a request for N frames needs 2N values.
    std::vector<float> out(frames * 2);
    EXPECT_EQ(system_->Advance(frames, out.data()), Result::Ok);
    return out;
  }

  // Returns 0 when GetPositionPcm fails, with the failure already recorded.
  std::uint64_t PositionPcm(Channel& channel) {
    std::uint64_t frame = 0;
    EXPECT_EQ(channel.GetPositionPcm(frame), Result::Ok);
    return frame;
  }

  test::TempDir dir_;
  std::unique_ptr<System> system_;
  int counter_ = 0;
};

} // namespace audio_test
