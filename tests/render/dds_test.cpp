/*
 * Tests the DDS reader and writer by building files with DdsSpec and checking what ReadDds makes
 * of them. One test lists well-formed files (plain, packed 16-bit, block-compressed, cube and
 * mip-chain layouts) and checks each loaded image's size, level count, face count, stored and
 * source format and sample texels. A second test gives damaged or unsupported files and expects
 * failure, an emptied image and an error message. The last two tests run images through EncodeDds
 * and back, and load a colour-keyed file through LoadImageMemory.
 */
#include "render/dds.h"

#include "render/image_fixtures.h"
#include "render/image_ops.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace render;
using test::AppendArgbRamp;
using test::DdsSpec;
using test::TexelAt;

// Builds a payload of count identical bytes, used where only the size of the texel data matters.
std::vector<std::uint8_t> Repeat(std::size_t count, std::uint8_t value) {
  return std::vector<std::uint8_t>(count, value);
}

// Each Case holds the file to build, the size, level and face counts and formats the loaded image
// must have, and an optional check run on the image. The cases are collected first and all run by
// the loop at the end.
TEST(Dds, ReadsTexturesCubesAndMipChains) {
  struct Case {
    std::string name;
    DdsSpec spec;
    std::uint32_t width, height, mips, faces;
    PixelFormat format, source;
    std::function<void(const Image&)> check;
  };
  std::vector<Case> cases;
  {
    DdsSpec s;
    // A 4x4 texture with three levels needs 16 + 4 + 1 texels. The checks read texel i of each
    // level as its base plus i times 0x01010101.
    s.Argb32().mipCount = 3;
    AppendArgbRamp(s.payload, 16, 0x10000000);
    AppendArgbRamp(s.payload, 4, 0x20000000);
    AppendArgbRamp(s.payload, 1, 0x30000000);
    cases.push_back(
        {"A8R8G8B8 with mips", s, 4, 4, 3, 1, PixelFormat::A8R8G8B8, PixelFormat::A8R8G8B8, [](const Image& im) {
           // Texel (3,3) of the 4x4 top level is index 3 * 4 + 3 = 15, so it holds 0x10000000 + 15
           // * 0x01010101.
           EXPECT_EQ(TexelAt(im, 3, 3), 0x10000000u + 15 * 0x01010101u);
           EXPECT_EQ(TexelAt(im, 1, 0, 1), 0x20000000u + 0x01010101u);
           EXPECT_EQ(TexelAt(im, 0, 0, 2), 0x30000000u);
         }});
  }
  {
    DdsSpec s;
    s.width = 2;
    s.height = 1;
    AppendArgbRamp(s.payload, 2, 0x00AABBCC);
    // No format call is made, so the loaded format is X8R8G8B8. A mip count of 0 still gives one
    // level. Only the low 24 bits are compared, because the top byte is unused in this format.
    cases.push_back({"X8R8G8B8, mip count 0 means one level", s, 2, 1, 1, 1, PixelFormat::X8R8G8B8,
                     PixelFormat::X8R8G8B8,
                     [](const Image& im) { EXPECT_EQ(TexelAt(im, 0, 0) & 0xFFFFFF, 0xAABBCCu); }});
  }
  {
    DdsSpec s;
    // Red is in the lowest byte and alpha in the highest. The little-endian bytes 11 22 33 44 read
    // as 0x44332211, so red 0x11, green 0x22, blue 0x33 and alpha 0x44 repack into A8R8G8B8 as
    // 0x44112233.
    s.Masks(32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000).width = 1;
    s.height = 1;
    s.payload = {0x11, 0x22, 0x33, 0x44};
    cases.push_back({"A8B8G8R8 is stored as A8R8G8B8", s, 1, 1, 1, 1, PixelFormat::A8R8G8B8, PixelFormat::A8B8G8R8,
                     [](const Image& im) { EXPECT_EQ(TexelAt(im, 0, 0), 0x44112233u); }});
  }
  {
    DdsSpec s;
    // Three bytes per texel with red in the high byte. Bytes 33 22 11 read as 0x112233 and widen
    // to X8R8G8B8 with an alpha byte of 0xFF, giving 0xFF112233.
    s.Masks(24, 0xFF0000, 0xFF00, 0xFF, 0).width = 2;
    s.height = 1;
    s.payload = {0x33, 0x22, 0x11, 0x66, 0x55, 0x44};
    cases.push_back({"R8G8B8 is stored as X8R8G8B8", s, 2, 1, 1, 1, PixelFormat::X8R8G8B8, PixelFormat::R8G8B8,
                     [](const Image& im) {
                       EXPECT_EQ(TexelAt(im, 0, 0), 0xFF112233u);
                       EXPECT_EQ(TexelAt(im, 1, 0), 0xFF445566u);
                     }});
  }
  // The four 16-bit layouts are each given as channel masks and kept in their own format.
  struct Sixteen {
    const char* name;
    std::uint32_t r, g, b, a;
    PixelFormat format;
  };
  for (const Sixteen& f : {Sixteen{"R5G6B5", 0xF800, 0x7E0, 0x1F, 0, PixelFormat::R5G6B5},
                           Sixteen{"X1R5G5B5", 0x7C00, 0x3E0, 0x1F, 0, PixelFormat::X1R5G5B5},
                           Sixteen{"A1R5G5B5", 0x7C00, 0x3E0, 0x1F, 0x8000, PixelFormat::A1R5G5B5},
                           Sixteen{"A4R4G4B4", 0xF00, 0xF0, 0xF, 0xF000, PixelFormat::A4R4G4B4}}) {
    DdsSpec s;
    s.Masks(16, f.r, f.g, f.b, f.a).mipCount = 2;
    s.width = 2;
    s.height = 2;
    // A 2x2 top level takes 4 * 2 = 8 bytes and the 1x1 level 2 more. The check expects these 10
    // bytes to be split across the levels unchanged.
    s.payload = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    cases.push_back({f.name, s, 2, 2, 2, 1, f.format, f.format, [](const Image& im) {
                       EXPECT_EQ(im.Level(0), (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));
                       EXPECT_EQ(im.Level(1), (std::vector<std::uint8_t>{9, 10}));
                     }});
  }
  {
    DdsSpec s;
    s.Compressed('D', 'X', 'T', '1').width = 8;
    s.height = 8;
    s.mipCount = 4;
    // DXT1 stores 8 bytes per 4x4 block. An 8x8 level has 4 blocks (32 bytes), and the 4x4, 2x2
    // and 1x1 levels each take one block, for 56 bytes in all.
    s.payload = Repeat(4 * 8 + 8 + 8 + 8, 0x5A);
    cases.push_back(
        {"DXT1 chain down to 1x1", s, 8, 8, 4, 1, PixelFormat::DXT1, PixelFormat::DXT1, [](const Image& im) {
           EXPECT_EQ(im.Level(0).size(), 32u);
           EXPECT_EQ(im.Level(3).size(), 8u);
         }});
  }
  for (char n : {'3', '5'}) {
    DdsSpec s;
    s.Compressed('D', 'X', 'T', n).width = 8;
    s.height = 4;
    s.mipCount = 2;
    // DXT3 and DXT5 blocks are 16 bytes. The 8x4 level has two blocks and the 4x2 level rounds up
    // to one, for 48 bytes.
    s.payload = Repeat(2 * 16 + 16, 0x33);
    const PixelFormat f = n == '3' ? PixelFormat::DXT3 : PixelFormat::DXT5;
    cases.push_back({std::string("DXT") + n, s, 8, 4, 2, 1, f, f, nullptr});
  }
  {
    DdsSpec s;
    s.Cube().width = 4;
    s.height = 4;
    // Each face is 16 texels of 4 bytes filled with face + 1, so the faces can be told apart after
    // loading.
    for (std::uint8_t face = 0; face < 6; ++face) {
      const std::vector<std::uint8_t> texels = Repeat(16 * 4, std::uint8_t(face + 1));
      s.payload.insert(s.payload.end(), texels.begin(), texels.end());
    }
    cases.push_back(
        {"cube map faces in order", s, 4, 4, 1, 6, PixelFormat::X8R8G8B8, PixelFormat::X8R8G8B8, [](const Image& im) {
           // The low byte of a texel in face f must be f + 1. This shows the faces are kept in
           // file order.
           for (std::uint32_t face = 0; face < 6; ++face)
             EXPECT_EQ(TexelAt(im, 2, 2, 0, face) & 0xFF, face + 1) << face;
         }});
  }
  {
    DdsSpec s;
    s.Cube().Compressed('D', 'X', 'T', '5').width = 8;
    s.height = 8;
    s.mipCount = 4;
    for (std::uint8_t face = 0; face < 6; ++face) {
      // Each face holds a four-level DXT5 chain: 4 blocks for 8x8, then one 16-byte block each for
      // 4x4, 2x2 and 1x1, or 112 bytes. It is filled with the face index.
      const std::vector<std::uint8_t> texels = Repeat(4 * 16 + 16 + 16 + 16, face);
      s.payload.insert(s.payload.end(), texels.begin(), texels.end());
    }
    s.payload.push_back(0xEE); // trailing bytes are ignored
    cases.push_back({"DXT5 cube with mips", s, 8, 8, 4, 6, PixelFormat::DXT5, PixelFormat::DXT5,
                     [](const Image& im) { EXPECT_EQ(im.Level(3, 5), Repeat(16, 5)); }});
  }
  {
    DdsSpec s;
    // This sets the FourCC flag on its own, with no masks. The test expects the value 21 in that
    // field to load as A8R8G8B8.
    s.pfFlags = 0x4;
    s.fourCC = 21; // a numeric format code in the FourCC field
    s.width = 1;
    s.height = 1;
    s.payload = {1, 2, 3, 4};
    cases.push_back({"numeric format code", s, 1, 1, 1, 1, PixelFormat::A8R8G8B8, PixelFormat::A8R8G8B8, nullptr});
  }

  // Every case must load, match its expected shape and formats, and pass IsConsistent before its
  // own check runs.
  for (const Case& tc : cases) {
    Image image;
    std::string error;
    ASSERT_TRUE(ReadDds(tc.spec.Bytes(), image, &error)) << tc.name << ": " << error;
    EXPECT_EQ(image.width, tc.width) << tc.name;
    EXPECT_EQ(image.height, tc.height) << tc.name;
    EXPECT_EQ(image.mipLevels, tc.mips) << tc.name;
    EXPECT_EQ(image.faces, tc.faces) << tc.name;
    EXPECT_EQ(image.format, tc.format) << tc.name;
    EXPECT_EQ(image.sourceFormat, tc.source) << tc.name;
    EXPECT_TRUE(IsConsistent(image)) << tc.name;
    if (tc.check) tc.check(image);
  }
}

// Every case here must fail, empty the image and set an error. The variants are built by changing
// one field of a known-good file.
TEST(Dds, InconsistentFilesAreNotLoaded) {
  auto valid = [] {
    DdsSpec s;
    // 4x4 with three levels: 16 + 4 + 1 = 21 texels, exactly the data needed.
    s.Argb32().mipCount = 3;
    AppendArgbRamp(s.payload, 21, 0);
    return s;
  };
  auto validCube = [] {
    DdsSpec s;
    s.Cube().Argb32();
    // A single-level 4x4 cube has six faces of 16 texels each.
    AppendArgbRamp(s.payload, 16 * 6, 0);
    return s;
  };
  struct Case {
    std::string name;
    std::vector<std::uint8_t> bytes;
  };
  // Takes the spec by value, so each case changes its own copy of a fresh valid file.
  auto mutate = [](DdsSpec s, const std::function<void(DdsSpec&)>& change) {
    change(s);
    return s.Bytes();
  };
  std::vector<std::uint8_t> truncatedHeader = valid().Bytes();
  // 100 bytes ends inside the header, before any texel data.
  truncatedHeader.resize(100);
  std::vector<std::uint8_t> shortData = valid().Bytes();
  shortData.pop_back();
  std::vector<std::uint8_t> missingFace = validCube().Bytes();
  // 64 bytes is one face of 16 four-byte texels, so the whole last face is gone.
  missingFace.resize(missingFace.size() - 64);

  const std::vector<Case> cases = {
      {"empty", {}},
      {"magic only", {'D', 'D', 'S', ' '}},
      {"truncated header", truncatedHeader},
      {"one texel byte short", shortData},
      {"cube missing its last face's data", missingFace},
      {"header size", mutate(valid(), [](DdsSpec& s) { s.headerSize = 100; })},
      {"pixel format size", mutate(valid(), [](DdsSpec& s) { s.pfSize = 0; })},
      {"zero width", mutate(valid(), [](DdsSpec& s) { s.width = 0; })},
      {"zero height", mutate(valid(), [](DdsSpec& s) { s.height = 0; })},
      {"absurd width", mutate(valid(), [](DdsSpec& s) { s.width = 16385; })},
      {"absurd height", mutate(valid(), [](DdsSpec& s) { s.height = 0x80000000u; })},
      {"more mips than a full chain", mutate(valid(), [](DdsSpec& s) { s.mipCount = 4; })},
      {"huge mip count", mutate(valid(), [](DdsSpec& s) { s.mipCount = 0xFFFFFFFFu; })},
      {"mips that are not in the file", mutate(valid(),
                                               [](DdsSpec& s) {
                                                 // 16x16 with five levels needs 256 + 64 + 16 + 4 + 1
                                                 // texels, but the payload still holds only the 21 of
                                                 // the 4x4 file.
                                                 s.width = s.height = 16;
                                                 s.mipCount = 5;
                                               })},
      {"cube with five faces", mutate(validCube(), [](DdsSpec& s) { s.caps2 &= ~0x8000u; })},
      {"cube flag without faces", mutate(validCube(), [](DdsSpec& s) { s.caps2 = 0x200; })},
      {"cube that is not square", mutate(validCube(), [](DdsSpec& s) { s.width = 8; })},
      {"volume texture", mutate(valid(), [](DdsSpec& s) { s.caps2 = 0x200000; })},
      {"depth", mutate(valid(), [](DdsSpec& s) { s.depth = 4; })},
      {"DXT2", mutate(valid(), [](DdsSpec& s) { s.Compressed('D', 'X', 'T', '2'); })},
      {"unknown FourCC", mutate(valid(), [](DdsSpec& s) { s.Compressed('A', 'T', 'I', '2'); })},
      {"unknown masks", mutate(valid(), [](DdsSpec& s) { s.Masks(32, 0x3FF00000, 0xFFC00, 0x3FF, 0xC0000000); })},
      {"luminance", mutate(valid(),
                           [](DdsSpec& s) {
                             s.pfFlags = 0x20000;
                             s.bitCount = 8;
                           })},
      {"no pixel format flags", mutate(valid(), [](DdsSpec& s) { s.pfFlags = 0; })},
  };
  for (const Case& tc : cases) {
    Image image;
    // The width is set beforehand so the test can show that a failed read resets the image rather
    // than leaving old fields behind.
    image.width = 99; // whatever was there before is cleared
    std::string error;
    EXPECT_FALSE(ReadDds(tc.bytes, image, &error)) << tc.name;
    EXPECT_TRUE(image.Empty()) << tc.name;
    EXPECT_EQ(image.width, 0u) << tc.name;
    EXPECT_FALSE(error.empty()) << tc.name;
  }
  Image image;
  // A null error pointer is accepted, and the read still fails on empty input.
  EXPECT_FALSE(ReadDds({}, image, nullptr));
}

TEST(Dds, EncodedFilesReadBackUnchanged) {
  std::vector<Image> images(5);
  // The five images cover a plain texture, a cube, a DXT1 texture, a packed 16-bit format and A8,
  // so each is encoded and read back.
  ASSERT_TRUE(CreateImage(8, 4, PixelFormat::A8R8G8B8, 0, 1, images[0]));
  ASSERT_TRUE(CreateImage(16, 16, PixelFormat::X8R8G8B8, 1, 6, images[1]));
  ASSERT_TRUE(CreateImage(8, 8, PixelFormat::DXT1, 0, 1, images[2]));
  ASSERT_TRUE(CreateImage(4, 2, PixelFormat::A4R4G4B4, 2, 1, images[3]));
  ASSERT_TRUE(CreateImage(2, 2, PixelFormat::A8, 1, 1, images[4]));
  for (std::size_t i = 0; i < images.size(); ++i) {
    std::uint8_t value = 1;
    // Every byte of every level gets a running counter, which wraps at 256, so any change in order
    // or length shows up when the data is compared.
    for (auto& level : images[i].data)
      for (auto& byte : level) byte = value++;
    Image back;
    std::string error;
    ASSERT_TRUE(ReadDds(EncodeDds(images[i]), back, &error)) << i << ": " << error;
    EXPECT_EQ(back.format, images[i].format) << i;
    EXPECT_EQ(back.mipLevels, images[i].mipLevels) << i;
    EXPECT_EQ(back.faces, images[i].faces) << i;
    EXPECT_EQ(back.data, images[i].data) << i;
  }
  // 24-bit images are written as 24-bit files and read back as X8R8G8B8.
  Image rgb, back;
  ASSERT_TRUE(CreateImage(1, 1, PixelFormat::R8G8B8, 1, 1, rgb));
  // The three bytes are stored blue, green, red. They must read back as red 0x10, green 0x20, blue
  // 0x30 with alpha filled to 0xFF.
  rgb.Level(0) = {0x30, 0x20, 0x10};
  ASSERT_TRUE(ReadDds(EncodeDds(rgb), back, nullptr));
  EXPECT_EQ(back.sourceFormat, PixelFormat::R8G8B8);
  EXPECT_EQ(TexelAt(back, 0, 0), 0xFF102030u);
  // An empty image encodes to no bytes at all.
  EXPECT_TRUE(EncodeDds(Image{}).empty());
}

TEST(Dds, ColorKeyedLoadKeepsTheSourceFormat) {
  DdsSpec s;
  s.Masks(16, 0xF800, 0x7E0, 0x1F, 0).width = 2;
  s.height = 1;
  // In R5G6B5, 0x07E0 is full green and 0xF800 full red, written little-endian.
  s.payload = {0xE0, 0x07, 0x00, 0xF8}; // green, red
  Image image;
  std::string error;
  // The key is opaque green. The result is converted to A8R8G8B8 so the keyed texel can become
  // transparent, while sourceFormat still reports R5G6B5.
  ASSERT_TRUE(LoadImageMemory(s.Bytes(), image, &error, 0xFF00FF00)) << error;
  EXPECT_EQ(image.format, PixelFormat::A8R8G8B8);
  EXPECT_EQ(image.sourceFormat, PixelFormat::R5G6B5);
  // The green texel matches the key and becomes 0, zero in every channel including alpha. The red
  // texel keeps full alpha.
  EXPECT_EQ(TexelAt(image, 0, 0), 0u);
  EXPECT_EQ(TexelAt(image, 1, 0), 0xFFFF0000u);
}

} // namespace
