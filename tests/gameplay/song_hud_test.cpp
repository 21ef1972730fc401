// The play screen's 2D layer and its sounds: intro texts, banners, the
// pause menu driven by the rules, the sound sets taken from the resource
// manager's cache, and keyboard play.

#include "gameplay/song_hud.h"
#include "audio/engine/system.h"
#include "audio/engine/wav_writer.h"
#include "audio/sound_bank.h"
#include "audio/sound_loader.h"
#include "audio/sound_resources.h"
#include "gameplay/autoplay.h"
#include "gameplay/play_sounds.h"
#include "gameplay/play_view.h"
#include "input/actions.h"
#include "overlay/text_label.h"
#include "play_harness.h"
#include "render/null/null_device.h"
#include "render/ref_manager.h"
#include "support/temp_dir.h"

#include <filesystem>

namespace {

using gameplay::SongHud;
using platform::MessageKind;

// One press and release of a joystick button, a frame each.
void Press(test::PlayHarness& play, int button) {
  play.Button(button, true);
  // The button is set, then a frame runs, so the held state and the release each reach the screen
  // on a frame of their own. Both frames are 0.01 s.
  play.Frame(0.01f);
  play.Button(button, false);
  play.Frame(0.01f);
}

// Fixture that gives each test a fresh temporary directory, a null render device, and settings and
// a resource manager rooted in that directory.
class SongHudTest : public ::testing::Test {
protected:
  // Members are initialised in declaration order, so dir exists before settings and resources read
  // its path, and settings is built before resources takes its address.
  SongHudTest() : settings(nullptr, dir.Path(), dir.Path()), resources(&settings, dir.Path()) {}
  test::TempDir dir;
  render::NullDevice device;
  CSettings settings;
  CRefManager resources;
};

TEST_F(SongHudTest, BannersSlideInHoldAndSlideOut) {
  SongHud hud;
  hud.Load(device, resources);
  // Both banners start together so their slide-out speeds can be compared at the same moment.
  // Passing false to ShowSongOver gives the failure banner, as the FailedBanner checks show.
  hud.ShowStarPowerReady();
  hud.ShowSongOver(false);
  const float dt = 0.01f;
  // In at 1200 units a second: -100 to 250 takes 0.29 to 0.3 s.
  for (int i = 0; i < 29; ++i) hud.Update(dt, STATE_PLAYING);
  // After 29 frames of 0.01 s the banner has moved 348 units from -100 and is still short of 250.
  // The 30th frame would carry it to 260, and it stops exactly at the rest position.
  EXPECT_LT(hud.StarPowerBanner().y, gameplay::kBannerRest);
  hud.Update(dt, STATE_PLAYING);
  EXPECT_FLOAT_EQ(hud.StarPowerBanner().y, gameplay::kBannerRest);
  // Held for 2 s.
  for (int i = 0; i < 199; ++i) hud.Update(dt, STATE_PLAYING);
  // The banner reached rest on frame 30, so 199 more frames make 1.99 s of hold and both banners
  // are still at rest. The three frames after that pass the end of the hold.
  EXPECT_FLOAT_EQ(hud.StarPowerBanner().y, gameplay::kBannerRest);
  EXPECT_FLOAT_EQ(hud.FailedBanner().y, gameplay::kBannerRest);
  for (int i = 0; i < 3; ++i) hud.Update(dt, STATE_PLAYING);
  // Out: the Star Power banner at 1200 a second, the failure banner at 800.
  const float spUp = gameplay::kBannerRest - hud.StarPowerBanner().y;
  const float failUp = gameplay::kBannerRest - hud.FailedBanner().y;
  EXPECT_GT(spUp, 0.0f);
  EXPECT_NEAR(spUp / failUp, 1.5f, 0.01f);
  // One more second, at 800 units a second for the slower banner, carries both off and clears
  // their active flags.
  for (int i = 0; i < 100; ++i) hud.Update(dt, STATE_PLAYING);
  EXPECT_FALSE(hud.StarPowerBanner().active);
  EXPECT_FALSE(hud.FailedBanner().active);
  // The banners shake.
  ASSERT_NE(hud.BannerLabel(0), nullptr);
  // A rotation that is not zero but stays within 10 either way on the first banner label is what
  // counts as the shake.
  EXPECT_NE(hud.BannerLabel(0)->Rotation(), 0.0f);
  EXPECT_LE(std::fabs(hud.BannerLabel(0)->Rotation()), 10.0f);
}

TEST_F(SongHudTest, IntroTextsLastFiveSecondsOfAtMostThirtyMillisecondFrames) {
  SongHud hud;
  hud.Load(device, resources);
  // Three intro lines are given: the title, a fixed byline and the artist. The third label sits at
  // y 60.
  hud.ShowIntro("TITLE", "AS MADE FAMOUS BY", "ARTIST");
  ASSERT_TRUE(hud.IntroShown());
  EXPECT_EQ(hud.IntroLabel(0)->Text(), "TITLE");
  EXPECT_FLOAT_EQ(hud.IntroLabel(2)->Y(), 60.0f);
  // Long frames count as 0.03 s: 166 frames are not yet 5 s.
  for (int i = 0; i < 166; ++i) hud.Update(1.0f, STATE_SONG_INTRO);
  // 166 frames counted as 0.03 s each make 4.98 s, so the intro is still up. The two frames after
  // it bring the total to 5.04 s.
  EXPECT_TRUE(hud.IntroShown());
  hud.Update(1.0f, STATE_PLAYING);
  hud.Update(1.0f, STATE_PLAYING);
  EXPECT_FALSE(hud.IntroShown());
}

TEST_F(SongHudTest, PauseMenuFollowsThePlayScreen) {
  test::PlayHarness play;
  play.screen->Load(device, resources);
  // The chart's one note lies at 9600, so the song is still playing when Start is pressed.
  play.Start(test::ChartBuilder().Note(9600, 0));
  gameplay::PlayView& view = *play.screen->View();
  SongHud& hud = view.Hud();
  // A banner is shown before pausing to check that entering the pause clears it.
  hud.ShowStarPowerReady();
  Press(play, test::kStartButton);
  ASSERT_EQ(play.states.State(), STATE_PAUSED);
  EXPECT_TRUE(hud.PausePanelShown());
  EXPECT_FALSE(hud.StarPowerBanner().active);
  EXPECT_FALSE(hud.IntroShown());
  // The labels are built at the next draw.
  EXPECT_EQ(hud.PauseLabel(0), nullptr);
  hud.Draw(device);
  ASSERT_NE(hud.PauseLabel(2), nullptr);
  EXPECT_EQ(hud.PauseLabel(0)->Text(), "RESUME SONG");
  EXPECT_EQ(hud.PauseLabel(1)->Text(), "RESTART SONG");
  EXPECT_EQ(hud.PauseLabel(2)->Text(), "QUIT");
  // The middle row lands at y 390, and the highlighted first row is the one drawn in the alternate
  // style.
  EXPECT_FLOAT_EQ(hud.PauseLabel(1)->Y(), 390.0f);
  EXPECT_TRUE(hud.PauseLabel(0)->Alternate());
  EXPECT_FALSE(hud.PauseLabel(1)->Alternate());
  // Down moves the highlight (keyboard arrow).
  play.screen->Keyboard().OnMessage(MessageKind::KeyDown, input::kKeyDown);
  // The screen update takes the queued key message, and the next Draw rebuilds the labels with the
  // second row alternate.
  play.screen->Update(0.01f);
  hud.Draw(device);
  EXPECT_TRUE(hud.PauseLabel(1)->Alternate());
  // Red resumes: labels and panel go.
  Press(play, test::kFretButtons[1]);
  // Resuming removes the panel and drops the labels, so PauseLabel returns null again.
  EXPECT_FALSE(hud.PausePanelShown());
  EXPECT_EQ(hud.PauseLabel(0), nullptr);
}

TEST_F(SongHudTest, SongOverShowsTheCompletionOrTheFailure) {
  test::PlayHarness play;
  play.screen->Load(device, resources);
  play.Start(test::ChartBuilder().Note(960, 0));
  // Forcing the rock meter to zero makes the next update end the song as a failure.
  play.screen->MutablePerf().rock = 0.0f;
  play.screen->Update(0.01f);
  SongHud& hud = play.screen->View()->Hud();
  EXPECT_TRUE(hud.FailedBanner().active);
  EXPECT_FALSE(hud.CompletionShown());

  // A second harness is taken to 5.0 s with the rock meter untouched, past the end of the one-note
  // song. The same kind of update then shows the completion instead of the failure banner.
  test::PlayHarness done;
  done.screen->Load(device, resources);
  done.Start(test::ChartBuilder().Note(960, 0), 2.0f);
  done.At(5.0f);
  done.screen->Update(0.01f);
  EXPECT_TRUE(done.screen->View()->Hud().CompletionShown());
  EXPECT_FALSE(done.screen->View()->Hud().FailedBanner().active);
}

// Sound banks take their sounds from the resource manager: shared with its
// cache, kept while referenced, freed by a purge once released.
TEST_F(SongHudTest, PlaySoundsComeFromTheResourceCache) {
  std::unique_ptr<audio::engine::System> system;
  ASSERT_EQ(audio::engine::System::Create(system), audio::engine::Result::Ok);
  audio::engine::InitOptions options;
  options.output = audio::engine::OutputType::Silent;
  ASSERT_EQ(system->Init(32, options), audio::engine::Result::Ok);
  audio::engine::System* raw = system.get();
  // The factory captures the raw system pointer and turns the loop flag into looping or one-shot
  // mode. It returns a null resource when loading fails and otherwise attaches a deleter that
  // calls Release. It is cleared at the end of the test, before system is destroyed.
  audio::SetSoundFactory(resources, [raw](const std::string& path, bool loop) {
    audio::engine::Sound* sound =
        LoadSound(raw, path, loop ? audio::engine::kModeLooping : audio::engine::kModeOneShot);
    if (!sound) return render::NullResourcePtr<audio::engine::Sound>();
    return render::ResourcePtr<audio::engine::Sound>(sound, [](audio::engine::Sound* s) { s->Release(); });
  });
  // 4410 samples at 44100 Hz give each mono 16-bit file a tenth of a second at a constant 0.1
  // level.
  const std::vector<float> samples(4410, 0.1f);
  std::filesystem::create_directories(dir.File("SOUNDS"));
  // Only the two miss sounds, the explosion and the intro are written. No file exists for the Star
  // Power ready sound, so its slot stays empty.
  for (const char* name : {"SOUNDS/miss1.wav", "SOUNDS/miss2.wav", "SOUNDS/explosion.wav", "SOUNDS/intro.wav"}) {
    ASSERT_TRUE(audio::engine::WriteWavFile(dir.File(name), samples, 1, 44100, audio::engine::WavSampleFormat::Pcm16));
  }
  {
    // The cache and bank live in this block so they are destroyed before the final purge.
    gameplay::ResourceSoundCache cache(resources);
    SoundBank bank(raw, &cache);
    gameplay::LoadPlaySounds(bank);
    EXPECT_EQ(bank.SoundCount(gameplay::SOUND_MISS), 2);
    EXPECT_EQ(bank.SoundCount(gameplay::SOUND_EXPLOSION), 1);
    EXPECT_EQ(bank.SoundCount(gameplay::SOUND_INTRO), 1);
    EXPECT_EQ(bank.SoundCount(gameplay::SOUND_STAR_POWER_READY), 0);
    // Four files give exactly four cache entries, so the bank's sounds are the resource cache's
    // own entries and not separate copies.
    EXPECT_EQ(resources.Cache<audio::engine::Sound>().Size(), 4u);
    // Held by the bank: a purge keeps them.
    resources.PurgeUnused();
    EXPECT_EQ(resources.Cache<audio::engine::Sound>().Size(), 4u);
    // PlayRandom succeeds only for a slot holding sounds. An empty slot and the unknown id 42 both
    // return false.
    EXPECT_TRUE(bank.PlayRandom(gameplay::SOUND_INTRO, 1));
    EXPECT_FALSE(bank.PlayRandom(gameplay::SOUND_STAR_POWER_READY, 1));
    EXPECT_FALSE(bank.PlayRandom(42, 1));
    // Releasing the bank's sounds, and then leaving the block, means nothing outside the cache
    // holds them, so the purge after the block drops all four.
    bank.ReleaseSounds();
  }
  resources.PurgeUnused();
  EXPECT_EQ(resources.Cache<audio::engine::Sound>().Size(), 0u);
  audio::SetSoundFactory(resources, {});
}

TEST(KeyboardPlay, DefaultsAndBindings) {
  // Settings are pointed at a directory that does not exist, and the checks below expect every key
  // to be its default.
  CSettings settings(nullptr, "/nonexistent/", "/nonexistent/");
  EXPECT_EQ(input::ActionKey(settings, ACTION_GREEN), 0x70);
  EXPECT_EQ(input::ActionKey(settings, ACTION_ORANGE), 0x74);
  EXPECT_EQ(input::ActionKey(settings, ACTION_STRUM_DOWN), input::kKeyEnter);
  // A KEYMAP entry wins; a default key given to another slot stops playing
  // its default action.
  settings.SetKey(ACTION_GREEN, 'A');
  EXPECT_EQ(input::ActionKey(settings, ACTION_GREEN), 'A');
  // Blue is given the key that red has by default, which leaves red with no key at all, reported
  // as -1.
  settings.SetKey(ACTION_BLUE, 0x71);
  EXPECT_EQ(input::ActionKey(settings, ACTION_BLUE), 0x71);
  EXPECT_EQ(input::ActionKey(settings, ACTION_RED), -1);

  // The joystick has a fake source with nothing pressed, so every action below is decided by the
  // keyboard alone.
  CJoystick joystick(std::make_unique<test::FakeJoystickSource>(std::make_shared<test::FakeJoystickState>()));
  CKeyboardState keyboard;
  keyboard.OnMessage(MessageKind::KeyDown, 'A');
  EXPECT_TRUE(input::IsActionDown(joystick, &keyboard, settings, ACTION_GREEN));
  EXPECT_TRUE(input::IsActionPressed(joystick, &keyboard, settings, ACTION_GREEN));
  // Without a keyboard pointer only the joystick counts, and it holds nothing, so the action reads
  // as up.
  EXPECT_FALSE(input::IsActionDown(joystick, nullptr, settings, ACTION_GREEN));
  keyboard.OnMessage(MessageKind::KeyDown, 0x27);
  EXPECT_FLOAT_EQ(input::WhammyValue(joystick, &keyboard, settings), 1.0f);
}

// The keyboard alone plays a song perfectly through the autoplayer's keys.
TEST(KeyboardPlay, AutoplayOnTheKeyboardHitsEveryNote) {
  test::PlayHarness play;
  // With no joystick present, only the keyboard can play.
  play.state->present = false;
  // The screen is pointed at its own keyboard state, which PressKeys fills each frame.
  play.screen->SetKeyboard(&play.screen->Keyboard());
  song::SongChart& chart = play.Start(test::DenseChart(60));
  gameplay::Autoplay autoplay(chart);
  // The loop runs at most 40 seconds of 60 Hz frames and stops early once the song leaves the
  // playing state.
  for (int frame = 0; frame < 60 * 40 && play.states.State() == STATE_PLAYING; ++frame) {
    // Each frame, the autoplayer's chosen actions are turned into key messages through the
    // settings' bindings before the frame runs.
    gameplay::PressKeys(autoplay.Next(*play.screen, chart.Now()), play.screen->Keyboard(), play.settings);
    play.Frame(1.0f / 60.0f);
  }
  // The state is streamed on failure, so a stop before the end shows which state play left off in.
  EXPECT_EQ(play.screen->Perf().notesHit, chart.NoteCount(3)) << play.states.State();
  EXPECT_EQ(play.screen->Results().percent, 100);
}

} // namespace
