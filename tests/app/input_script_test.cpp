// Input scripts: parsing, taps, errors, the waitstate hold, and the command
// line options that run them.
#include <gtest/gtest.h>

#include "app/command_line.h"
#include "app/input_script.h"
#include "platform/messages.h"

namespace {

using app::ScriptCommand;

// The script lines are given out of time order, and the parser sorts them by time. Lines with
// equal times, such as the two at 3 and the two at 4, keep their script order. A '#' starts a
// comment, both on its own line and after a command. "tap" expands to a press (value 1) at 1.0 and
// a release (value 0) at 1.05. Key names map to codes: "enter" gives vk::kReturn and "a" gives
// 'A'.
TEST(InputScriptTest, ParsesEveryCommandInTimeOrder) {
  std::vector<ScriptCommand> commands;
  std::string error;
  ASSERT_TRUE(
      app::ParseInputScript("# menus\n"
                            "2.0 screenshot main_menu\n"
                            "1.0 key enter tap   # confirm\n"
                            "1.5 move 512 425\n"
                            "1.6 click left 1\n"
                            "3 button 12 0\n"
                            "3 axis 1 -0.5\n"
                            "4 waitstate 2\n"
                            "4 key a 1\n"
                            "5 set SCREENWIDTH 800\n",
                            commands, error))
      << error;
  // Holds only the fields that every command kind fills in. The fields that depend on the kind (x,
  // y, name) are checked by index after the loop.
  struct Expected {
    double time;
    ScriptCommand::Kind kind;
    int code;
    float value;
  };
  const Expected expected[] = {
      {1.0, ScriptCommand::kKey, platform::vk::kReturn, 1},
      {1.05, ScriptCommand::kKey, platform::vk::kReturn, 0},
      {1.5, ScriptCommand::kMove, 0, 0},
      {1.6, ScriptCommand::kClick, 0, 1},
      {2.0, ScriptCommand::kScreenshot, 0, 0},
      {3.0, ScriptCommand::kButton, 12, 0},
      {3.0, ScriptCommand::kAxis, 1, -0.5f},
      {4.0, ScriptCommand::kWaitState, 2, 0},
      {4.0, ScriptCommand::kKey, 'A', 1},
      {5.0, ScriptCommand::kSetting, 800, 0},
  };
  // Checking the size first keeps the loop's index i within the ten rows of expected.
  ASSERT_EQ(commands.size(), std::size(expected));
  for (std::size_t i = 0; i < commands.size(); ++i) {
    // EXPECT_NEAR is used because 1.05, the tap's release time, has no exact double value.
    EXPECT_NEAR(commands[i].time, expected[i].time, 1e-9) << i;
    EXPECT_EQ(commands[i].kind, expected[i].kind) << i;
    EXPECT_EQ(commands[i].code, expected[i].code) << i;
    EXPECT_FLOAT_EQ(commands[i].value, expected[i].value) << i;
  }
  // The sorted order puts the move at index 2, the screenshot at 4 and the set at 9. The set
  // command stores its number in code and its name in name.
  EXPECT_EQ(commands[2].x, 512);
  EXPECT_EQ(commands[2].y, 425);
  EXPECT_EQ(commands[4].name, "main_menu");
  EXPECT_EQ(commands[9].name, "SCREENWIDTH");
}

TEST(InputScriptTest, RefusesMalformedLinesNamingThem) {
  const char* bad[] = {"x key enter 1", "-1 key enter 1",    "1 key nosuchkey 1",  "1 key enter 2", "1 move 10",
                       "1 move -5 10",  "1 click wheel 1",   "1 button 128 1",     "1 axis 8 0.5",  "1 axis 1 1.5",
                       "1 screenshot",  "1 screenshot ../x", "1 waitstate twelve", "1 dance",       "1",
                       "1 set FSAA",    "1 set FSAA x"};
  for (const char* line : bad) {
    std::vector<ScriptCommand> commands;
    std::string error;
    EXPECT_FALSE(app::ParseInputScript(std::string("0 key up 1\n") + line + "\n", commands, error)) << line;
    EXPECT_EQ(error.rfind("line 2: ", 0), 0u) << line << ": " << error;
  }
}

// Trace with the state passed as the second argument. Advance(0.1, 2) reaches 0.1 and yields the
// key up. Advance(0.15, 2) stops the clock at the wait at 0.2 instead of 0.25, so the key down at
// 0.25 stays queued. Five more steps of 0.1 in state 2 change nothing. Once state 6 arrives, the
// clock moves on from 0.2, not from the time it would have reached: 0.21, then 0.26, which
// delivers the key down.
TEST(InputScriptTest, WaitStateHoldsTheClockUntilTheStateComes) {
  std::vector<ScriptCommand> commands;
  std::string error;
  ASSERT_TRUE(app::ParseInputScript("0.1 key up 1\n0.2 waitstate 6\n0.25 key down 1\n", commands, error));
  app::InputScriptPlayer player(commands);
  EXPECT_EQ(player.Advance(0.1, 2).size(), 1u);
  EXPECT_TRUE(player.Advance(0.15, 2).empty()); // reaches the wait at 0.2
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(player.Advance(0.1, 2).empty());
  EXPECT_DOUBLE_EQ(player.Time(), 0.2);
  EXPECT_TRUE(player.Advance(0.01, 6).empty()); // released; 0.21 < 0.25
  auto due = player.Advance(0.05, 6);
  ASSERT_EQ(due.size(), 1u);
  EXPECT_EQ(due[0].code, platform::vk::kDown);
  EXPECT_TRUE(player.Finished());
}

// An empty error string means the parse succeeded. --fixed-dt refuses zero, 2, text, and a number
// followed by a unit. --input-script with no value after it is an error.
TEST(InputScriptTest, CommandLineOptions) {
  app::AppOptions options =
      app::ParseCommandLine(std::vector<std::string>{"--input-script", "run.txt", "--fixed-dt", "0.02", "--headless"});
  EXPECT_EQ(options.error, "");
  EXPECT_EQ(options.inputScript, "run.txt");
  EXPECT_FLOAT_EQ(options.fixedDt, 0.02f);
  for (const char* value : {"0", "2", "x", "0.02s"}) {
    EXPECT_NE(app::ParseCommandLine(std::vector<std::string>{"--fixed-dt", value}).error, "") << value;
  }
  EXPECT_NE(app::ParseCommandLine(std::vector<std::string>{"--input-script"}).error, "");
}

} // namespace
