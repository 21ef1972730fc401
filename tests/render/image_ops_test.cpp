/*
 * Checks the texel codecs and image operations in render: packing and unpacking 0xAARRGGBB values
 * per format, conversion, DXT decoding, box-filtered mip chains, fills, scaled surface copies and
 * colour keys. Images come from the ArgbImage fixture and are read back through TexelAt as
 * 0xAARRGGBB values. Pack and Unpack wrap PackArgb and UnpackArgb with byte vectors sized by
 * BytesPerPixel, so expected texels are compared as whole byte sequences.
 */
#include "render/image_ops.h"

#include "render/image_fixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace render;
using test::ArgbImage;
using test::TexelAt;

// The eleven uncompressed formats that the conversion and fill tests loop over; ConvertImage
// refuses DXT targets, so they are left out.
const std::vector<PixelFormat> kUncompressed = {
    PixelFormat::A8R8G8B8, PixelFormat::X8R8G8B8, PixelFormat::A8B8G8R8, PixelFormat::X8B8G8R8,
    PixelFormat::R8G8B8,   PixelFormat::R5G6B5,   PixelFormat::X1R5G5B5, PixelFormat::A1R5G5B5,
    PixelFormat::A4R4G4B4, PixelFormat::X4R4G4B4, PixelFormat::A8,
};

std::uint32_t Unpack(PixelFormat f, std::vector<std::uint8_t> bytes) { return UnpackArgb(f, bytes.data()); }

std::vector<std::uint8_t> Pack(PixelFormat f, std::uint32_t argb) {
  std::vector<std::uint8_t> bytes(BytesPerPixel(f));
  PackArgb(f, argb, bytes.data());
  return bytes;
}

TEST(ImageOps, TexelLayoutsOfEveryFormat) {
  struct Case {
    PixelFormat format;
    std::vector<std::uint8_t> bytes;
    std::uint32_t argb;
  };
  // Bytes are in memory order, lowest first: A8R8G8B8 stores B, G, R, A, and A4R4G4B4 {0x21, 0x83}
  // is 0x8321, nibbles 8, 3, 2, 1, each doubled to give 0x88332211. X formats unpack alpha as 0xFF
  // and pack their unused bits as ones, hence the 0xFF and 0xF3 bytes. Every value is exactly
  // representable, so packing must return the listed bytes.
  const std::vector<Case> cases = {
      {PixelFormat::A8R8G8B8, {0x44, 0x33, 0x22, 0x11}, 0x11223344},
      {PixelFormat::X8R8G8B8, {0x44, 0x33, 0x22, 0xFF}, 0xFF223344},
      {PixelFormat::A8B8G8R8, {0x22, 0x33, 0x44, 0x11}, 0x11223344},
      {PixelFormat::X8B8G8R8, {0x22, 0x33, 0x44, 0xFF}, 0xFF223344},
      {PixelFormat::R8G8B8, {0x44, 0x33, 0x22}, 0xFF223344},
      {PixelFormat::R5G6B5, {0x00, 0xF8}, 0xFFFF0000},
      {PixelFormat::R5G6B5, {0xE0, 0x07}, 0xFF00FF00},
      {PixelFormat::R5G6B5, {0x01, 0x08}, 0xFF080008}, // 5-bit 1 -> 8, 6-bit 0 -> 0, 5-bit 1 -> 8
      {PixelFormat::X1R5G5B5, {0x1F, 0x80}, 0xFF0000FF},
      {PixelFormat::A1R5G5B5, {0x00, 0x7C}, 0x00FF0000},
      {PixelFormat::A1R5G5B5, {0xE0, 0x83}, 0xFF00FF00},
      {PixelFormat::A4R4G4B4, {0x21, 0x83}, 0x88332211},
      {PixelFormat::X4R4G4B4, {0x21, 0xF3}, 0xFF332211},
      {PixelFormat::A8, {0x80}, 0x80000000},
  };
  for (const Case& tc : cases) {
    const std::string name = PixelFormatName(tc.format);
    EXPECT_EQ(Unpack(tc.format, tc.bytes), tc.argb) << name;
    EXPECT_EQ(Pack(tc.format, tc.argb), tc.bytes) << name;
  }
}

TEST(ImageOps, SixteenBitTexelsRoundTripExactly) {
  struct Case {
    PixelFormat format;
    std::uint16_t unusedBits; // written as ones
  };
  // X formats pack unused bits as ones, so the round trip returns v with bit 15 (X1R5G5B5) or the
  // top nibble (X4R4G4B4) set; the other formats must return all 65536 values unchanged.
  const std::vector<Case> cases = {{PixelFormat::R5G6B5, 0},
                                   {PixelFormat::X1R5G5B5, 0x8000},
                                   {PixelFormat::A1R5G5B5, 0},
                                   {PixelFormat::A4R4G4B4, 0},
                                   {PixelFormat::X4R4G4B4, 0xF000}};
  for (const Case& tc : cases) {
    int mismatches = 0;
    for (std::uint32_t v = 0; v < 0x10000; ++v) {
      const std::uint8_t in[2] = {std::uint8_t(v), std::uint8_t(v >> 8)};
      std::uint8_t out[2] = {0, 0};
      PackArgb(tc.format, UnpackArgb(tc.format, in), out);
      const std::uint32_t expected = v | tc.unusedBits;
      if (std::uint32_t(out[0] | (out[1] << 8)) != expected) ++mismatches;
    }
    EXPECT_EQ(mismatches, 0) << PixelFormatName(tc.format);
  }
  // Bit expansion keeps full intensity full and spreads the steps evenly.
  for (std::uint32_t x = 0; x < 32; ++x) {
    // Red is the top five bits of the 16-bit texel, bits 3..7 of the high byte. Expansion copies
    // the top bits below the shifted value: x = 31 gives 248 | 7 = 255, and x = 16 gives 128 | 4 =
    // 132.
    const std::uint8_t texel[2] = {0, std::uint8_t(x << 3)};
    EXPECT_EQ(ArgbR(UnpackArgb(PixelFormat::R5G6B5, texel)), (x << 3) | (x >> 2)) << x;
  }
}

TEST(ImageOps, ConversionsKeepWhatEachFormatCanHold) {
  const std::vector<std::uint32_t> colours = {0xFF000000, 0xFFFFFFFF, 0x80FF8000, 0x00123456, 0xC0A0B0C0};
  const Image source = ArgbImage(5, 1, colours);
  for (PixelFormat format : kUncompressed) {
    Image converted, back;
    ASSERT_TRUE(ConvertImage(source, format, converted)) << PixelFormatName(format);
    EXPECT_EQ(converted.format, format);
    // Conversion leaves sourceFormat at the source's A8R8G8B8 rather than the target format.
    EXPECT_EQ(converted.sourceFormat, PixelFormat::A8R8G8B8);
    ASSERT_TRUE(ConvertImage(converted, PixelFormat::A8R8G8B8, back));
    for (std::uint32_t x = 0; x < colours.size(); ++x) {
      // The stored texel is what packing gives; converting back unpacks it.
      const std::vector<std::uint8_t> packed = Pack(format, colours[x]);
      // A round trip must lose exactly what one pack and unpack lose, and no more.
      EXPECT_EQ(TexelAt(back, x, 0), Unpack(format, packed)) << PixelFormatName(format) << " texel " << x;
    }
  }
  // Exact in formats that hold 8 bits per channel.
  Image abgr, again;
  ASSERT_TRUE(ConvertImage(source, PixelFormat::A8B8G8R8, abgr));
  ASSERT_TRUE(ConvertImage(abgr, PixelFormat::A8R8G8B8, again));
  EXPECT_EQ(again.data, source.data);
  // A compressed target is refused.
  Image out;
  EXPECT_FALSE(ConvertImage(source, PixelFormat::DXT1, out));
  EXPECT_TRUE(out.Empty());
}

// Packs sixteen indices with texel 0 in the lowest bits; the 2-bit ramp gives 0 | 1<<2 | 2<<4 |
// 3<<6 = 0xE4 per row, so 0xE4E4E4E4 in all.
std::uint32_t DxtIndices(const int (&idx)[16], int bitsPerIndex) {
  std::uint32_t bits = 0;
  for (int i = 0; i < 16; ++i) bits |= std::uint32_t(idx[i]) << (bitsPerIndex * i);
  return bits;
}

TEST(ImageOps, DxtBlocksDecodeToKnownTexels) {
  const int ramp[16] = {0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3};
  const std::uint32_t indices = DxtIndices(ramp, 2);
  // An 8-byte DXT colour block: two R5G6B5 endpoints, then the index word shared by every case.
  auto colourBlock = [&](std::uint16_t c0, std::uint16_t c1) {
    formats::ByteWriter w;
    w.U16(c0);
    w.U16(c1);
    w.U32(indices);
    return w.Data();
  };
  struct Case {
    std::string name;
    PixelFormat format;
    std::vector<std::uint8_t> block;
    std::uint32_t expected[4]; // texels 0..3 (each row repeats them)
  };
  // With c0 (red) greater than c1 (blue), DXT1 has four colours: index 2 is (2*c0 + c1)/3 =
  // 0xAA0055 and index 3 is (c0 + 2*c1)/3 = 0x5500AA. Otherwise index 2 is the midpoint, 127.5
  // rounded to 0x80, and index 3 is transparent black.
  std::vector<Case> cases = {
      {"DXT1 four colours",
       PixelFormat::DXT1,
       colourBlock(0xF800, 0x001F),
       {0xFFFF0000, 0xFF0000FF, 0xFFAA0055, 0xFF5500AA}},
      {"DXT1 three colours and transparent",
       PixelFormat::DXT1,
       colourBlock(0x001F, 0xF800),
       {0xFF0000FF, 0xFFFF0000, 0xFF800080, 0x00000000}},
  };
  // DXT3: explicit 4-bit alpha (texel i has alpha i), colours always four.
  {
    // Alpha nibbles run low first, so 0x10 gives texels 0 and 1 alphas 0 and 1, expanded as 1 ->
    // 0x11. DXT3 decodes four colours even with c0 < c1, so index 2 is 0x5500AA rather than a
    // midpoint.
    std::vector<std::uint8_t> block = {0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE};
    const std::vector<std::uint8_t> colours = colourBlock(0x001F, 0xF800);
    block.insert(block.end(), colours.begin(), colours.end());
    cases.push_back({"DXT3", PixelFormat::DXT3, block, {0x000000FF, 0x11FF0000, 0x225500AA, 0x33AA0055}});
  }
  for (const Case& tc : cases) {
    std::uint32_t out[16];
    DecodeDxtBlock(tc.format, tc.block.data(), out);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(out[i], tc.expected[i]) << tc.name << " texel " << i;
    // Texels 4..15 repeat their row's colours, but DXT3 alphas keep rising, so only the other
    // formats are checked there.
    if (tc.format != PixelFormat::DXT3) {
      for (int i = 4; i < 16; ++i) EXPECT_EQ(out[i], tc.expected[i % 4]) << tc.name << " texel " << i;
    }
  }
  std::uint32_t dxt3Out[16];
  // cases[2] is the DXT3 case; texel 15 takes the high nibble of 0xFE, which expands to 0xFF.
  DecodeDxtBlock(PixelFormat::DXT3, cases[2].block.data(), dxt3Out);
  EXPECT_EQ(dxt3Out[15] >> 24, 0xFFu);

  // DXT5: interpolated alpha, eight-value and six-value palettes.
  const int alphaIdx[16] = {0, 1, 2, 3, 4, 5, 6, 7, 0, 1, 2, 3, 4, 5, 6, 7};
  struct AlphaCase {
    std::uint8_t a0, a1;
    int expected[8];
  };
  // With a0 > a1, index i from 2 to 7 is ((8 - i)*a0 + (i - 1)*a1)/7 rounded, e.g. 1530/7 = 218.6
  // -> 219. Otherwise indices 2 to 5 step in fifths (255/5 = 51), and indices 6 and 7 are 0 and
  // 255.
  const std::vector<AlphaCase> alphaCases = {
      {255, 0, {255, 0, 219, 182, 146, 109, 73, 36}},
      {0, 255, {0, 255, 51, 102, 153, 204, 0, 255}},
  };
  for (const AlphaCase& ac : alphaCases) {
    formats::ByteWriter w;
    w.U8(ac.a0);
    w.U8(ac.a1);
    std::uint64_t bits = 0;
    // Sixteen 3-bit indices fill 48 bits, texel 0 lowest, written as six bytes, low byte first.
    for (int i = 0; i < 16; ++i) bits |= std::uint64_t(alphaIdx[i]) << (3 * i);
    for (int i = 0; i < 6; ++i) w.U8(std::uint8_t(bits >> (8 * i)));
    // White endpoints make every texel's RGB 0xFFFFFF whatever its colour index, so only alpha is
    // under test.
    const std::vector<std::uint8_t> colours = colourBlock(0xFFFF, 0xFFFF);
    w.Bytes(colours.data(), colours.size());
    std::uint32_t out[16];
    DecodeDxtBlock(PixelFormat::DXT5, w.Data().data(), out);
    for (int i = 0; i < 16; ++i) {
      EXPECT_EQ(int(out[i] >> 24), ac.expected[alphaIdx[i]]) << int(ac.a0) << " texel " << i;
      EXPECT_EQ(out[i] & 0xFFFFFF, 0xFFFFFFu);
    }
  }
}

TEST(ImageOps, DxtLevelsSmallerThanABlockDecode) {
  Image dxt;
  // A 2x1 DXT1 level still holds one whole 8-byte block.
  ASSERT_TRUE(CreateImage(2, 1, PixelFormat::DXT1, 1, 1, dxt));
  ASSERT_EQ(dxt.Level(0).size(), 8u);
  formats::ByteWriter w;
  w.U16(0xF800);
  w.U16(0x001F);
  w.U32(0x4); // texel 1 uses colour 1
  dxt.Level(0) = w.Data();
  Image argb;
  ASSERT_TRUE(DecompressImage(dxt, argb));
  EXPECT_EQ(argb.format, PixelFormat::A8R8G8B8);
  EXPECT_EQ(argb.sourceFormat, PixelFormat::DXT1);
  EXPECT_EQ(TexelAt(argb, 0, 0), 0xFFFF0000u);
  EXPECT_EQ(TexelAt(argb, 1, 0), 0xFF0000FFu);
}

TEST(ImageOps, BoxFilterMipChains) {
  struct Case {
    std::string name;
    std::uint32_t width, height;
    std::vector<std::uint32_t> texels;
    std::vector<std::vector<std::uint32_t>> expectedLevels; // levels 1..
  };
  // In the 2x2 case, alpha 510/4 = 127.5 rounds up to 0x80 and red 61/4 = 15.25 rounds to 0x0F.
  // Odd sizes halve downward and weight texels by the area they cover: a width of 5 becomes 2
  // texels of 2.5 sources each, so texel 1 is (0.5*0 + 0 + 250)/2.5 = 100.
  const std::vector<Case> cases = {
      {"2x2 rounds half up", 2, 2, {0x00000000, 0x000A0000, 0xFF140000, 0xFF1F0000}, {{0x800F0000}}},
      {"4x4 averages quads",
       4,
       4,
       {0, 0, 0x40, 0x40, 0, 0, 0x40, 0x40, 0x80, 0x80, 0xFF, 0xFF, 0x80, 0x80, 0xFF, 0xFF},
       {{0, 0x40, 0x80, 0xFF}, {0x70}}},
      {"3x3 to one texel", 3, 3, {0, 10, 20, 30, 40, 50, 60, 70, 80}, {{40}}},
      {"odd width weighs by area", 5, 1, {0, 0, 0, 0, 250}, {{0, 100}, {50}}},
      {"one row", 4, 1, {10, 20, 30, 40}, {{15, 35}, {25}}},
  };
  for (const Case& tc : cases) {
    Image image = ArgbImage(tc.width, tc.height, tc.texels);
    ASSERT_TRUE(GenerateMipChain(image)) << tc.name;
    ASSERT_EQ(image.mipLevels, tc.expectedLevels.size() + 1) << tc.name;
    EXPECT_TRUE(IsConsistent(image));
    for (std::uint32_t level = 1; level < image.mipLevels; ++level) {
      const auto& expected = tc.expectedLevels[level - 1];
      ASSERT_EQ(std::size_t(image.LevelWidth(level)) * image.LevelHeight(level), expected.size()) << tc.name;
      for (std::uint32_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(TexelAt(image, i % image.LevelWidth(level), i / image.LevelWidth(level), level), expected[i])
            << tc.name << " level " << level << " texel " << i;
    }
  }

  // 16-bit formats filter in 8 bits and store rounded: red 31,31,0,0 -> 16.
  Image rgb565;
  ASSERT_TRUE(CreateImage(2, 2, PixelFormat::R5G6B5, 1, 1, rgb565));
  // Expanded red 255, 255, 0, 0 averages 127.5 -> 128, whose top five bits make 0x8000, stored low
  // byte first.
  rgb565.Level(0) = {0x00, 0xF8, 0x00, 0xF8, 0, 0, 0, 0};
  ASSERT_TRUE(GenerateMipChain(rgb565));
  EXPECT_EQ(rgb565.Level(1), (std::vector<std::uint8_t>{0x00, 0x80}));

  // Each cube face filters on its own; a chain can be cut short.
  Image cube;
  ASSERT_TRUE(CreateImage(8, 8, PixelFormat::X8R8G8B8, 1, 6, cube));
  for (std::uint32_t face = 0; face < 6; ++face)
    for (std::size_t i = 0; i < cube.Level(0, face).size(); i += 4) cube.Level(0, face)[i] = std::uint8_t(face * 40);
  ASSERT_TRUE(GenerateMipChain(cube, 2));
  EXPECT_EQ(cube.mipLevels, 2u);
  for (std::uint32_t face = 0; face < 6; ++face) EXPECT_EQ(TexelAt(cube, 3, 3, 1, face), 0xFF000000u | (face * 40));

  Image dxt;
  ASSERT_TRUE(CreateImage(8, 8, PixelFormat::DXT5, 1, 1, dxt));
  EXPECT_FALSE(GenerateMipChain(dxt));
}

TEST(ImageOps, FillSetsEveryTexelOfEveryLevel) {
  for (PixelFormat format : kUncompressed) {
    Image image;
    ASSERT_TRUE(CreateImage(4, 2, format, 0, 1, image));
    ASSERT_TRUE(FillImage(image, 0xC0336699));
    const std::vector<std::uint8_t> texel = Pack(format, 0xC0336699);
    for (const auto& level : image.data) {
      for (std::size_t i = 0; i < level.size(); i += texel.size())
        ASSERT_TRUE(std::equal(texel.begin(), texel.end(), level.begin() + std::ptrdiff_t(i)))
            << PixelFormatName(format);
    }
  }
  Image black;
  ASSERT_TRUE(CreateImage(2, 2, PixelFormat::A8R8G8B8, 0, 1, black));
  ASSERT_TRUE(FillImage(black, ColorF{0, 0, 0, 1}));
  EXPECT_EQ(TexelAt(black, 0, 0, 1), 0xFF000000u);
}

TEST(ImageOps, CopySurfaceConvertsAndScales) {
  // Same size: a conversion texel by texel.
  const Image source = ArgbImage(2, 1, {0xFFFF0000, 0xFF0000FF});
  Image rgb565;
  ASSERT_TRUE(CreateImage(2, 1, PixelFormat::R5G6B5, 1, 1, rgb565));
  // The two numbers after each image are its level and its face.
  ASSERT_TRUE(CopySurface(source, 0, 0, rgb565, 0, 0));
  // Red packs to 0xF800 and blue to 0x001F, each stored low byte first.
  EXPECT_EQ(rgb565.Level(0), (std::vector<std::uint8_t>{0x00, 0xF8, 0x1F, 0x00}));

  // Upscaling 2 -> 4 samples between texel centres, edges clamped.
  const Image ramp = ArgbImage(2, 1, {0xFF000000, 0xFF0000FF});
  Image wide;
  ASSERT_TRUE(CreateImage(4, 1, PixelFormat::A8R8G8B8, 1, 1, wide));
  ASSERT_TRUE(CopySurface(ramp, 0, 0, wide, 0, 0));
  // Destination centres map to source x = (dx + 0.5)/2 - 0.5, which is -0.25, 0.25, 0.75 and 1.25;
  // clamped to 0..1 and interpolated, blue becomes 0, 63.75 -> 0x40, 191.25 -> 0xBF, and 255.
  const std::uint32_t expected[4] = {0xFF000000, 0xFF000040, 0xFF0000BF, 0xFF0000FF};
  for (std::uint32_t x = 0; x < 4; ++x) EXPECT_EQ(TexelAt(wide, x, 0), expected[x]) << x;

  // Into a lower level of a cube face; missing levels and faces are refused.
  Image cube;
  ASSERT_TRUE(CreateImage(8, 8, PixelFormat::X8R8G8B8, 0, 6, cube));
  // Level 2 of an 8x8 face is 2x2, so the 2x1 ramp is stretched to fit it.
  ASSERT_TRUE(CopySurface(ramp, 0, 0, cube, 2, 5));
  EXPECT_EQ(TexelAt(cube, 0, 0, 2, 5), 0xFF000000u);
  EXPECT_EQ(TexelAt(cube, 1, 1, 2, 5), 0xFF0000FFu);
  // The ramp has no level 1, the 8x8 chain ends at level 3, and faces run from 0 to 5.
  EXPECT_FALSE(CopySurface(ramp, 1, 0, cube, 0, 0));
  EXPECT_FALSE(CopySurface(ramp, 0, 0, cube, 4, 0));
  EXPECT_FALSE(CopySurface(ramp, 0, 0, cube, 0, 6));
}

TEST(ImageOps, ColorKeyMatchesAllFourComponents) {
  struct Case {
    std::string name;
    Image image;
    std::uint32_t key;
    std::vector<std::uint32_t> expected;
  };
  Image rgb565;
  CreateImage(2, 1, PixelFormat::R5G6B5, 1, 1, rgb565);
  rgb565.Level(0) = {0xE0, 0x07, 0x00, 0xF8}; // green, red
  // Matching texels become 0x00000000. An X8R8G8B8 texel unpacks with alpha 0xFF whatever byte is
  // stored, so an opaque key matches it and a zero-alpha key cannot; the unmatched texel reads
  // back opaque. R5G6B5 green 0x07E0 expands to 0xFF00FF00 and matches.
  std::vector<Case> cases = {
      {"opaque key on a format without alpha",
       ArgbImage(2, 1, {0x0000FF00, 0x00FF0000}, PixelFormat::X8R8G8B8),
       0xFF00FF00,
       {0x00000000, 0xFFFF0000}},
      {"key with zero alpha never matches opaque texels",
       ArgbImage(2, 1, {0x0000FF00, 0x00FF0000}, PixelFormat::X8R8G8B8),
       0x0000FF00,
       {0xFF00FF00, 0xFFFF0000}},
      {"alpha must match too", ArgbImage(2, 1, {0x8000FF00, 0xFF00FF00}), 0xFF00FF00, {0x8000FF00, 0x00000000}},
      {"16-bit texels compare after expansion", rgb565, 0xFF00FF00, {0x00000000, 0xFFFF0000}},
  };
  for (Case& tc : cases) {
    // Saved before keying, because keying converts the image to A8R8G8B8 but must keep
    // sourceFormat.
    const PixelFormat source = tc.image.sourceFormat;
    ASSERT_TRUE(ApplyColorKey(tc.image, tc.key)) << tc.name;
    EXPECT_EQ(tc.image.format, PixelFormat::A8R8G8B8) << tc.name;
    EXPECT_EQ(tc.image.sourceFormat, source) << tc.name;
    for (std::uint32_t x = 0; x < tc.expected.size(); ++x)
      EXPECT_EQ(TexelAt(tc.image, x, 0), tc.expected[x]) << tc.name;
  }
}

} // namespace
