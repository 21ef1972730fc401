// The generated fonts, pictures, sounds and configuration: byte-identical
// across runs, loadable by the game's own loaders, and laid out the way the
// menus, labels and highway cut them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "base/file_io.h"
#include "formats/binary_io.h"
#include "generators.h"
#include "render/font.h"
#include "render/image.h"
#include "settings/settings.h"
#include "support/temp_dir.h"

namespace {

// The parts of the data set these tests cover.
const std::vector<std::string> kAllParts = {"configuration", "fonts", "menu-art", "paper-art", "hud-art", "sounds"};

// Runs only the generators whose name appears in parts. Counting them catches a misspelled or
// unknown part, which would otherwise generate nothing and pass silently.
void Generate(const std::string& root, const std::vector<std::string>& parts) {
  content::Output out(root);
  int ran = 0;
  for (const content::Generator& generator : content::AllGenerators()) {
    if (std::find(parts.begin(), parts.end(), generator.name) == parts.end()) continue;
    generator.run(out);
    ++ran;
  }
  EXPECT_EQ(ran, int(parts.size())) << "a part is not among the generators";
  // Errors collected by Output become non-fatal failures, so the caller's checks still run.
  for (const std::string& error : out.Errors()) ADD_FAILURE() << error;
}

// Maps each regular file's path, relative to root, to its bytes, so trees under different
// temporary roots can be compared by name.
std::map<std::string, std::vector<std::uint8_t>> ReadTree(const std::string& root) {
  std::map<std::string, std::vector<std::uint8_t>> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    std::vector<std::uint8_t> bytes;
    EXPECT_TRUE(base::ReadFileBytes(entry.path().string(), bytes));
    // generic_string uses '/' on every platform, giving keys such as "MENUS/pointer.png" that
    // File() accepts again.
    files[std::filesystem::relative(entry.path(), root).generic_string()] = std::move(bytes);
  }
  return files;
}

// A data set generated into a temporary directory; each test generates the
// parts it looks at (generation is the slow part).
class ContentTest : public ::testing::Test {
protected:
  void Make(const std::vector<std::string>& parts) { Generate(dir_.Path(), parts); }
  std::string File(const std::string& name) const { return dir_.File(name); }
  std::string Root() const { return dir_.Path(); }

  // A failed load is recorded as a failure but still returns the (empty) image, so callers check
  // Empty or the size.
  render::Image Load(const std::string& name) {
    render::Image image;
    std::string error;
    EXPECT_TRUE(render::LoadImageFile(File(name), image, &error)) << name << ": " << error;
    return image;
  }
  // Texels are four bytes in level 0, row-major. Texel (3, 2) of a 256-wide image starts at byte
  // (2 * 256 + 3) * 4 = 2060. The tests read alpha from bits 24-31, red from 16-23 and green from
  // 8-15 of the result.
  static std::uint32_t Texel(const render::Image& image, std::uint32_t x, std::uint32_t y) {
    std::uint32_t v = 0;
    std::memcpy(&v, &image.Level(0)[(std::size_t(y) * image.width + x) * 4], 4);
    return v;
  }

  test::TempDir dir_;
};

TEST_F(ContentTest, TwoRunsWriteByteIdenticalFiles) {
  Make(kAllParts);
  test::TempDir second;
  Generate(second.Path(), kAllParts);
  const auto a = ReadTree(Root());
  const auto b = ReadTree(second.Path());
  // The empty check stops two empty trees from passing. Equal sizes plus every name being found
  // means both runs wrote the same set of files.
  ASSERT_FALSE(a.empty());
  ASSERT_EQ(a.size(), b.size());
  for (const auto& [name, bytes] : a) {
    auto other = b.find(name);
    ASSERT_NE(other, b.end()) << name;
    EXPECT_TRUE(bytes == other->second) << name << " differs between runs";
  }
}

TEST_F(ContentTest, EveryImageLoadsAndAlphaImagesMatchTheirColourImage) {
  Make({"fonts", "menu-art", "paper-art", "hud-art"});
  int images = 0;
  for (const auto& [name, bytes] : ReadTree(Root())) {
    // Only .png files are loaded here. Their alpha partners are also listed and are loaded on
    // their own pass.
    if (name.size() < 4 || name.substr(name.size() - 4) != ".png") continue;
    ++images;
    render::Image image = Load(name);
    ASSERT_FALSE(image.Empty()) << name;
    // The alpha image of a pair has the colour image's size.
    std::string alpha = name.substr(0, name.size() - 4) + "a.png";
    if (name == "MENUS/pointer.png") alpha = "MENUS/pointeralpha.png";
    // Only pairs whose alpha file exists are compared.
    if (std::filesystem::exists(File(alpha))) {
      render::Image alphaImage = Load(alpha);
      EXPECT_EQ(alphaImage.width, image.width) << alpha;
      EXPECT_EQ(alphaImage.height, image.height) << alpha;
    }
  }
  EXPECT_GE(images, 30);
}

TEST_F(ContentTest, PicturesHaveTheSizesTheirCutsAssume) {
  struct Expected {
    const char* name;
    std::uint32_t width;
    std::uint32_t height;
  };
  const Expected table[] = {
      {"MENUS/mainmenu.png", 1024, 768},      {"MENUS/mainmenutext.png", 512, 256},
      {"MENUS/difficulty.png", 1024, 768},    {"MENUS/difficultytext.png", 512, 128},
      {"MENUS/buttons.png", 256, 512},        {"MENUS/setlisttop.png", 768, 1536},
      {"MENUS/setlistbottom.png", 768, 1536}, {"MENUS/results.png", 1024, 768},
      {"MENUS/pausemenu.png", 512, 512},      {"MENUS/loading.png", 1024, 768},
      {"MENUS/pointer.png", 64, 64},          {"IMAGES/yourock.png", 256, 256},
      {"IMAGES/trails.png", 256, 256},        {"IMAGES/trailglow.png", 64, 256},
      {"IMAGES/starpowerglow.png", 64, 256},  {"FONT/font.png", 1024, 1024},
  };
  Make({"fonts", "menu-art", "paper-art", "hud-art"});
  for (const Expected& e : table) {
    render::Image image = Load(e.name);
    EXPECT_EQ(image.width, e.width) << e.name;
    EXPECT_EQ(image.height, e.height) << e.name;
  }
}

// The strip textures are drawn with the colour key: each tail look has a
// keyed (transparent) border and an opaque middle, in its own eighth of u.
TEST_F(ContentTest, StripTexturesAreColourKeyedPerLook) {
  Make({"hud-art"});
  render::Image keyed;
  std::string error;
  // Passing the colour key makes texels of that colour load transparent, which is what the alpha
  // checks below depend on.
  ASSERT_TRUE(render::LoadImageFile(File("IMAGES/trails.png"), keyed, &error, 0xFFFF00FFu)) << error;
  for (std::uint32_t look = 0; look < 8; ++look) {
    // Each of the 8 looks is 32 texels wide across 256. For look 3, left is 96, so x = 97 must be
    // keyed and x = 112 opaque.
    const std::uint32_t left = look * 32;
    EXPECT_EQ(Texel(keyed, left + 1, 10) >> 24, 0u) << "look " << look << " edge";
    EXPECT_EQ(Texel(keyed, left + 16, 10) >> 24, 0xFFu) << "look " << look << " middle";
  }
  // Looks differ: green lane (look 2) is greener than red lane (look 3).
  const std::uint32_t green = Texel(keyed, 2 * 32 + 8, 0);
  const std::uint32_t red = Texel(keyed, 3 * 32 + 8, 0);
  EXPECT_GT((green >> 8) & 255, (red >> 8) & 255);
  EXPECT_GT((red >> 16) & 255, (green >> 16) & 255);
  for (const char* glow : {"IMAGES/trailglow.png", "IMAGES/starpowerglow.png"}) {
    render::Image image;
    ASSERT_TRUE(render::LoadImageFile(File(glow), image, &error, 0xFFFF00FFu)) << error;
    // The first column must be keyed away and the middle column opaque.
    EXPECT_EQ(Texel(image, 0, 5) >> 24, 0u) << glow;
    EXPECT_EQ(Texel(image, image.width / 2, 5) >> 24, 0xFFu) << glow;
  }
}

// Every glyph's ink must lie inside the quad the label draws for it: the
// advance centred in the cell plus the 2 texels each side that extra spacing
// 4 and letter spacing -4 add. Ink outside would be cut off on screen.
TEST_F(ContentTest, FontsLoadAndGlyphInkFitsItsAdvance) {
  Make({"fonts"});
  struct Pair {
    const char* image;
    const char* widths;
  };
  // The handwriting image is checked against font.ini's widths, so its glyphs must fit those
  // advances.
  const Pair fonts[] = {{"FONT/font", "FONT/font.ini"},
                        {"FONT/arial", "FONT/arial.ini"},
                        {"FONT/newsprint", "FONT/newsprint.ini"},
                        {"FONT/handwriting", "FONT/font.ini"}};
  for (const Pair& pair : fonts) {
    CFont font(File(pair.widths));
    ASSERT_TRUE(font.IsLoaded()) << pair.widths;
    render::Image alpha = Load(std::string(pair.image) + "a.png");
    ASSERT_EQ(alpha.width, 1024u);
    // 1024 / 16 gives 64-texel cells in a 16 x 16 grid of 256 cells.
    const std::uint32_t cellSize = alpha.width / 16;
    for (int cell = 0; cell < 256; ++cell) {
      // Cells 0..127 hold codes 32..159, and cells 128..255 repeat them. Cell 130, for example, is
      // code 34.
      const int code = 32 + cell % 128;
      const int advance = font.GetAdvance(cell);
      if (code < 127) {
        EXPECT_GT(advance, 0) << pair.image << " cell " << cell;
        // Leaving 4 texels spare keeps the advance plus 2 texels each side inside the cell.
        EXPECT_LE(advance, int(cellSize) - 4) << pair.image << " cell " << cell;
      }
      // With advance 20 in a 64-texel cell, left = 22 - 2 = 20 and right = 42 + 2 = 44. Texel
      // centres 20.5 through 43.5, that is x = 20..43, are allowed ink.
      const double left = (cellSize - advance) / 2.0 - 2;
      const double right = (cellSize + advance) / 2.0 + 2;
      const std::uint32_t x0 = (cell % 16) * cellSize;
      const std::uint32_t y0 = (cell / 16) * cellSize;
      int stray = 0;
      for (std::uint32_t y = 0; y < cellSize; ++y) {
        for (std::uint32_t x = 0; x < cellSize; ++x) {
          if (x + 0.5 >= left && x + 0.5 <= right) continue;
          // The alpha image is read from bits 8-15, and only values above 24 count as ink, so
          // faint edge texels are tolerated.
          if (((Texel(alpha, x0 + x, y0 + y) >> 8) & 255) > 24) ++stray;
        }
      }
      EXPECT_EQ(stray, 0) << pair.image << " cell " << cell << " ('" << char(code) << "') inks outside its advance";
    }
  }
  // The review's stars are glyphs of their own in the newspaper font.
  CFont news(File("FONT/newsprint.ini"));
  // Advances are indexed by code - 32.
  EXPECT_GT(news.GetAdvance('*' - 32), news.GetAdvance('.' - 32));
  EXPECT_EQ(news.GetAdvance('*' - 32), news.GetAdvance('^' - 32));
}

TEST_F(ContentTest, SoundsArePcmWavAndOggVorbis) {
  Make({"sounds"});
  const char* wavs[] = {"menuforward", "menuback", "movedown", "miss1",     "miss2",   "miss3",
                        "miss4",       "miss5",    "miss6",    "explosion", "fillbar", "completesequence"};
  for (const char* name : wavs) {
    std::vector<std::uint8_t> bytes;
    const std::string path = File(std::string("SOUNDS/") + name + ".wav");
    ASSERT_TRUE(base::ReadFileBytes(path, bytes)) << path;
    // The file must be larger than the 44-byte header plus 2000 bytes of data.
    ASSERT_GT(bytes.size(), 44u + 2000u) << name;
    // These are the fixed offsets of a 44-byte WAV header: "RIFF" at 0, "WAVE" and "fmt " at 8,
    // the format tag at 20 (1 means PCM), and bits per sample at 34.
    EXPECT_EQ(std::memcmp(bytes.data(), "RIFF", 4), 0);
    EXPECT_EQ(std::memcmp(bytes.data() + 8, "WAVEfmt ", 8), 0);
    EXPECT_EQ(bytes[20] | bytes[21] << 8, 1) << "PCM";
    EXPECT_EQ(bytes[34] | bytes[35] << 8, 16) << "16-bit";
    // Not silent: some sample reaches a quarter of full scale.
    int peak = 0;
    // Samples are read as little-endian 16-bit values starting at byte 44, which assumes the data
    // follows a 16-byte fmt chunk directly.
    for (std::size_t i = 44; i + 1 < bytes.size(); i += 2)
      peak = std::max(peak, std::abs(int(std::int16_t(bytes[i] | bytes[i + 1] << 8))));
    // 8192 is a quarter of 32768.
    EXPECT_GT(peak, 8192) << name;
  }
  for (const char* loop : {"songdanger", "songpoor", "songnormal", "songgood"}) {
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(base::ReadFileBytes(File(std::string("SOUNDS/") + loop + ".ogg"), bytes)) << loop;
    ASSERT_GT(bytes.size(), 10000u);
    EXPECT_EQ(std::memcmp(bytes.data(), "OggS", 4), 0);
    // A first Ogg page with one segment has 27 header bytes and a 1-byte segment table. The
    // identification packet therefore starts at 28 with its type byte, and "vorbis" follows at 29.
    EXPECT_EQ(std::memcmp(bytes.data() + 29, "vorbis", 6), 0);
  }
}

TEST_F(ContentTest, DefaultConfigurationReadsBackToTheBuiltInValues) {
  Make({"configuration"});
  // No configuration file is read for this one, so it holds only the built-in values.
  CSettings builtIn(nullptr, "", "");
  // The configuration path under missing/ does not exist. LoadConfig is still expected to succeed
  // by taking the generated defaults, as UsedDefaultsFile reports.
  CSettings loaded(nullptr, Root() + "missing/", Root());
  ASSERT_TRUE(loaded.LoadConfig(Root() + "missing/config.dat"));
  EXPECT_TRUE(loaded.UsedDefaultsFile());
  // LoadConfig always turns stencil shadows off; compare everything else.
  builtIn.SetInt(SettingId::STENCILSHADOWS, 0);
  // The settings are compared through their text form.
  EXPECT_EQ(loaded.ConfigText(), builtIn.ConfigText());
}

} // namespace

#include "platform/video_decoder.h"

namespace {

TEST(StageVideoContent, ALoopingClipOfTheScreenSizeWrittenTheSameEachRun) {
  test::TempDir first, second;
  // The clip is generated into two separate directories so the files can be compared byte for
  // byte.
  Generate(first.Path(), {"stage-video"});
  Generate(second.Path(), {"stage-video"});
  std::vector<std::uint8_t> a, b;
  ASSERT_TRUE(base::ReadFileBytes(first.File("STAGE/VIDEO/screen.avi"), a));
  ASSERT_TRUE(base::ReadFileBytes(second.File("STAGE/VIDEO/screen.avi"), b));
  EXPECT_EQ(a, b);
  std::string error;
  auto decoder = platform::VideoDecoder::Open(first.File("STAGE/VIDEO/screen.avi"), &error);
  ASSERT_NE(decoder, nullptr) << error;
  EXPECT_EQ(decoder->Info().width, 320);
  EXPECT_EQ(decoder->Info().height, 180);
  // rate / scale is frames per second, here 25. With 101 frames, the clip runs just over four
  // seconds.
  EXPECT_EQ(decoder->Info().rate / decoder->Info().scale, 25);
  EXPECT_EQ(decoder->Info().frameCount, 101);
  // Frames hold a picture, not black.
  std::vector<std::uint8_t> pixels(320 * 180 * 4);
  ASSERT_TRUE(decoder->DecodeFrame(50, pixels.data(), 320 * 4));
  std::uint64_t sum = 0;
  for (std::uint8_t v : pixels) sum += v;
  // The average over every byte, including each pixel's fourth byte, must exceed 20 of 255.
  EXPECT_GT(sum / pixels.size(), 20u);
}

} // namespace

#include "render/material.h"
#include "render/null/null_device.h"
#include "render/ref_manager.h"
#include "render/video_texture.h"
#include "scene/scene_geometry.h"
#include "scene/stage.h"

namespace {

TEST(StageVideoContent, TheVenueScreenPlaysTheClip) {
  test::TempDir dir;
  Generate(dir.Path(), {"venue", "stage-video"});
  CSettings settings(nullptr, dir.Path(), dir.Path());
  CRefManager resources(&settings, dir.Path());
  // This is installed before the stage loads, and the test then expects the loaded scene to
  // contain a video material.
  render::InstallVideoTextures(resources);
  render::NullDevice device;
  CStage stage(settings, resources);
  stage.Load(device, "STAGE/stage.tsn");
  ASSERT_NE(stage.Scene(), nullptr);
  std::vector<const CMaterial*> screens;
  // One entry is pushed per subset, so a size of 1 means exactly one subset draws the clip.
  for (const scene::SceneSubset& subset : stage.Scene()->Subsets())
    if (subset.material && subset.material->GetBaseVideo()) screens.push_back(subset.material);
  ASSERT_EQ(screens.size(), 1u);
  const render::VideoSource& video = *screens[0]->GetBaseVideo();
  EXPECT_TRUE(video.IsLoaded());
  EXPECT_EQ(video.Width(), 320u);
  EXPECT_EQ(video.Height(), 180u);
}

} // namespace
