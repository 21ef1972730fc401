/*
 * Checks loading, creating and writing images: LoadImageMemory and LoadImageFile on valid,
 * malformed and deliberately corrupted input, the limits of CreateImage, and round trips through
 * EncodeBmp, EncodePng and SaveImageFile. Valid files come from stb_image_write, gathered in
 * memory through the Append callback, or from fixture builders that lay out raw PNG, BMP and TGA
 * bytes. Corrupted files are made by editing known offsets of a valid file, with FindMarker
 * locating JPEG segments. The refusal tests require each failed load to leave the image empty and
 * an error message set.
 */
#include "render/image.h"

#include "render/image_fixtures.h"
#include "render/image_ops.h"
#include "render/image_write.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <string>
#include <vector>

namespace {

using namespace render;
using test::TexelAt;

// Matches the write callback of stbi_write_*_to_func: context is the output vector, and each chunk
// is appended in the order it is written.
void Append(void* context, void* data, int size) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(context);
  out->insert(out->end(), static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + size);
}

// A PNG written by stb_image_write from 8-bit channel data (1 to 4 channels).
std::vector<std::uint8_t> Png(int width, int height, int channels, const std::vector<std::uint8_t>& pixels) {
  std::vector<std::uint8_t> out;
  // The stride is width * channels, so the pixel rows are tightly packed.
  stbi_write_png_to_func(Append, &out, width, height, channels, pixels.data(), width * channels);
  return out;
}

std::vector<std::uint8_t> Jpeg(int width, int height, const std::vector<std::uint8_t>& rgb) {
  std::vector<std::uint8_t> out;
  // Quality 100 is the highest stb_image_write offers, yet the result is still lossy.
  stbi_write_jpg_to_func(Append, &out, width, height, 3, rgb.data(), 100);
  return out;
}

TEST(Image, DecodesCommonFormatsWithTheirSourceFormat) {
  // Each case names the format it must decode to, checked as both format and sourceFormat, and
  // lists texels in row order, so index i is texel (i % width, i / width).
  struct Case {
    std::string name;
    std::vector<std::uint8_t> file;
    PixelFormat format;
    std::uint32_t width, height;
    std::vector<std::uint32_t> texels; // 0xAARRGGBB, row by row
  };
  // Raw PNG scanlines start with filter byte 0. The palette row holds indices 0 and 1, and a
  // one-entry tRNS gives only index 0 alpha 0x80. For grey, tRNS {0, 7} is the 16-bit grey value
  // 7, so texel 7 becomes transparent while 9 stays opaque. The 16-bit RGB samples 0x12FF, 0x3400
  // and 0x5680 keep their high bytes 0x12, 0x34 and 0x56.
  const std::vector<Case> cases = {
      {"PNG with alpha",
       Png(2, 1, 4, {0x10, 0x20, 0x30, 0x40, 0xFF, 0x00, 0x80, 0xFF}),
       PixelFormat::A8R8G8B8,
       2,
       1,
       {0x40102030, 0xFFFF0080}},
      {"PNG RGB",
       Png(1, 2, 3, {0x10, 0x20, 0x30, 0xA0, 0xB0, 0xC0}),
       PixelFormat::X8R8G8B8,
       1,
       2,
       {0xFF102030, 0xFFA0B0C0}},
      {"PNG grey", Png(2, 1, 1, {0x00, 0x7F}), PixelFormat::X8R8G8B8, 2, 1, {0xFF000000, 0xFF7F7F7F}},
      {"PNG grey with alpha", Png(1, 1, 2, {0x55, 0x66}), PixelFormat::A8R8G8B8, 1, 1, {0x66555555}},
      {"BMP 24-bit with padded rows",
       test::Bmp24(3, 2, {0x112233, 0x445566, 0x778899, 0xAABBCC, 0xDDEEFF, 0x010203}),
       PixelFormat::X8R8G8B8,
       3,
       2,
       {0xFF112233, 0xFF445566, 0xFF778899, 0xFFAABBCC, 0xFFDDEEFF, 0xFF010203}},
      {"TGA 32-bit",
       test::Tga(2, 1, 32, {0x80112233, 0x00445566}),
       PixelFormat::A8R8G8B8,
       2,
       1,
       {0x80112233, 0x00445566}},
      {"TGA 24-bit", test::Tga(2, 1, 24, {0x112233, 0x445566}), PixelFormat::X8R8G8B8, 2, 1, {0xFF112233, 0xFF445566}},
      {"PNG palette with tRNS",
       test::RawPng(2, 1, 8, 3, {0, 0, 1}, {{"PLTE", {0x10, 0x20, 0x30, 0x40, 0x50, 0x60}}, {"tRNS", {0x80}}}),
       PixelFormat::A8R8G8B8,
       2,
       1,
       {0x80102030, 0xFF405060}},
      {"PNG grey with tRNS",
       test::RawPng(2, 1, 8, 0, {0, 7, 9}, {{"tRNS", {0, 7}}}),
       PixelFormat::A8R8G8B8,
       2,
       1,
       {0x00070707, 0xFF090909}},
      {"PNG 16-bit RGB keeps the high bytes",
       test::RawPng(1, 1, 16, 2, {0, 0x12, 0xFF, 0x34, 0x00, 0x56, 0x80}),
       PixelFormat::X8R8G8B8,
       1,
       1,
       {0xFF123456}},
      {"BMP 4-bit palette, top-down",
       test::RawBmp(40, 3, -2, 4, 0, {0x33, 0x22, 0x11, 0, 0xCC, 0xBB, 0xAA, 0}, {0x01, 0x00, 0, 0, 0x10, 0x10, 0, 0}),
       PixelFormat::X8R8G8B8,
       3,
       2,
       {0xFF112233, 0xFFAABBCC, 0xFF112233, 0xFFAABBCC, 0xFF112233, 0xFFAABBCC}},
      {"BMP 16-bit 5-5-5",
       test::RawBmp(40, 2, 1, 16, 0, {}, {0x00, 0x7C, 0x1F, 0x00}),
       PixelFormat::X8R8G8B8,
       2,
       1,
       {0xFFFF0000, 0xFF0000FF}},
      {"BMP 32-bit with an alpha mask",
       test::RawBmp(124, 1, 1, 32, 3, {}, {0x33, 0x22, 0x11, 0x80}, 0xFF000000),
       PixelFormat::A8R8G8B8,
       1,
       1,
       {0x80112233}},
      {"BMP 32-bit with all-zero alpha is opaque",
       test::RawBmp(124, 1, 1, 32, 0, {}, {0x33, 0x22, 0x11, 0x00}, 0xFF000000),
       PixelFormat::A8R8G8B8,
       1,
       1,
       {0xFF112233}},
      {"TGA run-length, bottom-up",
       test::RawTga(0, 10, 0, 0, 2, 2, 24, 0, {0x81, 0x33, 0x22, 0x11, 0x01, 0x66, 0x55, 0x44, 0x99, 0x88, 0x77}),
       PixelFormat::X8R8G8B8,
       2,
       2,
       {0xFF445566, 0xFF778899, 0xFF112233, 0xFF112233}},
      {"TGA colour-mapped with a 32-bit map",
       test::RawTga(1, 1, 2, 32, 2, 1, 8, 0x20, {0x33, 0x22, 0x11, 0x40, 0x66, 0x55, 0x44, 0xFF, 1, 7}),
       PixelFormat::A8R8G8B8,
       2,
       1,
       {0xFF445566, 0x40112233}},
      {"TGA 16-bit grey with alpha",
       test::RawTga(0, 3, 0, 0, 1, 1, 16, 0x20, {0x42, 0x90}),
       PixelFormat::A8R8G8B8,
       1,
       1,
       {0x90424242}},
  };
  // In the raw BMP cases, 4-bit rows are read high nibble first and padded to four bytes, so
  // {0x01, 0x00} gives indices 0, 1, 0, and a negative height stores the top row first. In the
  // run-length TGA, 0x81 repeats the next BGR texel twice and 0x01 introduces two literal texels,
  // and the first decoded row is the bottom one.
  for (const Case& tc : cases) {
    Image image;
    std::string error;
    ASSERT_TRUE(LoadImageMemory(tc.file, image, &error)) << tc.name << ": " << error;
    EXPECT_EQ(image.format, tc.format) << tc.name;
    EXPECT_EQ(image.sourceFormat, tc.format) << tc.name;
    EXPECT_EQ(image.width, tc.width) << tc.name;
    EXPECT_EQ(image.height, tc.height) << tc.name;
    EXPECT_EQ(image.mipLevels, 1u) << tc.name;
    EXPECT_EQ(image.faces, 1u) << tc.name;
    for (std::uint32_t i = 0; i < tc.texels.size(); ++i)
      EXPECT_EQ(TexelAt(image, i % tc.width, i / tc.width), tc.texels[i]) << tc.name << " texel " << i;
  }

  // JPEG is lossy: an even colour comes back close and opaque.
  std::vector<std::uint8_t> rgb;
  for (int i = 0; i < 64; ++i) rgb.insert(rgb.end(), {0xC0, 0x40, 0x20});
  Image jpeg;
  std::string error;
  ASSERT_TRUE(LoadImageMemory(Jpeg(8, 8, rgb), jpeg, &error)) << error;
  EXPECT_EQ(jpeg.sourceFormat, PixelFormat::X8R8G8B8);
  // The centre texel is checked within 4 per channel.
  const std::uint32_t t = TexelAt(jpeg, 4, 4);
  EXPECT_EQ(ArgbA(t), 0xFF);
  EXPECT_NEAR(ArgbR(t), 0xC0, 4);
  EXPECT_NEAR(ArgbG(t), 0x40, 4);
  EXPECT_NEAR(ArgbB(t), 0x20, 4);
}

TEST(Image, BadFilesAreNotLoaded) {
  const std::vector<std::uint8_t> png = Png(16, 16, 4, std::vector<std::uint8_t>(16 * 16 * 4, 0x42));
  std::vector<std::uint8_t> truncatedPng(png.begin(), png.begin() + std::ptrdiff_t(png.size() / 2));
  std::vector<std::uint8_t> hugePng = png;
  // IHDR width (big-endian at offset 16) far beyond the limit; stb does not check CRCs.
  hugePng[16] = 0x00;
  // Together the four bytes give a width of 0x00010000, which is 65536.
  hugePng[17] = 0x01;
  hugePng[18] = 0x00;
  hugePng[19] = 0x00;
  std::vector<std::uint8_t> bmp = test::Bmp24(8, 8, std::vector<std::uint32_t>(64, 0x123456));
  // Drops the last 30 bytes, so the rows the header promises are incomplete.
  std::vector<std::uint8_t> truncatedBmp(bmp.begin(), bmp.end() - 30);
  std::vector<std::uint8_t> tgaClaimingMore = test::Tga(4, 4, 32, std::vector<std::uint32_t>(16, 0xFF00FF00));
  // Only the header changes, so 16 million texels are promised where 16 are stored.
  tgaClaimingMore[12] = 0xA0; // width 4000
  tgaClaimingMore[13] = 0x0F;
  tgaClaimingMore[14] = 0xA0; // height 4000
  tgaClaimingMore[15] = 0x0F;
  std::vector<std::uint8_t> rgb(16 * 16 * 3, 0x80);
  const std::vector<std::uint8_t> jpeg = Jpeg(16, 16, rgb);
  std::vector<std::uint8_t> jpegHeaderOnly(jpeg.begin(), jpeg.begin() + 200);
  // A Huffman table listing more than 256 codes, inside an otherwise whole file.
  std::vector<std::uint8_t> jpegBadTable = jpeg;
  // Finds the first DHT segment (0xFF 0xC4); i + 5 skips the marker, the two length bytes and the
  // class and id byte to reach the 16 code counts, and setting each to 255 claims 4080 codes.
  for (std::size_t i = 0; i + 1 < jpegBadTable.size(); ++i) {
    if (jpegBadTable[i] == 0xFF && jpegBadTable[i + 1] == 0xC4) {
      for (std::size_t c = 0; c < 16; ++c) jpegBadTable[i + 5 + c] = 0xFF;
      break;
    }
  }
  const std::string text = "this is not an image at all";

  struct Case {
    std::string name;
    std::vector<std::uint8_t> bytes;
  };
  const std::vector<Case> cases = {
      {"zero bytes", {}},
      {"truncated PNG", truncatedPng},
      {"PNG signature only", std::vector<std::uint8_t>(png.begin(), png.begin() + 8)},
      {"PNG of absurd width", hugePng},
      {"truncated BMP", truncatedBmp},
      {"TGA announcing more texels than it holds", tgaClaimingMore},
      {"JPEG cut after its headers", jpegHeaderOnly},
      {"JPEG with an oversized Huffman table", jpegBadTable},
      {"text", std::vector<std::uint8_t>(text.begin(), text.end())},
  };
  for (const Case& tc : cases) {
    Image image;
    // Preset so that the check below shows a failed load resets the image rather than leaving it
    // as it was.
    image.width = 7;
    std::string error;
    EXPECT_FALSE(LoadImageMemory(tc.bytes, image, &error)) << tc.name;
    EXPECT_TRUE(image.Empty()) << tc.name;
    EXPECT_EQ(image.width, 0u) << tc.name;
    EXPECT_FALSE(error.empty()) << tc.name;
  }
}

// Offset of the first `marker` segment (0xFF, marker) in a JPEG file.
std::size_t FindMarker(const std::vector<std::uint8_t>& jpeg, std::uint8_t marker) {
  // Starts at 2 to skip the start-of-image marker; a result of jpeg.size() means not found, which
  // the assertions and the removal loop below rely on.
  for (std::size_t i = 2; i + 1 < jpeg.size(); ++i)
    if (jpeg[i] == 0xFF && jpeg[i + 1] == marker) return i;
  return jpeg.size();
}

// Hostile JPEGs that used to make the decoder read or write out of bounds,
// or decode from uninitialised tables: each is refused the same way every
// time, leaving the image empty.
TEST(Image, HostileJpegsAreRefused) {
  std::vector<std::uint8_t> rgb;
  for (int i = 0; i < 16 * 16; ++i) rgb.insert(rgb.end(), {std::uint8_t(i), 0x40, std::uint8_t(255 - i)});
  const std::vector<std::uint8_t> jpeg = Jpeg(16, 16, rgb);
  const std::size_t dht = FindMarker(jpeg, 0xC4);
  const std::size_t sos = FindMarker(jpeg, 0xDA);
  // Both offsets must be found before they are used to edit the copies.
  ASSERT_LT(dht, jpeg.size());
  ASSERT_LT(sos, jpeg.size());

  // A Huffman table whose code counts add up to far more than 256, after a
  // fill byte before the first segment, or before the start-of-image marker
  // itself (which hides the file's kind from a signature check).
  std::vector<std::uint8_t> fillThenBadTable = jpeg;
  // Edited before either insertion, while dht still points at the right byte.
  for (std::size_t c = 0; c < 16; ++c) fillThenBadTable[dht + 5 + c] = 0xFF;
  // Copied before the fill byte is inserted at offset 2, so this copy gets only the byte in front
  // of the start-of-image marker.
  std::vector<std::uint8_t> leadingFill = fillThenBadTable;
  leadingFill.insert(leadingFill.begin(), 0xFF);
  fillThenBadTable.insert(fillThenBadTable.begin() + 2, 0xFF);
  // Every component of the scan names Huffman tables 3, which no segment defines.
  std::vector<std::uint8_t> undefinedTable = jpeg;
  // In the start-of-scan segment, byte 4 past the marker is the component count, and each
  // component has an id byte followed by a table byte at sos + 6 + 2c; 0x33 names DC table 3 and
  // AC table 3.
  const std::size_t components = undefinedTable[sos + 4];
  for (std::size_t c = 0; c < components; ++c) undefinedTable[sos + 6 + 2 * c] = 0x33;
  // The same scan without any table segments at all.
  std::vector<std::uint8_t> noTables = undefinedTable;
  // The search restarts after each erase because later offsets shift; the big-endian length counts
  // itself but not the two marker bytes, hence at + 2 + length.
  for (std::size_t at = FindMarker(noTables, 0xC4); at < noTables.size(); at = FindMarker(noTables, 0xC4)) {
    const std::size_t length = (std::size_t(noTables[at + 2]) << 8) | noTables[at + 3];
    noTables.erase(noTables.begin() + std::ptrdiff_t(at), noTables.begin() + std::ptrdiff_t(at + 2 + length));
  }
  // The scan data cut off halfway.
  std::vector<std::uint8_t> cutScan(jpeg.begin(), jpeg.begin() + std::ptrdiff_t(sos + (jpeg.size() - sos) / 2));

  struct Case {
    std::string name;
    std::vector<std::uint8_t> bytes;
  };
  const std::vector<Case> cases = {
      {"fill byte, then an oversized Huffman table", fillThenBadTable},
      {"leading fill byte, then an oversized Huffman table", leadingFill},
      {"scan naming undefined Huffman tables", undefinedTable},
      {"no Huffman tables, scan naming table 3", noTables},
      {"scan cut off", cutScan},
  };
  for (const Case& tc : cases) {
    for (int run = 0; run < 2; ++run) {
      Image image;
      std::string error;
      EXPECT_FALSE(LoadImageMemory(tc.bytes, image, &error)) << tc.name;
      EXPECT_TRUE(image.Empty()) << tc.name;
      EXPECT_FALSE(error.empty()) << tc.name;
    }
  }
  Image whole;
  // The unedited file loads, so each refusal above comes from its edit; a null error pointer is
  // accepted.
  EXPECT_TRUE(LoadImageMemory(jpeg, whole, nullptr));
}

TEST(Image, LoadsFilesByGameNameWithColorKey) {
  test::TempDir dir;
  // Magenta texels are keyed out; the picture has no alpha of its own.
  dir.Write("Menus/Logo.PNG", Png(2, 1, 3, {0xFF, 0x00, 0xFF, 0x10, 0x20, 0x30}));

  Image plain;
  std::string error;
  // The path differs from the written one in case and uses a backslash, yet it reaches the same
  // file.
  ASSERT_TRUE(LoadImageFile(dir.Path() + "MENUS\\logo.png", plain, &error)) << error;
  EXPECT_EQ(plain.format, PixelFormat::X8R8G8B8);
  EXPECT_EQ(TexelAt(plain, 0, 0), 0xFFFF00FFu);

  Image keyed;
  // The trailing argument is a colour key; keying converts the image to A8R8G8B8 but keeps the
  // decoded sourceFormat.
  ASSERT_TRUE(LoadImageFile(dir.Path() + "menus/LOGO.png", keyed, &error, 0xFFFF00FF)) << error;
  EXPECT_EQ(keyed.format, PixelFormat::A8R8G8B8);
  EXPECT_EQ(keyed.sourceFormat, PixelFormat::X8R8G8B8);
  EXPECT_EQ(TexelAt(keyed, 0, 0), 0x00000000u);
  EXPECT_EQ(TexelAt(keyed, 1, 0), 0xFF102030u);

  Image missing;
  EXPECT_FALSE(LoadImageFile(dir.Path() + "menus/none.png", missing, &error));
  EXPECT_NE(error.find("none.png"), std::string::npos);
  // A file that exists but holds no bytes is refused too, and the image is left empty.
  dir.Write("empty.png", std::string());
  EXPECT_FALSE(LoadImageFile(dir.Path() + "empty.png", missing, &error));
  EXPECT_TRUE(missing.Empty());
}

TEST(Image, CreateRefusesImpossibleImages) {
  struct Case {
    std::string name;
    std::uint32_t width, height;
    PixelFormat format;
    std::uint32_t mips, faces;
    bool ok;
  };
  // A mip count of 0 means the full chain; 16x4 has five levels (16x4, 8x2, 4x1, 2x1, 1x1), so six
  // are too many. A width of 16385 is too large, and a cube needs six square faces.
  const std::vector<Case> cases = {
      {"full chain", 16, 4, PixelFormat::A8R8G8B8, 0, 1, true},
      {"cube", 8, 8, PixelFormat::DXT1, 4, 6, true},
      {"zero size", 0, 4, PixelFormat::A8R8G8B8, 1, 1, false},
      {"too large", 16385, 1, PixelFormat::A8R8G8B8, 1, 1, false},
      {"unknown format", 4, 4, PixelFormat::Unknown, 1, 1, false},
      {"too many levels", 16, 4, PixelFormat::A8R8G8B8, 6, 1, false},
      {"cube not square", 8, 4, PixelFormat::A8R8G8B8, 1, 6, false},
      {"two faces", 8, 8, PixelFormat::A8R8G8B8, 1, 2, false},
  };
  for (const Case& tc : cases) {
    Image image;
    EXPECT_EQ(CreateImage(tc.width, tc.height, tc.format, tc.mips, tc.faces, image), tc.ok) << tc.name;
    // A refused creation leaves nothing that IsConsistent accepts.
    EXPECT_EQ(IsConsistent(image), tc.ok) << tc.name;
  }
  Image chain;
  ASSERT_TRUE(CreateImage(16, 4, PixelFormat::R5G6B5, 0, 1, chain));
  EXPECT_EQ(chain.mipLevels, 5u);
  EXPECT_EQ(chain.LevelWidth(4), 1u);
  EXPECT_EQ(chain.LevelHeight(3), 1u);
  // Level 2 is 4x1 texels of 2 bytes each.
  EXPECT_EQ(chain.Level(2).size(), 4u * 1 * 2);
  chain.Level(1).pop_back();
  EXPECT_FALSE(IsConsistent(chain));
}

TEST(Image, WrittenFilesDecodeToTheSameTexels) {
  const Image source = test::ArgbImage(3, 2, {0x80112233, 0xFF445566, 0x00778899, 0xFFAABBCC, 0x40DDEEFF, 0xFF010203});

  // BMP: bottom-up rows padded to four bytes; 24-bit drops alpha.
  const std::vector<std::uint8_t> bmp24 = EncodeBmp(source, BmpDepth::Bits24);
  // 54 header bytes plus two rows: 3 texels of 3 bytes make 9, padded to 12, while at 32 bits the
  // row is exactly 12.
  ASSERT_EQ(bmp24.size(), 54u + 12 * 2);
  // Offset 28 is the bits-per-pixel field of the 54-byte header.
  EXPECT_EQ(bmp24[28], 24);
  EXPECT_EQ((std::vector<std::uint8_t>(bmp24.begin() + 54, bmp24.begin() + 57)),
            (std::vector<std::uint8_t>{0xCC, 0xBB, 0xAA})); // bottom-left texel first
  const std::vector<std::uint8_t> bmp32 = EncodeBmp(source, BmpDepth::Bits32);
  ASSERT_EQ(bmp32.size(), 54u + 12 * 2);
  EXPECT_EQ(bmp32[28], 32);
  EXPECT_EQ(bmp32[54 + 12 + 3], 0x80); // top-left texel's alpha, in the second stored row

  struct Case {
    std::string name;
    std::vector<std::uint8_t> file;
    bool keepsAlpha;
  };
  // Both BMP depths load back with alpha 0xFF, so their expected texels get 0xFF000000 ORed in;
  // only the PNG keeps the stored alpha.
  const std::vector<Case> cases = {
      {"BMP 24", bmp24, false},
      {"BMP 32", bmp32, false},
      {"PNG", EncodePng(source), true},
  };
  for (const Case& tc : cases) {
    Image back;
    std::string error;
    ASSERT_TRUE(LoadImageMemory(tc.file, back, &error)) << tc.name << ": " << error;
    ASSERT_EQ(back.width, 3u);
    ASSERT_EQ(back.height, 2u);
    for (std::uint32_t y = 0; y < 2; ++y) {
      for (std::uint32_t x = 0; x < 3; ++x) {
        const std::uint32_t expected = TexelAt(source, x, y);
        EXPECT_EQ(TexelAt(back, x, y), tc.keepsAlpha ? expected : expected | 0xFF000000u) << tc.name;
      }
    }
  }

  // An image without alpha becomes an RGB PNG; compressed images are decoded.
  Image rgb565;
  ASSERT_TRUE(CreateImage(2, 2, PixelFormat::R5G6B5, 1, 1, rgb565));
  // Red is exactly representable in R5G6B5, so it survives the write unchanged.
  ASSERT_TRUE(FillImage(rgb565, 0xFFFF0000));
  Image back;
  ASSERT_TRUE(LoadImageMemory(EncodePng(rgb565), back, nullptr));
  EXPECT_EQ(back.sourceFormat, PixelFormat::X8R8G8B8);
  EXPECT_EQ(TexelAt(back, 1, 1), 0xFFFF0000u);
  // An empty image encodes to no bytes in either format.
  EXPECT_TRUE(EncodePng(Image{}).empty());
  EXPECT_TRUE(EncodeBmp(Image{}).empty());
}

TEST(Image, SavesByExtension) {
  test::TempDir dir;
  const Image source = test::ArgbImage(2, 2, {0xFF102030, 0xFF405060, 0xFF708090, 0xFFA0B0C0});
  // The encoder is picked from the extension, matched regardless of case, and each file must load
  // back with its texels.
  for (const char* name : {"shot.BMP", "tool.png", "cube.dds"}) {
    ASSERT_TRUE(SaveImageFile(dir.File(name), source)) << name;
    Image back;
    std::string error;
    ASSERT_TRUE(LoadImageFile(dir.File(name), back, &error)) << name << ": " << error;
    EXPECT_EQ(TexelAt(back, 1, 1), 0xFFA0B0C0u) << name;
  }
  // Unknown or missing extensions are refused, as is an empty image.
  EXPECT_FALSE(SaveImageFile(dir.File("picture.gif"), source));
  EXPECT_FALSE(SaveImageFile(dir.File("noextension"), source));
  EXPECT_FALSE(SaveImageFile(dir.File("empty.png"), Image{}));
}

} // namespace
