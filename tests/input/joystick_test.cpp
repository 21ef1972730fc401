/*
 * Checks how CJoystick turns raw readings from a source into held, pressed, axis and flick
 * queries, and how the action helpers map settings bindings onto those queries. Three sources are
 * used: a fake whose shared state the test edits, an in-memory device, and an SDL virtual device.
 * Each test changes the raw state first and then calls Poll, since queries see only what the last
 * Poll read. Unplugging through any of these sources leaves no button held, and a later poll picks
 * the device up again.
 */
#include "input/joystick.h"
#include "input/actions.h"
#include "input/memory_joystick.h"
#include "platform/joystick_device.h"
#include "settings/settings.h"
#include "support/fake_joystick.h"

#include <gtest/gtest.h>

namespace {

using test::FakeJoystickSource;
using test::FakeJoystickState;

// Bundles a fake state with a joystick that reads it. The shared pointer lets the test change raw
// buttons and axes after the joystick has taken ownership of its source. state is declared first,
// so it exists before joystick is built.
struct FakeStick {
  std::shared_ptr<FakeJoystickState> state = std::make_shared<FakeJoystickState>();
  CJoystick joystick{std::make_unique<FakeJoystickSource>(state)};
};

TEST(Joystick, PressedOnlyOnTheFirstPollOfAHold) {
  FakeStick s;
  ASSERT_TRUE(s.joystick.Ready());
  const bool held[] = {true, true, false, true};
  // A press is reported only on a poll where the button is held and was not held on the poll
  // before. So held, held, released, held gives pressed, not, not, pressed.
  const bool pressed[] = {true, false, false, true};
  for (int poll = 0; poll < 4; ++poll) {
    // Button 127 is the highest index used. Buttons 128 and -1 read as up, and axes 8 and -1 read
    // as zero.
    s.state->raw.buttons[127] = held[poll];
    s.joystick.Poll();
    EXPECT_EQ(s.joystick.IsButtonDown(127), held[poll]) << poll;
    EXPECT_EQ(s.joystick.IsButtonPressed(127), pressed[poll]) << poll;
  }
  EXPECT_FALSE(s.joystick.IsButtonDown(128));
  EXPECT_FALSE(s.joystick.IsButtonDown(-1));
  EXPECT_FLOAT_EQ(s.joystick.GetAxis(8), 0.0f);
  EXPECT_FLOAT_EQ(s.joystick.GetAxis(-1), 0.0f);
}

TEST(Joystick, AxisScalingAndDeadZone) {
  struct Case {
    int axis;
    std::int16_t raw;
    float expected;
  };
  // Full scale in either direction reads as plus or minus 1. Off axis 0, values scale linearly, so
  // 16384 gives 0.5 and 200 gives about 0.006. On axis 0, values inside 1% read as zero and the
  // rest is spread over the remaining range, so 16384 gives (0.5 - 0.01) / 0.99, about 0.495.
  const Case cases[] = {
      {1, 32767, 1.0f}, {1, -32768, -1.0f}, {1, 0, 0.0f},
      {1, 16384, 0.5f}, {1, 200, 0.006f}, // no dead zone off the X axis
      {0, 200, 0.0f},                     // inside the X axis dead zone (1%)
      {0, 32767, 1.0f}, {0, -32768, -1.0f}, {0, 16384, 0.495f},
  };
  for (const Case& c : cases) {
    // A fresh stick for each case keeps a value from an earlier poll out of the reading.
    FakeStick s;
    s.state->raw.axes[c.axis] = c.raw;
    s.joystick.Poll();
    EXPECT_NEAR(s.joystick.GetAxis(c.axis), c.expected, 0.0015f) << c.axis << " " << c.raw;
  }
}

TEST(Joystick, AxisFlicks) {
  struct Step {
    float value;
    bool flickedUp;
    bool flickedDown;
  };
  FakeStick s;
  const Step steps[] = {
      {0.5f, true, false},   // from 0: past 0.07, change 0.5
      {0.6f, true, false},   // change 0.1 > 0.05
      {0.6f, false, false},  // held still
      {0.63f, false, false}, // change 0.03 too small
      {0.0f, false, false},  // back to the middle: not past -0.07
      {-0.5f, false, true},
  };
  for (const Step& step : steps) {
    // Each step is one poll. The value is written as value * 32767, so 0.5 becomes 16383.
    s.state->raw.axes[2] = static_cast<std::int16_t>(step.value * 32767.0f);
    s.joystick.Poll();
    EXPECT_EQ(s.joystick.IsAxisFlicked(2, 1), step.flickedUp) << step.value;
    EXPECT_EQ(s.joystick.IsAxisFlicked(2, -1), step.flickedDown) << step.value;
  }
  // An axis index of -1 never reports a flick.
  EXPECT_FALSE(s.joystick.IsAxisFlicked(-1, 1));
}

TEST(Joystick, NoDeviceReportsNothingAndIsPickedUpLater) {
  auto state = std::make_shared<FakeJoystickState>();
  state->present = false;
  CJoystick joystick(std::make_unique<FakeJoystickSource>(state));
  EXPECT_FALSE(joystick.Ready());
  // The button is held in the raw state while no device is present, yet it reads as up until the
  // device opens.
  state->raw.buttons[3] = true;
  joystick.Poll();
  EXPECT_FALSE(joystick.IsButtonDown(3));
  const int attempts = state->openAttempts;
  joystick.Poll();
  EXPECT_EQ(state->openAttempts, attempts + 1); // one attempt per poll
  state->present = true;
  joystick.Poll();
  EXPECT_TRUE(joystick.Ready());
  // On the first poll after the device appears, the held button is reported as a fresh press.
  EXPECT_TRUE(joystick.IsButtonPressed(3));
  // Unplugged while held: nothing stays down; plugged in again, it reads.
  state->present = false;
  joystick.Poll();
  EXPECT_FALSE(joystick.Ready());
  EXPECT_FALSE(joystick.IsButtonDown(3));
  state->present = true;
  joystick.Poll();
  EXPECT_TRUE(joystick.IsButtonDown(3));
}

TEST(Actions, BindingsFromSettings) {
  FakeStick s;
  CSettings settings(nullptr, "/nonexistent/", "/nonexistent/");
  // Whammy is bound to axis 4 with direction 1, and strum up to axis 1 with direction -1.
  settings.SetJoyAxis(ACTION_WHAMMY, 4, 1);
  settings.SetJoyAxis(ACTION_STRUM_UP, 1, -1);
  s.state->raw.buttons[5] = true;  // green by default
  s.state->raw.buttons[14] = true; // strum down by default
  s.state->raw.axes[4] = -16384;
  // Axis 1 goes from 0 to full negative in one poll, which counts as a flick toward -1 and so as a
  // strum-up press.
  s.state->raw.axes[1] = -32768;
  s.joystick.Poll();
  EXPECT_TRUE(input::IsActionDown(s.joystick, settings, ACTION_GREEN));
  EXPECT_FALSE(input::IsActionDown(s.joystick, settings, ACTION_RED));
  EXPECT_TRUE(input::IsActionPressed(s.joystick, settings, ACTION_STRUM_DOWN));
  EXPECT_TRUE(input::IsActionPressed(s.joystick, settings, ACTION_STRUM_UP)); // axis flick
  EXPECT_NEAR(input::WhammyValue(s.joystick, settings), 0.5f, 0.001f);
  // An unbound slot never fires.
  settings.ClearJoyButton(5);
  EXPECT_FALSE(input::IsActionDown(s.joystick, settings, ACTION_GREEN));
  // Clearing axis 4, direction 1, unbinds the whammy, which then reads 0.
  settings.ClearJoyAxis(4, 1);
  EXPECT_FLOAT_EQ(input::WhammyValue(s.joystick, settings), 0.0f);
}

TEST(MemoryJoystick, ReadLikeAPluggedInDevice) {
  input::MemoryJoystick device;
  // The joystick reads through a source made by the memory device, and writes to the device show
  // up only after a Poll.
  CJoystick joystick(device.CreateSource());
  ASSERT_TRUE(joystick.Ready());
  EXPECT_FALSE(joystick.ForceFeedback());
  ASSERT_TRUE(device.SetButton(14, true));
  // kJoystickButtons - 1 is accepted as the highest button index, while -1, kJoystickButtons and
  // kJoystickAxes are refused.
  ASSERT_TRUE(device.SetButton(platform::kJoystickButtons - 1, true));
  ASSERT_TRUE(device.SetAxis(2, -32768));
  // Out of range: refused, nothing else changes.
  EXPECT_FALSE(device.SetButton(-1, true));
  EXPECT_FALSE(device.SetButton(platform::kJoystickButtons, true));
  EXPECT_FALSE(device.SetAxis(platform::kJoystickAxes, 1));
  // Nothing is seen before the poll.
  EXPECT_FALSE(joystick.IsButtonDown(14));
  joystick.Poll();
  EXPECT_TRUE(joystick.IsButtonPressed(14));
  EXPECT_TRUE(joystick.IsButtonDown(platform::kJoystickButtons - 1));
  EXPECT_FLOAT_EQ(joystick.GetAxis(2), -1.0f);
  ASSERT_TRUE(device.SetButton(14, false));
  joystick.Poll();
  EXPECT_FALSE(joystick.IsButtonDown(14));

  // Unplugged: nothing stays held; plugged back in, found on the next poll.
  device.SetPlugged(false);
  // The unplugged poll reports not ready and drops the held last button. The button's raw state is
  // kept, so it reads as held again once the device is plugged back in.
  joystick.Poll();
  EXPECT_FALSE(joystick.Ready());
  EXPECT_FALSE(joystick.IsButtonDown(platform::kJoystickButtons - 1));
  device.SetPlugged(true);
  joystick.Poll();
  EXPECT_TRUE(joystick.Ready());
  EXPECT_TRUE(joystick.IsButtonDown(platform::kJoystickButtons - 1));
}

TEST(MemoryJoystick, SourceOutlivingTheDeviceReadsAsUnplugged) {
  auto device = std::make_unique<input::MemoryJoystick>();
  ASSERT_TRUE(device->SetButton(3, true));
  CJoystick joystick(device->CreateSource());
  joystick.Poll();
  EXPECT_TRUE(joystick.IsButtonDown(3));
  // Destroying the device while the joystick still holds its source makes the next poll see it as
  // unplugged and drop the held button.
  device.reset();
  joystick.Poll();
  EXPECT_FALSE(joystick.Ready());
  EXPECT_FALSE(joystick.IsButtonDown(3));
}

TEST(SdlJoystick, VirtualDeviceIsReadAndReplugged) {
  platform::VirtualJoystick device;
  if (!device.Attached()) GTEST_SKIP() << "SDL virtual joysticks unavailable";
  // The default-constructed joystick is expected to be ready with the virtual device attached
  // above.
  CJoystick joystick;
  ASSERT_TRUE(joystick.Ready());
  ASSERT_TRUE(device.SetButton(14, true));
  ASSERT_TRUE(device.SetAxis(3, 32767));
  joystick.Poll();
  EXPECT_TRUE(joystick.IsButtonPressed(14));
  EXPECT_FLOAT_EQ(joystick.GetAxis(3), 1.0f);
  // The second poll of a hold keeps the button down but no longer reports it as pressed.
  joystick.Poll();
  EXPECT_TRUE(joystick.IsButtonDown(14));
  EXPECT_FALSE(joystick.IsButtonPressed(14));
  device.Detach();
  joystick.Poll();
  EXPECT_FALSE(joystick.Ready());
  ASSERT_TRUE(device.Attach());
  ASSERT_TRUE(device.SetButton(2, true));
  joystick.Poll(); // found again on this poll
  joystick.Poll();
  EXPECT_TRUE(joystick.Ready());
  EXPECT_TRUE(joystick.IsButtonDown(2));
}

} // namespace
