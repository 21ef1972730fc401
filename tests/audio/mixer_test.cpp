// The mixer on the silent output: sums, volumes, pause, frequency, positions,
// looping, channel allocation and the soft limiter.

#include "audio/engine/limiter.h"
#include "audio_fixtures.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

namespace audio_test {
namespace {

using MixerTest = SilentSystemTest;

// Every case sums to at most 0.75, where the limiter is the identity, so outputs are compared
// exactly.
TEST_F(MixerTest, SumsAndVolumesAreExactBelowTheLimiterThreshold) {
  struct Voice {
    float level;
    int channels;
    float volume;
  };
  struct Case {
    const char* name;
    std::vector<Voice> voices;
    float left, right;
  };
  // Levels and volumes combine as level*volume summed, e.g. 0.5*0.5 + 0.5*0.25 = 0.375; a mono
  // voice feeds both output channels.
  const Case cases[] = {
      {"one mono at full volume", {{0.25f, 1, 1.0f}}, 0.25f, 0.25f},
      {"mono plus stereo", {{0.25f, 1, 1.0f}, {0.125f, 2, 1.0f}}, 0.375f, 0.375f},
      {"volumes scale", {{0.5f, 1, 0.5f}, {0.5f, 2, 0.25f}}, 0.375f, 0.375f},
      {"silent voice adds nothing", {{0.5f, 1, 0.0f}, {0.25f, 1, 1.0f}}, 0.25f, 0.25f},
      {"opposite levels cancel", {{0.5f, 1, 1.0f}, {-0.5f, 1, 1.0f}}, 0.0f, 0.0f},
      {"three voices up to the threshold", {{0.5f, 1, 0.5f}, {0.25f, 1, 1.0f}, {0.25f, 2, 1.0f}}, 0.75f, 0.75f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Channel> channels;
    for (const Voice& v : c.voices) {
      // Starting paused lets the volume be set before the channel mixes any frame.
      Channel channel = Play(LoadWav(Constant(v.level, 2000, v.channels), v.channels), true);
      // Set before the first mixed frame: no volume ramp.
      ASSERT_EQ(channel.SetVolume(v.volume), Result::Ok);
      channels.push_back(channel);
    }
    // All voices are resumed before the first render, so they start on the same output frame.
    for (Channel& channel : channels) channel.SetPaused(false);
    std::vector<float> out = Render(1000);
    for (std::size_t i = 0; i < 1000; ++i) {
      // Render returns interleaved stereo, left at even indices.
      ASSERT_EQ(out[2 * i], c.left) << i;
      ASSERT_EQ(out[2 * i + 1], c.right) << i;
    }
    for (Channel& channel : channels) channel.Stop();
  }
}

TEST_F(MixerTest, StereoChannelsStayApart) {
  std::vector<float> samples;
  for (int i = 0; i < 500; ++i) {
    samples.push_back(0.5f);
    samples.push_back(-0.25f);
  }
  Play(LoadWav(samples, 2));
  std::vector<float> out = Render(400);
  // Indices 100 and 101 are frame 50, left then right.
  EXPECT_EQ(out[100], 0.5f);
  EXPECT_EQ(out[101], -0.25f);
}

TEST_F(MixerTest, LoudSumsAreLimitedSmoothlyAndNeverClip) {
  // Four mono voices at 0.9 sum to 3.6, well above the threshold.
  for (int i = 0; i < 4; ++i) Play(LoadWav(Constant(0.9f, 2000), 1));
  std::vector<float> out = Render(500);
  EXPECT_LE(out[0], 1.0f);
  EXPECT_GT(out[0], 0.95f);
  EXPECT_EQ(out[0], SoftLimit(3.6f));
  // The curve: identity to the threshold, then rising, bounded and odd.
  EXPECT_EQ(SoftLimit(kLimiterThreshold), kLimiterThreshold);
  EXPECT_EQ(SoftLimit(-0.3f), -0.3f);
  float previous = kLimiterThreshold;
  // Steps of 0.01 up to 20 check that the curve never falls, never passes 1 and is odd.
  for (float x = kLimiterThreshold + 0.01f; x < 20.0f; x += 0.01f) {
    float y = SoftLimit(x);
    ASSERT_GE(y, previous);
    ASSERT_LE(y, 1.0f);
    ASSERT_EQ(SoftLimit(-x), -y);
    previous = y;
  }
  // No kink at the threshold: the slope just above it is still about 1.
  EXPECT_NEAR((SoftLimit(kLimiterThreshold + 1e-3f) - kLimiterThreshold) / 1e-3f, 1.0f, 0.01f);
}

TEST(Limiter, TableFollowsTheCurveWithinAFractionOfA16BitStep) {
  // Bit for bit below the knee, for every float step near it too.
  for (float x = -kLimiterThreshold; x <= kLimiterThreshold; x += 1e-4f) ASSERT_EQ(SoftLimit(x), x);
  // Includes the float just below the threshold, a denormal-sized value and both zeros, whose
  // signs must be kept.
  for (float x : {kLimiterThreshold, std::nextafter(kLimiterThreshold, 0.0f), 1e-30f, 0.0f, -0.0f}) {
    EXPECT_EQ(SoftLimit(x), x);
    EXPECT_EQ(std::signbit(SoftLimit(x)), std::signbit(x));
  }
  float worst = 0.0f;
  // Fine steps of 1.7e-5 compare SoftLimit with SoftLimitExact; the error must stay under a third
  // of 1/32768.
  for (float x = kLimiterThreshold; x < 12.0f; x += 1.7e-5f) {
    worst = std::max(worst, std::fabs(SoftLimit(x) - SoftLimitExact(x)));
    ASSERT_EQ(SoftLimit(-x), -SoftLimit(x));
  }
  EXPECT_LT(worst, 1.0f / 32768.0f / 3.0f);
  // Huge and infinite inputs saturate to exactly ±1, while NaN passes through.
  EXPECT_EQ(SoftLimit(1e30f), 1.0f);
  EXPECT_EQ(SoftLimit(-INFINITY), -1.0f);
  EXPECT_TRUE(std::isnan(SoftLimit(NAN)));
}

// An in-memory sound at its own rate is mixed straight from its samples; the
// same sound through a pitch effect at 1.0 (which passes frames through)
// always takes the resampler's window. Both must give the same samples
// through volume ramps, rate changes, loops, seeks and the end of a sound.
TEST_F(MixerTest, DirectMixMatchesTheResamplerWindowSampleForSample) {
  // A second silent system, so the two mixing paths run side by side on identical input.
  std::unique_ptr<System> other;
  ASSERT_EQ(System::Create(other), Result::Ok);
  InitOptions options;
  options.output = OutputType::Silent;
  ASSERT_EQ(other->Init(8, options), Result::Ok);
  unsigned seed = 7;
  auto noise = [&](std::size_t count) {
    std::vector<float> out(count);
    for (float& v : out) {
      // Deterministic noise: the top 24 bits of a 32-bit linear congruential state, scaled by 2^24
      // to [0,1) and shifted to [-0.5, 0.5).
      seed = seed * 1664525u + 1013904223u;
      v = static_cast<float>(seed >> 8) / 16777216.0f - 0.5f;
    }
    return out;
  };
  struct Case {
    int channels;
    std::size_t frames;
    bool loop;
  };
  // The lengths vary so that loops wrap inside a block (700 frames against blocks of up to 496)
  // and non-looping sounds end mid-block.
  for (const Case& c : {Case{2, 700, true}, Case{1, 1900, true}, Case{2, 2500, false}, Case{1, 333, false}}) {
    const std::string path = WriteWav("d" + std::to_string(counter_++) + ".wav",
                                      noise(c.frames * static_cast<std::size_t>(c.channels)), c.channels);
    const unsigned mode = kMode2D | (c.loop ? kLoopNormal : kLoopOff);
    Sound *direct = nullptr, *windowed = nullptr;
    ASSERT_EQ(system_->CreateSound(path, mode, &direct), Result::Ok);
    ASSERT_EQ(other->CreateSound(path, mode, &windowed), Result::Ok);
    Dsp* pitch = nullptr;
    ASSERT_EQ(other->CreateDspByType(DspType::PitchShift, &pitch), Result::Ok);
    ASSERT_EQ(pitch->SetParameter(kPitchShiftPitch, 1.0f), Result::Ok);
    Channel a, b;
    ASSERT_EQ(system_->PlaySound(direct, false, &a), Result::Ok);
    ASSERT_EQ(other->PlaySound(windowed, false, &b), Result::Ok);
    // Only b gets the pitch effect, so only it takes the resampler path.
    ASSERT_EQ(b.AddDsp(pitch), Result::Ok);
    std::vector<float> outA(512 * 2), outB(512 * 2);
    for (int block = 0; block < 40; ++block) {
      // Every change hits both channels before the same block, so the outputs stay comparable.
      for (Channel* channel : {&a, &b}) {
        if (block == 5) channel->SetVolume(0.4f);
        if (block == 9) channel->SetFrequency(88200.0f); // step 2: resampled, no fraction left
        if (block == 11) channel->SetFrequency(44100.0f);
        if (block == 17) channel->SetPositionPcm(c.frames / 3);
        if (block == 23) channel->SetFrequency(44100.0f * 1.5f);
        if (block == 25) channel->SetFrequency(44100.0f);
      }
      // Block lengths run from 97 to 496 frames (block 0 is 97, block 1 is 134), so changes land
      // at varied offsets.
      const std::size_t frames = 97 + static_cast<std::size_t>(block * 37 % 400);
      ASSERT_EQ(system_->Advance(frames, outA.data()), Result::Ok);
      ASSERT_EQ(other->Advance(frames, outB.data()), Result::Ok);
      for (std::size_t i = 0; i < frames * 2; ++i) {
        ASSERT_EQ(outA[i], outB[i]) << c.channels << " channels, block " << block << ", sample " << i;
      }
      bool playingA = false, playingB = false;
      a.IsPlaying(playingA);
      b.IsPlaying(playingB);
      // Non-looping sounds must end in the same block on both paths.
      ASSERT_EQ(playingA, playingB) << "block " << block;
    }
    a.Stop();
    b.Stop();
  }
}

TEST_F(MixerTest, VolumeChangesRampInsteadOfJumping) {
  Channel channel = Play(LoadWav(Constant(0.5f, 5000), 1));
  Render(100);
  channel.SetVolume(0.0f);
  std::vector<float> out = Render(200);
  // The first frame after the change is partly ramped, between the old 0.5 and 0.
  EXPECT_GT(out[0], 0.0f);
  EXPECT_LT(out[0], 0.5f);
  // Over kVolumeRampFrames the left output never rises, and after the ramp it is exactly 0.
  for (std::size_t i = 1; i < kVolumeRampFrames; ++i) ASSERT_LE(out[2 * i], out[2 * i - 2]);
  EXPECT_EQ(out[2 * kVolumeRampFrames], 0.0f);
}

TEST_F(MixerTest, PositionsFollowFramesMixedExactly) {
  struct Case {
    int rate;
    float frequency; // 0: the sound's default
  };
  const Case cases[] = {{44100, 0}, {22050, 0}, {48000, 0}, {44100, 22050}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rate);
    Channel channel = Play(LoadWav(Constant(0.1f, static_cast<std::size_t>(c.rate) * 20), 1, kMode2D, c.rate), true);
    if (c.frequency > 0) channel.SetFrequency(c.frequency);
    channel.SetPaused(false);
    // step is source frames per output frame, e.g. 0.5 for a 22050 Hz sound on the 44100 Hz mix.
    const double step = (c.frequency > 0 ? c.frequency : c.rate) / 44100.0;
    std::uint64_t mixed = 0;
    for (std::size_t chunk : {1u, 7u, 441u, 512u, 1000u, 44100u, 3u}) {
      Render(chunk);
      mixed += chunk;
      // The position is the floor of mixed*step, e.g. after 1+7 = 8 frames at step 0.5 it is 4.
      std::uint64_t expected = static_cast<std::uint64_t>(static_cast<double>(mixed) * step);
      ASSERT_EQ(PositionPcm(channel), expected) << mixed;
      unsigned ms = 0;
      ASSERT_EQ(channel.GetPosition(ms), Result::Ok);
      // Milliseconds are frames*1000/rate in integer division.
      ASSERT_EQ(ms, expected * 1000 / static_cast<std::uint64_t>(c.rate));
    }
    channel.Stop();
  }
  std::uint64_t total = 0;
  system_->GetFramesMixed(total);
  // Each of the 4 cases renders the same 46064 frames, and the system counter keeps all of them.
  EXPECT_EQ(total, 4u * (1 + 7 + 441 + 512 + 1000 + 44100 + 3));
}

TEST_F(MixerTest, SetPositionJumpsAndIsReadBackAtOnce) {
  std::vector<float> ramp(44100);
  // Each sample is its frame index / 65536, so an output value identifies the frame it came from.
  for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<float>(i) / 65536.0f;
  Channel channel = Play(LoadWav(ramp, 1));
  Render(100);
  // 500 ms at 44100 Hz is frame 22050.
  ASSERT_EQ(channel.SetPosition(500), Result::Ok);
  unsigned ms = 0;
  channel.GetPosition(ms);
  EXPECT_EQ(ms, 500u);
  std::vector<float> out = Render(10);
  EXPECT_EQ(out[2 * 5], ramp[22050 + 5]);
  // 22050 + 10 rendered frames.
  EXPECT_EQ(PositionPcm(channel), 22060u);
  // The sound is 44100 frames (1000 ms), so 1001 ms lies past its end.
  EXPECT_EQ(channel.SetPosition(1001), Result::InvalidParam);
}

TEST_F(MixerTest, PauseFreezesPositionAndOutput) {
  Channel channel = Play(LoadWav(Sine(1000, 44100), 1));
  Render(1000);
  ASSERT_EQ(channel.SetPaused(true), Result::Ok);
  std::vector<float> out = Render(5000);
  // While paused the position holds at 1000 and the output is silent, yet the channel still counts
  // as playing.
  EXPECT_EQ(PositionPcm(channel), 1000u);
  EXPECT_EQ(Peak(out), 0.0f);
  bool playing = false;
  channel.IsPlaying(playing);
  EXPECT_TRUE(playing);
  channel.SetPaused(false);
  out = Render(100);
  EXPECT_EQ(PositionPcm(channel), 1100u);
  // Resuming continues from frame 1000 exactly.
  EXPECT_EQ(out[0], Sine(1000, 1001)[1000]);
}

TEST_F(MixerTest, FrequencyChangesPitchAndSpeedTogether) {
  const double factors[] = {1.0, 1.023, 0.977, 0.5, 1.5, 2.0};
  for (double factor : factors) {
    SCOPED_TRACE(factor);
    Channel channel = Play(LoadWav(Sine(1000, 44100 * 3), 1), true);
    ASSERT_EQ(channel.SetFrequency(static_cast<float>(44100 * factor)), Result::Ok);
    channel.SetPaused(false);
    std::vector<float> left = ExtractChannel(Render(22050), 2, 0);
    // The first 100 frames are skipped so the analysis only sees steady output.
    std::span<const float> steady(left.begin() + 100, left.end());
    EXPECT_NEAR(ZeroCrossingFrequency(steady, 44100), 1000.0 * factor, 1000.0 * factor * 1e-3);
    EXPECT_NEAR(DominantFrequency(steady, 44100), 1000.0 * factor, 1000.0 * factor * 5e-3);
    // 22050 output frames advance the source by 22050*factor frames, within one frame.
    EXPECT_NEAR(static_cast<double>(PositionPcm(channel)), 22050 * factor, 1.0);
    // The level stays: the interpolator neither gains nor loses much.
    EXPECT_NEAR(Rms(steady), 0.5f / std::sqrt(2.0f), 0.01f);
    channel.Stop();
  }
}

// Level of what is left after the exact expected tone is fitted out, in dB
// against the whole signal.
double ResidualDb(const std::vector<float>& signal, double frequency, int rate) {
  double s1 = 0, c1 = 0, ss = 0, cc = 0, sc = 0;
  for (std::size_t i = 0; i < signal.size(); ++i) {
    double phase = 2 * std::numbers::pi * frequency * static_cast<double>(i) / rate;
    double s = std::sin(phase), c = std::cos(phase);
    s1 += signal[i] * s;
    c1 += signal[i] * c;
    ss += s * s;
    cc += c * c;
    sc += s * c;
  }
  // The normal equations are solved by Cramer's rule.
  double det = ss * cc - sc * sc;
  double a = (s1 * cc - c1 * sc) / det;
  double b = (c1 * ss - s1 * sc) / det;
  double residual = 0, total = 0;
  for (std::size_t i = 0; i < signal.size(); ++i) {
    double phase = 2 * std::numbers::pi * frequency * static_cast<double>(i) / rate;
    double e = signal[i] - (a * std::sin(phase) + b * std::cos(phase));
    residual += e * e;
    total += static_cast<double>(signal[i]) * signal[i];
  }
  // The ratio of leftover energy to total energy is given in dB; 1e-30 keeps a perfect fit from
  // taking log10 of 0.
  return 10 * std::log10(residual / total + 1e-30);
}

TEST_F(MixerTest, NudgedFrequencyAddsNoAudibleImages) {
  // Tones played 2.3 % fast and slow: anything but the shifted tone is far
  // down (images and interpolation noise).
  struct Case {
    double tone;
    double nudge;
    double maxDb;
  };
  // Limits loosen for higher tones.
  const Case cases[] = {{1000, 1.023, -70},  {1000, 0.977, -70},  {5000, 1.023, -70},
                        {10000, 1.023, -65}, {15000, 1.023, -60}, {15000, 0.977, -60}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tone * c.nudge);
    Channel channel = Play(LoadWav(Sine(c.tone, 44100), 1), true);
    const float frequency = static_cast<float>(44100 * c.nudge);
    channel.SetFrequency(frequency);
    channel.SetPaused(false);
    std::vector<float> left = ExtractChannel(Render(16384 + 100), 2, 0);
    std::vector<float> steady(left.begin() + 100, left.end());
    // The expected tone is shifted by the same ratio, e.g. 1000 * 1.023 = 1023 Hz.
    double db = ResidualDb(steady, c.tone * frequency / 44100.0, 44100);
    EXPECT_LT(db, c.maxDb);
    channel.Stop();
  }
}

TEST_F(MixerTest, LoopingWrapsWithoutAGap) {
  // 1000 frames holding a whole number of periods, so the loop is seamless
  // in the source; the mix must repeat it sample for sample.
  std::vector<float> period = Sine(441, 1000, 2, 0.5f);
  std::string wav = WriteWav("loop.wav", period, 2);
  std::string ogg = dir_.File("loop.ogg");
  ASSERT_TRUE(WriteOggTone(ogg, 441, 1000, 2));
  struct Case {
    const char* name;
    std::string path;
    unsigned mode;
  };
  const Case cases[] = {
      {"sample", wav, kLoopNormal},
      {"WAV stream", wav, kLoopNormal | kCreateStream},
      {"Ogg stream", ogg, kLoopNormal | kCreateStream},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Sound* sound = Load(c.path, c.mode);
    // The reference is the decoded file itself.
    Sound* reference = Load(c.path, kMode2D);
    ASSERT_EQ(reference->Samples().size(), 2000u);
    const std::vector<float>& source = reference->Samples();
    Channel channel = Play(sound);
    // Ten full loops plus 123 frames, so the position ends at 123.
    std::vector<float> out = Render(10 * 1000 + 123);
    // The output is interleaved stereo and one loop is 2000 samples, so sample i repeats source[i
    // % 2000].
    for (std::size_t i = 0; i < out.size(); ++i) ASSERT_EQ(out[i], source[i % 2000]) << i;
    EXPECT_EQ(PositionPcm(channel), 123u);
    bool playing = false;
    channel.IsPlaying(playing);
    EXPECT_TRUE(playing);
    channel.Stop();
    sound->Release();
    reference->Release();
  }
}

TEST_F(MixerTest, SoundsThatDoNotLoopEndAndFreeTheirChannel) {
  std::vector<float> samples = Sine(500, 3000, 1);
  // The same checks run for an in-memory sample and for a stream.
  for (unsigned mode : {unsigned(kLoopOff), unsigned(kLoopOff | kCreateStream)}) {
    SCOPED_TRACE(mode);
    Channel channel = Play(Load(WriteWav("once" + std::to_string(mode) + ".wav", samples, 1), mode));
    std::vector<float> out = Render(4000);
    for (std::size_t i = 0; i < 3000; ++i) ASSERT_EQ(out[2 * i], samples[i]);
    // After the 3000 source frames, the mix is exact silence.
    for (std::size_t i = 3000; i < 4000; ++i) ASSERT_EQ(out[2 * i], 0.0f);
    bool playing = true;
    // An ended channel's handle goes stale; playing is still set to false.
    EXPECT_EQ(channel.IsPlaying(playing), Result::InvalidHandle);
    EXPECT_FALSE(playing);
    int count = -1;
    system_->GetChannelsPlaying(count);
    EXPECT_EQ(count, 0);
  }
}

TEST_F(MixerTest, StaleHandlesAreRefusedAndReleasedSoundsStopTheirChannels) {
  Sound* sound = LoadWav(Constant(0.25f, 1000), 1);
  Channel channel = Play(sound);
  Render(10);
  // Releasing the sound stops the channel playing it, and its handle goes stale at once.
  ASSERT_EQ(sound->Release(), Result::Ok);
  float volume = 0;
  EXPECT_EQ(channel.GetVolume(volume), Result::InvalidHandle);
  EXPECT_EQ(channel.SetPaused(true), Result::InvalidHandle);
  EXPECT_EQ(Peak(Render(100)), 0.0f);
  // A default-constructed Channel is no handle: Stop is refused and it tests false.
  EXPECT_EQ(Channel().Stop(), Result::InvalidHandle);
  Channel none;
  EXPECT_FALSE(none);
  EXPECT_EQ(system_->PlaySound(nullptr, false, &none), Result::InvalidParam);
}

TEST_F(MixerTest, InvalidParametersAreRefused) {
  Channel channel = Play(LoadWav(Constant(0.25f, 1000), 1));
  EXPECT_EQ(channel.SetFrequency(0.0f), Result::InvalidParam);
  EXPECT_EQ(channel.SetFrequency(-5.0f), Result::InvalidParam);
  EXPECT_EQ(channel.SetFrequency(std::nanf("")), Result::InvalidParam);
  // 100 times the nominal rate is refused.
  EXPECT_EQ(channel.SetFrequency(44100.0f * 100), Result::InvalidParam);
  EXPECT_EQ(channel.SetVolume(std::nanf("")), Result::InvalidParam);
  EXPECT_EQ(channel.SetPriority(257), Result::InvalidParam);
  // A volume above 1 is accepted but clamped to 1.
  EXPECT_EQ(channel.SetVolume(3.0f), Result::Ok);
  float volume = 0;
  channel.GetVolume(volume);
  EXPECT_EQ(volume, 1.0f);
}

class SmallSystemTest : public SilentSystemTest {
protected:
  // Only two channels exist, so a third Play must take one or fail.
  int ChannelCount() const override { return 2; }
};

TEST_F(SmallSystemTest, PriorityDecidesWhichChannelIsTaken) {
  Sound* a = LoadWav(Constant(0.1f, 100000), 1);
  Sound* b = LoadWav(Constant(0.2f, 100000), 1);
  Sound* c = LoadWav(Constant(0.3f, 100000), 1);
  Channel song = Play(a);
  // Priority 0 is the most important, since this channel survives the next allocation.
  song.SetPriority(0);
  Channel effect = Play(b);
  // Full: the least important channel is taken.
  Channel next = Play(c);
  bool playing = false;
  EXPECT_EQ(effect.IsPlaying(playing), Result::InvalidHandle);
  EXPECT_EQ(song.IsPlaying(playing), Result::Ok);
  EXPECT_EQ(next.IsPlaying(playing), Result::Ok);
  // Every channel more important than the new sound: nothing is taken.
  next.SetPriority(0);
  Channel refused;
  EXPECT_EQ(system_->PlaySound(b, false, &refused), Result::ChannelAlloc);
  EXPECT_FALSE(refused);
  EXPECT_EQ(song.IsPlaying(playing), Result::Ok);
  // A sound whose default priority is as important takes the oldest.
  b->SetDefaults(44100, 0);
  Channel taken = Play(b);
  EXPECT_EQ(taken.IsPlaying(playing), Result::Ok);
  EXPECT_EQ(song.IsPlaying(playing), Result::InvalidHandle);
  EXPECT_EQ(next.IsPlaying(playing), Result::Ok);
}

TEST_F(MixerTest, AStreamPlayedAgainMovesToTheNewChannel) {
  // A stream has a single decoding position, so playing it again stops the first channel.
  Sound* stream = Load(WriteWav("stream.wav", Sine(300, 44100), 1), kCreateStream);
  Channel first = Play(stream);
  Render(1000);
  Channel second = Play(stream);
  bool playing = false;
  EXPECT_EQ(first.IsPlaying(playing), Result::InvalidHandle);
  std::vector<float> out = Render(100);
  EXPECT_EQ(PositionPcm(second), 100u);
  // Frame 10 holds the sine's 10th sample, showing the stream restarted from its beginning.
  EXPECT_EQ(out[2 * 10], Sine(300, 11)[10]);
}

TEST_F(MixerTest, TwoStreamsStartedPausedTogetherStayInStep) {
  std::string backing = dir_.File("backing.ogg");
  std::string guitar = dir_.File("guitar.ogg");
  ASSERT_TRUE(WriteOggTone(backing, 220, 44100 * 4));
  ASSERT_TRUE(WriteOggTone(guitar, 330, 44100 * 4));
  Sound* a = Load(backing, kLoopOff | kCreateStream);
  Sound* b = Load(guitar, kLoopOff | kCreateStream);
  Channel ca = Play(a, true);
  Channel cb = Play(b, true);
  // Both streams are paused for 777 frames, so neither position moves.
  Render(777); // paused: nothing moves
  EXPECT_EQ(PositionPcm(ca), 0u);
  ca.SetPaused(false);
  cb.SetPaused(false);
  for (int i = 0; i < 20; ++i) {
    Render(4410);
    // Same length, rate and start frame, so the positions must agree after every 4410 frames.
    ASSERT_EQ(PositionPcm(ca), PositionPcm(cb));
  }
  // Nudging both by the same frequency keeps them together.
  ca.SetFrequency(43100);
  cb.SetFrequency(43100);
  Render(44100);
  EXPECT_EQ(PositionPcm(ca), PositionPcm(cb));
  // Muting one stream does not move it.
  cb.SetVolume(0);
  Render(1000);
  EXPECT_EQ(PositionPcm(ca), PositionPcm(cb));
}

TEST(SystemLifecycle, CallsBeforeInitAndTwiceInitAreRefused) {
  std::unique_ptr<System> system;
  ASSERT_EQ(System::Create(system), Result::Ok);
  Sound* sound = nullptr;
  // CreateSound and Advance are refused before Init.
  EXPECT_EQ(system->CreateSound("x.wav", 0, &sound), Result::NotInitialized);
  EXPECT_EQ(system->Advance(10), Result::NotInitialized);
  InitOptions options;
  options.output = OutputType::Silent;
  // A channel count of 0 is refused, a second Init reports Initialized.
  EXPECT_EQ(system->Init(0, options), Result::InvalidParam);
  EXPECT_EQ(system->Init(8, options), Result::Ok);
  EXPECT_EQ(system->Init(8, options), Result::Initialized);
  EXPECT_EQ(system->CreateSound("/no/such/file.wav", 0, &sound), Result::FileNotFound);
  EXPECT_EQ(sound, nullptr);
  unsigned version = 0;
  system->GetVersion(version);
  EXPECT_EQ(version, kEngineVersion);
  EXPECT_STREQ(ErrorString(Result::FileNotFound), "File not found.");
}

TEST(SystemLifecycle, SilentOutputFollowsUpdateTime) {
  std::unique_ptr<System> system;
  System::Create(system);
  InitOptions options;
  options.output = OutputType::Silent;
  system->Init(4, options);
  // 100 updates of 0.01 s make one second, so about 44100 frames.
  for (int i = 0; i < 100; ++i) system->Update(0.01f);
  std::uint64_t frames = 0;
  system->GetFramesMixed(frames);
  EXPECT_NEAR(static_cast<double>(frames), 44100.0, 2.0);
}

TEST(SdlOutput, MixesOnTheDeviceThreadAndReportsItsPeriod) {
  test::TempDir dir;
  std::string path = dir.Write("tone.wav", EncodeWav(Sine(440, 44100), 1, 44100, WavSampleFormat::Pcm16));
  std::unique_ptr<System> system;
  System::Create(system);
  InitOptions options;
  options.output = OutputType::Sdl;
  options.periodFrames = 441;
  Result result = system->Init(8, options);
  // Without an audio device the test is skipped rather than failed.
  if (result == Result::Output) GTEST_SKIP() << "no SDL audio device";
  ASSERT_EQ(result, Result::Ok);
  OutputInfo info;
  system->GetOutputInfo(info);
  EXPECT_EQ(info.type, OutputType::Sdl);
  EXPECT_GT(info.periodFrames, 0);
  // With a device driving the mix, manual Advance is refused.
  EXPECT_EQ(system->Advance(10), Result::Output);
  Sound* sound = nullptr;
  ASSERT_EQ(system->CreateSound(path, kLoopNormal, &sound), Result::Ok);
  Channel channel;
  ASSERT_EQ(system->PlaySound(sound, false, &channel), Result::Ok);
  std::uint64_t position = 0;
  // Polls for up to 400 * 5 ms = 2 s until the device thread moves the position.
  for (int i = 0; i < 400 && position == 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    channel.GetPositionPcm(position);
  }
  EXPECT_GT(position, 0u);
  sound->Release();
  system->Update();
}

TEST(SdlOutput, CommandsWhileTheDeviceMixesAreSafe) {
  // Sounds, channels and effects come and go on this thread while the device
  // thread mixes; released objects must never be touched by the mixer.
  test::TempDir dir;
  std::string wav = dir.Write("tone.wav", EncodeWav(Sine(440, 4410, 2), 2, 44100, WavSampleFormat::Pcm16));
  std::unique_ptr<System> system;
  System::Create(system);
  InitOptions options;
  options.output = OutputType::Sdl;
  options.periodFrames = 64;
  if (system->Init(4, options) == Result::Output) GTEST_SKIP() << "no SDL audio device";
  std::uint64_t startFrames = 0;
  system->GetFramesMixed(startFrames);
  for (int i = 0; i < 300; ++i) {
    Sound* sound = nullptr;
    // Odd iterations create a looping stream, even ones a looping sample.
    ASSERT_EQ(system->CreateSound(wav, i % 2 ? kCreateStream | kLoopNormal : kLoopNormal, &sound), Result::Ok);
    Dsp* dsp = nullptr;
    system->CreateDspByType(DspType::PitchShift, &dsp);
    Channel channel;
    system->PlaySound(sound, false, &channel);
    channel.AddDsp(dsp);
    dsp->SetParameter(kPitchShiftPitch, 0.9f);
    channel.SetFrequency(40000.0f + static_cast<float>(i));
    std::this_thread::sleep_for(std::chrono::microseconds(300));
    // The effect is released before or after the sound depending on i % 3, so both orders happen
    // while the device mixes.
    if (i % 3 == 0) dsp->Release();
    sound->Release();
    if (i % 3 != 0) dsp->Release();
    system->Update();
  }
  std::uint64_t frames = 0;
  system->GetFramesMixed(frames);
  // Mixing must have kept going through all 300 rounds.
  EXPECT_GT(frames, startFrames);
  system->Close();
}

} // namespace
} // namespace audio_test
