/*
 * Checks CSettings: built-in defaults and names, the mode-changed flag, how config lines are
 * parsed, the fallback from a given file to config.dat, default_config.dat and built-in values,
 * saving that loads back unchanged, saves that fail without touching the old file, and the backup
 * kept when hand-edited lines would be lost. The map tests fix the binding rules: a key, joystick
 * button or axis-and-direction pair is held by one slot at a time, and out-of-range slots are
 * never written. Most tests pass no hardware and temporary directories or /nonexistent/ paths.
 */
#include "settings/settings.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>

#include <unistd.h>

namespace {

// Config and defaults directories are the same temporary directory, and no hardware is attached.
CSettings MakeSettings(const test::TempDir& dir) { return CSettings(nullptr, dir.Path(), dir.Path()); }

// Names are the text used in config lines; the resolution flags use names such as 640x460 that
// differ from their identifiers. Every action slot starts with no key, and buttons lists the
// starting button of each slot in order, -1 meaning none.
TEST(Settings, DefaultsAndNames) {
  CSettings s(nullptr, "/nonexistent/", "/nonexistent/");
  const std::tuple<SettingId, const char*, int> ints[] = {
      {SettingId::SCREENWIDTH, "SCREENWIDTH", 1024},
      {SettingId::SCREENHEIGHT, "SCREENHEIGHT", 768},
      {SettingId::MASTERVOLUME, "MASTERVOLUME", 60},
      {SettingId::STENCILSHADOWS, "STENCILSHADOWS", 0},
      {SettingId::MAXLIGHTS, "MAXLIGHTS", 8},
      {SettingId::MIPFILTER, "MIPFILTER", 2},
      {SettingId::CLAMPUVS, "CLAMPUVS", 3},
      {SettingId::NORMALMODULATE, "NORMALMODULATE", 6},
      {SettingId::NORMALADDITIVE, "NORMALADDITIVE", 11},
      {SettingId::SHADOWRESOLUTION, "SHADOWRESOLUTION", 512},
      {SettingId::GAMMARAMP, "GAMMARAMP", 90},
      {SettingId::PARTICLEDETAIL, "PARTICLEDETAIL", 2},
      {SettingId::VSYNC, "VSYNC", 0},
      {SettingId::RES_640X460, "640x460", 1},
      {SettingId::RES_1920X1200, "1920x1200", 1},
  };
  for (auto [id, name, value] : ints) {
    EXPECT_STREQ(CSettings::Name(id), name);
    EXPECT_EQ(s.GetInt(id), value) << name;
  }
  EXPECT_STREQ(CSettings::Name(FloatSettingId::FOV), "FOV");
  EXPECT_STREQ(CSettings::Name(StringSettingId::GUID), "GUID");
  EXPECT_EQ(CSettings::Name(SettingId::Count), nullptr);
  EXPECT_FLOAT_EQ(s.GetFloat(FloatSettingId::NEARCLIP), 1.0f);
  EXPECT_FLOAT_EQ(s.GetFloat(FloatSettingId::FARCLIP), 1000.0f);
  EXPECT_FLOAT_EQ(s.GetFloat(FloatSettingId::FOV), 20.0f);
  EXPECT_FLOAT_EQ(s.GetFloat(FloatSettingId::VERSION), 0.0f);
  EXPECT_EQ(s.GetString(StringSettingId::GAMENAME), "");
  EXPECT_FALSE(s.TakeModeChanged());

  const int buttons[] = {5, 1, 0, 2, 3, 12, 14, -1, 4, 9, 8};
  for (int slot = 0; slot < ACTION_COUNT; ++slot) {
    EXPECT_EQ(s.GetJoyButton(slot), buttons[slot]) << slot;
    EXPECT_EQ(s.GetKey(slot), -1) << slot;
  }
  // The whammy slot starts with no axis but a direction of 1; slot 20, past the actions, holds
  // axis 1; slot 254 is in range yet unbound, so its direction reads 0 where an out-of-range slot
  // reads -1.
  EXPECT_EQ(s.GetJoyAxis(ACTION_WHAMMY), -1);
  EXPECT_EQ(s.GetJoyAxisDir(ACTION_WHAMMY), 1);
  EXPECT_EQ(s.GetJoyAxis(20), 1);
  EXPECT_EQ(s.GetJoyButton(11), -1);
  EXPECT_EQ(s.GetJoyAxis(254), -1);
  EXPECT_EQ(s.GetJoyAxisDir(254), 0);

  EXPECT_STREQ(InputActionName(ACTION_GREEN), "Green Fret");
  EXPECT_STREQ(InputActionName(ACTION_STAR_POWER), "Star Power Activate");
  EXPECT_STREQ(InputActionName(ACTION_START), "Start");
  // InputActionName gives an empty string, not null, on both sides of the range, while Name(Count)
  // gives nullptr.
  EXPECT_STREQ(InputActionName(ACTION_COUNT), "");
  EXPECT_STREQ(InputActionName(-1), "");
}

// The flag is raised only when width or height becomes a different value; setting the current 768
// or 1024, or changing FULLSCREEN or VSYNC, leaves it down. TakeModeChanged lowers it, so a second
// call reads false.
TEST(Settings, ModeChangedOnlyOnRealChange) {
  CSettings s(nullptr, "/nonexistent/", "/nonexistent/");
  const std::tuple<SettingId, int, bool> steps[] = {
      {SettingId::SCREENHEIGHT, 768, false}, {SettingId::SCREENWIDTH, 1024, false},
      {SettingId::SCREENHEIGHT, 600, true},  {SettingId::SCREENHEIGHT, 600, false},
      {SettingId::SCREENWIDTH, 800, true},   {SettingId::FULLSCREEN, 0, false},
      {SettingId::VSYNC, 1, false},
  };
  for (auto [id, value, changed] : steps) {
    s.SetInt(id, value);
    EXPECT_EQ(s.TakeModeChanged(), changed) << CSettings::Name(id) << "=" << value;
    EXPECT_FALSE(s.TakeModeChanged());
  }
}

// Rules the cases fix: reading stops at the first empty line, and a line left empty once its
// comment or delimiters are stripped ends it the same way; colon and comma both separate, while
// spaces stay inside values; a name with no value keeps the old value; names are case-sensitive;
// tokens past the value are ignored; non-numbers read as 0 and huge numbers clamp.
TEST(Settings, LoadsConfigurationLines) {
  struct Case {
    const char* name;
    std::string text;
    std::function<void(const CSettings&)> check;
  };
  const Case cases[] = {
      {"reading stops at the first empty line", "SCREENWIDTH:800\nSCREENHEIGHT:600\n\nVSYNC:1\n",
       [](const CSettings& s) {
         EXPECT_EQ(s.GetInt(SettingId::SCREENWIDTH), 800);
         EXPECT_EQ(s.GetInt(SettingId::SCREENHEIGHT), 600);
         EXPECT_EQ(s.GetInt(SettingId::VSYNC), 0);
       }},
      {"whole-line comments are skipped, a line cut to nothing ends it", "# head\nSHOWFPS:1\n# note\n:# x\nVSYNC:1\n",
       [](const CSettings& s) {
         EXPECT_EQ(s.GetInt(SettingId::SHOWFPS), 1);
         EXPECT_EQ(s.GetInt(SettingId::VSYNC), 0);
       }},
      {"delimiter line", "SHOWFPS:1\n:,:\nVSYNC:1\n",
       [](const CSettings& s) {
         EXPECT_EQ(s.GetInt(SettingId::SHOWFPS), 1);
         EXPECT_EQ(s.GetInt(SettingId::VSYNC), 0);
       }},
      {"name alone leaves the value, comma separates", "SCREENWIDTH\nSCREENHEIGHT,600\n",
       [](const CSettings& s) {
         EXPECT_EQ(s.GetInt(SettingId::SCREENWIDTH), 1024);
         EXPECT_EQ(s.GetInt(SettingId::SCREENHEIGHT), 600);
       }},
      {"names are case-sensitive and unknown lines are skipped", "screenwidth:800\nWIDTH:5\nFOV:45\n",
       [](const CSettings& s) {
         EXPECT_EQ(s.GetInt(SettingId::SCREENWIDTH), 1024);
         EXPECT_FLOAT_EQ(s.GetFloat(FloatSettingId::FOV), 45.0f);
       }},
      {"stencil shadows are always off after loading", "STENCILSHADOWS:1\n",
       [](const CSettings& s) { EXPECT_EQ(s.GetInt(SettingId::STENCILSHADOWS), 0); }},
      {"floats, strings, resolution flags, extra tokens",
       "NEARCLIP:0.25:9\nVERSION:1.1\nGAMENAME:My Game\nGUID:ab-12\n640x460:0\n",
       [](const CSettings& s) {
         EXPECT_FLOAT_EQ(s.GetFloat(FloatSettingId::NEARCLIP), 0.25f);
         EXPECT_FLOAT_EQ(s.GetFloat(FloatSettingId::VERSION), 1.1f);
         EXPECT_EQ(s.GetString(StringSettingId::GAMENAME), "My Game");
         EXPECT_EQ(s.GetString(StringSettingId::GUID), "ab-12");
         EXPECT_EQ(s.GetInt(SettingId::RES_640X460), 0);
       }},
      {"non-numbers convert to zero", "MAXLIGHTS:lots\nFARCLIP:far\n",
       [](const CSettings& s) {
         EXPECT_EQ(s.GetInt(SettingId::MAXLIGHTS), 0);
         EXPECT_FLOAT_EQ(s.GetFloat(FloatSettingId::FARCLIP), 0.0f);
       }},
      {"last line without newline is applied, CR LF accepted", "SHOWFPS:1\r\nVSYNC:1",
       [](const CSettings& s) {
         EXPECT_EQ(s.GetInt(SettingId::SHOWFPS), 1);
         EXPECT_EQ(s.GetInt(SettingId::VSYNC), 1);
       }},
      {"map lines, later duplicate wins",
       "KEYMAP:0:65\nJOYBUTTONMAP:3:7\nJOYBUTTONMAP:4:7\nJOYAXISMAP:7:2:1\nJOYAXISMAP:5:1:-1\n",
       [](const CSettings& s) {
         EXPECT_EQ(s.GetKey(0), 65);
         // Binding button 7 to slot 4 takes it from slot 3, so the later line wins.
         EXPECT_EQ(s.GetJoyButton(3), -1);
         EXPECT_EQ(s.GetJoyButton(4), 7);
         EXPECT_EQ(s.GetJoyAxis(7), 2);
         EXPECT_EQ(s.GetJoyAxisDir(7), 1);
         EXPECT_EQ(s.GetJoyAxis(5), 1);
         EXPECT_EQ(s.GetJoyAxisDir(5), -1);
         // Slot 5 started with button 12; the axis binding cleared it.
         EXPECT_EQ(s.GetJoyButton(5), -1);
       }},
      {"short map lines are ignored", "JOYBUTTONMAP:0\nJOYAXISMAP:0:3\nKEYMAP:1\n",
       [](const CSettings& s) {
         // A line missing its last number changes nothing, so the defaults remain.
         EXPECT_EQ(s.GetJoyButton(0), 5);
         EXPECT_EQ(s.GetJoyAxis(0), -1);
         EXPECT_EQ(s.GetKey(1), -1);
       }},
      {"out-of-range slots only remove", "JOYBUTTONMAP:255:1\nJOYBUTTONMAP:-3:0\nJOYAXISMAP:-1:1:0\nKEYMAP:-7:9\n",
       [](const CSettings& s) {
         // Slots 255, -3 and -1 are out of range, yet each line still removes its button or axis
         // from the slot that held it: button 1 from slot 1, button 0 from slot 2, and axis 1
         // direction 0 from slot 20. Nothing is stored in the bad slots.
         EXPECT_EQ(s.GetJoyButton(1), -1);
         EXPECT_EQ(s.GetJoyButton(2), -1);
         EXPECT_EQ(s.GetJoyAxis(20), -1);
         EXPECT_EQ(s.GetJoyButton(255), -1);
         EXPECT_EQ(s.GetJoyButton(-3), -1);
         EXPECT_EQ(s.GetJoyButton(0), 5);
       }},
      {"negative numbers leave a slot unassigned", "JOYBUTTONMAP:0:-5\nKEYMAP:2:-9\nJOYAXISMAP:8:-4:1\n",
       [](const CSettings& s) {
         // A negative button, key or axis unbinds the named slot; the axis line also drops slot
         // 8's button, but the whammy slot's unassigned axis with direction 1 is not treated as a
         // match.
         EXPECT_EQ(s.GetJoyButton(0), -1);
         EXPECT_EQ(s.GetKey(2), -1);
         EXPECT_EQ(s.GetJoyAxis(8), -1);
         EXPECT_EQ(s.GetJoyButton(8), -1);
         EXPECT_EQ(s.GetJoyAxisDir(ACTION_WHAMMY), 1);
       }},
      {"absurd numbers",
       "SCREENWIDTH:99999999999999999999\nSCREENHEIGHT:-99999999999999999999\nFOV:1e300\n"
       "JOYBUTTONMAP:99999999999:1\nJOYAXISMAP:2:99999999999:99999999999\n",
       [](const CSettings& s) {
         // Width and height clamp, FOV overflows to infinity, the huge slot clamps out of range
         // yet still takes button 1 from slot 1, and the huge axis and direction are stored
         // clamped.
         EXPECT_EQ(s.GetInt(SettingId::SCREENWIDTH), INT_MAX);
         EXPECT_EQ(s.GetInt(SettingId::SCREENHEIGHT), INT_MIN);
         EXPECT_TRUE(std::isinf(s.GetFloat(FloatSettingId::FOV)));
         EXPECT_EQ(s.GetJoyButton(1), -1);
         EXPECT_EQ(s.GetJoyAxis(2), INT_MAX);
         EXPECT_EQ(s.GetJoyAxisDir(2), INT_MAX);
       }},
  };
  // Each case loads through an explicit path; loading never raises the mode-changed flag, even
  // when width or height change.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    std::string path = dir.Write("config.dat", c.text);
    CSettings s = MakeSettings(dir);
    EXPECT_TRUE(s.LoadConfig(path));
    EXPECT_FALSE(s.UsedDefaultsFile());
    EXPECT_FALSE(s.TakeModeChanged());
    c.check(s);
  }
}

TEST(Settings, LoadFallsBackThroughTheFiles) {
  struct Case {
    const char* name;
    bool given, config, defaults;
    bool loaded, usedDefaults;
    int width;
    bool configIsDirectory = false;
  };
  const Case cases[] = {
      {"given file first", true, true, true, true, false, 640},
      {"then config.dat in the config directory", false, true, true, true, false, 800},
      {"then default_config.dat", false, false, true, true, true, 1152},
      {"a directory named like the file is skipped", false, false, true, true, true, 1152, true},
      {"then built-in values", false, false, false, false, true, 1024},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir run, configDir, defaultsDir;
    if (c.given) run.Write("mine.dat", "SCREENWIDTH:640\nSTENCILSHADOWS:1\n");
    if (c.config) configDir.Write("CONFIG.DAT", "SCREENWIDTH:800\n");
    if (c.configIsDirectory) std::filesystem::create_directory(configDir.File("config.dat"));
    if (c.defaults) defaultsDir.Write("default_config.dat", "SCREENWIDTH:1152\n");
    CSettings s(nullptr, configDir.Path(), defaultsDir.Path());
    s.SetInt(SettingId::STENCILSHADOWS, 1);
    EXPECT_EQ(s.LoadConfig(run.File("mine.dat")), c.loaded);
    EXPECT_EQ(s.UsedDefaultsFile(), c.usedDefaults);
    EXPECT_EQ(s.GetInt(SettingId::SCREENWIDTH), c.width);
    EXPECT_EQ(s.GetInt(SettingId::STENCILSHADOWS), 0);
    // ClearUsedDefaultsFile lowers the flag whichever source was used.
    s.ClearUsedDefaultsFile();
    EXPECT_FALSE(s.UsedDefaultsFile());
  }
}

TEST(Settings, SavedFileLoadsBackIdentically) {
  test::TempDir dir;
  CSettings saved = MakeSettings(dir);
  // Every int gets a distinct value, i * 37 - 500, so a field saved or loaded in the wrong place
  // would show; STENCILSHADOWS is then set to 0 because loading forces it there.
  for (int i = 0; i < CSettings::kIntCount; ++i) saved.SetInt(static_cast<SettingId>(i), i * 37 - 500);
  saved.SetInt(SettingId::STENCILSHADOWS, 0);
  saved.SetFloat(FloatSettingId::NEARCLIP, 0.5f);
  saved.SetFloat(FloatSettingId::FARCLIP, 2500.0f);
  saved.SetFloat(FloatSettingId::FOV, -33.25f);
  saved.SetFloat(FloatSettingId::VERSION, kGameVersion);
  saved.SetString(StringSettingId::GAMENAME, "Band Night");
  saved.SetString(StringSettingId::GUID, "{0A1B-22}");
  // Key 13 moves from slot 200 to slot 0, after which slot 200 takes key 38.
  saved.SetKey(200, 13);
  saved.SetKey(0, 13);
  saved.SetKey(200, 38);
  saved.SetKey(150, 40);
  saved.SetJoyButton(3, 31);
  saved.SetJoyAxis(ACTION_WHAMMY, 4, 1);
  saved.SetJoyAxis(ACTION_STRUM_UP, 1, -1);
  saved.SetJoyAxis(ACTION_STRUM_DOWN, 1, 1);
  saved.SetJoyButton(254, 100);
  // Slots left without the binding they start with must stay unbound.
  saved.SetJoyAxis(ACTION_BLUE, 6, -1);
  // STAR_POWER takes axis 6 direction -1 from BLUE and the clear then frees it, leaving BLUE with
  // neither its button 2 nor an axis.
  saved.SetJoyAxis(ACTION_STAR_POWER, 6, -1);
  saved.ClearJoyAxis(6, -1);
  // Clearing button 8 and axis 1 direction 0 unbinds every slot holding them, which the checks
  // after saving show for START and slot 20; slot 30 gets no axis but direction -1.
  saved.ClearJoyButton(8);
  saved.ClearJoyAxis(1, 0);
  saved.SetJoyAxis(30, -1, -1);
  ASSERT_TRUE(saved.SaveConfig());
  EXPECT_EQ(saved.GetJoyButton(ACTION_BLUE), -1);
  EXPECT_EQ(saved.GetJoyButton(ACTION_START), -1);
  EXPECT_EQ(saved.GetJoyAxis(20), -1);

  CSettings loaded = MakeSettings(dir);
  ASSERT_TRUE(loaded.LoadConfig(dir.File("config.dat")));
  for (int i = 0; i < CSettings::kIntCount; ++i) {
    auto id = static_cast<SettingId>(i);
    EXPECT_EQ(loaded.GetInt(id), saved.GetInt(id)) << CSettings::Name(id);
  }
  for (int i = 0; i < CSettings::kFloatCount; ++i) {
    auto id = static_cast<FloatSettingId>(i);
    EXPECT_EQ(loaded.GetFloat(id), saved.GetFloat(id)) << CSettings::Name(id);
  }
  for (int i = 0; i < CSettings::kStringCount; ++i) {
    auto id = static_cast<StringSettingId>(i);
    EXPECT_EQ(loaded.GetString(id), saved.GetString(id)) << CSettings::Name(id);
  }
  // The loop runs one past each end of the slot range, so out-of-range reads are compared too.
  for (int slot = -1; slot <= CSettings::kMapSlots; ++slot) {
    EXPECT_EQ(loaded.GetKey(slot), saved.GetKey(slot)) << slot;
    EXPECT_EQ(loaded.GetJoyButton(slot), saved.GetJoyButton(slot)) << slot;
    EXPECT_EQ(loaded.GetJoyAxis(slot), saved.GetJoyAxis(slot)) << slot;
    EXPECT_EQ(loaded.GetJoyAxisDir(slot), saved.GetJoyAxisDir(slot)) << slot;
  }
  EXPECT_EQ(loaded.ConfigText(), saved.ConfigText());
}

// Saving writes every setting in a fixed order: ints, resolution flags, offsets, floats in their
// shortest form, then strings. Colon, comma, newline and # in GAMENAME become spaces, so the line
// loads back as one value; an empty GUID is written as GUID: and reloads empty; map lines appear
// only for bound slots, so slot 7 and every key are absent; no line is blank, since a blank line
// would end loading.
TEST(Settings, SavedFileLayout) {
  test::TempDir dir;
  dir.Write("config.dat", "VERSION:0.9\n");
  CSettings s = MakeSettings(dir);
  // config.dat.none does not exist, so loading falls back to config.dat in the config directory
  // and still succeeds.
  ASSERT_TRUE(s.LoadConfig("config.dat.none"));
  EXPECT_FLOAT_EQ(s.GetFloat(FloatSettingId::VERSION), 0.9f);
  s.SetFloat(FloatSettingId::VERSION, kGameVersion);
  s.SetString(StringSettingId::GAMENAME, "Bad:name,with\nbreaks#");
  ASSERT_TRUE(s.SaveConfig());
  std::string text = dir.Read("config.dat");
  EXPECT_EQ(text.rfind("SCREENWIDTH:1024\nSCREENHEIGHT:768\nSHOWFPS:0\n", 0), 0u);
  const char* expectedParts[] = {
      "\nVSYNC:0\n640x460:1\n800x600:1\n",
      "\n1920x1200:1\nAUDIOOFFSET:0\nVIDEOOFFSET:0\nNEARCLIP:1\nFARCLIP:1000\nFOV:20\nVERSION:1.21\nGAMENAME:Bad name "
      "with breaks \nGUID:\n",
      "\nJOYBUTTONMAP:0:5\nJOYBUTTONMAP:1:1\n",
      "\nJOYBUTTONMAP:6:14\nJOYBUTTONMAP:8:4\n",
      "\nJOYBUTTONMAP:10:8\nJOYAXISMAP:20:1:0\n",
  };
  for (const char* part : expectedParts) EXPECT_NE(text.find(part), std::string::npos) << part;
  EXPECT_EQ(text.find("\n\n"), std::string::npos);
  EXPECT_EQ(text.find("KEYMAP"), std::string::npos);
  EXPECT_EQ(text.back(), '\n');

  CSettings again = MakeSettings(dir);
  ASSERT_TRUE(again.LoadConfig(dir.File("config.dat")));
  EXPECT_EQ(again.GetString(StringSettingId::GAMENAME), "Bad name with breaks ");
  EXPECT_FLOAT_EQ(again.GetFloat(FloatSettingId::VERSION), kGameVersion);
  EXPECT_EQ(again.GetString(StringSettingId::GUID), "");
}

TEST(Settings, FailedSaveKeepsTheOldFile) {
  test::TempDir dir;
  const std::string old = "SCREENWIDTH:640\nJOYBUTTONMAP:0:3\n";
  dir.Write("config.dat", old);
  // The temporary file the save writes first cannot be created.
  std::filesystem::create_directory(dir.File("config.dat.tmp" + std::to_string(::getpid())));
  CSettings s = MakeSettings(dir);
  ASSERT_TRUE(s.LoadConfig(dir.File("config.dat")));
  s.SetInt(SettingId::SCREENWIDTH, 1280);
  EXPECT_FALSE(s.SaveConfig());
  EXPECT_EQ(dir.Read("config.dat"), old);

  // The reason reaches stderr, not only the trace.
  CSettings nowhere(nullptr, dir.Path() + "missing/", dir.Path());
  testing::internal::CaptureStderr();
  EXPECT_FALSE(nowhere.SaveConfig());
  const std::string message = testing::internal::GetCapturedStderr();
  EXPECT_NE(message.find("could not save"), std::string::npos) << message;
  EXPECT_NE(message.find("missing"), std::string::npos) << message;
}

// A hand-edited config.dat with settings after a blank line: loading still
// stops at the blank line, names what it ignored, and the first save keeps
// the old file as config.dat.bak instead of dropping those lines.
TEST(Settings, LinesAfterABlankLineSurviveTheFirstSave) {
  // An empty given path falls back to config.dat. The lines after the blank one, minus the
  // comment, are listed by IgnoredConfigLines and named in the warning together with
  // config.dat.bak.
  test::TempDir dir;
  const std::string edited = "SCREENWIDTH:640\n\nSCREENHEIGHT:480\n# note\nKEYMAP:0:44\n";
  dir.Write("config.dat", edited);
  CSettings s = MakeSettings(dir);
  testing::internal::CaptureStderr();
  ASSERT_TRUE(s.LoadConfig(""));
  const std::string warning = testing::internal::GetCapturedStderr();
  EXPECT_EQ(s.GetInt(SettingId::SCREENWIDTH), 640);
  EXPECT_NE(s.GetInt(SettingId::SCREENHEIGHT), 480);
  EXPECT_EQ(s.IgnoredConfigLines(), (std::vector<std::string>{"SCREENHEIGHT:480", "KEYMAP:0:44"}));
  EXPECT_NE(warning.find("SCREENHEIGHT:480"), std::string::npos) << warning;
  EXPECT_NE(warning.find("config.dat.bak"), std::string::npos) << warning;

  // The first save copies the old file to config.dat.bak unchanged before writing the new text.
  ASSERT_TRUE(s.SaveConfig());
  EXPECT_EQ(dir.Read("config.dat.bak"), edited);
  EXPECT_EQ(dir.Read("config.dat"), s.ConfigText());
  // Later saves leave the kept file alone.
  s.SetInt(SettingId::SCREENWIDTH, 800);
  ASSERT_TRUE(s.SaveConfig());
  EXPECT_EQ(dir.Read("config.dat.bak"), edited);

  // A clean file is not backed up.
  test::TempDir clean;
  // Blank lines only at the end leave nothing ignored, so no backup is made.
  clean.Write("config.dat", "SCREENWIDTH:640\n\n\n");
  CSettings t = MakeSettings(clean);
  ASSERT_TRUE(t.LoadConfig(""));
  EXPECT_TRUE(t.IgnoredConfigLines().empty());
  ASSERT_TRUE(t.SaveConfig());
  EXPECT_FALSE(std::filesystem::exists(clean.File("config.dat.bak")));

  // When the old file cannot be kept, nothing is overwritten.
  test::TempDir stuck;
  stuck.Write("config.dat", edited);
  // A directory already at config.dat.bak stops the backup; SaveConfig then returns false, leaves
  // the edited file as it was and reports not saved on stderr.
  std::filesystem::create_directory(stuck.File("config.dat.bak"));
  CSettings u = MakeSettings(stuck);
  testing::internal::CaptureStderr();
  ASSERT_TRUE(u.LoadConfig(""));
  EXPECT_FALSE(u.SaveConfig());
  const std::string refused = testing::internal::GetCapturedStderr();
  EXPECT_EQ(stuck.Read("config.dat"), edited);
  EXPECT_NE(refused.find("not saved"), std::string::npos) << refused;
}

TEST(Settings, MapOperations) {
  struct Case {
    const char* name;
    std::function<void(CSettings&)> act;
    std::function<void(const CSettings&)> check;
  };
  const Case cases[] = {
      {"binding a button takes it from its old slot",
       [](CSettings& s) { s.SetJoyButton(ACTION_STRUM_UP, 2); }, // 2 is the Blue Fret's default
       [](const CSettings& s) {
         EXPECT_EQ(s.GetJoyButton(ACTION_STRUM_UP), 2);
         EXPECT_EQ(s.GetJoyButton(ACTION_BLUE), -1);
       }},
      {"binding a button clears the slot's axis",
       [](CSettings& s) {
         s.SetJoyAxis(ACTION_WHAMMY, 3, 1);
         s.SetJoyButton(ACTION_WHAMMY, 20);
       },
       [](const CSettings& s) {
         // Binding a button to a slot clears its axis and sets its direction to 0.
         EXPECT_EQ(s.GetJoyButton(ACTION_WHAMMY), 20);
         EXPECT_EQ(s.GetJoyAxis(ACTION_WHAMMY), -1);
         EXPECT_EQ(s.GetJoyAxisDir(ACTION_WHAMMY), 0);
       }},
      {"binding an axis clears only the same axis and direction",
       [](CSettings& s) {
         s.SetJoyAxis(ACTION_STRUM_UP, 1, -1);
         s.SetJoyAxis(ACTION_STRUM_DOWN, 1, 1);
         s.SetJoyAxis(ACTION_SELECT, 1, 1);
       },
       [](const CSettings& s) {
         // SELECT takes axis 1 direction 1 from STRUM_DOWN, while STRUM_UP keeps the same axis
         // with direction -1; STRUM_UP and SELECT end with no button.
         EXPECT_EQ(s.GetJoyAxis(ACTION_STRUM_UP), 1);
         EXPECT_EQ(s.GetJoyAxisDir(ACTION_STRUM_UP), -1);
         EXPECT_EQ(s.GetJoyAxis(ACTION_STRUM_DOWN), -1);
         EXPECT_EQ(s.GetJoyAxisDir(ACTION_STRUM_DOWN), 0);
         EXPECT_EQ(s.GetJoyAxis(ACTION_SELECT), 1);
         EXPECT_EQ(s.GetJoyButton(ACTION_SELECT), -1);
         EXPECT_EQ(s.GetJoyButton(ACTION_STRUM_UP), -1);
       }},
      {"clearing a button or axis touches every slot",
       [](CSettings& s) {
         s.SetJoyAxis(100, 5, 1);
         s.ClearJoyButton(14);
         s.ClearJoyAxis(5, 1);
         s.ClearJoyAxis(1, 1);
       },
       [](const CSettings& s) {
         // Clearing button 14 leaves STRUM_DOWN without one, axis 5 direction 1 leaves slot 100,
         // and GREEN's button is untouched.
         EXPECT_EQ(s.GetJoyButton(ACTION_STRUM_DOWN), -1);
         EXPECT_EQ(s.GetJoyAxis(100), -1);
         EXPECT_EQ(s.GetJoyAxis(20), 1); // direction 0 is a different pair
         EXPECT_EQ(s.GetJoyButton(ACTION_GREEN), 5);
       }},
      {"the menu's clear-all leaves no action bound",
       [](CSettings& s) {
         // Every index is used as a button and an axis number, in both directions.
         for (int i = 0; i < CSettings::kMapSlots; ++i) {
           s.ClearJoyButton(i);
           s.ClearJoyAxis(i, 1);
           s.ClearJoyAxis(i, -1);
         }
       },
       [](const CSettings& s) {
         for (int slot = 0; slot < ACTION_COUNT; ++slot) {
           EXPECT_EQ(s.GetJoyButton(slot), -1);
           EXPECT_EQ(s.GetJoyAxis(slot), -1);
         }
       }},
      {"a key is held by one slot at a time",
       [](CSettings& s) {
         s.SetKey(12, 65);
         s.SetKey(13, 66);
         s.SetKey(0, 65);
         s.SetKey(200, 66);
         s.SetKey(ACTION_START, 13);
       },
       [](const CSettings& s) {
         // Key 65 moves from slot 12 to slot 0 and key 66 from slot 13 to slot 200.
         EXPECT_EQ(s.GetKey(12), -1);
         EXPECT_EQ(s.GetKey(0), 65);
         EXPECT_EQ(s.GetKey(13), -1);
         EXPECT_EQ(s.GetKey(200), 66);
         EXPECT_EQ(s.GetKey(ACTION_START), 13);
       }},
      {"out-of-range slots are never written and read as -1",
       [](CSettings& s) {
         s.SetJoyButton(255, 0);
         s.SetJoyButton(INT_MIN, 1);
         s.SetJoyAxis(-1, 1, 0);
         s.SetKey(1000, 3);
       },
       [](const CSettings& s) {
         // Out-of-range sets still take their button or axis from the holder: button 0 from
         // YELLOW, button 1 from RED, axis 1 from slot 20.
         EXPECT_EQ(s.GetJoyButton(ACTION_YELLOW), -1);
         EXPECT_EQ(s.GetJoyButton(ACTION_RED), -1);
         EXPECT_EQ(s.GetJoyAxis(20), -1);
         for (int slot : {-1, 255, INT_MAX, INT_MIN}) {
           EXPECT_EQ(s.GetKey(slot), -1);
           EXPECT_EQ(s.GetJoyButton(slot), -1);
           EXPECT_EQ(s.GetJoyAxis(slot), -1);
           // Out-of-range slots read -1 for direction too, unlike an unbound slot in range.
           EXPECT_EQ(s.GetJoyAxisDir(slot), -1);
         }
       }},
      {"negative numbers unbind without removing anything",
       [](CSettings& s) {
         s.SetJoyButton(ACTION_GREEN, -1);
         s.SetJoyButton(ACTION_RED, -42);
         s.SetJoyAxis(ACTION_YELLOW, -1, 1);
         s.ClearJoyAxis(-1, 1);
         s.ClearJoyButton(-1);
       },
       [](const CSettings& s) {
         // Negative buttons and axes unbind only the slot named; clearing button or axis -1
         // removes nothing, so BLUE keeps button 2.
         EXPECT_EQ(s.GetJoyButton(ACTION_GREEN), -1);
         EXPECT_EQ(s.GetJoyButton(ACTION_RED), -1);
         EXPECT_EQ(s.GetJoyButton(ACTION_YELLOW), -1);
         EXPECT_EQ(s.GetJoyAxis(ACTION_YELLOW), -1);
         EXPECT_EQ(s.GetJoyAxisDir(ACTION_WHAMMY), 1); // unassigned axis with a direction stays
         EXPECT_EQ(s.GetJoyButton(ACTION_BLUE), 2);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CSettings s(nullptr, "/nonexistent/", "/nonexistent/");
    c.act(s);
    c.check(s);
  }
}

TEST(Settings, BadFilesLoadWithoutTrouble) {
  // Each kind of bad input must load, save and load again to identical text, with stencil shadows
  // off and GAMENAME kept within 64 KiB.
  std::string garbage;
  unsigned state = 99;
  for (int i = 0; i < 100000; ++i) {
    // A fixed-seed linear congruential step keeps its top byte, so the same 100000 bytes of noise
    // come out on every run.
    state = state * 1664525u + 1013904223u;
    garbage.push_back(static_cast<char>(state >> 24));
  }
  std::string hugeLine = "SCREENWIDTH:" + std::string(300000, '9') + "\nGAMENAME:" + std::string(200000, 'n') + "\n";
  std::string manyMaps;
  for (int i = 0; i < 20000; ++i)
    manyMaps += "JOYBUTTONMAP:" + std::to_string(i % 300 - 20) + ":" + std::to_string(i) + "\n";
  const std::pair<const char*, std::string> cases[] = {
      {"garbage", garbage},
      {"garbage after a valid line", "SHOWFPS:1\n" + garbage},
      {"huge lines", hugeLine},
      {"many map lines", manyMaps},
      {"NUL bytes", std::string("SHOWFPS:1\0\0\0VSYNC:1\0", 20)},
  };
  for (const auto& [name, contents] : cases) {
    SCOPED_TRACE(name);
    test::TempDir dir;
    CSettings s = MakeSettings(dir);
    EXPECT_TRUE(s.LoadConfig(dir.Write("config.dat", contents)));
    EXPECT_EQ(s.GetInt(SettingId::STENCILSHADOWS), 0);
    EXPECT_LE(s.GetString(StringSettingId::GAMENAME).size(), 64u * 1024u);
    EXPECT_TRUE(s.SaveConfig());
    CSettings again = MakeSettings(dir);
    EXPECT_TRUE(again.LoadConfig(dir.File("config.dat")));
    EXPECT_EQ(again.ConfigText(), s.ConfigText());
  }
}

} // namespace
