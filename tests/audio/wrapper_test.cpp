// The game's audio wrappers: start-up checks, loading, sound banks and the
// music player's volume rules.

#include "audio/audio_startup.h"
#include "audio/music_player.h"
#include "audio/sound_bank.h"
#include "audio/sound_loader.h"
#include "audio_fixtures.h"

#include <cstdlib>
#include <set>

namespace audio_test {
namespace {

// These record the code and count of calls to the exit function that StartupTest installs, so a
// failure can be checked without ending the test process.
int g_exitCode = 0;
int g_exitCalls = 0;
void RecordExit(int code) {
  g_exitCode = code;
  ++g_exitCalls;
}

// Each test installs RecordExit, and TearDown puts back the function that was installed before, so
// tests outside this fixture are unaffected.
class StartupTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Only the count is reset, so each check of g_exitCode follows a check that a call happened.
    g_exitCalls = 0;
    previous_ = SetAudioExitFunction(RecordExit);
  }
  void TearDown() override { SetAudioExitFunction(previous_); }
  AudioExitFunction previous_ = nullptr;
};

TEST_F(StartupTest, CheckAudioPrintsTheErrorAndEndsTheProcessWithMinusOne) {
  testing::internal::CaptureStdout();
  EXPECT_TRUE(CheckAudio(Result::Ok));
  EXPECT_EQ(g_exitCalls, 0);
  // A failing result prints its integer code and the engine's error string, then calls the exit
  // function with −1. CheckAudio still returns false here because RecordExit returns.
  EXPECT_FALSE(CheckAudio(Result::Output));
  std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_EQ(g_exitCalls, 1);
  EXPECT_EQ(g_exitCode, -1);
  EXPECT_EQ(printed, "FMOD error! (" + std::to_string(static_cast<int>(Result::Output)) + ") " +
                         ErrorString(Result::Output) + "\n");
}

TEST_F(StartupTest, AnOldVersionOnlyPrints) {
  testing::internal::CaptureStdout();
  // When the first version is below the required one, only the message is printed and the exit
  // function is not called. With one argument, the engine's own version passes.
  EXPECT_FALSE(CheckAudioVersion(0x00040304, 0x00040430));
  EXPECT_TRUE(CheckAudioVersion(kEngineVersion));
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Error!  You are using an old version of FMOD 00040304.  This program requires 00040430\n");
  EXPECT_EQ(g_exitCalls, 0);
  EXPECT_GE(kEngineVersion, kRequiredAudioVersion);
}

TEST_F(StartupTest, InitAudioStartsThirtyTwoChannels) {
  InitOptions options;
  options.output = OutputType::Silent;
  std::unique_ptr<System> system = InitAudio(options);
  ASSERT_TRUE(system);
  EXPECT_EQ(g_exitCalls, 0);
  test::TempDir dir;
  // 100000 frames at 44100 Hz, set to loop, keep every channel alive while they are counted.
  std::string path = dir.Write("a.wav", EncodeWav(Constant(0.1f, 100000), 1, 44100, WavSampleFormat::Pcm16));
  Sound* sound = LoadSound(system.get(), path, kLoopNormal);
  ASSERT_NE(sound, nullptr);
  // All kAudioChannels plays count as playing, so InitAudio started at least that many channels.
  for (int i = 0; i < kAudioChannels; ++i) system->PlaySound(sound, false, nullptr);
  int playing = 0;
  system->GetChannelsPlaying(playing);
  EXPECT_EQ(playing, kAudioChannels);
}

TEST_F(StartupTest, AFailedStartEndsTheProcess) {
  InitOptions options;
  options.output = OutputType::Silent;
  options.sampleRate = 5; // refused by Init
  testing::internal::CaptureStdout();
  std::unique_ptr<System> system = InitAudio(options);
  std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_EQ(g_exitCalls, 1);
  EXPECT_EQ(g_exitCode, -1);
  // Only the prefix is checked, because the error text comes from the engine.
  EXPECT_EQ(printed.rfind("FMOD error! (", 0), 0u) << printed;
}

TEST(LoadSound, GivesNullForAnythingThatCannotBeLoaded) {
  std::unique_ptr<System> system;
  System::Create(system);
  InitOptions options;
  options.output = OutputType::Silent;
  system->Init(4, options);
  test::TempDir dir;
  std::string good = dir.Write("Sounds/Good.wav", EncodeWav(Constant(0.1f, 100), 1, 44100, WavSampleFormat::Pcm16));
  // This file exists and starts with a RIFF header, but its body cannot be decoded.
  std::string bad = dir.Write("bad.wav", "RIFF....WAVEjunk");
  // A null system, an empty path, a missing file and an undecodable file all give null rather than
  // an error.
  EXPECT_EQ(LoadSound(nullptr, good, 0), nullptr);
  EXPECT_EQ(LoadSound(system.get(), "", 0), nullptr);
  EXPECT_EQ(LoadSound(system.get(), dir.File("missing.wav"), 0), nullptr);
  EXPECT_EQ(LoadSound(system.get(), bad, 0), nullptr);
  // Game names: any case, either separator.
  Sound* sound = LoadSound(system.get(), dir.Path() + "SOUNDS\\GOOD.WAV", kLoopNormal);
  ASSERT_NE(sound, nullptr);
  unsigned mode = 0;
  sound->GetMode(mode);
  EXPECT_EQ(mode & kLoopNormal, unsigned(kLoopNormal));
  // Without kCreateStream the sound is loaded into memory; with it, the sound is a stream.
  EXPECT_FALSE(sound->IsStream());
  Sound* stream = LoadSound(system.get(), good, kCreateStream);
  ASSERT_NE(stream, nullptr);
  EXPECT_TRUE(stream->IsStream());
}

class SoundBankTest : public SilentSystemTest {
protected:
  void SetUp() override {
    SilentSystemTest::SetUp();
    cache_ = std::make_unique<SimpleSoundCache>(system_.get());
    // Three one-second mono files at constant levels 0.1, 0.2 and 0.3, so each file is a different
    // sound.
    for (int i = 1; i <= 3; ++i) {
      files_.push_back(WriteWav("miss" + std::to_string(i) + ".wav", Constant(0.1f * static_cast<float>(i), 44100), 1));
    }
  }
  std::unique_ptr<SimpleSoundCache> cache_;
  std::vector<std::string> files_;
};

TEST_F(SoundBankTest, PlayRandomWithoutSoundsGivesNoChannel) {
  SoundBank bank(system_.get(), cache_.get());
  bank.AddSound(3, files_[0], false);
  bank.AddSound(-1, files_[1], false);            // ignored
  bank.AddSound(1, dir_.File("nope.wav"), false); // cannot load: skipped
  // A sound added at index 3 makes four sets. The −1 add is dropped, and the file that fails to
  // load leaves set 1 empty.
  EXPECT_EQ(bank.SetCount(), 4);
  EXPECT_EQ(bank.SoundCount(1), 0);
  // Negative, empty and out-of-range sets all give an empty channel and start nothing.
  for (int set : {-1, 0, 1, 2, 4, 100}) {
    SCOPED_TRACE(set);
    EXPECT_FALSE(bank.PlayRandom(set, 1));
  }
  int playing = -1;
  system_->GetChannelsPlaying(playing);
  EXPECT_EQ(playing, 0);
  EXPECT_TRUE(bank.PlayRandom(3, 1));
}

TEST_F(SoundBankTest, PlayRandomPicksEverySoundAndSetsTheVolume) {
  SoundBank bank(system_.get(), cache_.get());
  for (const std::string& file : files_) bank.AddSound(0, file, false);
  bank.AddSound(1, files_[0], true);
  // A fixed seed makes the 60 picks repeatable; all three sounds must come up.
  std::srand(7);
  std::set<Sound*> picked;
  for (int i = 0; i < 60; ++i) {
    Channel channel = bank.PlayRandom(0, 1);
    ASSERT_TRUE(channel);
    Sound* sound = nullptr;
    channel.GetCurrentSound(sound);
    picked.insert(sound);
    // Each channel is stopped so that the next pick starts with no channels playing.
    channel.Stop();
  }
  EXPECT_EQ(picked.size(), 3u);

  // Volume 0 plays silently from the very first frame.
  Channel silent = bank.PlayRandom(1, 0);
  float volume = -1;
  silent.GetVolume(volume);
  EXPECT_EQ(volume, 0.0f);
  EXPECT_EQ(Peak(Render(500)), 0.0f);
  bool paused = true;
  silent.GetPaused(paused);
  EXPECT_FALSE(paused);
}

TEST_F(SoundBankTest, ReleaseSoundsGivesTheReferencesBack) {
  {
    SoundBank bank(system_.get(), cache_.get());
    bank.AddSound(0, files_[0], false);
    bank.AddSound(2, files_[0], false);
    // The same file in two sets takes two references from the cache.
    EXPECT_EQ(cache_->References(files_[0]), 2);
    bank.ReleaseSounds();
    EXPECT_EQ(cache_->References(files_[0]), 0);
    EXPECT_EQ(bank.SetCount(), 0);
    EXPECT_FALSE(bank.PlayRandom(0, 1));
    bank.AddSound(0, files_[1], false);
  }
  // The destructor releases whatever the bank still holds.
  EXPECT_EQ(cache_->References(files_[1]), 0); // the destructor released it
}

class MusicPlayerTest : public SilentSystemTest {
protected:
  void SetUp() override {
    SilentSystemTest::SetUp();
    WriteWav("MUSIC/menu.wav", Sine(220, 44100 * 2, 2), 2);
    // Settings are read through the lambda, so a change to settings_ takes effect at the next
    // Update.
    player_ = std::make_unique<MusicPlayer>(
        system_.get(), [this] { return settings_; }, dir_.Path());
  }
  float Volume() {
    float volume = -1;
    EXPECT_EQ(player_->MusicChannel().GetVolume(volume), Result::Ok);
    return volume;
  }
  MusicVolumes settings_;
  std::unique_ptr<MusicPlayer> player_;
};

TEST_F(MusicPlayerTest, VolumeFollowsTheSettings) {
  player_->Play("music\\MENU.WAV", true);
  ASSERT_TRUE(player_->IsPlaying());
  EXPECT_FLOAT_EQ(Volume(), 0.6f); // music 100 % of master 60 %
  // 0.8 × 0.5 = 0.4 comes from the first and third values; the middle value comes back as
  // SfxVolume.
  settings_ = {80, 30, 50};
  player_->Update();
  EXPECT_FLOAT_EQ(Volume(), 0.4f);
  EXPECT_EQ(player_->SfxVolume(), 30);
}

TEST_F(MusicPlayerTest, MusicVolumeZeroReleasesAndRaisingItDoesNotRestart) {
  player_->Play("MUSIC/menu.wav", true);
  settings_.music = 0;
  // A music volume of 0 at Update releases the channel, leaving no channels playing.
  player_->Update();
  EXPECT_FALSE(player_->IsPlaying());
  int playing = -1;
  system_->GetChannelsPlaying(playing);
  EXPECT_EQ(playing, 0);
  player_->Play("MUSIC/menu.wav", true); // refused at volume 0
  EXPECT_FALSE(player_->IsPlaying());
  settings_.music = 100;
  player_->Update();
  // Raising the volume does not bring the music back; a new Play is needed.
  EXPECT_FALSE(player_->IsPlaying());
  player_->Play("MUSIC/menu.wav", true);
  EXPECT_TRUE(player_->IsPlaying());
}

TEST_F(MusicPlayerTest, MuteSilencesUntilUnmuteEvenAcrossChangesAndNewMusic) {
  player_->Play("MUSIC/menu.wav", true);
  player_->Mute();
  // Mute holds the volume at 0 even after the master volume is raised to 100.
  EXPECT_EQ(Volume(), 0.0f);
  settings_.master = 100;
  player_->Update();
  EXPECT_EQ(Volume(), 0.0f);
  // New music while the window is inactive stays silent from its first frame.
  player_->Play("MUSIC/menu.wav", false);
  EXPECT_EQ(Volume(), 0.0f);
  EXPECT_EQ(Peak(Render(1000)), 0.0f);
  player_->Unmute();
  // Unmuting applies music 100 % × master 100 %.
  EXPECT_FLOAT_EQ(Volume(), 1.0f);
  EXPECT_GT(Peak(Render(1000)), 0.4f);
}

TEST_F(MusicPlayerTest, MusicThatEndsIsReleasedAndLoopingMusicIsNot) {
  player_->Play("MUSIC/menu.wav", false);
  // The track is two seconds long and does not loop. It is still playing after one second, and has
  // ended after a further second plus 10 frames.
  Render(44100);
  player_->Update();
  EXPECT_TRUE(player_->IsPlaying());
  Render(44100 + 10);
  player_->Update();
  EXPECT_FALSE(player_->IsPlaying());

  player_->Play("MUSIC/menu.wav", true);
  // Looping music is still held after five seconds.
  Render(44100 * 5);
  player_->Update();
  EXPECT_TRUE(player_->IsPlaying());
  player_->Stop();
  EXPECT_FALSE(player_->IsPlaying());
  // A missing file leaves the player with nothing playing.
  player_->Play("MUSIC/missing.wav", true);
  EXPECT_FALSE(player_->IsPlaying());
}

} // namespace
} // namespace audio_test
