// Hardware detection and the settings it adjusts: the performance class of
// a table of machines, the first-run choice, capability tests by adapter
// name, and the settings each missing capability turns off.

#include "settings/hardware_info.h"
#include "settings/settings.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Each row gives clock, memory, texture memory and adapter name. Read across the rows: a 16 MB
// card gives class 1, 24 MB, an Intel adapter or 850 MHz give class 2, 1200 MHz gives class 3, and
// 500 MHz or 100 MB of memory give class 0, while 250 MHz, an unreadable clock and 0 MB of texture
// memory still give class 3. Classes 0 and 1 start at 640x480 without alpha fade, class 2 at
// 800x600 without point lights, class 3 at 1024x768, and only class 4 adds FSAA.
TEST(HardwareInfo, PerformanceClassAndFirstRunChoiceByMachine) {
  struct Machine {
    const char* name;
    int mhz;
    long memoryMB;
    long vramMB;
    std::string adapter;
    int expectedClass;
    int width, height, fsaa, alphaFade, pointLights;
  };
  const Machine machines[] = {
      {"2.4 GHz, 512 MB, 64 MB", 2400, 512, 64, "RADEON 9800", 4, 1024, 768, 1, 1, 1},
      {"the same with an Intel adapter", 2400, 512, 64, "Intel(R) 82865G Graphics", 2, 800, 600, 0, 1, 0},
      {"16 MB of texture memory", 3000, 1024, 16, "GEFORCE2", 1, 640, 480, 0, 0, 0},
      {"250 MHz counts as 1000 MHz", 250, 512, 64, "RADEON 9800", 3, 1024, 768, 0, 1, 1},
      {"unreadable clock counts as 1000 MHz", -1, 512, 64, "RADEON 9800", 3, 1024, 768, 0, 1, 1},
      {"500 MHz", 500, 512, 64, "RADEON 9800", 0, 640, 480, 0, 0, 0},
      {"little memory", 2400, 100, 64, "RADEON 9800", 0, 640, 480, 0, 0, 0},
      {"texture memory unknown counts as 32 MB", 2400, 512, 0, "LLVMPIPE", 3, 1024, 768, 0, 1, 1},
      {"24 MB of texture memory", 2400, 512, 24, "GEFORCE4 MX", 2, 800, 600, 0, 1, 0},
      {"850 MHz", 850, 512, 64, "RADEON 9800", 2, 800, 600, 0, 1, 0},
      {"1.2 GHz", 1200, 512, 64, "RADEON 9800", 3, 1024, 768, 0, 1, 1},
  };
  for (const Machine& machine : machines) {
    SCOPED_TRACE(machine.name);
    // Clock and memory come in through the constructor and the adapter through Detect; the class
    // depends on both.
    CHardwareInfo hardware(machine.mhz, machine.memoryMB);
    AdapterFacts facts;
    facts.adapterName = machine.adapter;
    facts.textureMemoryMB = machine.vramMB;
    hardware.Detect(facts);
    EXPECT_EQ(hardware.PerformanceClass(), machine.expectedClass);

    // A first run (no config.dat, no default_config.dat) takes the class's
    // choice.
    test::TempDir dir;
    // Both directories are the empty temporary directory, so LoadConfig finds no file and raises
    // UsedDefaultsFile; the pass applies the class's choice only while that flag is up, as the
    // second pass below shows.
    CSettings settings(&hardware, dir.Path(), dir.Path());
    settings.LoadConfig("config.dat");
    ASSERT_TRUE(settings.UsedDefaultsFile());
    // SPECULAR is zeroed first and reads 1 after the pass, so the first-run choice overwrites it;
    // the pass also lowers UsedDefaultsFile.
    settings.SetInt(SettingId::SPECULAR, 0);
    settings.ApplyHardwareDefaults();
    EXPECT_FALSE(settings.UsedDefaultsFile());
    EXPECT_EQ(settings.GetInt(SettingId::SCREENWIDTH), machine.width);
    EXPECT_EQ(settings.GetInt(SettingId::SCREENHEIGHT), machine.height);
    EXPECT_EQ(settings.GetInt(SettingId::FSAA), machine.fsaa);
    EXPECT_EQ(settings.GetInt(SettingId::ALPHAFADE), machine.alphaFade);
    EXPECT_EQ(settings.GetInt(SettingId::POINTLIGHTS), machine.pointLights);
    EXPECT_EQ(settings.GetInt(SettingId::SPECULAR), 1);

    // Later passes keep what the player chose.
    settings.SetInt(SettingId::SCREENWIDTH, 1280);
    // With the flag lowered, this pass leaves the player's 1280 in place.
    settings.ApplyHardwareDefaults();
    EXPECT_EQ(settings.GetInt(SettingId::SCREENWIDTH), 1280);
  }
}

// Each case starts from default AdapterFacts, then either renames the adapter or changes one
// field, and expects one capability off. Names alone remove capabilities for S3 Savage/IX,
// Mobility, Voodoo3, GeForce FX and Viper adapters; projected textures go only when border and
// clamp addressing are both missing; a maximum point size of 1 counts as no point sprites; the
// reflection specular mask goes with cube maps.
TEST(HardwareInfo, AdapterNamesAndMissingFeaturesClearCapabilities) {
  struct Case {
    const char* name;
    std::string adapter;
    // A captureless lambda converts to this function pointer, so each row stays a plain aggregate.
    void (*change)(AdapterFacts&);
    int flag;
  };
  const Case cases[] = {
      {"no render targets", "X", [](AdapterFacts& f) { f.renderToTexture = false; }, CAP_RENDER_TO_TEXTURE},
      {"S3 Savage/IX", "S3 Graphics Savage/IX 1014", [](AdapterFacts&) {}, CAP_RENDER_TO_TEXTURE},
      {"no stencil bits", "X", [](AdapterFacts& f) { f.stencilBits = 0; }, CAP_STENCIL_SHADOWS},
      {"one texture", "X", [](AdapterFacts& f) { f.maxSimultaneousTextures = 1; }, CAP_CUBE_MAPS},
      {"Mobility", "MOBILITY RADEON 9000", [](AdapterFacts&) {}, CAP_CUBE_MAPS},
      {"cube stage refused", "X", [](AdapterFacts& f) { f.cubeStageValidates = false; }, CAP_CUBE_MAPS},
      {"no clamping", "X", [](AdapterFacts& f) { f.addressBorder = f.addressClamp = false; }, CAP_PROJECTED_TEXTURES},
      {"Voodoo3 shadows", "3dfx Voodoo3", [](AdapterFacts&) {}, CAP_PROJECTED_SHADOWS_B},
      {"point size 1", "X", [](AdapterFacts& f) { f.maxPointSize = 1.0f; }, CAP_POINT_SPRITES},
      {"no one/one blending", "X", [](AdapterFacts& f) { f.blendOneDest = false; }, CAP_ADDITIVE_BLENDING},
      {"depth fog missing", "X", [](AdapterFacts& f) { f.depthFog = false; }, CAP_TABLE_FOG},
      {"GeForce FX clip planes", "NVIDIA GeForce FX 5200", [](AdapterFacts&) {}, CAP_USER_CLIP_PLANES},
      {"no modulate-alpha-add-colour", "X", [](AdapterFacts& f) { f.modulateAlphaAddColor = false; }, CAP_SPECULAR_MAP},
      {"reflection needs cube maps", "MOBILITY X", [](AdapterFacts&) {}, CAP_REFLECTION_SPECULAR_MASK},
      {"Viper compression", "Diamond Viper V770", [](AdapterFacts&) {}, CAP_DXT3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CHardwareInfo hardware(2000, 1024);
    AdapterFacts facts;
    facts.adapterName = c.adapter;
    c.change(facts);
    hardware.Detect(facts);
    EXPECT_FALSE(hardware.GetCapability(c.flag));
    // Everything else the case did not touch stays.
    EXPECT_TRUE(hardware.GetCapability(CAP_MODULATE_4X));
  }
  // A GeForce4 has clip planes even when the caps say none.
  CHardwareInfo geforce(2000, 1024);
  // AdapterName gives the name upper-cased, and IsIntel is false for this name.
  AdapterFacts facts;
  facts.adapterName = "NVIDIA GeForce4 Ti 4200";
  facts.userClipPlanes = 0;
  geforce.Detect(facts);
  EXPECT_TRUE(geforce.GetCapability(CAP_USER_CLIP_PLANES));
  EXPECT_FALSE(geforce.IsIntel());
  EXPECT_EQ(geforce.AdapterName(), "NVIDIA GEFORCE4 TI 4200");
}

TEST(HardwareInfo, DefaultsPassTurnsOffWhatTheHardwareLacks) {
  test::TempDir dir;
  // The file asks for stencil shadows, a 2048 shadow map and mip filter 7, which the passes below
  // lower, and NORMALMODULATE 6, which the default adapter keeps.
  dir.Write("config.dat", "STENCILSHADOWS:1\nSHADOWRESOLUTION:2048\nMIPFILTER:7\nNORMALMODULATE:6\n");

  CHardwareInfo full(2000, 1024);
  // Even with default facts the pass ends with stencil shadows off, shadow resolution capped at
  // 1024 and mip filter at 2.
  full.Detect(AdapterFacts{});
  CSettings settings(&full, dir.Path(), dir.Path());
  ASSERT_TRUE(settings.LoadConfig(dir.File("config.dat")));
  // STENCILSHADOWS is set again after loading because loading forces it to 0; the pass must still
  // turn it off.
  settings.SetInt(SettingId::STENCILSHADOWS, 1);
  settings.ApplyHardwareDefaults();
  EXPECT_EQ(settings.GetInt(SettingId::STENCILSHADOWS), 0);
  EXPECT_EQ(settings.GetInt(SettingId::SHADOWRESOLUTION), 1024);
  EXPECT_EQ(settings.GetInt(SettingId::MIPFILTER), 2);
  EXPECT_EQ(settings.GetInt(SettingId::NORMALMODULATE), 6);
  EXPECT_EQ(settings.GetInt(SettingId::PROJECTEDSHADOWS), 1);
  EXPECT_EQ(settings.GetInt(SettingId::NORMALMAPPING), 1);

  // A Mobility adapter with many features switched off. Beyond the values commented below, the
  // pass leaves MIPFILTER at 1, MAXLIGHTS at 1 although the adapter reports no lights, and dynamic
  // reflections and projected shadows off.
  CHardwareInfo weak(2000, 1024);
  AdapterFacts facts;
  facts.adapterName = "MOBILITY RADEON 7500";
  facts.modulate4x = false;
  facts.addSmooth = false;
  facts.maxTextureBlendStages = 2;
  facts.mipFilterLinear = false;
  facts.maxActiveLights = 0;
  facts.renderToTexture = false;
  weak.Detect(facts);
  CSettings limited(&weak, dir.Path(), dir.Path());
  ASSERT_TRUE(limited.LoadConfig(dir.File("config.dat")));
  limited.ApplyHardwareDefaults();
  EXPECT_EQ(limited.GetInt(SettingId::SHADOWRESOLUTION), 1024); // 256 only with render targets
  EXPECT_EQ(limited.GetInt(SettingId::NORMALMODULATE), 5);      // modulate 2x
  EXPECT_EQ(limited.GetInt(SettingId::NORMALADDITIVE), 7);      // add
  EXPECT_EQ(limited.GetInt(SettingId::NORMALMAPPING), 0);       // fewer than 3 stages
  EXPECT_EQ(limited.GetInt(SettingId::CUBEMAPPING), 0);         // Mobility
  EXPECT_EQ(limited.GetInt(SettingId::MIPFILTER), 1);
  EXPECT_EQ(limited.GetInt(SettingId::MAXLIGHTS), 1);
  EXPECT_EQ(limited.GetInt(SettingId::DYNAMICREFLECTIONS), 0);
  EXPECT_EQ(limited.GetInt(SettingId::PROJECTEDSHADOWS), 0);

  // A Mobility 9600 with default facts keeps render targets, so the same file ends with a 256
  // shadow map in place of the 1024 the first two adapters get.
  CHardwareInfo mobility(2000, 1024);
  facts = AdapterFacts{};
  facts.adapterName = "MOBILITY RADEON 9600";
  mobility.Detect(facts);
  CSettings shadows(&mobility, dir.Path(), dir.Path());
  ASSERT_TRUE(shadows.LoadConfig(dir.File("config.dat")));
  shadows.ApplyHardwareDefaults();
  EXPECT_EQ(shadows.GetInt(SettingId::SHADOWRESOLUTION), 256);
}

// Until Detect runs, the adapter name is UNKNOWN, capability queries answer true and values 0;
// stderr is captured around the queries so anything they print stays out of the test output.
TEST(HardwareInfo, BeforeDetectionEverythingIsAllowed) {
  CHardwareInfo hardware(2000, 1024);
  EXPECT_EQ(hardware.AdapterName(), "UNKNOWN");
  EXPECT_FALSE(hardware.Detected());
  testing::internal::CaptureStderr();
  EXPECT_TRUE(hardware.GetCapability(CAP_DXT1));
  EXPECT_EQ(hardware.GetCapabilityValue(VALUE_MAX_LIGHTS), 0);
  EXPECT_FALSE(hardware.GetCapability(CAP_COUNT)); // out of range
  testing::internal::GetCapturedStderr();
}

} // namespace
