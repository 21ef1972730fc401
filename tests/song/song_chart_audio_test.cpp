/*
 * Runs song::SongChart against a real audio engine whose output is silent. The fixture writes
 * 2-second backing and guitar WAV files and builds charts with one note that refer to them. The
 * tests cover where the song length comes from, playing without a backing stream, how UpdateClock
 * moves the stream frequency towards the game clock, and the whammy, mute and stop controls.
 */
#include "song/song_chart.h"

#include "audio/engine/system.h"
#include "audio/engine/wav_writer.h"
#include "support/chart_text.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using audio::engine::Result;

class SongChartAudioTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_EQ(audio::engine::System::Create(system), Result::Ok);
    audio::engine::InitOptions options;
    // Silent output lets the engine run and advance without a sound device.
    options.output = audio::engine::OutputType::Silent;
    ASSERT_EQ(system->Init(32, options), Result::Ok);
    std::vector<float> samples(44100 * 2, 0.25f); // 2 s mono
    ASSERT_TRUE(
        audio::engine::WriteWavFile(dir.File("backing.wav"), samples, 1, 44100, audio::engine::WavSampleFormat::Pcm16));
    ASSERT_TRUE(
        audio::engine::WriteWavFile(dir.File("guitar.wav"), samples, 1, 44100, audio::engine::WavSampleFormat::Pcm16));
  }
  // Writes a chart with the given backing path and the fixture's guitar file, then returns its
  // path; its one note starts at tick 960, which is 1.0 s at this chart's timing.
  std::string ChartWith(const std::string& backing) {
    test::ChartBuilder b;
    b.base = backing;
    b.guitar = dir.File("guitar.wav");
    b.Note(960, 0, 480); // ends at 1.5 s
    return dir.Write("song.sng", b.Text());
  }
  test::TempDir dir;
  std::unique_ptr<audio::engine::System> system;
};

TEST_F(SongChartAudioTest, LengthComesFromTheBackingStream) {
  song::SongChart chart;
  ASSERT_TRUE(chart.Load(ChartWith(dir.File("backing.wav")), 3, system.get()).ok);
  EXPECT_TRUE(chart.HasAudio());
  // The length is the 2 s of the backing file, and the default frequency is its 44100 Hz rate.
  EXPECT_FLOAT_EQ(chart.LengthSeconds(), 2.0f);
  EXPECT_FLOAT_EQ(chart.DefaultFrequency(), 44100.0f);
}

TEST_F(SongChartAudioTest, MissingBackingPlaysSilentlyToTheLastNote) {
  song::SongChart chart;
  ASSERT_TRUE(chart.Load(ChartWith(dir.File("no such file.wav")), 3, system.get()).ok);
  EXPECT_FALSE(chart.HasAudio());
  // Without backing audio the length is the end of the last note, 1.5 s, plus 3 s.
  EXPECT_FLOAT_EQ(chart.LengthSeconds(), 1.5f + 3.0f);
  chart.StartPlayback();
  chart.UpdateClock(1.0f);
  // With no stream, the song time is simply the sum of the clock updates.
  EXPECT_FLOAT_EQ(chart.SongTime(), 1.0f);
  EXPECT_FALSE(chart.Ended());
}

TEST_F(SongChartAudioTest, ClockNudgesTheStreamsTowardsIt) {
  song::SongChart chart;
  ASSERT_TRUE(chart.Load(ChartWith(dir.File("backing.wav")), 3, system.get()).ok);
  chart.StartPlayback();
  EXPECT_FLOAT_EQ(chart.AppliedFrequency(), 44100.0f);
  // Audio 60 ms behind the clock: both tracks play 1000 Hz faster.
  chart.UpdateClock(0.06f);
  EXPECT_FLOAT_EQ(chart.AppliedFrequency(), 45100.0f);
  // Caught up (within 50 ms): nominal again.
  ASSERT_EQ(system->Update(0.07f), Result::Ok);
  chart.UpdateClock(0.011f);
  EXPECT_NEAR(chart.AudioTime(), chart.SongTime(), 0.05f);
  EXPECT_FLOAT_EQ(chart.AppliedFrequency(), 44100.0f);
  // Audio ahead by more than 50 ms: slower.
  ASSERT_EQ(system->Update(0.2f), Result::Ok);
  chart.UpdateClock(0.011f);
  // The frequency drops below the nominal 44100 Hz by the same 1000 Hz step.
  EXPECT_FLOAT_EQ(chart.AppliedFrequency(), 43100.0f);
  // The clock does not resynchronise more often than every 10 ms.
  ASSERT_EQ(system->Update(0.5f), Result::Ok);
  chart.UpdateClock(0.005f);
  // The engine has moved 0.5 s further ahead, but only 5 ms of clock have passed since the last
  // check, so the frequency stays where it was.
  EXPECT_FLOAT_EQ(chart.AppliedFrequency(), 43100.0f);
}

TEST_F(SongChartAudioTest, WhammyPitchIsRestoredOnce) {
  song::SongChart chart;
  ASSERT_TRUE(chart.Load(ChartWith(dir.File("backing.wav")), 3, system.get()).ok);
  chart.StartPlayback();
  chart.SetWhammy(1.0f);
  EXPECT_TRUE(chart.PitchActive());
  // A whammy of 0.005 switches the pitch effect off; a second call with the same value leaves it
  // off.
  chart.SetWhammy(0.005f);
  EXPECT_FALSE(chart.PitchActive());
  chart.SetWhammy(0.005f);
  EXPECT_FALSE(chart.PitchActive());
  chart.MuteGuitar();
  EXPECT_TRUE(chart.GuitarMuted());
  chart.UnmuteGuitar();
  EXPECT_FALSE(chart.GuitarMuted());
  // Stopping ends playback.
  chart.StopPlayback();
  EXPECT_FALSE(chart.Playing());
}

} // namespace
