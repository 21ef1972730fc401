#pragma once
// A play screen over a fake joystick and a chart built from text, with a
// recorder of what the rules report.

#include "base/game_state_queue.h"
#include "gameplay/play_screen.h"
#include "input/joystick.h"
#include "settings/settings.h"
#include "support/chart_text.h"
#include "support/fake_joystick.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <vector>

namespace test {

struct Recorder : gameplay::PlayEvents {
  std::vector<int> sounds;
  int hits = 0;
  int misses = 0;
  int readyShown = 0;
  int explosions = 0;
  std::vector<bool> songOver;
  int SoundCount(int set) const {
    int n = 0;
    for (int s : sounds) n += s == set;
    return n;
  }
  void OnSound(int set) override { sounds.push_back(set); }
  void OnHit(const song::ChartNote&, bool) override { ++hits; }
  void OnMiss(const song::ChartNote*, bool) override { ++misses; }
  void OnStarPowerReady() override { ++readyShown; }
  void OnBoardExplosion() override { ++explosions; }
  void OnSongOver(bool completed) override { songOver.push_back(completed); }
};

// Default joystick buttons of the frets (green, red, yellow, blue, orange)
// and of the other actions.
inline constexpr int kFretButtons[gameplay::kLanes] = {5, 1, 0, 2, 3};
inline constexpr int kStrumDownButton = 14;
inline constexpr int kStarPowerButton = 4;
inline constexpr int kStartButton = 8;
inline constexpr int kWhammyAxis = 3;

class PlayHarness {
public:
  PlayHarness() : settings(nullptr, "/nonexistent/", "/nonexistent/") {
    state = std::make_shared<FakeJoystickState>();
    joystick = std::make_unique<CJoystick>(std::make_unique<FakeJoystickSource>(state));
    settings.SetJoyAxis(ACTION_WHAMMY, kWhammyAxis, 1);
    screen = std::make_unique<gameplay::PlayScreen>(settings, *joystick, &states);
    screen->SetEvents(&recorder);
  }

  // Loads the chart (backing length `length` s) and puts the song in play
  // with the clock at 0.
  song::SongChart& Start(const ChartBuilder& builder, float length = 60.0f, int difficulty = 3) {
    song::ChartSource source;
    EXPECT_TRUE(song::ParseChartSource(builder.Text(), source).ok);
    auto chart = std::make_unique<song::SongChart>();
    EXPECT_TRUE(chart->Build(source, difficulty, length).ok);
    screen->StartSongWith(std::move(chart));
    states.SetNow(STATE_PLAYING);
    screen->Chart()->StartPlayback();
    return *screen->Chart();
  }

  void At(float chartTime) { screen->Chart()->SetSongTimeForTest(chartTime - screen->Chart()->SyncAdjust()); }

  // Reads the frets from the joystick as a frame does: `held` lanes down,
  // the rest up (a lane let go now keeps its grace).
  void Hold(std::initializer_list<int> held) { Hold(std::vector<int>(held)); }
  void Hold(const std::vector<int>& held) {
    for (int b : kFretButtons) state->raw.buttons[b] = false;
    for (int lane : held) state->raw.buttons[kFretButtons[lane]] = true;
    joystick->Poll();
    screen->UpdateFrets();
  }
  // `held` lanes down and `released` lanes let go within their grace.
  void HoldAndRelease(const std::vector<int>& held, const std::vector<int>& released) {
    std::vector<int> both = held;
    both.insert(both.end(), released.begin(), released.end());
    Hold(both);
    Hold(held);
  }

  song::ChartNote& NoteAt(int lane, int index = 0) {
    return screen->Chart()->Notes(screen->PlayedDifficulty(), lane)[index];
  }
  const gameplay::Performance& Perf() const { return screen->Perf(); }

  // Joystick buttons for the next poll.
  void Button(int button, bool down) { state->raw.buttons[button] = down; }
  void Frets(std::initializer_list<int> held) {
    for (int b : kFretButtons) state->raw.buttons[b] = false;
    for (int lane : held) state->raw.buttons[kFretButtons[lane]] = true;
  }

  // One frame of the game: the state queue, the screen, the highway walk.
  void Frame(float dt) {
    states.Update(dt);
    screen->Update(dt);
    screen->WalkHighway();
  }

  CSettings settings;
  std::shared_ptr<FakeJoystickState> state;
  std::unique_ptr<CJoystick> joystick;
  GameStateQueue states;
  Recorder recorder;
  std::unique_ptr<gameplay::PlayScreen> screen;
};

} // namespace test
