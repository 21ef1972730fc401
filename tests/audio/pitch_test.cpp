// The pitch-shift effect: ratio, length, exact bypass, smooth switching.

#include "audio_fixtures.h"

namespace audio_test {
namespace {

// Each test gets its own pitch-shift DSP from the silent system; SetUp asserts that creation
// worked, so the tests can use dsp_ without a null check.
class PitchTest : public SilentSystemTest {
protected:
  void SetUp() override {
    SilentSystemTest::SetUp();
    ASSERT_EQ(system_->CreateDspByType(DspType::PitchShift, &dsp_), Result::Ok);
  }
  Dsp* dsp_ = nullptr;
};

TEST_F(PitchTest, RatioMovesThePitchAndKeepsTheLengthAndPositions) {
  struct Case {
    float ratio;
    int channels;
    unsigned mode;
  };
  // The cases cover ratios below and above one, mono and stereo, and both in-memory and streamed
  // loading, so the length and position checks run on both load paths.
  const Case cases[] = {
      {0.95f, 1, kLoopOff}, {0.95f, 2, kLoopOff | kCreateStream},
      {0.8f, 2, kLoopOff},  {1.05f, 1, kLoopOff | kCreateStream},
      {1.25f, 2, kLoopOff},
  };
  // Two seconds at 44100 Hz is 88200 frames.
  const std::size_t length = 44100 * 2;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ratio);
    Sound* sound =
        Load(WriteWav("tone" + std::to_string(counter_++) + ".wav", Sine(440, length, c.channels), c.channels), c.mode);
    // The channel starts paused so the DSP and its ratio are in place before any frame is mixed.
    Channel channel = Play(sound, true);
    ASSERT_EQ(channel.AddDsp(dsp_), Result::Ok);
    ASSERT_EQ(dsp_->SetParameter(kPitchShiftPitch, c.ratio), Result::Ok);
    channel.SetPaused(false);
    std::vector<float> out = Render(44100);
    // Frames mixed still map one to one onto the sound's frames.
    EXPECT_EQ(PositionPcm(channel), 44100u);
    std::vector<float> left = ExtractChannel(out, 2, 0);
    // The first quarter second (11025 frames) is skipped, so the effect's start-up stays out of
    // the frequency and level measurement.
    std::span<const float> steady(left.begin() + 11025, left.end());
    // The tolerance is 1 % of the expected frequency; for a ratio of 0.8 that is 352 Hz ± 3.52 Hz.
    EXPECT_NEAR(DominantFrequency(steady, 44100), 440.0 * c.ratio, 440.0 * c.ratio * 0.01);
    // A sine of amplitude 0.5 has an RMS of about 0.354; the 0.06 margin allows some level change
    // from the shifting.
    EXPECT_NEAR(Rms(steady), 0.5f / std::sqrt(2.0f), 0.06f);
    // It ends exactly where the unshifted sound would.
    Render(length - 44100 - 1);
    bool playing = false;
    EXPECT_EQ(channel.IsPlaying(playing), Result::Ok);
    EXPECT_EQ(PositionPcm(channel), length - 1);
    Render(1);
    EXPECT_EQ(channel.IsPlaying(playing), Result::InvalidHandle);
    // Each case loads a new file, named with counter_ so that it is unique, and releases it here.
    sound->Release();
  }
}

// The pitch is left at its default of 1.0. The stereo output must match the stereo input sample
// for sample, index by index.
TEST_F(PitchTest, RatioOneIsAnExactBypass) {
  std::vector<float> tone = Sine(440, 44100, 2);
  Sound* sound = LoadWav(tone, 2);
  Channel channel = Play(sound, true);
  channel.AddDsp(dsp_);
  channel.SetPaused(false);
  std::vector<float> out = Render(10000);
  for (std::size_t i = 0; i < out.size(); ++i) ASSERT_EQ(out[i], tone[i]) << i;
}

TEST_F(PitchTest, ReturningToOneLosesNoFramesAndEndsBitExact) {
  std::vector<float> tone = Sine(440, 44100 * 2, 1);
  Channel channel = Play(LoadWav(tone, 1, kLoopOff), true);
  channel.AddDsp(dsp_);
  channel.SetPaused(false);
  Render(5000);
  dsp_->SetParameter(kPitchShiftPitch, 0.9f);
  std::vector<float> bent = Render(20000);
  dsp_->SetParameter(kPitchShiftPitch, 1.0f);
  std::vector<float> back = Render(2000);
  // Once faded back, the output is the sound itself at the channel's position.
  std::uint64_t position = PositionPcm(channel);
  // 5000 + 20000 + 2000 = 27000: shifting does not change how many source frames each mixed frame
  // uses up.
  EXPECT_EQ(position, 27000u);
  std::vector<float> out = Render(3000);
  // A mono sound mixes to stereo, so the left sample at 2 * i is compared with mono frame position
  // + i. The fade back must be complete within the 2000 frames.
  for (std::size_t i = 0; i < 3000; ++i) ASSERT_EQ(out[2 * i], tone[position + i]) << i;
  // No clicks on the way in or out: a 440 Hz tone at 0.5 moves at most
  // about 0.03 per sample.
  std::vector<float> all = bent;
  all.insert(all.end(), back.begin(), back.end());
  std::vector<float> left = ExtractChannel(all, 2, 0);
  // 0.1 is about three times the tone's largest natural step, 2π · 440 / 44100 · 0.5 ≈ 0.031.
  for (std::size_t i = 1; i < left.size(); ++i) ASSERT_LT(std::fabs(left[i] - left[i - 1]), 0.1f) << i;
}

TEST_F(PitchTest, LoopingSoundKeepsPlayingThroughTheEffect) {
  Channel channel = Play(LoadWav(Sine(441, 4410, 1), 1, kLoopNormal), true);
  channel.AddDsp(dsp_);
  dsp_->SetParameter(kPitchShiftPitch, 0.95f);
  channel.SetPaused(false);
  Render(4410); // the effect fills up
  for (int window = 0; window < 40; ++window) {
    std::vector<float> out = Render(1100);
    // An RMS above 0.25 in every 1100-frame window rules out a gap where the 4410-frame loop
    // wraps; a steady 0.5 sine gives about 0.354.
    ASSERT_GT(Rms(ExtractChannel(out, 2, 0)), 0.25f) << window;
  }
  // 4410 + 40 · 1100 = 48410 frames, and 48410 mod 4410 = 4310.
  EXPECT_EQ(PositionPcm(channel), (4410u + 40u * 1100u) % 4410u);
}

TEST_F(PitchTest, ParametersAreCheckedAndReleaseDetaches) {
  // 0.3 and 2.5 are out of range, and index 7 is not a parameter. An FFT size of 1024 is accepted.
  EXPECT_EQ(dsp_->SetParameter(kPitchShiftPitch, 0.3f), Result::InvalidParam);
  EXPECT_EQ(dsp_->SetParameter(kPitchShiftPitch, 2.5f), Result::InvalidParam);
  EXPECT_EQ(dsp_->SetParameter(7, 1.0f), Result::InvalidParam);
  EXPECT_EQ(dsp_->SetParameter(kPitchShiftFftSize, 1024.0f), Result::Ok);
  float value = 0;
  EXPECT_EQ(dsp_->GetParameter(kPitchShiftPitch, value), Result::Ok);
  // The rejected calls left the pitch at its default.
  EXPECT_EQ(value, 1.0f);

  std::vector<float> tone = Sine(440, 44100, 1);
  Channel channel = Play(LoadWav(tone, 1), true);
  channel.AddDsp(dsp_);
  dsp_->SetParameter(kPitchShiftPitch, 0.9f);
  channel.SetPaused(false);
  Render(3000);
  ASSERT_EQ(dsp_->Release(), Result::Ok);
  // Detached: the sound goes on unshifted from the frame being heard.
  std::vector<float> out = Render(1000);
  // 3000 + 1000 = 4000 frames, the same count as with no effect.
  EXPECT_EQ(PositionPcm(channel), 4000u);
  // Frame 900 of the last block is sound frame 3900. Its left sample, at index 1800, must be the
  // unshifted value.
  EXPECT_EQ(out[2 * 900], tone[3900]);
}

} // namespace
} // namespace audio_test
