/*
 * Exercises the small app helpers: the program directory, screenshot numbering and paths, the
 * gamma ramp, the desktop-depth and adapter checks, error texts and reporting, and command-line
 * parsing. Most checks call pure functions on given inputs. The screenshot path tests create files
 * in a temporary directory. The program-directory test changes a setting that later calls can see,
 * and sets it back before it ends.
 */
#include "app/utilities.h"
#include "app/command_line.h"
#include "app/display_checks.h"
#include "app/errors.h"
#include "app/screenshots.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <set>

namespace {

// SetProgramDirectory adds the trailing separator itself. Setting "" puts back the executable's
// directory, which leaves the default in place for any later test.
TEST(Paths, ProgramDirectoryEndsInASeparator) {
  std::string executable = app::ProgramDirectory();
  ASSERT_FALSE(executable.empty());
  EXPECT_EQ(executable.back(), '/');
  app::SetProgramDirectory("/data/game");
  EXPECT_EQ(app::ProgramDirectory(), "/data/game/");
  app::SetProgramDirectory("");
  EXPECT_EQ(app::ProgramDirectory(), executable);
}

// Builds an entry whose second field is false. The case with {"0.bmp", true} shows that true marks
// a directory.
platform::DirectoryEntry File(const char* name) { return {name, false}; }

// The result is the smallest non-negative number not taken by a BMP file, and the extension
// matches in any case, as "3.BMP" and "1x.Bmp" show. 0, 1 and 3 give 2, and 1 and 2 give 0. In the
// last case 0 and 1 are taken ("1x" reads as 1), so the answer is 2.
TEST(Screenshots, NextNumberIsTheSmallestFree) {
  using Entries = std::vector<platform::DirectoryEntry>;
  const std::pair<Entries, int> cases[] = {
      {{}, 0},
      {{File("0.bmp"), File("1.bmp"), File("3.BMP")}, 2},
      {{File("1.bmp"), File("2.bmp")}, 0},
      // Only names ending in BMP count; directories never do.
      {{File("0.png"), File("0.bmpx"), {"0.bmp", true}}, 0},
      // "bmp" itself is too short; a name that does not start with a number
      // reads as 0, as atoi reads it.
      {{File("bmp"), File("shot.bmp")}, 1},
      {{File("0.bmp"), File("-1.bmp"), File("99999999999999999999.bmp"), File("1x.Bmp")}, 2},
  };
  for (const auto& [entries, expected] : cases) EXPECT_EQ(app::NextScreenshotNumber(entries), expected);
}

// A directory with no screenshot folder yet gets SCREENSHOTS/0.bmp. Once 0.bmp and 1.BMP exist,
// the next number is 2.
TEST(Screenshots, NextPathCreatesTheDirectory) {
  test::TempDir dir;
  EXPECT_EQ(app::NextScreenshotPath(dir.Path()), dir.Path() + "SCREENSHOTS/0.bmp");
  dir.Write("SCREENSHOTS/0.bmp", "x");
  dir.Write("SCREENSHOTS/1.BMP", "x");
  EXPECT_EQ(app::NextScreenshotPath(dir.Path()), dir.Path() + "SCREENSHOTS/2.bmp");
}

// The folder name is looked up without regard to case, so the existing "Screenshots" is reused
// rather than a second, upper-case folder being made.
TEST(Screenshots, ExistingDirectoryInOtherCaseIsUsed) {
  test::TempDir dir;
  dir.Write("Screenshots/0.bmp", "x");
  EXPECT_EQ(app::NextScreenshotPath(dir.Path()), dir.Path() + "Screenshots/1.bmp");
}

// The checked points fit an exponent of (331 - setting) / 255. 90 gives 241/255, 76 gives exactly
// 1, and 331 gives 0, where even entry 0 becomes 65535.
TEST(Gamma, RampFollowsTheSettingAndStaysValid) {
  auto ramp = app::GammaRamp(90);
  EXPECT_EQ(ramp[0], 0);
  EXPECT_EQ(ramp[255], 65535);
  // 65535 * (128/255)^(241/255)
  EXPECT_NEAR(ramp[128], 65535.0 * std::pow(128.0 / 255.0, 241.0 / 255.0), 1.0);
  auto linear = app::GammaRamp(76); // exponent exactly 1
  for (int i = 0; i < 256; ++i) EXPECT_NEAR(linear[i], 65535.0 * i / 255.0, 1.0) << i;
  // Settings beyond the formula's sensible range still give levels in range.
  for (int setting : {331, 400, 100000, -100000}) {
    auto extreme = app::GammaRamp(setting);
    EXPECT_EQ(extreme[255], 65535) << setting;
  }
  EXPECT_EQ(app::GammaRamp(331)[0], 65535);
}

// 16 and 32 bits pass, a reported 0 passes too, and 8, 15 and 24 bits fail. Adapter names are
// refused regardless of case, and text after the name does not matter: the Matrox name with
// "DualHead" appended is still refused.
TEST(DisplayChecks, DesktopDepthAndAdapters) {
  const std::pair<int, bool> depths[] = {{8, false}, {15, false}, {16, true}, {24, false}, {32, true}, {0, true}};
  for (auto [bits, ok] : depths) EXPECT_EQ(app::DesktopDepthSupported(bits), ok) << bits;
  EXPECT_FALSE(app::AdapterAllowsFullScreen("3dfx Voodoo3 3000"));
  EXPECT_FALSE(app::AdapterAllowsFullScreen("Matrox Millennium G400 DualHead"));
  EXPECT_TRUE(app::AdapterAllowsFullScreen("llvmpipe (LLVM 15.0.6, 256 bits)"));
}

// Two codes share the media text, and an unknown code falls back to "Application Error". The
// reporter returns every code but shows only the first. It shows the caption it was given, and the
// text with the exit sentence appended after a blank line.
TEST(Errors, TextsAndOnlyTheFirstReport) {
  EXPECT_STREQ(app::ErrorText(app::kMediaNotFound), "Could not load required media.");
  EXPECT_STREQ(app::ErrorText(app::kFileNotFound), "Could not load required media.");
  EXPECT_STREQ(app::ErrorText(app::kResetFailed), "Could not reset the Direct3D device.");
  EXPECT_STREQ(app::ErrorText(0x12345678u), "Application Error");

  std::vector<std::pair<std::string, std::string>> shown;
  app::ErrorReporter reporter(
      [&](const std::string& caption, const std::string& text) { shown.emplace_back(caption, text); });
  EXPECT_EQ(reporter.Report(app::kOutOfVideoMemory, "Strumvale"), app::kOutOfVideoMemory);
  EXPECT_EQ(reporter.Report(app::kOutOfMemory, "Strumvale"), app::kOutOfMemory);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].first, "Strumvale");
  EXPECT_EQ(shown[0].second, "Not enough video memory.\n\nThis game will now exit.");
}

// The defaults are maxFrames -1 and difficulty 3. Repeated --screenshot-at-time values accumulate
// and come back sorted: 30 then 12.5 become 12.5, 30. The bad lists cover a missing value,
// non-numeric values, a negative or over-large frame count, an unknown flag, difficulty 4, a fixed
// step of 0, nan or 2, and a negative screenshot time.
TEST(CommandLine, OptionsAndErrors) {
  app::AppOptions options = app::ParseCommandLine({"--headless", "--frames", "10", "--data", "/srv/game"});
  EXPECT_TRUE(options.error.empty());
  EXPECT_TRUE(options.headless);
  EXPECT_EQ(options.maxFrames, 10);
  EXPECT_EQ(options.dataDirectory, "/srv/game");

  EXPECT_EQ(app::ParseCommandLine(std::vector<std::string>{}).maxFrames, -1);
  options = app::ParseCommandLine({"--song", "SONGS/a/a.sng", "--difficulty", "1", "--autoplay", "--fixed-dt", "0.016",
                                   "--screenshot-at-time", "30", "--screenshot-at-time", "12.5", "--pause-at", "40"});
  EXPECT_TRUE(options.error.empty()) << options.error;
  EXPECT_EQ(options.songPath, "SONGS/a/a.sng");
  EXPECT_EQ(options.difficulty, 1);
  EXPECT_TRUE(options.autoplay);
  EXPECT_FLOAT_EQ(options.fixedDt, 0.016f);
  EXPECT_EQ(options.screenshotTimes, (std::vector<float>{12.5f, 30.0f}));
  EXPECT_FLOAT_EQ(options.pauseAt, 40.0f);
  EXPECT_EQ(app::ParseCommandLine(std::vector<std::string>{}).difficulty, 3);

  const std::vector<std::string> bad[] = {
      {"--frames"},        {"--frames", "ten"},
      {"--frames", "-3"},  {"--frames", "99999999999"},
      {"--data"},          {"--fast"},
      {"--song"},          {"--difficulty", "4"},
      {"--fixed-dt", "0"}, {"--fixed-dt", "nan"},
      {"--fixed-dt", "2"}, {"--screenshot-at-time", "-1"},
      {"--pause-at"},      {"--screenshot-at-time"},
  };
  for (const auto& args : bad) EXPECT_FALSE(app::ParseCommandLine(args).error.empty()) << args[0];
}

} // namespace
