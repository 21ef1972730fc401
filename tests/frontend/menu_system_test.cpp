// The menu system: entering menus, the timing of the change between two
// menus, input ignored while it runs, and the fade it draws.
#include <gtest/gtest.h>

#include "audio/engine/system.h"
#include "audio/engine/wav_writer.h"
#include "audio/music_player.h"
#include "frontend/menu_system.h"
#include "input/actions.h"
#include "menu_fixture.h"
#include "render/screen_overlays.h"

namespace {

using frontend::MenuSystem;
using frontend::ScreenTransition;

// Counts what the menu system asks of it and remembers the keys it saw
// pressed in its updates.
class SpyMenu : public frontend::CMenu {
public:
  using CMenu::CMenu;
  void OnEnter() override {
    CMenu::OnEnter();
    ++entered;
  }
  void OnExit() override { ++exited; }
  void Show() override { ++shown; }
  void Hide() override { ++hidden; }
  void Update(float dt) override {
    ++updates;
    lastDt = dt;
    if (keyboard_.IsKeyPressed(input::kKeyEnter)) ++enterSeen;
    ClearFrameInput();
  }
  int entered = 0, exited = 0, shown = 0, hidden = 0, updates = 0, enterSeen = 0;
  float lastDt = 0;
};

class MenuSystemTest : public ::testing::Test, public test::MenuFixture {
protected:
  MenuSystemTest() : menus(context, nullptr) {
    for (int index : {0, 2}) {
      auto menu = std::make_unique<SpyMenu>(context);
      spies[index] = menu.get();
      menus.SetMenu(index, std::move(menu));
    }
  }
  // Frames of `dt` until the transition ends (at most `limit`).
  float RunUntilIdle(float dt, int limit = 1000) {
    float elapsed = 0;
    for (int i = 0; i < limit && menus.Transition().Running(); ++i) {
      menus.Update(dt);
      elapsed += dt;
    }
    return elapsed;
  }
  MenuSystem menus;
  std::map<int, SpyMenu*> spies;
};

TEST_F(MenuSystemTest, FirstEntryShowsTheMenuBehindTheInPhase) {
  menus.Enter(0, false); // nothing current yet: immediate
  EXPECT_EQ(menus.CurrentIndex(), 0);
  EXPECT_EQ(menus.Transition().CurrentPhase(), ScreenTransition::kIn);
  EXPECT_EQ(spies[0]->entered, 1);
  EXPECT_EQ(spies[0]->shown, 1);
  float elapsed = RunUntilIdle(0.01f);
  EXPECT_NEAR(elapsed, 0.51f, 0.011f);
  EXPECT_EQ(spies[0]->updates, 1) << "the frame the phase ends runs the menu";
}

TEST_F(MenuSystemTest, AChangeTakesOneSecondAndIgnoresInput) {
  menus.Enter(0, true);
  RunUntilIdle(0.01f);
  int updatesBefore = spies[0]->updates;
  menus.Enter(2, false);
  EXPECT_EQ(spies[0]->hidden, 1);
  EXPECT_EQ(spies[0]->exited, 1);
  EXPECT_EQ(spies[2]->entered, 1);
  EXPECT_EQ(spies[2]->shown, 0) << "shown when the out phase is over";
  EXPECT_EQ(menus.Transition().CurrentPhase(), ScreenTransition::kOut);

  struct Sample {
    float at;
    int phase;
    float fade;
  };
  // Frames of 1/8 s: the out phase ends once it has run more than 0.5 s,
  // the in phase likewise.
  const Sample samples[] = {{0.125f, 1, 0.25f}, {0.25f, 1, 0.5f},  {0.375f, 1, 0.75f}, {0.5f, 1, 1.0f},
                            {0.625f, 2, 1.0f},  {0.75f, 2, 0.75f}, {0.875f, 2, 0.5f},  {1.0f, 2, 0.25f},
                            {1.125f, 2, 0.0f},  {1.25f, 0, 0.0f}};
  for (const Sample& sample : samples) {
    // A key pressed in every frame of the change.
    menus.OnKey(platform::MessageKind::KeyDown, input::kKeyEnter);
    menus.Update(0.125f);
    menus.OnKey(platform::MessageKind::KeyUp, input::kKeyEnter);
    EXPECT_EQ(menus.Transition().CurrentPhase(), sample.phase) << sample.at;
    EXPECT_NEAR(menus.Transition().FadeAlpha(), sample.fade, 1e-4) << sample.at;
    if (sample.phase == 2) {
      EXPECT_EQ(spies[2]->shown, 1);
    }
  }
  EXPECT_EQ(spies[0]->updates, updatesBefore);
  EXPECT_EQ(spies[2]->updates, 1);
  EXPECT_EQ(spies[2]->enterSeen, 0) << "input during the change is dropped";
  // Afterwards input reaches the menu again.
  menus.OnKey(platform::MessageKind::KeyDown, input::kKeyEnter);
  menus.Update(0.1f);
  EXPECT_EQ(spies[2]->enterSeen, 1);
}

TEST_F(MenuSystemTest, LongFramesAreCappedForTheMenu) {
  menus.Enter(0, true);
  RunUntilIdle(0.6f);
  menus.Update(2.0f);
  EXPECT_FLOAT_EQ(spies[0]->lastDt, MenuSystem::kMaxFrameTime);
}

TEST_F(MenuSystemTest, EnteringAnEmptySlotIsIgnored) {
  menus.Enter(0, true);
  RunUntilIdle(0.1f);
  for (int index : {1, 6, 10, 11, -1}) {
    menus.Enter(index, false);
    EXPECT_EQ(menus.CurrentIndex(), 0) << index;
    EXPECT_FALSE(menus.Transition().Running()) << index;
  }
  EXPECT_EQ(spies[0]->exited, 0);
}

TEST_F(MenuSystemTest, TheOverlayShowsThePageOrTheFade) {
  menus.LoadAssets(); // the real menus fill the empty slots; the spies stay
  menus.Enter(0, true);
  RunUntilIdle(0.1f);
  menus.Enter(2, false);
  menus.Update(0.2f);
  device.ClearRecords();
  menus.RenderOffscreen();
  bool captured = false;
  for (const render::Record& record : device.Records()) {
    captured |= record.kind == render::RecordKind::BeginRenderTarget;
  }
  EXPECT_TRUE(captured) << "the outgoing page is drawn into the capture target";
  device.ClearRecords();
  menus.Draw2D();
  // The fade covers the screen with alpha (2 x 0.2)^2: the first draw is the
  // fade quad of pre-transformed vertices.
  auto draws = device.Draws();
  ASSERT_FALSE(draws.empty());
  EXPECT_EQ(draws[0]->state->vertexFormat, render::kFadeVertexFormat);
}

} // namespace

namespace {

// The menu music on the silent sound output, with a short looping tune.
class MenuMusicTest : public MenuSystemTest {
protected:
  MenuMusicTest() {
    audio::engine::System::Create(system);
    audio::engine::InitOptions options;
    options.output = audio::engine::OutputType::Silent;
    system->Init(8, options);
    std::vector<float> tune(4410, 0.25f);
    dir.Write("SOUNDS/background.ogg",
              audio::engine::EncodeWav(tune, 1, 44100, audio::engine::WavSampleFormat::Float32));
    player = std::make_unique<MusicPlayer>(
        system.get(),
        [this] {
          MusicVolumes volumes;
          volumes.music = settings.GetInt(SettingId::MUSICVOLUME);
          return volumes;
        },
        dir.Path());
    music = std::make_unique<MenuSystem>(context, player.get());
    for (int index : {0, 2}) music->SetMenu(index, std::make_unique<SpyMenu>(context));
  }
  ~MenuMusicTest() override {
    music.reset();
    player.reset();
  }
  int Playing() {
    int playing = -1;
    system->GetChannelsPlaying(playing);
    return playing;
  }
  std::unique_ptr<audio::engine::System> system;
  std::unique_ptr<MusicPlayer> player;
  std::unique_ptr<MenuSystem> music;
};

TEST_F(MenuMusicTest, StartsOnceAndKeepsPlayingAcrossMenusAndAfterASong) {
  settings.SetInt(SettingId::MUSICVOLUME, 80);
  music->BuildBackdrop(); // start-up: no menu yet, nothing plays
  EXPECT_FALSE(player->IsPlaying());
  music->Enter(0, true);
  ASSERT_TRUE(player->IsPlaying());
  EXPECT_EQ(settings.GetInt(SettingId::MUSICVOLUME), MenuSystem::kMenuMusicVolume);
  EXPECT_EQ(Playing(), 1);

  // Entering while it plays neither restarts it nor touches the volume.
  settings.SetInt(SettingId::MUSICVOLUME, 70);
  player->Update();
  music->Enter(2, false);
  EXPECT_EQ(settings.GetInt(SettingId::MUSICVOLUME), 70);
  EXPECT_EQ(Playing(), 1);

  // A song stops it; back in the front end it plays again at once, also
  // after the backdrop is rebuilt.
  player->Stop();
  music->Enter(4, true); // empty slot: ignored
  music->Enter(0, true);
  music->BuildBackdrop();
  EXPECT_TRUE(player->IsPlaying());
  EXPECT_EQ(Playing(), 1);
}

} // namespace
