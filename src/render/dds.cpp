/*
 * Reads and writes DDS texture files for 2D and cube-map images with mip chains. ReadDds reads the
 * fixed header into locals and a PixelFormatRecord, then validates the sizes, mip count and cube
 * faces. ResolveFormat maps the file's layout through the kMaskLayouts table to a source and a
 * stored PixelFormat. ReadDds then confirms that every level's bytes are present and copies or
 * converts each level into an Image built by CreateImage. EncodeDds runs the lookup the other way,
 * from the image's format to a FourCC or mask record, and writes the header followed by
 * image.data.
 */
#include "render/dds.h"

#include "formats/binary_io.h"
#include "render/image_ops.h"

#include <array>

namespace render {

namespace {

// EncodeDds writes these values into the header-size and pixel-format-size fields, and ReadDds
// requires them there; any other value is refused as a bad header size.
constexpr std::uint32_t kHeaderSize = 124;
constexpr std::uint32_t kPixelFormatSize = 32;

// Header flags.
constexpr std::uint32_t kFlagCaps = 0x1, kFlagHeight = 0x2, kFlagWidth = 0x4, kFlagPitch = 0x8,
                        kFlagPixelFormat = 0x1000, kFlagMipCount = 0x20000, kFlagLinearSize = 0x80000;
// Pixel format flags.
constexpr std::uint32_t kPfAlphaPixels = 0x1, kPfAlpha = 0x2, kPfFourCC = 0x4, kPfRgb = 0x40;
// Capabilities.
constexpr std::uint32_t kCapsComplex = 0x8, kCapsTexture = 0x1000, kCapsMipmap = 0x400000;
constexpr std::uint32_t kCaps2Cubemap = 0x200, kCaps2AllFaces = 0xFC00, kCaps2Volume = 0x200000;

// Holds only the fields of the header's pixel-format block that ResolveFormat, FormatDescription
// and EncodeDds use, with flags taken from the kPf constants.
struct PixelFormatRecord {
  std::uint32_t flags = 0, fourCC = 0, bitCount = 0;
  std::uint32_t rMask = 0, gMask = 0, bMask = 0, aMask = 0;
};

// A texel layout described by bit masks, the format it is known as and the
// format it is stored in once loaded.
struct MaskLayout {
  std::uint32_t bitCount, r, g, b, a;
  PixelFormat source, stored;
};

// ResolveFormat takes the first row that matches and EncodeDds takes the last row whose source
// matches; each source appears only once, so both find the same row. Rows whose source and stored
// formats differ (A8B8G8R8, X8B8G8R8, R8G8B8) are converted on load.
constexpr std::array<MaskLayout, 11> kMaskLayouts = {{
    {32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, PixelFormat::A8R8G8B8, PixelFormat::A8R8G8B8},
    {32, 0xFF0000, 0xFF00, 0xFF, 0, PixelFormat::X8R8G8B8, PixelFormat::X8R8G8B8},
    {32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000, PixelFormat::A8B8G8R8, PixelFormat::A8R8G8B8},
    {32, 0xFF, 0xFF00, 0xFF0000, 0, PixelFormat::X8B8G8R8, PixelFormat::X8R8G8B8},
    {24, 0xFF0000, 0xFF00, 0xFF, 0, PixelFormat::R8G8B8, PixelFormat::X8R8G8B8},
    {16, 0xF800, 0x7E0, 0x1F, 0, PixelFormat::R5G6B5, PixelFormat::R5G6B5},
    {16, 0x7C00, 0x3E0, 0x1F, 0x8000, PixelFormat::A1R5G5B5, PixelFormat::A1R5G5B5},
    {16, 0x7C00, 0x3E0, 0x1F, 0, PixelFormat::X1R5G5B5, PixelFormat::X1R5G5B5},
    {16, 0xF00, 0xF0, 0xF, 0xF000, PixelFormat::A4R4G4B4, PixelFormat::A4R4G4B4},
    {16, 0xF00, 0xF0, 0xF, 0, PixelFormat::X4R4G4B4, PixelFormat::X4R4G4B4},
    {8, 0, 0, 0, 0xFF, PixelFormat::A8, PixelFormat::A8},
}};

// Adds the prefix and returns false, so callers can write return Fail(...); when error is null the
// text is dropped.
bool Fail(std::string* error, const std::string& text) {
  if (error) *error = "DDS: " + text;
  return false;
}

// Source and stored format of a pixel format record; Unknown when the
// layout is not one this reader knows.
std::pair<PixelFormat, PixelFormat> ResolveFormat(const PixelFormatRecord& pf) {
  // The FourCC flag overrides any masks. The code must equal the numeric value of DXT1, DXT3 or
  // DXT5, or of a table row's source format; anything else is Unknown even if the masks would
  // match.
  if (pf.flags & kPfFourCC) {
    for (PixelFormat f : {PixelFormat::DXT1, PixelFormat::DXT3, PixelFormat::DXT5})
      if (pf.fourCC == std::uint32_t(f)) return {f, f};
    // Some writers put the numeric format code into the FourCC field.
    for (const MaskLayout& layout : kMaskLayouts)
      if (pf.fourCC == std::uint32_t(layout.source)) return {layout.source, layout.stored};
    return {PixelFormat::Unknown, PixelFormat::Unknown};
  }
  // Without a FourCC, only RGB or alpha-only records are matched; a record with neither flag falls
  // through to Unknown.
  if (pf.flags & (kPfRgb | kPfAlpha)) {
    // The alpha mask only counts when an alpha flag is set. For example, a 32-bit record with
    // A8R8G8B8's masks but only the RGB flag resolves to X8R8G8B8.
    const std::uint32_t alpha = (pf.flags & (kPfAlphaPixels | kPfAlpha)) ? pf.aMask : 0;
    for (const MaskLayout& layout : kMaskLayouts) {
      // The bit count and all four masks must match a row exactly; any other combination is
      // unsupported.
      if (layout.bitCount == pf.bitCount && layout.r == pf.rMask && layout.g == pf.gMask && layout.b == pf.bMask &&
          layout.a == alpha)
        return {layout.source, layout.stored};
    }
  }
  return {PixelFormat::Unknown, PixelFormat::Unknown};
}

std::string FormatDescription(const PixelFormatRecord& pf) {
  if (pf.flags & kPfFourCC) {
    std::string code;
    // Bytes are taken from the low end first, as they lie in the file, and a non-printable byte
    // shows as '?'.
    for (int i = 0; i < 4; ++i) {
      const char c = char((pf.fourCC >> (8 * i)) & 0xFF);
      code += (c >= 32 && c < 127) ? c : '?';
    }
    return "FourCC '" + code + "'";
  }
  return std::to_string(pf.bitCount) + "-bit masks";
}

// Re-lays a level stored in `source` into `stored` texel by texel.
std::vector<std::uint8_t> ConvertLevel(const std::uint8_t* bytes, std::size_t texels, PixelFormat source,
                                       PixelFormat stored) {
  // The caller must make texels * inBpp bytes readable at bytes; ReadDds ensures this with its
  // earlier Fits test.
  const std::size_t inBpp = BytesPerPixel(source), outBpp = BytesPerPixel(stored);
  std::vector<std::uint8_t> out(texels * outBpp);
  // Each texel goes through UnpackArgb and PackArgb, so channel order and width can change
  // together; for example, A8B8G8R8 becomes A8R8G8B8.
  for (std::size_t i = 0; i < texels; ++i) PackArgb(stored, UnpackArgb(source, bytes + i * inBpp), &out[i * outBpp]);
  return out;
}

} // namespace

bool IsDds(std::span<const std::uint8_t> bytes) {
  // Compares the same four bytes that ReadDds reads as kDdsMagic, without looking at the rest of
  // the header.
  return bytes.size() >= 4 && bytes[0] == 'D' && bytes[1] == 'D' && bytes[2] == 'S' && bytes[3] == ' ';
}

bool ReadDds(std::span<const std::uint8_t> bytes, Image& out, std::string* error) {
  // Cleared first so that every failure path leaves out empty; the decoded image is moved in only
  // at the end.
  out = Image{};
  formats::ByteReader reader(bytes);
  if (reader.U32() != kDdsMagic) return Fail(error, "not a DDS file");
  const std::uint32_t headerSize = reader.U32();
  reader.U32(); // flags: the fields below are used whether or not they are flagged
  const std::uint32_t height = reader.U32();
  const std::uint32_t width = reader.U32();
  reader.U32(); // pitch or linear size: the layout is implied by the format
  const std::uint32_t depth = reader.U32();
  const std::uint32_t mipCountField = reader.U32();
  // Skips the reserved words between the mip count and the pixel-format block.
  reader.Skip(11 * 4);
  PixelFormatRecord pf;
  const std::uint32_t pfSize = reader.U32();
  pf.flags = reader.U32();
  pf.fourCC = reader.U32();
  pf.bitCount = reader.U32();
  pf.rMask = reader.U32();
  pf.gMask = reader.U32();
  pf.bMask = reader.U32();
  pf.aMask = reader.U32();
  reader.U32(); // caps
  const std::uint32_t caps2 = reader.U32();
  reader.Skip(3 * 4);
  // Individual reads are not checked; the reader's failed state is tested once, after the whole
  // header has been read.
  if (reader.Failed()) return Fail(error, "truncated header");
  if (headerSize != kHeaderSize || pfSize != kPixelFormatSize) return Fail(error, "bad header size");
  // A depth of 0 or 1 is treated as a 2D texture.
  if ((caps2 & kCaps2Volume) || depth > 1) return Fail(error, "volume textures are not supported");
  if (width == 0 || height == 0 || width > kMaxImageSize || height > kMaxImageSize)
    return Fail(error, "bad size " + std::to_string(width) + " x " + std::to_string(height));

  // A mip count of zero means a single level, the same as a count of 1.
  const std::uint32_t mipLevels = mipCountField == 0 ? 1 : mipCountField;
  // A count larger than the full chain for these dimensions is refused.
  if (mipLevels > CountMipLevels(width, height))
    return Fail(error, std::to_string(mipLevels) + " mip levels for a " + std::to_string(width) + " x " +
                           std::to_string(height) + " image");

  std::uint32_t faces = 1;
  if (caps2 & kCaps2Cubemap) {
    // Every face bit in kCaps2AllFaces must be set; a partial cube is refused rather than filled
    // in.
    if ((caps2 & kCaps2AllFaces) != kCaps2AllFaces) return Fail(error, "cube map without all six faces");
    if (width != height) return Fail(error, "cube map faces are not square");
    faces = 6;
  }

  const auto [source, stored] = ResolveFormat(pf);
  if (source == PixelFormat::Unknown) return Fail(error, "unsupported pixel format (" + FormatDescription(pf) + ")");

  // Every level of every face must be present before anything is allocated.
  std::uint64_t total = 0;
  // Summed in 64 bits so that many levels times six faces cannot wrap before the Fits test.
  for (std::uint32_t level = 0; level < mipLevels; ++level)
    total += LevelSize(source, MipSize(width, level), MipSize(height, level));
  total *= faces;
  // Tested before CreateImage, so a header that claims huge data in a short file fails without
  // allocating.
  if (!reader.Fits(total, 1)) return Fail(error, "texel data is truncated");

  Image image;
  if (!CreateImage(width, height, stored, mipLevels, faces, image)) return Fail(error, "cannot create the image");
  image.sourceFormat = source;
  for (std::uint32_t face = 0; face < faces; ++face) {
    for (std::uint32_t level = 0; level < mipLevels; ++level) {
      const std::uint32_t w = MipSize(width, level), h = MipSize(height, level);
      const std::size_t size = LevelSize(source, w, h);
      std::vector<std::uint8_t>& dst = image.Level(level, face);
      // When the formats match, bytes are copied straight into the level. Otherwise the level is
      // converted from the input span at the reader's offset, and the reader is moved past it by
      // hand.
      if (source == stored) {
        reader.Bytes(dst.data(), size);
      } else {
        const std::uint8_t* src = bytes.data() + reader.Offset();
        // Replaces the level vector that CreateImage sized with the converted one.
        dst = ConvertLevel(src, std::size_t(w) * h, source, stored);
        reader.Skip(size);
      }
    }
  }
  // Catches any short read in the copy loop.
  if (reader.Failed()) return Fail(error, "texel data is truncated");
  out = std::move(image);
  return true;
}

std::vector<std::uint8_t> EncodeDds(const Image& image) {
  // Returns an empty vector for images that IsConsistent rejects and for uncompressed formats that
  // have no table row.
  if (!IsConsistent(image)) return {};
  PixelFormatRecord pf;
  if (IsCompressed(image.format)) {
    pf.flags = kPfFourCC;
    // The FourCC holds the format's numeric value, which is what ResolveFormat compares on read.
    pf.fourCC = std::uint32_t(image.format);
  } else {
    const MaskLayout* found = nullptr;
    for (const MaskLayout& layout : kMaskLayouts)
      if (layout.source == image.format) found = &layout;
    if (!found) return {};
    pf.bitCount = found->bitCount;
    pf.rMask = found->r;
    pf.gMask = found->g;
    pf.bMask = found->b;
    pf.aMask = found->a;
    // A8 is marked alpha-only. Other rows get the RGB flag plus alpha-pixels when the row has an
    // alpha mask, because ResolveFormat only keeps the alpha mask when that flag is present.
    if (image.format == PixelFormat::A8)
      pf.flags = kPfAlpha;
    else
      pf.flags = kPfRgb | (found->a ? kPfAlphaPixels : 0);
  }

  formats::ByteWriter w;
  w.U32(kDdsMagic);
  w.U32(kHeaderSize);
  std::uint32_t flags = kFlagCaps | kFlagHeight | kFlagWidth | kFlagPixelFormat;
  // Compressed files flag a linear size and the others a pitch, matching the value written after
  // the width.
  flags |= IsCompressed(image.format) ? kFlagLinearSize : kFlagPitch;
  // The mip count field is written in every case, but it is only flagged when the count is above
  // 1.
  if (image.mipLevels > 1) flags |= kFlagMipCount;
  w.U32(flags);
  w.U32(image.height);
  w.U32(image.width);
  // Level 0's byte size for compressed formats; its row pitch otherwise.
  w.U32(IsCompressed(image.format) ? std::uint32_t(LevelSize(image.format, image.width, image.height))
                                   : std::uint32_t(image.RowPitch(0)));
  w.U32(0); // depth
  w.U32(image.mipLevels);
  for (int i = 0; i < 11; ++i) w.U32(0);
  w.U32(kPixelFormatSize);
  w.U32(pf.flags);
  w.U32(pf.fourCC);
  w.U32(pf.bitCount);
  w.U32(pf.rMask);
  w.U32(pf.gMask);
  w.U32(pf.bMask);
  w.U32(pf.aMask);
  std::uint32_t caps = kCapsTexture;
  // Mip chains and cube maps add the complex flag; only mip chains add the mipmap flag.
  if (image.mipLevels > 1) caps |= kCapsComplex | kCapsMipmap;
  if (image.IsCube()) caps |= kCapsComplex;
  w.U32(caps);
  // Cube maps always claim all six faces, the only kind of cube map ReadDds accepts.
  w.U32(image.IsCube() ? kCaps2Cubemap | kCaps2AllFaces : 0);
  w.U32(0);
  w.U32(0);
  w.U32(0);
  // Texel data follows the header with no padding, in the order of image.data.
  for (const auto& level : image.data) w.Bytes(level.data(), level.size());
  return std::move(w.Data());
}

} // namespace render
