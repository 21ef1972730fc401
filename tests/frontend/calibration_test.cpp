// The audio calibration: the median tap lag from scripted taps, and the
// screen that turns a run into the AUDIOOFFSET setting.
#include <gtest/gtest.h>

#include <cmath>

#include "frontend/audio_calibration.h"
#include "frontend/calibration_menu.h"
#include "frontend/main_menu.h"
#include "frontend/menu_system.h"
#include "input/actions.h"
#include "menu_fixture.h"
#include "platform/messages.h"

namespace {

using frontend::AudioCalibration;
using Pairs = std::vector<std::pair<int, int>>;

// Each case taps once per measured click at the listed lag. In the jitter case the 13 lags sort to
// -240, 60, 65, 66, 68, 69, 70, …, 220, whose middle value is 70, so the two strays leave the
// result alone. Seven taps give no offset at all.
TEST(AudioCalibration, MedianLagOfTapsOnMeasuredClicks) {
  struct Case {
    const char* name;
    std::vector<double> lagsMs; // one tap per measured click, in order
    std::optional<int> expected;
  } cases[] = {
      {"steady 73 ms late", std::vector<double>(16, 73.0), 73},
      {"early taps", std::vector<double>(16, -20.0), -20},
      {"jitter and stray taps", {60, 80, 75, 65, 70, 220, -240, 71, 69, 72, 68, 74, 66}, 70},
      {"too few taps", {70, 70, 70, 70, 70, 70, 70}, std::nullopt},
  };
  for (const Case& c : cases) {
    AudioCalibration calibration;
    // Taps on the lead-in clicks are not measured.
    for (int i = 0; i < AudioCalibration::kLeadInClicks; ++i) calibration.Tap(AudioCalibration::ClickTime(i) + 0.2);
    for (std::size_t i = 0; i < c.lagsMs.size(); ++i) {
      const int click = AudioCalibration::kLeadInClicks + static_cast<int>(i);
      // Lags are in milliseconds, so they are divided by 1000 before being added to the click time
      // in seconds.
      calibration.Tap(AudioCalibration::ClickTime(click) + c.lagsMs[i] / 1000.0);
    }
    EXPECT_EQ(calibration.OffsetMilliseconds(), c.expected) << c.name;
  }
}

TEST(AudioCalibration, ClickTrackHasAClickAtEveryClickTime) {
  constexpr int kRate = 8000;
  const std::vector<float> track = AudioCalibration::ClickTrack(kRate);
  ASSERT_EQ(track.size(), static_cast<std::size_t>(AudioCalibration::Length() * kRate));
  for (int i = 0; i < AudioCalibration::kClicks; ++i) {
    // The sample index of click i. At 8000 Hz the 80 samples after it span 10 ms, and the window
    // from 800 to 400 samples before it spans 100 to 50 ms earlier and must be silent.
    const auto at = static_cast<std::size_t>(AudioCalibration::ClickTime(i) * kRate);
    float peak = 0.0f, before = 0.0f;
    for (std::size_t n = at; n < at + 80; ++n) peak = std::max(peak, std::fabs(track[n]));
    for (std::size_t n = at - 800; n < at - 400; ++n) before = std::max(before, std::fabs(track[n]));
    EXPECT_GT(peak, 0.3f) << i;
    EXPECT_EQ(before, 0.0f) << i;
  }
}

class CalibrationMenuTest : public ::testing::Test, public test::MenuFixture {};

TEST_F(CalibrationMenuTest, TapsWithAKnownLagBecomeTheAudioOffset) {
  frontend::CCalibrationMenu menu(context);
  menu.LoadAssets();
  menu.OnEnter();
  ASSERT_EQ(menu.CurrentPhase(), frontend::CCalibrationMenu::Phase::kReady);
  // Enter starts the run, and the zero-length update applies it.
  Press(menu, input::kKeyEnter);
  menu.Update(0.0f);
  ASSERT_EQ(menu.CurrentPhase(), frontend::CCalibrationMenu::Phase::kRunning);
  // 100 frames a second; the player taps Space 90 ms after every click.
  constexpr float kFrame = 0.01f;
  constexpr double kLag = 0.09;
  int next = 0;
  // At 0.01 s a frame, 2000 frames bound the run to 20 s of clock.
  for (int frame = 0; frame < 2000 && menu.CurrentPhase() == frontend::CCalibrationMenu::Phase::kRunning; ++frame) {
    // The tap lands in the frame that takes the clock past click + lag.
    const bool tap =
        next < AudioCalibration::kClicks && menu.Clock() + kFrame >= AudioCalibration::ClickTime(next) + kLag;
    // The key goes down before the update and up after it, so the update sees the press once.
    if (tap) menu.OnKey(platform::MessageKind::KeyDown, platform::vk::kSpace);
    menu.Update(kFrame);
    if (tap) {
      menu.OnKey(platform::MessageKind::KeyUp, platform::vk::kSpace);
      ++next;
    }
  }
  ASSERT_EQ(menu.CurrentPhase(), frontend::CCalibrationMenu::Phase::kDone);
  EXPECT_EQ(menu.Calibration().MeasuredTaps(), AudioCalibration::kClicks - AudioCalibration::kLeadInClicks);
  // Taps register only once per 10 ms frame, hence the tolerance of 10 around 90.
  EXPECT_NEAR(settings.GetInt(SettingId::AUDIOOFFSET), 90, 10);
  EXPECT_NE(menu.ResultText().find("Audio offset set to"), std::string::npos);

  // Escape goes back to the main menu.
  Press(menu, input::kKeyEscape);
  menu.Update(kFrame);
  // Escape queues a change back to the front end's main menu.
  EXPECT_EQ(Queued(), (Pairs{{STATE_ENTER_FRONTEND, frontend::kMainMenu}}));
}

TEST_F(CalibrationMenuTest, MainMenuOpensItWithTheCKey) {
  states.SetNow(STATE_FRONTEND, 0);
  frontend::CMainMenu menu(context);
  menu.LoadAssets();
  menu.OnEnter();
  // The main menu's calibration key queues the calibration menu.
  Press(menu, frontend::CMainMenu::kCalibrationKey);
  EXPECT_EQ(Queued(), (Pairs{{STATE_ENTER_FRONTEND, frontend::kCalibrationMenu}}));
}

} // namespace
